#include "SettingsMenu.h"

namespace vellicor
{

SettingsMenu::SettingsMenu()
{
}

} // namespace vellicor
