// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mainscreen/ControlSetup.h"
#include "mainscreen/MainScreenSkins.h"
#include "params/ParameterSet.h"

#include <array>

namespace vellicor
{

/** The dynamics panel's controls: the multiband compressor's mode, attack
    and release buttons, the master volume knob and the true-peak limiter's
    three knobs and mode buttons. Shown in the given parameters' state. */
class DynamicsPanel
{
public:
    DynamicsPanel (ControlSetup& setup, MainScreenSkins& skins, const ParameterSet& initial);

    juce::Label compressorTitle, attackTitle, releaseTitle;
    std::array<juce::TextButton, 4> compressorModeButtons;
    std::array<juce::TextButton, 3> attackModeButtons;
    std::array<juce::TextButton, 3> releaseModeButtons;

    juce::Label masterVolumeTitle;
    juce::Slider masterVolumeKnob;

    juce::Label limiterTitle, softThresholdTitle, limiterReleaseTitle, hardLimitTitle;
    juce::Slider softThresholdKnob, limiterReleaseKnob, hardLimitKnob;
    std::array<juce::TextButton, 4> limiterModeButtons;

    /** Colours of a mode button whose mode is "Off", and of the attack and
        release buttons while the compressor is off. */
    static ControlSetup::ButtonColours idleModeColours();

    /** Colours of a mode button that switches a stage on in `activeColour`. */
    static ControlSetup::ButtonColours activeModeColours (juce::Colour activeColour);

private:
    JUCE_DECLARE_NON_COPYABLE (DynamicsPanel)
};

} // namespace vellicor
