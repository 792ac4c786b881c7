#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vellicor
{

/** Screen shown over the main screen at every start-up. */
class LaunchScreen : public juce::Component
{
public:
    LaunchScreen();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LaunchScreen)
};

} // namespace vellicor
