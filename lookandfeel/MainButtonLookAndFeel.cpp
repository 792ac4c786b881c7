// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainButtonLookAndFeel.h"

#include "Fonts.h"
#include "Palette.h"
#include "SkinPainting.h"

namespace vellicor
{

// The colour JUCE passes and the pressed flag are ignored: the fill is the control colour, changed
// only on hover.
void MainButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                  bool shouldDrawButtonAsHighlighted, bool)
{
    auto colour = juce::Colour::fromString (palette::controlColour);

    // On hover the alpha is multiplied by 0.85, so an opaque FF fill drops to about 217 of 255.
    if (shouldDrawButtonAsHighlighted)
        colour = colour.withMultipliedAlpha (palette::mainButtonHoverOpacity);

    g.setColour (colour);
    // The fill covers the whole local bounds, with corners rounded at a radius of 7 pixels.
    g.fillRoundedRectangle (button.getLocalBounds().toFloat(), 7.0f);
}

void MainButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                            bool shouldDrawButtonAsHighlighted, bool)
{
    auto colour = juce::Colours::white;

    // The text fades by the same factor as the background, so both dim together under the mouse.
    if (shouldDrawButtonAsHighlighted)
        colour = colour.withMultipliedAlpha (palette::mainButtonHoverOpacity);

    skinPainting::drawButtonLabel (g, button, fonts::arial (fonts::mainButtonHeight), colour);
}

} // namespace vellicor
