// SPDX-License-Identifier: GPL-3.0-or-later
#include "TinySliderLookAndFeel.h"

#include "SkinPainting.h"

namespace vellicor
{

void TinySliderLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                              float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                              juce::Slider& slider)
{
    // Radius 16, shadow 4, pointer length 10, arc radius 0 so no value arc, and dimmed when the
    // slider is disabled.
    skinPainting::drawKnob (g, x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle,
                            slider, { 16.0f, 4.0f, 10.0f, 0.0f, 0.0f, true });
}

juce::Label* TinySliderLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // Takes the stock text box from LookAndFeel_V2 and only recolours its editing background and
    // outline to the panel background.
    return skinPainting::finishKnobTextBox (LookAndFeel_V2::createSliderTextBox (slider));
}

} // namespace vellicor
