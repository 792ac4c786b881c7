// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FilterSection.h"
#include "GatedLoudness.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace vellicor
{

/** Integrated loudness only: the LoudnessMeter's K-weighting, 100 ms steps
    and 400 ms momentary blocks, gated exactly as the meter gates them (a
    block counts once its window lies wholly after the start), without the
    true peak and the running values. For measuring the same signal many
    times over, where only the integrated loudness matters.

    Allocates as blocks accumulate; not for the audio thread. */
class GatedLoudnessMeter
{
public:
    static constexpr int maxChannels = 2;

    GatedLoudnessMeter();

    void prepare (double sampleRate);

    /** Measures one block of one or two channels (further channels are ignored). */
    void process (const juce::AudioSourceChannelInfo& block);

    const GatedLoudness& getGatedLoudness() const noexcept { return gated; }
    double getIntegratedLufs() const { return gated.getIntegratedLufs(); }

private:
    static constexpr int stepsPerMomentary = 4;
    static constexpr int chunkSize = 1024;

    void completeStep();

    GatedLoudness gated;
    std::array<FilterSection, maxChannels> weightingStage1;
    std::array<FilterSection, maxChannels> weightingStage2;
    std::array<std::array<float, chunkSize>, maxChannels> weighted {};
    std::array<double, maxChannels> stepSum {};
    std::array<double, stepsPerMomentary> recentSteps {}; // ring of the last four steps' sums, channels together
    int recentPosition = 0;
    int stepSamples = 1;
    int stepCounter = 0;
    int momentaryWindowSamples = 1;
    juce::int64 samplesMeasured = 0;

    JUCE_LEAK_DETECTOR (GatedLoudnessMeter)
};

} // namespace vellicor
