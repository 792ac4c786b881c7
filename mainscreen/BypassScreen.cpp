// SPDX-License-Identifier: GPL-3.0-or-later
#include "BypassScreen.h"

#include "lookandfeel/Palette.h"

namespace vellicor
{

BypassScreen::BypassScreen()
{
}

void BypassScreen::paint (juce::Graphics& g)
{
    // A translucent black veil with 4-pixel rounded corners covers the whole component, so the
    // panels underneath stay visible but darker.
    g.setColour (juce::Colours::black.withAlpha (palette::overlayVeilOpacity));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
}

} // namespace vellicor
