#include "NewVersionMenu.h"

namespace vellicor
{

NewVersionMenu::NewVersionMenu()
{
}

} // namespace vellicor
