#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vellicor
{

/** Update notice shown at start-up when the maker's site reports a newer version. */
class NewVersionMenu : public juce::Component
{
public:
    NewVersionMenu();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NewVersionMenu)
};

} // namespace vellicor
