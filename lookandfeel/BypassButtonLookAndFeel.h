// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vellicor
{

/** The "Bypass" button: red text while bypass is on. */
class BypassButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    // The default constructor keeps every colour and setting of LookAndFeel_V4; only the two
    // drawing methods below differ.
    BypassButtonLookAndFeel() = default;

    // JUCE calls this first when a TextButton with this look and feel paints, passing the button's
    // colour and whether the mouse is over it or pressing it.
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& buttonColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    // Called after drawButtonBackground, so the label is painted over the background.
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BypassButtonLookAndFeel)
};

} // namespace vellicor
