// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainMenuButtonLookAndFeel.h"

#include "Fonts.h"
#include "Palette.h"
#include "SkinPainting.h"

namespace vellicor
{

// A square fill in the header colour, whatever the hover or press state, so only the text shows
// state.
void MainMenuButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                      bool, bool)
{
    g.setColour (juce::Colour::fromString (palette::headerColour));
    g.fillRect (button.getLocalBounds());
}

void MainMenuButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                                bool shouldDrawButtonAsHighlighted, bool)
{
    // The text colour comes from stateColour with the hover flag; this call passes a default
    // colour where the memory button passes white, and white last.
    skinPainting::drawButtonLabel (g, button, fonts::arial (fonts::headerButtonHeight),
                                   skinPainting::stateColour (button, shouldDrawButtonAsHighlighted, {}, juce::Colours::white));
}

} // namespace vellicor
