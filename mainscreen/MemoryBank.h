// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/MasteringChain.h"
#include "mainscreen/MemoryRow.h"
#include "mainscreen/ParameterHandlers.h"
#include "params/ParameterSet.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>

namespace vellicor
{

/** The six memories A to F, bypass, the copy buffer, Reset and Reset All,
    and the active memory's parameter file.

    The current values (the screen's ParameterSet and the ten knobs) are the
    live copy of the active memory; its slot is only written when the user
    leaves it. Recalling a slot sets the members, the controls and the
    playback chain in a fixed order, through the parameter handlers.

    Everything here runs on the message thread. The audio thread only sees
    the chain's processing flag, which is off while bypass is active. */
class MemoryBank
{
public:
    static constexpr int numMemories = MemoryRow::numMemories;
    static constexpr int bypass = 0;          // the active memory while bypass is on
    static constexpr int factoryDefaults = 7; // never written; source of Reset and Reset All
    static constexpr int copyBuffer = 8;      // written by Copy, read by Paste
    static constexpr int numSlots = 9;        // slot 0 is never used

    MemoryBank (ParameterSet& current, ParameterHandlers& handlers, MemoryRow& memoryRow,
                juce::Component& bypassScreen, MasteringChain& playbackChain,
                std::function<double()> playbackSampleRate);

    /** Connects the Reset and Reset All buttons. The screen connects the
        memory, Bypass, Copy and Paste buttons itself, as their keys share
        its commands. */
    void connect();

    /** 1 .. 6 for memories A .. F, 0 while bypass is on. */
    int getActiveMemory() const noexcept { return activeMemory.load (std::memory_order_relaxed); }
    int getLastMemory() const noexcept { return lastMemory; }
    const ParameterSet& getSlot (int slot) const;

    /** Copies the current values, with the ten knob values, into the slot. */
    void storeMemory (int slot);

    /** Makes the slot's values current and brings the controls and the
        playback chain in line with them. The knobs report their changes
        later, through their asynchronous notifications. Captions and toggle
        states stay as they are. */
    void recallMemory (int slot);

    /** Leaves the active memory (or bypass) for memory n, 1 .. 6. */
    void selectMemory (int memory);

    /** Into bypass, keeping the active memory; or back to that memory. */
    void toggleBypass();

    /** Shows or hides the bypass overlay; the file and edit buttons only work
        outside bypass. */
    void setBypassShown (bool shown);

    void copyMemory() { storeMemory (copyBuffer); }
    void pasteMemory() { recallMemory (copyBuffer); }

    /** The factory defaults into the current values; a file name caption on
        the active memory becomes its letter again. */
    void resetCurrentMemory();

    /** Every memory back to the defaults and its letter, then memory A. */
    void resetAllMemories();

    /** Writes the current values to a parameter file and, once it is written
        in full, gives the active memory button the file's caption. A file
        that cannot be written changes nothing. */
    bool saveParameterFile (const juce::File& file);

    /** Reads a parameter file into the current values (the active memory's
        slot is written when the user leaves it) and gives the active memory
        button the file's caption. Values outside their ranges are limited
        first; a file that cannot be read changes nothing. */
    bool loadParameterFile (const juce::File& file);

    /** The memory button caption for a parameter file: its name without the
        extension, at most eight characters. */
    static juce::String memoryButtonCaption (const juce::String& path);

    /** The letter of memory n, 1 .. 6. */
    static juce::String memoryLetter (int memory);

private:
    void takeFilterValues (const ParameterSet& values);
    void setActiveMemory (int memory) noexcept;
    void setKnobs (const ParameterSet& values, int firstIndex, int lastIndex);
    void showActiveMemory();
    juce::TextButton* activeMemoryButton();

    ParameterSet& current;
    ParameterHandlers& handlers;
    MemoryRow& row;
    juce::Component& bypassScreen;
    MasteringChain& chain;
    std::function<double()> sampleRate;

    std::array<ParameterSet, numSlots> slots {};
    std::atomic<int> activeMemory { 1 };
    int lastMemory = 1;

    JUCE_DECLARE_NON_COPYABLE (MemoryBank)
};

} // namespace vellicor
