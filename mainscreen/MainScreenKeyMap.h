// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vellicor
{

/** The main screen's keyboard shortcuts, without any window: given a key
    press and what the screen currently shows, says which action the key
    stands for. The screen performs the action.

    Digits and letters are matched on the typed character, so an upper-case
    letter is a different key; Space and Escape are matched on their key code
    and only without Shift, Ctrl or Alt. Every other key stands for nothing. */
class MainScreenKeyMap
{
public:
    enum class Action
    {
        none,
        selectMemory,          // 1 to 6: memories A to F, as the memory buttons
        toggleBypass,          // b, as the Bypass button
        copyMemory,            // c, as the Copy button
        pasteMemory,           // v, as the Paste button
        playPause,             // Space, with a loaded track
        stop,                  // s
        analyze,               // a, as the Analyze button
        exportTrack,           // e, as the Export Track button
        closeLaunchScreen,     // Escape, first choice
        closeExportTrack,      // Escape, stopping a running export first
        closeOfflineAnalyzer,  // Escape, stopping a running analysis first
        closeSettingsMenu,     // Escape
        dismissNewVersionMenu  // Escape, the same as the notice's "Later" button
    };

    struct Command
    {
        Action action = Action::none;

        /** For selectMemory: 1 to 6 for memories A to F; 0 otherwise. */
        int memory = 0;

        bool operator== (const Command& other) const noexcept
        {
            return action == other.action && memory == other.memory;
        }

        bool operator!= (const Command& other) const noexcept { return ! (*this == other); }
    };

    /** Which overlays are visible and whether a track is loaded. */
    struct ScreenState
    {
        bool launchScreen = false;
        bool exportTrack = false;
        bool offlineAnalyzer = false;
        bool settingsMenu = false;
        bool newVersionMenu = false;
        bool eula = false;
        bool trackLoaded = false;

        /** True while any overlay that blocks analysis and export is visible
            (the bypass and drag veils are not among them). */
        bool anyOverlayOpen() const noexcept
        {
            return launchScreen || exportTrack || offlineAnalyzer || settingsMenu || newVersionMenu || eula;
        }
    };

    static Command commandFor (const juce::KeyPress& key, const ScreenState& state);

    /** The overlay Escape closes: the first visible one of the launch
        screen, the export, the analyzer, the settings menu and the update
        notice. The agreement screen is never closed this way. */
    static Action escapeAction (const ScreenState& state);

    /** A readable name of an action, for test messages and debugging. */
    static const char* nameOf (Action action);
};

} // namespace vellicor
