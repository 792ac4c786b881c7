// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/MasteringChain.h"
#include "mainscreen/DynamicsPanel.h"
#include "mainscreen/FilterPanel.h"
#include "mainscreen/TonePanels.h"
#include "params/ParameterSet.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <initializer_list>

namespace vellicor
{

/** What the parameter controls do: the handlers of the knobs, switches, mode
    buttons and value fields, each bringing the controls around it and the
    playback chain in line with the current values.

    The current values are the screen's ParameterSet for every field but the
    ten knob-held ones, which live only in their knobs. Everything here runs
    on the message thread; the chain's setters are safe while audio runs. */
class ParameterHandlers
{
public:
    ParameterHandlers (ParameterSet& current, FilterPanel& filterPanel, DynamicsPanel& dynamicsPanel,
                       TonePanels& tonePanels, MasteringChain& playbackChain,
                       std::function<double()> playbackSampleRate);

    /** Connects the switches, mode buttons, the knobs' own value-change
        callbacks and the value fields to their handlers. The screen's one
        Slider::Listener forwards knob changes to knobChanged(). */
    void connect();

    /** The knob listener: the engine call of the release, band and master
        volume knobs, then markParametersChanged() for any knob. */
    void knobChanged (juce::Slider& knob);

    void switchHighpassOn();
    void switchHighpassOff();
    void switchEqBandOn (int band);
    void switchEqBandOff (int band);

    /** Brings the highpass and both EQ bands (switches, fields, engine) in
        line with the current on/off flags and values. */
    void applyHighpassAndEq();

    /** The procedures of the mode buttons; a mode outside the list does nothing. */
    void applyCompressorMode (int mode);
    void applyAttackMode (int mode);
    void applyReleaseMode (int mode);
    void applyLimiterMode (int mode);

    /** Stores a crossover frequency, sends it to the band splitter and
        rewrites its field. */
    void setCrossover (int index, double hz);

    /** Stores the sub-bass frequency, sends it with the Sub-Bass knob's gain
        to the tone filters and rewrites its field. */
    void setSubBassHz (double hz);

    /** Lowers both EQ frequencies to at most half the new playback rate and
        rewrites their fields; the screen prepares the chain afterwards. */
    void playbackRateChanged (double newSampleRate);

    /** Restarts the loudness meter, then tells the screen (which clears its
        clip lamps). Ends every handler. */
    void markParametersChanged();
    std::function<void()> onParametersChanged;

    /** The current values: the members, and the ten knob-held values read
        from their knobs. */
    ParameterSet readCurrent() const;

    /** The ten knobs in the order a memory sets them: Master Volume, Soft
        Threshold, Release, Hard Limit, Sub-Bass, Stereo Width, Low, Mid,
        High, Air. */
    std::array<juce::Slider*, 10> knobsInRecallOrder() const;

    /** The knob-held value of `values` that belongs to the knob at `index`
        of knobsInRecallOrder(). */
    static double knobValueOf (const ParameterSet& values, int index);

private:
    /** A filter section's switch text and toggle state, its fields' enabled
        state and the pills behind them. */
    void showSection (juce::TextButton& sectionSwitch, std::initializer_list<ValueField*> fields, bool on);
    void sendEqBand (int band);
    void sendSubBass();

    ParameterSet& current;
    FilterPanel& filterPanel;
    DynamicsPanel& dynamicsPanel;
    TonePanels& tonePanels;
    MasteringChain& chain;
    std::function<double()> sampleRate;

    JUCE_DECLARE_NON_COPYABLE (ParameterHandlers)
};

} // namespace vellicor
