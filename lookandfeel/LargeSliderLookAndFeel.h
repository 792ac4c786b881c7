// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vellicor
{

/** "Sub-Bass" and "Stereo Width" knobs, with a value arc. */
class LargeSliderLookAndFeel : public juce::LookAndFeel_V4
{
public:
    LargeSliderLookAndFeel() = default;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LargeSliderLookAndFeel)
};

} // namespace vellicor
