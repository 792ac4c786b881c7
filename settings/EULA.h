#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vellicor
{

/** The user agreement, shown at start-up until the user has accepted it. */
class EULA : public juce::Component
{
public:
    EULA();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EULA)
};

} // namespace vellicor
