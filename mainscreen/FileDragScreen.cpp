// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileDragScreen.h"

#include "lookandfeel/Palette.h"

namespace vellicor
{

FileDragScreen::FileDragScreen()
{
}

void FileDragScreen::paint (juce::Graphics& g)
{
    // A black veil at the palette's overlay opacity over the whole component, so the screen below
    // stays visible through it.
    g.setColour (juce::Colours::black.withAlpha (palette::overlayVeilOpacity));
    g.fillAll();
}

} // namespace vellicor
