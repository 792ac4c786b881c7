// SPDX-License-Identifier: GPL-3.0-or-later
#include "MediumSliderLookAndFeel.h"

#include "SkinPainting.h"

namespace vellicor
{

void MediumSliderLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                                float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                                juce::Slider& slider)
{
    // Only three size values are given here, against five for the large and giant knobs; the
    // remaining fields take their defaults from the parameter type.
    skinPainting::drawKnob (g, x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle,
                            slider, { 26.5f, 6.0f, 15.0f });
}

juce::Label* MediumSliderLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // Styled by the same finishKnobTextBox as the other knob sizes; the slider owns the returned
    // label.
    return skinPainting::finishKnobTextBox (LookAndFeel_V2::createSliderTextBox (slider));
}

} // namespace vellicor
