// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mainscreen/ControlSetup.h"
#include "mainscreen/MainScreenSkins.h"
#include "mainscreen/ValueField.h"
#include "params/ParameterSet.h"

#include <array>

namespace vellicor
{

/** The filter panel's controls: the highpass filter and the two parametric
    equaliser bands, each with an On/Off switch and value fields that sit on
    the pills the screen paints behind them. The fields show and edit the
    given current values. */
class FilterPanel
{
public:
    FilterPanel (ControlSetup& setup, MainScreenSkins& skins, ParameterSet& current);

    juce::Label highpassTitle;
    juce::TextButton highpassSwitch { "Off" };
    ValueField highpassHzField;

    std::array<juce::Label, 2> eqTitles;
    std::array<juce::TextButton, 2> eqSwitches;
    std::array<ValueField, 2> eqGainFields, eqHzFields, eqQFields;

    /** The seven fields, highpass first, then gain, frequency and Q of each band. */
    std::array<ValueField*, 7> fields();

private:
    JUCE_DECLARE_NON_COPYABLE (FilterPanel)
};

} // namespace vellicor
