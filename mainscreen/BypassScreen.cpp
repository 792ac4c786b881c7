#include "BypassScreen.h"

namespace vellicor
{

BypassScreen::BypassScreen()
{
}

} // namespace vellicor
