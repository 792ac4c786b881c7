// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vellicor
{

/** The "Master Volume" knob, with a value arc. */
class GiantSliderLookAndFeel : public juce::LookAndFeel_V4
{
public:
    GiantSliderLookAndFeel() = default;

    // JUCE calls this on every paint of a rotary slider using this look and feel; sliderPos runs
    // from 0 to 1 between the start and end angles.
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider&) override;
    // Called when the slider builds its value box; the slider owns the returned Label.
    juce::Label* createSliderTextBox (juce::Slider&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GiantSliderLookAndFeel)
};

} // namespace vellicor
