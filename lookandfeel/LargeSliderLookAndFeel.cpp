// SPDX-License-Identifier: GPL-3.0-or-later
#include "LargeSliderLookAndFeel.h"

#include "SkinPainting.h"

namespace vellicor
{

void LargeSliderLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                               float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                               juce::Slider& slider)
{
    // Same drawKnob path as the giant knob, with a smaller five-value size set, so both knobs
    // share their shape and differ only in size.
    skinPainting::drawKnob (g, x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle,
                            slider, { 32.0f, 8.0f, 17.0f, 41.5f, 5.0f });
}

juce::Label* LargeSliderLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // The V2 base makes the label and finishKnobTextBox styles it as for every knob, so the value
    // boxes of all knob sizes look alike.
    return skinPainting::finishKnobTextBox (LookAndFeel_V2::createSliderTextBox (slider));
}

} // namespace vellicor
