// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FilterSection.h"
#include "HalfBandUpsampler.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>

namespace vellicor
{

/** Loudness and true-peak meter (ITU-R BS.1770 / EBU R 128 style).

    Measures the maximum true peak in dBTP from an 8-times oversampled copy of
    the signal, and K-weighted loudness in LUFS: momentary (400 ms), short-term
    (3 s), their maxima and a gated integrated loudness (absolute gate -70 LUFS,
    relative gate -10 LU) kept as a histogram of 0.1 LU bins, so that its cost
    does not grow with the length of the track.

    Loudness advances in steps of 100 ms; the momentary and short-term windows
    are the sums of the last 4 and 30 steps. Both channels count with weight 1.

    Threads: prepare() and reset() must not overlap process(). process() runs
    on the processing thread (audio callback or analyzer worker); the results
    are written there and may be read from any thread at any time through the
    getters (a reader may see values of two different steps). requestReset()
    may be called from any thread: the results are cleared at the start of the
    next block, while the weighting filters, the oversampler and the step
    history keep running. */
class LoudnessMeter
{
public:
    static constexpr int maxChannels = 2;
    static constexpr int numHistogramBins = 750;
    static constexpr double silenceLufs = -80.0;

    LoudnessMeter();

    /** Sizes the working buffers and the oversampler for blocks of up to
        maxBlockSize samples, selects the K-weighting for the rate and calls
        reset(). Allocates. */
    void prepare (int maxBlockSize, double sampleRate);

    /** Clears the oversampler, the weighting filters and the step history,
        and asks for the results to be cleared at the start of the next block. */
    void reset();

    /** Thread-safe: the results restart at the beginning of the next block. */
    void requestReset() noexcept { resetPending.store (true, std::memory_order_relaxed); }
    bool isResetPending() const noexcept { return resetPending.load (std::memory_order_relaxed); }

    /** Measures one block of one or two channels (further channels are
        ignored). Does not modify the block and allocates nothing. */
    void process (const juce::AudioSourceChannelInfo& block);

    double getMaxTruePeakDb() const noexcept      { return maxTruePeakDb.load (std::memory_order_relaxed); }
    double getMomentaryLufs() const noexcept      { return momentaryLufs.load (std::memory_order_relaxed); }
    double getMaxMomentaryLufs() const noexcept   { return maxMomentaryLufs.load (std::memory_order_relaxed); }
    double getShortTermLufs() const noexcept      { return shortTermLufs.load (std::memory_order_relaxed); }
    double getMaxShortTermLufs() const noexcept   { return maxShortTermLufs.load (std::memory_order_relaxed); }
    double getIntegratedLufs() const noexcept     { return integratedLufs.load (std::memory_order_relaxed); }
    double getSamplesMeasured() const noexcept    { return samplesMeasured.load (std::memory_order_relaxed); }

    /** The K-weighting's two sections for a sample rate: the BS.1770 sets at
        48000 and 44100 Hz, a designed shelf and highpass at any other rate. */
    static void getWeightingCoefficients (double sampleRate, FilterCoefficients& stage1, FilterCoefficients& stage2);

    /** Samples per 100 ms step and per momentary and short-term window, as set by prepare(). */
    int getStepSamples() const noexcept           { return stepSamples; }
    int getMomentaryWindowSamples() const noexcept { return momentaryWindowSamples; }
    int getShortTermWindowSamples() const noexcept { return shortTermWindowSamples; }

private:
    static constexpr double stepSeconds = 0.1;
    static constexpr double momentarySeconds = 0.4;
    static constexpr double shortTermSeconds = 3.0;
    static constexpr int stepsPerMomentary = 4;
    static constexpr int stepsPerShortTerm = 30;

    void clearResults() noexcept;
    void processChunk (const juce::AudioBuffer<float>& source, int startSample, int numSamples, int numChannels) noexcept;
    void measureTruePeak (int numSamples, int numChannels) noexcept;
    void completeStep (double samplesMeasuredBefore) noexcept;
    void addToIntegrated (double momentaryLoudness, double momentaryEnergy) noexcept;

    // Results, written by the processing thread and read by any thread.
    std::atomic<double> maxTruePeakDb { silenceLufs };
    std::atomic<double> momentaryLufs { silenceLufs };
    std::atomic<double> maxMomentaryLufs { silenceLufs };
    std::atomic<double> shortTermLufs { silenceLufs };
    std::atomic<double> maxShortTermLufs { silenceLufs };
    std::atomic<double> integratedLufs { silenceLufs };
    std::atomic<double> samplesMeasured { 0.0 };

    juce::AudioBuffer<float> weightedCopy;
    juce::AudioBuffer<float> peakCopy;
    int bufferCapacity = 0;

    int momentaryWindowSamples = 0;
    int shortTermWindowSamples = 0;
    int stepSamples = 0;
    int stepCounter = 0;

    std::array<double, maxChannels> stepSum {};

    // Per channel, the sums of the last 30 completed steps as a ring:
    // historyPosition is the index of the oldest entry (the next one replaced).
    std::array<std::array<double, stepsPerShortTerm>, maxChannels> stepHistory {};
    int historyPosition = 0;

    double gatedBlockCount = 0.0;
    double gatedEnergySum = 0.0;
    std::array<int, numHistogramBins> histogram {};
    std::array<double, numHistogramBins> energyTable {};

    std::atomic<bool> resetPending { true };

    std::array<FilterSection, maxChannels> weightingStage1;
    std::array<FilterSection, maxChannels> weightingStage2;

    // 8x half-band upsampling, sample for sample the same as JUCE's
    // three-stage equiripple oversampler, without its per-sample shifting.
    HalfBandUpsampler oversampler;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoudnessMeter)
};

} // namespace vellicor
