// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mainscreen/ControlSetup.h"
#include "mainscreen/MainScreenSkins.h"
#include "mainscreen/ValueField.h"
#include "params/ParameterSet.h"

#include <array>

namespace vellicor
{

/** The three lower panels: the sub-bass knob and frequency, the four band
    gain knobs with the crossover frequencies between them, and the stereo
    width knob. Shown in the given current values' state; the frequency
    fields show and edit those values. */
class TonePanels
{
public:
    TonePanels (ControlSetup& setup, MainScreenSkins& skins, ParameterSet& current);

    static constexpr int numBands = 4;

    juce::Label subBassTitle;
    juce::Slider subBassKnob;
    ValueField subBassHzField;

    std::array<juce::Label, numBands> bandTitles;
    std::array<juce::Slider, numBands> bandGainKnobs;
    std::array<ValueField, numBands - 1> crossoverHzFields;

    /** The four fields: sub-bass, then the crossovers from low to high. */
    std::array<ValueField*, 4> fields();

    juce::Label stereoWidthTitle;
    juce::Slider stereoWidthKnob;

private:
    JUCE_DECLARE_NON_COPYABLE (TonePanels)
};

} // namespace vellicor
