// SPDX-License-Identifier: GPL-3.0-or-later
#include "MemoryBank.h"

#include "params/ParameterFile.h"

namespace vellicor
{

namespace
{
// Positions in ParameterHandlers::knobsInRecallOrder(): the six knobs a
// parameter file sets before the filters are applied, then the band gains.
constexpr int firstKnob = 0;
constexpr int stereoWidthKnob = 5;
constexpr int firstBandKnob = 6;
constexpr int lastKnob = 9;
} // namespace

MemoryBank::MemoryBank (ParameterSet& currentValues, ParameterHandlers& parameterHandlers, MemoryRow& memoryRow,
                        juce::Component& bypassOverlay, MasteringChain& playbackChain,
                        std::function<double()> playbackSampleRate)
    : current (currentValues)
    , handlers (parameterHandlers)
    , row (memoryRow)
    , bypassScreen (bypassOverlay)
    , chain (playbackChain)
    , sampleRate (std::move (playbackSampleRate))
{
    setActiveMemory (1);
}

void MemoryBank::connect()
{
    row.resetButton.onClick = [this] { resetCurrentMemory(); };
    row.resetAllButton.onClick = [this] { resetAllMemories(); };
}

const ParameterSet& MemoryBank::getSlot (int slot) const
{
    jassert (slot >= 0 && slot < numSlots);
    return slots[(size_t) juce::jlimit (0, numSlots - 1, slot)];
}

//==============================================================================
void MemoryBank::storeMemory (int slot)
{
    // Slot 0 belongs to no memory, and the factory defaults never change.
    jassert (slot >= 1 && slot < numSlots && slot != factoryDefaults);

    if (slot < 1 || slot >= numSlots || slot == factoryDefaults)
        return;

    slots[(size_t) slot] = handlers.readCurrent();
}

/** The highpass and both EQ bands: on/off flags and values, not yet applied. */
void MemoryBank::takeFilterValues (const ParameterSet& values)
{
    current.highpassOff = values.highpassOff;
    current.highpassHz = values.highpassHz;
    current.eqOff = values.eqOff;
    current.eqGainDb = values.eqGainDb;
    current.eqHz = values.eqHz;
    current.eqQ = values.eqQ;
}

void MemoryBank::recallMemory (int slot)
{
    jassert (slot >= 1 && slot < numSlots);

    if (slot < 1 || slot >= numSlots)
        return;

    const auto& values = slots[(size_t) slot];

    takeFilterValues (values);

    // Also lowers an EQ frequency stored at a higher playback rate.
    handlers.applyHighpassAndEq();

    current.compressorMode = values.compressorMode;
    handlers.applyCompressorMode (values.compressorMode);
    current.attackMode = values.attackMode;
    handlers.applyAttackMode (values.attackMode);
    current.releaseMode = values.releaseMode;
    handlers.applyReleaseMode (values.releaseMode);

    setKnobs (values, firstKnob, lastKnob);

    for (int j = 0; j < 3; ++j)
        handlers.setCrossover (j, values.crossoverHz[(size_t) j]);

    // Uses the Sub-Bass knob's new value; the limiter mode uses the new
    // Soft Threshold and Hard Limit values.
    handlers.setSubBassHz (values.subBassHz);

    current.limiterMode = values.limiterMode;
    handlers.applyLimiterMode (values.limiterMode);

    handlers.markParametersChanged();
}

/** Sets the knobs from `firstIndex` to `lastIndex` of the recall order. Each
    knob limits the value to its range and step; the engine hears of the
    change when the notification arrives. */
void MemoryBank::setKnobs (const ParameterSet& values, int firstIndex, int lastIndex)
{
    const auto knobs = handlers.knobsInRecallOrder();

    for (int i = firstIndex; i <= lastIndex; ++i)
        knobs[(size_t) i]->setValue (ParameterHandlers::knobValueOf (values, i), juce::sendNotificationAsync);
}

//==============================================================================
void MemoryBank::selectMemory (int memory)
{
    jassert (memory >= 1 && memory <= numMemories);

    if (memory < 1 || memory > numMemories)
        return;

    // Bypass stored its memory on the way in.
    if (getActiveMemory() == bypass)
        setBypassShown (false);
    else
        storeMemory (getActiveMemory());

    setActiveMemory (memory);
    recallMemory (memory);
    showActiveMemory();
}

void MemoryBank::toggleBypass()
{
    if (getActiveMemory() == bypass)
    {
        selectMemory (lastMemory);
        return;
    }

    setBypassShown (true);
    storeMemory (getActiveMemory());
    lastMemory = getActiveMemory();
    setActiveMemory (bypass);
    showActiveMemory();
    handlers.markParametersChanged();
}

void MemoryBank::setBypassShown (bool shown)
{
    bypassScreen.setVisible (shown);

    for (auto* button : { &row.loadButton, &row.saveButton, &row.copyButton, &row.pasteButton, &row.resetButton,
                          &row.resetAllButton })
        button->setEnabled (! shown);
}

void MemoryBank::resetCurrentMemory()
{
    recallMemory (factoryDefaults);

    if (auto* button = activeMemoryButton())
        button->setButtonText (memoryLetter (getActiveMemory()));
}

void MemoryBank::resetAllMemories()
{
    recallMemory (factoryDefaults);

    // The copy buffer keeps its content.
    for (int memory = 1; memory <= numMemories; ++memory)
    {
        slots[(size_t) memory] = ParameterSet();
        row.memoryButtons[(size_t) memory - 1].setButtonText (memoryLetter (memory));
    }

    selectMemory (1);
}

//==============================================================================
bool MemoryBank::saveParameterFile (const juce::File& file)
{
    // The Save button is disabled in bypass, where no memory is active.
    if (activeMemoryButton() == nullptr)
        return false;

    // The file is replaced only once all of it is written; until then the
    // caption keeps naming whatever the memory held before.
    if (ParameterFile::write (file, handlers.readCurrent()).failed())
        return false;

    activeMemoryButton()->setButtonText (memoryButtonCaption (file.getFullPathName()));
    return true;
}

bool MemoryBank::loadParameterFile (const juce::File& file)
{
    if (activeMemoryButton() == nullptr)
        return false;

    // Every value is limited to its control's range (and the EQ frequencies
    // to the playback rate), whatever the file holds; a file too short to
    // hold a field leaves that field at its default, the limiter at Off.
    const auto loaded = ParameterFile::read (file, sampleRate());

    if (! loaded.has_value())
        return false;

    const auto& values = *loaded;

    takeFilterValues (values);

    current.compressorMode = values.compressorMode;
    current.attackMode = values.attackMode;
    current.releaseMode = values.releaseMode;

    setKnobs (values, firstKnob, stereoWidthKnob);
    handlers.applyHighpassAndEq();
    setKnobs (values, firstBandKnob, lastKnob);

    handlers.applyCompressorMode (values.compressorMode);
    handlers.applyAttackMode (values.attackMode);
    handlers.applyReleaseMode (values.releaseMode);

    for (int j = 0; j < 3; ++j)
        handlers.setCrossover (j, values.crossoverHz[(size_t) j]);

    current.limiterMode = values.limiterMode;
    handlers.applyLimiterMode (values.limiterMode);
    handlers.markParametersChanged();

    handlers.setSubBassHz (values.subBassHz);

    activeMemoryButton()->setButtonText (memoryButtonCaption (file.getFullPathName()));
    return true;
}

juce::String MemoryBank::memoryButtonCaption (const juce::String& path)
{
    auto name = path.fromLastOccurrenceOf (juce::File::getSeparatorString(), false, false);

    // A dot at the very start is part of the name, not an extension.
    const int lastDot = name.lastIndexOfChar ('.');

    if (lastDot > 0)
        name = name.substring (0, lastDot);

    constexpr int longestCaption = 8;

    if (name.length() > longestCaption)
        name = name.substring (0, longestCaption);

    return name;
}

juce::String MemoryBank::memoryLetter (int memory)
{
    jassert (memory >= 1 && memory <= numMemories);
    return juce::String::charToString ((juce::juce_wchar) ('A' + memory - 1));
}

//==============================================================================
void MemoryBank::setActiveMemory (int memory) noexcept
{
    activeMemory.store (memory, std::memory_order_relaxed);
    chain.setProcessingEnabled (memory != bypass);
}

void MemoryBank::showActiveMemory()
{
    const int active = getActiveMemory();
    row.bypassButton.setToggleState (active == bypass, juce::dontSendNotification);

    for (int memory = 1; memory <= numMemories; ++memory)
        row.memoryButtons[(size_t) memory - 1].setToggleState (memory == active, juce::dontSendNotification);
}

juce::TextButton* MemoryBank::activeMemoryButton()
{
    const int active = getActiveMemory();
    return active >= 1 && active <= numMemories ? &row.memoryButtons[(size_t) active - 1] : nullptr;
}

} // namespace vellicor
