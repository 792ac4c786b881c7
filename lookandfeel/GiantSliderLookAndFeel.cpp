// SPDX-License-Identifier: GPL-3.0-or-later
#include "GiantSliderLookAndFeel.h"

#include "SkinPainting.h"

namespace vellicor
{

void GiantSliderLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                               float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                               juce::Slider& slider)
{
    // All knob drawing is shared through skinPainting::drawKnob, and only this five-value size set
    // sets this knob apart; the large knob passes smaller values of the same shape.
    skinPainting::drawKnob (g, x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle,
                            slider, { 40.5f, 10.0f, 22.0f, 51.75f, 6.5f });
}

juce::Label* GiantSliderLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // JUCE's V2 implementation builds the label, finishKnobTextBox styles it, and the slider takes
    // ownership of what is returned.
    return skinPainting::finishKnobTextBox (LookAndFeel_V2::createSliderTextBox (slider));
}

} // namespace vellicor
