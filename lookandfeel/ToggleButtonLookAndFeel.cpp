// SPDX-License-Identifier: GPL-3.0-or-later
#include "ToggleButtonLookAndFeel.h"

#include "SkinPainting.h"

namespace vellicor
{

void ToggleButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                    bool, bool)
{
    // No rounded corners, and the fill dims to disabledModeButtonOpacity while the button is
    // disabled.
    skinPainting::fillSwitchBackground (g, button, skinPainting::RoundedCorners::none, true);
}

void ToggleButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                              bool, bool)
{
    // The font grows for buttons taller than 21 pixels, and the text dims when disabled, matching
    // the background.
    skinPainting::drawSwitchText (g, button, true, true);
}

} // namespace vellicor
