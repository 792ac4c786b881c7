// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vellicor
{

/** Header buttons: "Load Track", "Export Track", "Analyze", "Settings". */
class MainMenuButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    MainMenuButtonLookAndFeel() = default;

    // JUCE calls this before drawButtonText on each paint; buttonColour and both flags arrive from
    // the button.
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& buttonColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    // Highlighted means the mouse is over the button, down means it is being pressed.
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    // Copying is disabled, and leak detection counts live instances in debug builds.
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainMenuButtonLookAndFeel)
};

} // namespace vellicor
