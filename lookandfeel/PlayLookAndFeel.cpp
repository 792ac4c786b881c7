// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlayLookAndFeel.h"

#include "Palette.h"
#include "SkinPainting.h"

namespace vellicor
{

void PlayLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                            bool shouldDrawButtonAsHighlighted, bool)
{
    g.setColour (juce::Colour::fromString (palette::headerColour));
    // The header colour covers the whole button before the triangle, so nothing behind the button
    // shows through.
    g.fillRect (button.getLocalBounds());

    const auto w = (float) button.getWidth();
    const auto h = button.getHeight();
    juce::Path triangle;
    // The triangle is inset 5 pixels: its left edge runs at x 5 from y 5 to h - 5, and its tip
    // sits at w - 5 on the middle line. For a 23 x 23 button the corners are (5, 5), (18, 11) and
    // (5, 18). The h / 2 is integer division, so on odd heights the tip lands half a pixel high.
    triangle.addTriangle (5.0f, 5.0f, w - 5.0f, (float) (h / 2), 5.0f, (float) h - 5.0f);

    g.setColour (skinPainting::stateColour (button, shouldDrawButtonAsHighlighted, {}, juce::Colours::white));
    g.fillPath (triangle);
}

} // namespace vellicor
