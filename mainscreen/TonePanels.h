#pragma once

#include "mainscreen/ControlSetup.h"
#include "mainscreen/MainScreenSkins.h"
#include "params/ParameterSet.h"

#include <array>

namespace vellicor
{

/** The three lower panels: the sub-bass knob and frequency, the four band
    gain knobs with the crossover frequencies between them, and the stereo
    width knob. Shown in the given parameters' state. */
class TonePanels
{
public:
    TonePanels (ControlSetup& setup, MainScreenSkins& skins, const ParameterSet& initial);

    static constexpr int numBands = 4;

    juce::Label subBassTitle;
    juce::Slider subBassKnob;
    juce::Label subBassHzField;

    std::array<juce::Label, numBands> bandTitles;
    std::array<juce::Slider, numBands> bandGainKnobs;
    std::array<juce::Label, numBands - 1> crossoverHzFields;

    juce::Label stereoWidthTitle;
    juce::Slider stereoWidthKnob;

private:
    JUCE_DECLARE_NON_COPYABLE (TonePanels)
};

} // namespace vellicor
