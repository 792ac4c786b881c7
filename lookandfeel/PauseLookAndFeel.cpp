// SPDX-License-Identifier: GPL-3.0-or-later
#include "PauseLookAndFeel.h"

#include "Palette.h"
#include "SkinPainting.h"

namespace vellicor
{

void PauseLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                             bool shouldDrawButtonAsHighlighted, bool)
{
    // The whole button is filled with the header colour first, so the bars always sit on an opaque
    // background.
    g.setColour (juce::Colour::fromString (palette::headerColour));
    g.fillRect (button.getLocalBounds());

    // With no toggled colour, the bars are the disabled colour, the hover colour or white,
    // whatever the toggle state.
    g.setColour (skinPainting::stateColour (button, shouldDrawButtonAsHighlighted, {}, juce::Colours::white));
    // Two 3 x 13 pixel bars at fixed positions (x 7 to 9 and 13 to 15, y 5 to 17). They do not
    // scale with the button's size.
    g.fillRect (7, 5, 3, 13);
    g.fillRect (13, 5, 3, 13);
}

} // namespace vellicor
