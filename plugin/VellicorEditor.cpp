// SPDX-License-Identifier: GPL-3.0-or-later
#include "VellicorEditor.h"

#include "VellicorProcessor.h"

namespace vellicor
{

VellicorEditor::VellicorEditor (VellicorProcessor& processorToUse)
    : juce::AudioProcessorEditor (processorToUse),
      screen (processorToUse)
{
    addAndMakeVisible (screen);

    // Set here, not later: the LV2 bundle's description records it when the
    // bundle is built.
    const auto area = PluginScreen::shownArea();
    setResizable (true, true);
    // Limits range from half to twice the shown area on each side.
    setResizeLimits (area.getWidth() / 2, area.getHeight() / 2, area.getWidth() * 2, area.getHeight() * 2);
    // The fixed ratio keeps the scale the same on both axes.
    getConstrainer()->setFixedAspectRatio ((double) area.getWidth() / (double) area.getHeight());
    setSize (area.getWidth(), area.getHeight());
}

VellicorEditor::~VellicorEditor() = default;

void VellicorEditor::resized()
{
    const auto area = PluginScreen::shownArea();
    const auto scale = (float) getWidth() / (float) area.getWidth();

    screen.setBounds (0, 0, MainScreenLayout::width, MainScreenLayout::height);
    // Shifts shownArea's corner to the origin, then scales; at twice the shown width the scale is
    // 2, and the shift scales too.
    screen.setTransform (juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY()).scaled (scale));
}

} // namespace vellicor
