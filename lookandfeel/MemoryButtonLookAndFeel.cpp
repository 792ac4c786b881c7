// SPDX-License-Identifier: GPL-3.0-or-later
#include "MemoryButtonLookAndFeel.h"

#include "Fonts.h"
#include "Palette.h"
#include "SkinPainting.h"

namespace vellicor
{

// JUCE's colour and both state flags are ignored; fillMemoryButtonBackground works from the button
// alone.
void MemoryButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                    bool, bool)
{
    skinPainting::fillMemoryButtonBackground (g, button);
}

void MemoryButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                              bool shouldDrawButtonAsHighlighted, bool)
{
    // Given white and the idle grey, stateColour picks the text colour from the button's state and
    // the hover flag; the font is Arial at height 12.
    skinPainting::drawButtonLabel (g, button, fonts::arial (fonts::memoryButtonHeight),
                                   skinPainting::stateColour (button, shouldDrawButtonAsHighlighted,
                                                              juce::Colours::white,
                                                              juce::Colour::fromString (palette::idleTextColour)));
}

} // namespace vellicor
