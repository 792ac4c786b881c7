// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainScreenKeyMap.h"

namespace vellicor
{

// Checks run in a fixed order: Space, then Escape, then the typed character. Space and Escape
// return at once, even when they are refused, so they never reach the character match.
MainScreenKeyMap::Command MainScreenKeyMap::commandFor (const juce::KeyPress& key, const ScreenState& state)
{
    const auto modifiers = key.getModifiers();
    // Only Space and Escape require this. Letters and digits ignore modifiers and go by the typed
    // character, so Shift+b types 'B' and maps to nothing.
    const bool plain = ! (modifiers.isShiftDown() || modifiers.isCtrlDown() || modifiers.isAltDown());

    if (key.getKeyCode() == juce::KeyPress::spaceKey)
    {
        if (plain && state.trackLoaded)
            return { Action::playPause };

        return {};
    }

    if (key.getKeyCode() == juce::KeyPress::escapeKey)
        return { plain ? escapeAction (state) : Action::none };

    const auto typed = key.getTextCharacter();

    // The digit's offset from '0' is the memory number; for example, '4' gives 4, memory D.
    if (typed >= '1' && typed <= '6')
        return { Action::selectMemory, (int) (typed - '0') };

    switch (typed)
    {
        case 'b': return { Action::toggleBypass };
        case 'c': return { Action::copyMemory };
        case 'v': return { Action::pasteMemory };
        case 's': return { Action::stop };
        // Analysis and export need a loaded track and no blocking overlay, the agreement screen
        // included. The other letters work whatever is open.
        case 'a': return { state.trackLoaded && ! state.anyOverlayOpen() ? Action::analyze : Action::none };
        case 'e': return { state.trackLoaded && ! state.anyOverlayOpen() ? Action::exportTrack : Action::none };
        default: break;
    }

    return {};
}

// The first visible overlay in this order wins. The agreement screen is never checked, so Escape
// with only it open does nothing.
MainScreenKeyMap::Action MainScreenKeyMap::escapeAction (const ScreenState& state)
{
    if (state.launchScreen)
        return Action::closeLaunchScreen;

    if (state.exportTrack)
        return Action::closeExportTrack;

    if (state.offlineAnalyzer)
        return Action::closeOfflineAnalyzer;

    if (state.settingsMenu)
        return Action::closeSettingsMenu;

    if (state.newVersionMenu)
        return Action::dismissNewVersionMenu;

    return Action::none;
}

const char* MainScreenKeyMap::nameOf (Action action)
{
    switch (action)
    {
        case Action::none: return "none";
        case Action::selectMemory: return "selectMemory";
        case Action::toggleBypass: return "toggleBypass";
        case Action::copyMemory: return "copyMemory";
        case Action::pasteMemory: return "pasteMemory";
        case Action::playPause: return "playPause";
        case Action::stop: return "stop";
        case Action::analyze: return "analyze";
        case Action::exportTrack: return "exportTrack";
        case Action::closeLaunchScreen: return "closeLaunchScreen";
        case Action::closeExportTrack: return "closeExportTrack";
        case Action::closeOfflineAnalyzer: return "closeOfflineAnalyzer";
        case Action::closeSettingsMenu: return "closeSettingsMenu";
        case Action::dismissNewVersionMenu: return "dismissNewVersionMenu";
    }

    // Reached only for a value outside the enumerators, because every action has its own case.
    return "?";
}

} // namespace vellicor
