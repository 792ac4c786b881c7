// SPDX-License-Identifier: GPL-3.0-or-later
#include "StopLookAndFeel.h"

#include "SkinPainting.h"

namespace vellicor
{

void StopLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                            bool shouldDrawButtonAsHighlighted, bool)
{
    // The same colour rules as the play and pause icons: disabled, hover or white, with no toggled
    // colour.
    g.setColour (skinPainting::stateColour (button, shouldDrawButtonAsHighlighted, {}, juce::Colours::white));
    // A fixed 13 x 13 square at (5, 5), painted without any fill beneath it.
    g.fillRect (5, 5, 13, 13);
}

} // namespace vellicor
