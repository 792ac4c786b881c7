// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "GatedLoudness.h"
#include "HalfBandUpsampler.h"
#include "LoudnessMeter.h"
#include "LoudnessRange.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace vellicor
{

/** The meter's readings at the end of one 100 ms step. */
struct LoudnessStep
{
    double momentaryLufs = LoudnessMeter::silenceLufs;
    double shortTermLufs = LoudnessMeter::silenceLufs;
    double truePeakDb = LoudnessMeter::silenceLufs; // the step's own highest true peak
};

/** Feeds a LoudnessMeter and reads it at the end of every 100 ms step: the
    blocks are handed to the meter in pieces that end on its step boundaries,
    so each step's momentary and short-term loudness can be read as it
    completes. From these it builds the loudness range (short-term values of
    full 3 s windows), a poolable gated integrated loudness (momentary blocks
    counted from the same step as the meter's own gate) and, if asked for, the
    whole timeline with each step's true peak.

    The meter must be prepared (or reset) together with prepare() here, and be
    fed only through process() from then on. Allocates as the history grows:
    for offline runs, not for the audio thread. */
class LoudnessHistory
{
public:
    /** recordSteps: keep every step's readings (the timeline); it adds an
        8x upsampling of the signal for the per-step true peaks. */
    void prepare (const LoudnessMeter& meter, double sampleRate, int maxBlockSize, bool recordSteps);

    /** Feeds one block to the meter and records the steps it completes. */
    void process (LoudnessMeter& meter, const juce::AudioSourceChannelInfo& block);

    const std::vector<LoudnessStep>& getSteps() const noexcept { return steps; }
    const LoudnessRange& getLoudnessRange() const noexcept { return range; }
    const GatedLoudness& getGatedLoudness() const noexcept { return gated; }

    /** Length of one step in seconds (step samples / sample rate). */
    double getStepSeconds() const noexcept { return stepSeconds; }

    /** Steps completed since prepare(). */
    juce::int64 getNumStepsCompleted() const noexcept { return stepsCompleted; }

private:
    void completeStep (const LoudnessMeter& meter);
    void measureTruePeak (const juce::AudioBuffer<float>& source, int startSample, int numSamples, int numChannels) noexcept;

    std::vector<LoudnessStep> steps;
    LoudnessRange range;
    GatedLoudness gated;

    bool recording = false;
    int stepSamples = 1;
    int momentaryWindowSamples = 1;
    int shortTermWindowSamples = 1;
    int stepPosition = 0;
    juce::int64 samplesFed = 0;
    juce::int64 stepsCompleted = 0;
    double stepSeconds = 0.1;

    HalfBandUpsampler upsampler;
    juce::AudioBuffer<float> peakCopy;
    float stepPeak = 0.0f;

    JUCE_LEAK_DETECTOR (LoudnessHistory)
};

} // namespace vellicor
