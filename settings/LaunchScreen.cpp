#include "LaunchScreen.h"

namespace vellicor
{

LaunchScreen::LaunchScreen()
{
    setInterceptsMouseClicks (false, false);
}

} // namespace vellicor
