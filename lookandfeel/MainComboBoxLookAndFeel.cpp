// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainComboBoxLookAndFeel.h"

#include "Palette.h"

namespace vellicor
{

void MainComboBoxLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    // Width and height go unused: fillAll covers the whole popup, giving the list one flat control
    // colour.
    g.fillAll (juce::Colour::fromString (palette::controlColour));
}

} // namespace vellicor
