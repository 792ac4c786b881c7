// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mainscreen/ControlSetup.h"
#include "mainscreen/MainScreenSkins.h"

#include <array>

namespace vellicor
{

/** The memory row: parameter file Load and Save, Bypass, the six memories
    "A" to "F" and the Copy, Paste, Reset and Reset All commands. */
class MemoryRow
{
public:
    MemoryRow (ControlSetup& setup, MainScreenSkins& skins);

    static constexpr int numMemories = 6;

    juce::TextButton loadButton { "Load" };
    juce::TextButton saveButton { "Save" };
    juce::TextButton bypassButton { "Bypass" };
    std::array<juce::TextButton, numMemories> memoryButtons;
    juce::TextButton copyButton { "Copy" };
    juce::TextButton pasteButton { "Paste" };
    juce::TextButton resetButton { "Reset" };
    juce::TextButton resetAllButton { "Reset All" };

private:
    JUCE_DECLARE_NON_COPYABLE (MemoryRow)
};

} // namespace vellicor
