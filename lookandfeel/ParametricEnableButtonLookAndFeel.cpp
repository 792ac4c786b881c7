// SPDX-License-Identifier: GPL-3.0-or-later
#include "ParametricEnableButtonLookAndFeel.h"

#include "SkinPainting.h"

namespace vellicor
{

// The colour and the hover and down flags are ignored. The fill comes from the button's own
// buttonColourId or buttonOnColourId, chosen by its toggle state.
void ParametricEnableButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                              bool, bool)
{
    // Only the left-hand corners are rounded. Passing false keeps full opacity even while the
    // button is disabled.
    skinPainting::fillSwitchBackground (g, button, skinPainting::RoundedCorners::left, false);
}

void ParametricEnableButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                                        bool, bool)
{
    // The font never grows for tall buttons, and the text never dims when the button is disabled.
    skinPainting::drawSwitchText (g, button, false, false);
}

} // namespace vellicor
