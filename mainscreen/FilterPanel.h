#pragma once

#include "mainscreen/ControlSetup.h"
#include "mainscreen/MainScreenSkins.h"

#include <array>

namespace vellicor
{

/** The filter panel's controls: the highpass filter and the two parametric
    equaliser bands, each with an On/Off switch and value fields that sit on
    the pills the screen paints behind them. */
class FilterPanel
{
public:
    FilterPanel (ControlSetup& setup, MainScreenSkins& skins);

    juce::Label highpassTitle;
    juce::TextButton highpassSwitch { "Off" };
    juce::Label highpassHzField;

    std::array<juce::Label, 2> eqTitles;
    std::array<juce::TextButton, 2> eqSwitches;
    std::array<juce::Label, 2> eqGainFields, eqHzFields, eqQFields;

private:
    JUCE_DECLARE_NON_COPYABLE (FilterPanel)
};

} // namespace vellicor
