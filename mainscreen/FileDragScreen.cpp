#include "FileDragScreen.h"

namespace vellicor
{

FileDragScreen::FileDragScreen()
{
}

} // namespace vellicor
