// SPDX-License-Identifier: GPL-3.0-or-later
#include "MemoryRow.h"

#include "mainscreen/MainScreenLayout.h"

namespace vellicor
{

// Each button is handed to setup.add with the ID that MainScreenLayout::controls() lists for it.
// All buttons use the shared memory-button skin except Bypass, which has its own skin.
MemoryRow::MemoryRow (ControlSetup& setup, MainScreenSkins& skins)
{
    setup.add (loadButton, "loadMemory", &skins.memoryButton);
    setup.add (saveButton, "saveMemory", &skins.memoryButton);

    bypassButton.setToggleState (false, juce::dontSendNotification);
    setup.add (bypassButton, "bypass", &skins.bypassButton);

    // Button i carries the ID memory<i>, counted from 0, and the caption letter 'A' + i. So array
    // index i is memory i + 1 in MemoryBank's numbering.
    for (int i = 0; i < numMemories; ++i)
    {
        auto& button = memoryButtons[(size_t) i];
        button.setButtonText (juce::String::charToString ((juce::juce_wchar) ('A' + i)));
        // Memory A is the active one at start-up.
        button.setToggleState (i == 0, juce::dontSendNotification);
        setup.add (button, MainScreenLayout::indexed ("memory", i), &skins.memoryButton);
    }

    setup.add (copyButton, "copy", &skins.memoryButton);
    setup.add (pasteButton, "paste", &skins.memoryButton);
    setup.add (resetButton, "reset", &skins.memoryButton);
    setup.add (resetAllButton, "resetAll", &skins.memoryButton);
}

} // namespace vellicor
