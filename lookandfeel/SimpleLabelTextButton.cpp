// SPDX-License-Identifier: GPL-3.0-or-later
#include "SimpleLabelTextButton.h"

#include "Fonts.h"
#include "Palette.h"
#include "SkinPainting.h"

namespace vellicor
{

// Draws nothing, so the button has no background of its own and whatever lies behind it shows
// through.
void SimpleLabelTextButton::drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&,
                                                  bool, bool)
{
}

void SimpleLabelTextButton::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                            bool shouldDrawButtonAsHighlighted, bool)
{
    // Arial at simpleTextButtonHeight. The text is white while toggled, the hover colour under the
    // mouse and the idle text colour otherwise. The disabled colour overrides all three, because
    // stateColour checks it first.
    skinPainting::drawButtonLabel (g, button, fonts::arial (fonts::simpleTextButtonHeight),
                                   skinPainting::stateColour (button, shouldDrawButtonAsHighlighted,
                                                              juce::Colours::white,
                                                              juce::Colour::fromString (palette::idleTextColour)));
}

} // namespace vellicor
