// SPDX-License-Identifier: GPL-3.0-or-later
#include "ParameterHandlers.h"

#include "lookandfeel/Palette.h"

#include <cmath>

namespace vellicor
{

namespace
{
// The string is parsed as a hex ARGB colour from the palette.
juce::Colour colourOf (const juce::String& argb)
{
    return juce::Colour::fromString (argb);
}

// Only the button at `chosen` is lit; an index outside the array clears them all.
// dontSendNotification keeps the buttons' onClick handlers from running again.
template <size_t count>
void toggleOnly (std::array<juce::TextButton, count>& buttons, int chosen)
{
    for (size_t i = 0; i < count; ++i)
        buttons[i].setToggleState ((int) i == chosen, juce::dontSendNotification);
}

// Only two EQ bands exist; the band switches return early for any other number.
constexpr bool isBand (int band) noexcept
{
    return band == 0 || band == 1;
}
} // namespace

// Only references are kept, so the panels, values and chain must outlive this object. The rate
// function is called on each use, so a later rate change is always seen.
ParameterHandlers::ParameterHandlers (ParameterSet& currentValues, FilterPanel& filters, DynamicsPanel& dynamics,
                                      TonePanels& tones, MasteringChain& playbackChain,
                                      std::function<double()> playbackSampleRate)
    : current (currentValues),
      filterPanel (filters),
      dynamicsPanel (dynamics),
      tonePanels (tones),
      chain (playbackChain),
      sampleRate (std::move (playbackSampleRate))
{
}

//==============================================================================
void ParameterHandlers::connect()
{
    // The stored flag decides, not the button's toggle state: a non-zero highpassOff means the
    // filter is off, so a click switches it on.
    filterPanel.highpassSwitch.onClick = [this]
    {
        if (current.highpassOff != 0)
            switchHighpassOn();
        else
            switchHighpassOff();
    };

    for (int band = 0; band < 2; ++band)
    {
        // Each lambda captures its own band by value.
        filterPanel.eqSwitches[(size_t) band].onClick = [this, band]
        {
            if (current.eqOff[(size_t) band] != 0)
                switchEqBandOn (band);
            else
                switchEqBandOff (band);
        };
    }

    // A button's position is its mode number; the apply functions reject anything out of range.
    for (int mode = 0; mode < (int) dynamicsPanel.compressorModeButtons.size(); ++mode)
        dynamicsPanel.compressorModeButtons[(size_t) mode].onClick = [this, mode] { applyCompressorMode (mode); };

    for (int mode = 0; mode < (int) dynamicsPanel.attackModeButtons.size(); ++mode)
        dynamicsPanel.attackModeButtons[(size_t) mode].onClick = [this, mode] { applyAttackMode (mode); };

    for (int mode = 0; mode < (int) dynamicsPanel.releaseModeButtons.size(); ++mode)
        dynamicsPanel.releaseModeButtons[(size_t) mode].onClick = [this, mode] { applyReleaseMode (mode); };

    for (int mode = 0; mode < (int) dynamicsPanel.limiterModeButtons.size(); ++mode)
        dynamicsPanel.limiterModeButtons[(size_t) mode].onClick = [this, mode] { applyLimiterMode (mode); };

    // The knobs' own callbacks: the limiter thresholds, the sub-bass gain and
    // the width. The screen's knob listener adds the meter reset.
    const auto sendLimiterMode = [this]
    {
        // Both knob values go to the limiter whatever the mode. current.limiterMode is reused, so
        // moving a threshold never changes the mode.
        chain.limiter.setMode (current.limiterMode, dynamicsPanel.softThresholdKnob.getValue(),
                               dynamicsPanel.hardLimitKnob.getValue());
    };

    dynamicsPanel.softThresholdKnob.onValueChange = sendLimiterMode;
    dynamicsPanel.hardLimitKnob.onValueChange = sendLimiterMode;
    // The sub-bass gain comes from the knob, while the frequency comes from the stored value.
    tonePanels.subBassKnob.onValueChange = [this] { sendSubBass(); };
    tonePanels.stereoWidthKnob.onValueChange = [this] { chain.toneFilters.setWidth (tonePanels.stereoWidthKnob.getValue()); };

    // The value fields have already stored their new value and rewritten
    // their text when they call back.
    filterPanel.highpassHzField.onValueChanged = [this]
    {
        // While the highpass is off, a new frequency is only stored. switchHighpassOn sends it
        // later.
        if (current.highpassOff == 0)
            chain.toneFilters.setHighpass (current.highpassHz, sampleRate());

        markParametersChanged();
    };

    for (int band = 0; band < 2; ++band)
    {
        const auto b = (size_t) band;

        // All three fields of a band share one handler, because sendEqBand sends gain, frequency
        // and Q together.
        for (auto* field : { &filterPanel.eqGainFields[b], &filterPanel.eqHzFields[b], &filterPanel.eqQFields[b] })
        {
            field->onValueChanged = [this, band]
            {
                if (current.eqOff[(size_t) band] == 0)
                    sendEqBand (band);

                markParametersChanged();
            };
        }
    }

    for (int index = 0; index < (int) tonePanels.crossoverHzFields.size(); ++index)
    {
        tonePanels.crossoverHzFields[(size_t) index].onValueChanged = [this, index]
        {
            // Crossovers have no on/off switch, so the value always goes to the splitter.
            chain.bandSplitter.setCrossover (index, current.crossoverHz[(size_t) index], sampleRate());
            markParametersChanged();
        };
    }

    tonePanels.subBassHzField.onValueChanged = [this]
    {
        sendSubBass();
        markParametersChanged();
    };
}

void ParameterHandlers::knobChanged (juce::Slider& knob)
{
    // The release goes out together with the current sample rate; the master volume goes out
    // alone.
    if (&knob == &dynamicsPanel.limiterReleaseKnob)
        chain.limiter.setRelease (knob.getValue(), sampleRate());
    else if (&knob == &dynamicsPanel.masterVolumeKnob)
        chain.limiter.setMasterVolume (knob.getValue());

    // Each band knob is compared in turn, and a knob matches at most one band.
    for (int band = 0; band < TonePanels::numBands; ++band)
        if (&knob == &tonePanels.bandGainKnobs[(size_t) band])
            chain.setBandGain (band, knob.getValue());

    // Any knob, and the user's moves of the seek bar.
    markParametersChanged();
}

//==============================================================================
void ParameterHandlers::switchHighpassOn()
{
    // The flag is set first, then the view, then the engine, and notification comes last.
    current.highpassOff = 0;
    showSection (filterPanel.highpassSwitch, { &filterPanel.highpassHzField }, true);
    chain.toneFilters.setHighpass (current.highpassHz, sampleRate());
    markParametersChanged();
}

void ParameterHandlers::switchHighpassOff()
{
    current.highpassOff = 1;
    showSection (filterPanel.highpassSwitch, { &filterPanel.highpassHzField }, false);
    chain.toneFilters.disableHighpass();
    markParametersChanged();
}

void ParameterHandlers::switchEqBandOn (int band)
{
    // Calls for a band other than 0 or 1 change nothing and notify nobody.
    if (! isBand (band))
        return;

    const auto b = (size_t) band;
    current.eqOff[b] = 0;
    auto& panel = filterPanel;
    showSection (panel.eqSwitches[b], { &panel.eqGainFields[b], &panel.eqHzFields[b], &panel.eqQFields[b] }, true);
    sendEqBand (band);
    markParametersChanged();
}

void ParameterHandlers::switchEqBandOff (int band)
{
    if (! isBand (band))
        return;

    const auto b = (size_t) band;
    current.eqOff[b] = 1;
    auto& panel = filterPanel;
    showSection (panel.eqSwitches[b], { &panel.eqGainFields[b], &panel.eqHzFields[b], &panel.eqQFields[b] }, false);
    chain.toneFilters.disableEqBand (band);
    markParametersChanged();
}

// The repaint area is the union of the switch and all its fields. Nothing is repainted if the
// switch has no parent.
void ParameterHandlers::showSection (juce::TextButton& sectionSwitch, std::initializer_list<ValueField*> fields, bool on)
{
    sectionSwitch.setButtonText (on ? "On" : "Off");
    sectionSwitch.setToggleState (on, juce::dontSendNotification);

    auto area = sectionSwitch.getBounds();

    for (auto* field : fields)
    {
        field->setEnabled (on);
        area = area.getUnion (field->getBounds());
    }

    // The screen paints the fields' pills in the section colour while it is on.
    if (auto* screen = sectionSwitch.getParentComponent())
        screen->repaint (area);
}

void ParameterHandlers::applyHighpassAndEq()
{
    // Only a flag of exactly 1 switches the filter off. Any other value switches it on and resets
    // the flag to 0.
    if (current.highpassOff == 1)
        switchHighpassOff();
    else
        switchHighpassOn();

    // The field is rewritten after the switch, so it shows the stored frequency.
    filterPanel.highpassHzField.refresh();

    for (int band = 0; band < 2; ++band)
    {
        const auto b = (size_t) band;

        // A set made at a higher playback rate may hold a frequency above
        // half the present one, which no field and no filter can show.
        current.eqHz[b] = ValueEntry::clampToRange (ValueEntry::Kind::eqHz, current.eqHz[b], sampleRate());

        // Each switch call ends with markParametersChanged, so this method resets the loudness
        // meter and calls onParametersChanged three times.
        if (current.eqOff[b] == 1)
            switchEqBandOff (band);
        else
            switchEqBandOn (band);

        filterPanel.eqGainFields[b].refresh();
        filterPanel.eqHzFields[b].refresh();
        filterPanel.eqQFields[b].refresh();
    }
}

void ParameterHandlers::sendEqBand (int band)
{
    const auto b = (size_t) band;
    // The stored gain, frequency and Q are sent with the rate as it is at this moment.
    chain.toneFilters.setEqBand (band, current.eqGainDb[b], current.eqHz[b], current.eqQ[b], sampleRate());
}

void ParameterHandlers::sendSubBass()
{
    chain.toneFilters.setSubBass (tonePanels.subBassKnob.getValue(), current.subBassHz, sampleRate());
}

//==============================================================================
void ParameterHandlers::applyCompressorMode (int mode)
{
    // A mode outside compressorOff..compressorHigh returns before any button or engine state
    // changes.
    if (mode < compressorOff || mode > compressorHigh)
        return;

    // While the compressor is off, the attack and release buttons are disabled and take the idle
    // colours.
    const bool on = mode != compressorOff;
    const auto colours = on ? DynamicsPanel::activeModeColours (colourOf (palette::compressorColour))
                            : DynamicsPanel::idleModeColours();

    for (auto* buttons : { &dynamicsPanel.attackModeButtons, &dynamicsPanel.releaseModeButtons })
    {
        for (auto& button : *buttons)
        {
            button.setEnabled (on);
            ControlSetup::setColours (button, colours);
        }
    }

    toggleOnly (dynamicsPanel.compressorModeButtons, mode);
    current.compressorMode = mode;

    // Off keeps the compressor's tables; the chain only stops running it.
    if (on)
        chain.compressor.setMode (mode);

    // The chain is always told the mode, including off, which stops it running the compressor.
    chain.setCompressorMode (mode);
    markParametersChanged();
}

void ParameterHandlers::applyAttackMode (int mode)
{
    if (mode < attackTight || mode > attackTransparent)
        return;

    toggleOnly (dynamicsPanel.attackModeButtons, mode);
    current.attackMode = mode;
    // Attack, like release below, is converted using the current sample rate.
    chain.compressor.setAttack (mode, sampleRate());
    markParametersChanged();
}

void ParameterHandlers::applyReleaseMode (int mode)
{
    if (mode < releaseFast || mode > releaseSlow)
        return;

    toggleOnly (dynamicsPanel.releaseModeButtons, mode);
    current.releaseMode = mode;
    chain.compressor.setRelease (mode, sampleRate());
    markParametersChanged();
}

void ParameterHandlers::applyLimiterMode (int mode)
{
    if (mode < limiterOff || mode > limiterDual)
        return;

    // Soft Threshold works in Soft and Dual, Hard Limit in Hard and Dual, and Release in every
    // mode but Off.
    dynamicsPanel.softThresholdKnob.setEnabled (mode == limiterSoft || mode == limiterDual);
    dynamicsPanel.limiterReleaseKnob.setEnabled (mode != limiterOff);
    dynamicsPanel.hardLimitKnob.setEnabled (mode == limiterHard || mode == limiterDual);

    toggleOnly (dynamicsPanel.limiterModeButtons, mode);
    current.limiterMode = mode;
    chain.limiter.setMode (mode, dynamicsPanel.softThresholdKnob.getValue(), dynamicsPanel.hardLimitKnob.getValue());
    markParametersChanged();
}

//==============================================================================
void ParameterHandlers::setCrossover (int index, double hz)
{
    // An index outside crossoverHz or a non-finite frequency is ignored. Unlike the field
    // handlers, this path does not call markParametersChanged.
    if (index < 0 || index >= (int) current.crossoverHz.size() || ! std::isfinite (hz))
        return;

    const auto i = (size_t) index;
    // The allowed range depends on the crossover's kind and on the sample rate.
    current.crossoverHz[i] = ValueEntry::clampToRange (ValueEntry::crossoverKind (index), hz, sampleRate());
    chain.bandSplitter.setCrossover (index, current.crossoverHz[i], sampleRate());
    tonePanels.crossoverHzFields[i].refresh();
}

void ParameterHandlers::setSubBassHz (double hz)
{
    if (! std::isfinite (hz))
        return;

    // A non-finite value was rejected above; any other value is clamped to the sub-bass range.
    current.subBassHz = ValueEntry::clampToRange (ValueEntry::Kind::subBassHz, hz, sampleRate());
    sendSubBass();
    tonePanels.subBassHzField.refresh();
}

void ParameterHandlers::playbackRateChanged (double newSampleRate)
{
    // The ceiling is the eqHz range's maximum at the new rate, not the old one.
    const auto highest = ValueEntry::rangeOf (ValueEntry::Kind::eqHz, newSampleRate).maximum;

    for (size_t band = 0; band < current.eqHz.size(); ++band)
    {
        // Frequencies are only ever lowered, never raised. The engine is not told here.
        current.eqHz[band] = juce::jmin (current.eqHz[band], highest);
        filterPanel.eqHzFields[band].refresh();
    }
}

void ParameterHandlers::markParametersChanged()
{
    // The reset is requested before the screen is told.
    chain.loudnessMeter.requestReset();

    if (onParametersChanged != nullptr)
        onParametersChanged();
}

//==============================================================================
ParameterSet ParameterHandlers::readCurrent() const
{
    // This starts from a copy of the stored set; only the ten knob-held fields are replaced below.
    auto values = current;
    values.masterVolumeDb = dynamicsPanel.masterVolumeKnob.getValue();
    values.softThresholdDb = dynamicsPanel.softThresholdKnob.getValue();
    values.limiterReleaseIndex = dynamicsPanel.limiterReleaseKnob.getValue();
    values.hardLimitDb = dynamicsPanel.hardLimitKnob.getValue();
    values.subBassGainDb = tonePanels.subBassKnob.getValue();
    values.stereoWidth = tonePanels.stereoWidthKnob.getValue();

    for (size_t band = 0; band < values.bandGainDb.size(); ++band)
        values.bandGainDb[band] = tonePanels.bandGainKnobs[band].getValue();

    return values;
}

std::array<juce::Slider*, 10> ParameterHandlers::knobsInRecallOrder() const
{
    // This order must match the cases of knobValueOf.
    return { &dynamicsPanel.masterVolumeKnob, &dynamicsPanel.softThresholdKnob, &dynamicsPanel.limiterReleaseKnob,
             &dynamicsPanel.hardLimitKnob,    &tonePanels.subBassKnob,          &tonePanels.stereoWidthKnob,
             &tonePanels.bandGainKnobs[0],    &tonePanels.bandGainKnobs[1],     &tonePanels.bandGainKnobs[2],
             &tonePanels.bandGainKnobs[3] };
}

double ParameterHandlers::knobValueOf (const ParameterSet& values, int index)
{
    switch (index)
    {
        case 0:  return values.masterVolumeDb;
        case 1:  return values.softThresholdDb;
        case 2:  return values.limiterReleaseIndex;
        case 3:  return values.hardLimitDb;
        case 4:  return values.subBassGainDb;
        case 5:  return values.stereoWidth;
        case 6:
        case 7:
        case 8:
        // Indexes 6 to 9 map to bands 0 to 3.
        case 9:  return values.bandGainDb[(size_t) (index - 6)];
        default: break;
    }

    // Any other index trips the assertion in debug builds and yields 0.0.
    jassertfalse; // there are ten knobs
    return 0.0;
}

} // namespace vellicor
