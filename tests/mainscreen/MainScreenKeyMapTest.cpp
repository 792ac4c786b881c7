// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainscreen/MainScreenKeyMap.h"

#include <gtest/gtest.h>

#include <array>

namespace vellicor
{

// Found by GoogleTest through the command's namespace.
void PrintTo (const MainScreenKeyMap::Command& command, std::ostream* stream)
{
    *stream << MainScreenKeyMap::nameOf (command.action);

    // GoogleTest calls this to print a Command when a comparison fails. It prints the action's
    // name from nameOf and adds the memory index only for selectMemory, so a failing row reads
    // like "selectMemory 4".
    if (command.action == MainScreenKeyMap::Action::selectMemory)
        *stream << " " << command.memory;
}

namespace
{

using Action = MainScreenKeyMap::Action;
using Command = MainScreenKeyMap::Command;
using ScreenState = MainScreenKeyMap::ScreenState;

// The modifier sets used to build key presses. noModifiers is a default-constructed ModifierKeys
// with no flag set, which is how a bare key is sent.
const juce::ModifierKeys noModifiers;
const juce::ModifierKeys shift { juce::ModifierKeys::shiftModifier };
const juce::ModifierKeys ctrl { juce::ModifierKeys::ctrlModifier };
const juce::ModifierKeys alt { juce::ModifierKeys::altModifier };

// Builds a key press the way a keyboard reports a printable key. The key code is the lower-cased
// character and the text character is the one typed. For example, typed ('A', shift) gives key
// code 'a', Shift and text 'A'. typed ('!', shift) keeps '!' in both, because lower-casing leaves
// it unchanged.
juce::KeyPress typed (juce::juce_wchar character, juce::ModifierKeys modifiers = noModifiers)
{
    return juce::KeyPress ((int) juce::CharacterFunctions::toLowerCase (character), modifiers, character);
}

// Space carries the text ' '. The modifiers vary so the rows can check that only a bare Space
// counts.
juce::KeyPress space (juce::ModifierKeys modifiers = noModifiers)
{
    return juce::KeyPress (juce::KeyPress::spaceKey, modifiers, ' ');
}

// Escape carries no text character, so only its key code and modifiers can identify it.
juce::KeyPress escape (juce::ModifierKeys modifiers = noModifiers)
{
    return juce::KeyPress (juce::KeyPress::escapeKey, modifiers, 0);
}

/** A loaded track with exactly one overlay visible, or none. */
enum Column
{
    // Each value after noOverlay turns on exactly one overlay flag in withTrackAnd. numColumns
    // counts the seven columns and sizes both KeyRow::expected and columnNames, so all three must
    // keep this order.
    noOverlay,
    launch,
    exportOverlay,
    analyzer,
    settings,
    newVersion,
    agreement,
    numColumns
};

// Builds a state with a track loaded and at most one overlay shown: the flag that matches the
// column. Every flag is compared with the column, so noOverlay leaves all six false.
ScreenState withTrackAnd (Column column)
{
    ScreenState state;
    state.trackLoaded = true;
    state.launchScreen = column == launch;
    state.exportTrack = column == exportOverlay;
    state.offlineAnalyzer = column == analyzer;
    state.settingsMenu = column == settings;
    state.newVersionMenu = column == newVersion;
    state.eula = column == agreement;
    return state;
}

// One key's expected command in each of the seven states. The states follow Column order, and what
// labels failure messages.
struct KeyRow
{
    // A label that appears in failure messages, such as "Shift+1 types !".
    const char* what;
    juce::KeyPress key;
    // none, launch screen, export, analyzer, settings, update notice, agreement
    std::array<Command, numColumns> expected;
};

// A selectMemory command whose index is the typed digit itself, so typed ('4') expects memory (4).
Command memory (int index)
{
    return { Action::selectMemory, index };
}

// Tries every key against each state with a track and a single overlay. Digits, b, c, v, Space and
// s work whatever is open. a and e work only with no overlay. Escape closes whichever overlay is
// open, except the agreement, where it does nothing.
TEST (MainScreenKeyMapTest, KeyByOpenOverlay)
{
    // A default-constructed Command is the expected result for a key the map ignores.
    const Command none;
    const Command bypass { Action::toggleBypass };
    const Command copy { Action::copyMemory };
    const Command paste { Action::pasteMemory };
    const Command playPause { Action::playPause };
    const Command stop { Action::stop };
    const Command analyze { Action::analyze };
    const Command exportTrack { Action::exportTrack };
    const Command closeLaunch { Action::closeLaunchScreen };
    const Command closeExport { Action::closeExportTrack };
    const Command closeAnalyzer { Action::closeOfflineAnalyzer };
    const Command closeSettings { Action::closeSettingsMenu };
    const Command dismissNotice { Action::dismissNewVersionMenu };

    // The shifted letters expect none even though typed ('A', shift) has key code 'a'. A matching
    // key code is therefore not enough once Shift is held. 0 and 7 fall outside the memories that
    // the digit rows accept.
    const std::vector<KeyRow> rows {
        { "1", typed ('1'), { memory (1), memory (1), memory (1), memory (1), memory (1), memory (1), memory (1) } },
        { "4", typed ('4'), { memory (4), memory (4), memory (4), memory (4), memory (4), memory (4), memory (4) } },
        { "6", typed ('6'), { memory (6), memory (6), memory (6), memory (6), memory (6), memory (6), memory (6) } },
        { "b", typed ('b'), { bypass, bypass, bypass, bypass, bypass, bypass, bypass } },
        { "c", typed ('c'), { copy, copy, copy, copy, copy, copy, copy } },
        { "v", typed ('v'), { paste, paste, paste, paste, paste, paste, paste } },
        { "Space", space(), { playPause, playPause, playPause, playPause, playPause, playPause, playPause } },
        { "s", typed ('s'), { stop, stop, stop, stop, stop, stop, stop } },
        { "a", typed ('a'), { analyze, none, none, none, none, none, none } },
        { "e", typed ('e'), { exportTrack, none, none, none, none, none, none } },
        { "Escape", escape(), { none, closeLaunch, closeExport, closeAnalyzer, closeSettings, dismissNotice, none } },
        { "upper-case A", typed ('A', shift), { none, none, none, none, none, none, none } },
        { "upper-case E", typed ('E', shift), { none, none, none, none, none, none, none } },
        { "upper-case S", typed ('S', shift), { none, none, none, none, none, none, none } },
        { "upper-case B", typed ('B', shift), { none, none, none, none, none, none, none } },
        { "Shift+1 types !", typed ('!', shift), { none, none, none, none, none, none, none } },
        { "0", typed ('0'), { none, none, none, none, none, none, none } },
        { "7", typed ('7'), { none, none, none, none, none, none, none } },
        { "x", typed ('x'), { none, none, none, none, none, none, none } },
        { "Shift+Space", space (shift), { none, none, none, none, none, none, none } },
        { "Ctrl+Space", space (ctrl), { none, none, none, none, none, none, none } },
        { "Alt+Space", space (alt), { none, none, none, none, none, none, none } },
        { "Shift+Escape", escape (shift), { none, none, none, none, none, none, none } },
        { "Ctrl+Escape", escape (ctrl), { none, none, none, none, none, none, none } },
        { "Alt+Escape", escape (alt), { none, none, none, none, none, none, none } },
        { "Return", juce::KeyPress (juce::KeyPress::returnKey, noModifiers, '\r'), { none, none, none, none, none, none, none } },
    };

    // The column labels used in failure messages, in Column order.
    const std::array<const char*, numColumns> columnNames { "no overlay", "launch screen", "export", "analyzer",
                                                            "settings", "update notice", "agreement" };

    // Checks each row against each column. The int-to-Column cast relies on the enumerators
    // running from 0 to numColumns - 1.
    for (const auto& row : rows)
        for (int column = 0; column < numColumns; ++column)
            EXPECT_EQ (MainScreenKeyMap::commandFor (row.key, withTrackAnd ((Column) column)), row.expected[(size_t) column])
                << row.what << " with " << columnNames[(size_t) column];
}

// A single key pressed in a full ScreenState, for the combinations that the one-overlay table
// cannot express.
struct StateCase
{
    const char* what;
    juce::KeyPress key;
    ScreenState state;
    Command expected;
};

// An empty ScreenState, which the cases below treat as the state with no track loaded.
ScreenState noTrack()
{
    return {};
}

// Clears only trackLoaded and keeps the overlay flags. This lets Escape be tested on an open
// launch screen before any track is loaded.
ScreenState withoutTrack (ScreenState state)
{
    state.trackLoaded = false;
    return state;
}

// Takes the flags in Escape's closing order: launch screen, export, analyzer, settings, update
// notice, agreement. The track is always marked as loaded.
ScreenState overlays (bool launchScreen, bool exportTrack, bool offlineAnalyzer, bool settingsMenu, bool newVersionMenu, bool eula)
{
    ScreenState state;
    state.trackLoaded = true;
    state.launchScreen = launchScreen;
    state.exportTrack = exportTrack;
    state.offlineAnalyzer = offlineAnalyzer;
    state.settingsMenu = settingsMenu;
    state.newVersionMenu = newVersionMenu;
    state.eula = eula;
    return state;
}

TEST (MainScreenKeyMapTest, TrackAndOverlayCombinations)
{
    // Without a track, Space, a and e give nothing, while s, the digits, b and Escape still act.
    // Escape checks the launch screen first, then export, analyzer, settings and the notice, and
    // never the agreement. For example, the notice plus the agreement gives dismissNewVersionMenu.
    // Any one overlay blocks a and e, but none blocks Space or the digits.
    const std::vector<StateCase> cases {
        // Without a track.
        { "Space needs a track", space(), noTrack(), {} },
        { "a needs a track", typed ('a'), noTrack(), {} },
        { "e needs a track", typed ('e'), noTrack(), {} },
        { "s is left to the transport", typed ('s'), noTrack(), { Action::stop } },
        { "memories without a track", typed ('2'), noTrack(), memory (2) },
        { "bypass without a track", typed ('b'), noTrack(), { Action::toggleBypass } },
        { "Escape without a track", escape(), withoutTrack (overlays (true, false, false, false, false, false)), { Action::closeLaunchScreen } },

        // Escape closes the first visible overlay in its own order, which is
        // not the stacking order.
        { "everything open", escape(), overlays (true, true, true, true, true, true), { Action::closeLaunchScreen } },
        { "agreement over the launch screen", escape(), overlays (true, false, false, false, false, true), { Action::closeLaunchScreen } },
        { "export before analyzer and settings", escape(), overlays (false, true, true, true, true, true), { Action::closeExportTrack } },
        { "analyzer before settings", escape(), overlays (false, false, true, true, true, false), { Action::closeOfflineAnalyzer } },
        { "settings before the update notice", escape(), overlays (false, false, false, true, true, false), { Action::closeSettingsMenu } },
        { "update notice under the agreement", escape(), overlays (false, false, false, false, true, true), { Action::dismissNewVersionMenu } },
        { "only the agreement", escape(), overlays (false, false, false, false, false, true), {} },

        // Analysis and export wait for every overlay, whichever it is.
        { "a with the agreement and the notice", typed ('a'), overlays (false, false, false, false, true, true), {} },
        { "e with the analyzer and settings", typed ('e'), overlays (false, false, true, true, false, false), {} },
        { "Space with everything open", space(), overlays (true, true, true, true, true, true), { Action::playPause } },
        { "5 with everything open", typed ('5'), overlays (true, true, true, true, true, true), memory (5) },
    };

    // Each case runs on its own, and its label names the case in any failure.
    for (const auto& c : cases)
        EXPECT_EQ (MainScreenKeyMap::commandFor (c.key, c.state), c.expected) << c.what;
}

} // namespace
} // namespace vellicor
