// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "EnvelopeFollower.h"
#include "HalfBandUpsampler.h"
#include "LookaheadGainRamp.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <vector>

namespace vellicor
{

/** Master volume, soft-knee limiter, 8x oversampled true-peak look-ahead
    limiter and a final clamp to full scale, per channel.

    With the hard stage on, the output is delayed by lookaheadSamples: the
    upsampler's own delay, so that a gain lines up with the sample whose true
    peak asked for it, plus the delay of the gain's ramp. The hard stage's
    gain never steps: it ramps down to the smallest gain asked for within
    0.2 ms either side of each sample, so the gain is settled across a
    peak and its neighbours before they are interpolated, and the output's
    true peak stays at the hard limit instead of passing it. (The ramp is
    0.2 ms long and reaches its full reduction 0.2 ms before the peak.) */
class TruePeakLimiter
{
public:
    static constexpr int maxChannels = 2;
    static constexpr int oversamplingFactor = 8;

    /** The hard stage keeps true peaks this far below the hard limit. */
    static constexpr double hardLimitMarginDb = 0.01;

    TruePeakLimiter();

    static_assert (HalfBandUpsampler::factor == 8, "the true-peak estimate takes 8 upsampled values per sample");

    void prepare (double masterVolumeDb, int mode, double limiterReleaseIndex, double softThresholdDb,
                  double hardLimitDb, double sampleRate, int maxBlockSize);

    /** Clears oversamplers, followers and delay lines. */
    void reset();

    void setMasterVolume (double masterVolumeDb) noexcept;

    /** 0 Off, 1 Soft, 2 Hard, 3 Dual; also used when either threshold changes.
        A mode outside 0..3 changes the thresholds only. */
    void setMode (int mode, double softThresholdDb, double hardLimitDb) noexcept;

    /** Release table index 1..15 (10 ms .. 2 s) for all four followers. */
    void setRelease (double limiterReleaseIndex, double sampleRate) noexcept;

    void process (const juce::AudioSourceChannelInfo& block) noexcept;

    /** process() for a limiter in Hard mode at 0 dB master volume: the soft
        stage's detector, which such a limiter never uses, is left out. */
    void processHardStageOnly (const juce::AudioSourceChannelInfo& block) noexcept;

    /** With this on, the output is delayed by lookaheadSamples in every mode,
        not only while the hard stage runs, so that the chain's latency never
        changes with the mode. Set before process() runs. */
    void setAlwaysDelayed (bool shouldAlwaysDelay) noexcept { alwaysDelayed = shouldAlwaysDelay; }

    /** The delay of the output at the prepared rate: lookaheadSamples while
        the hard stage runs or the delay is always on, otherwise none. */
    int getLatencySamples() const noexcept { return alwaysDelayed || isHardEnabled() ? lookaheadSamples : 0; }

    /** process() for a signal whose per-sample true peaks at unity gain are
        already known (unityPeaks[channel][sample], as measureTruePeaks()
        gives them): the master volume scales signal and peaks alike and the
        hard stage runs on them without upsampling. Only with the soft stage
        off, since it would change the peaks. The same output as process()
        but for single-precision rounding; for trying many master volumes on
        one rendered signal. */
    void processWithKnownPeaks (const juce::AudioSourceChannelInfo& block, const float* const* unityPeaks) noexcept;

    /** The true peak of each sample (the largest magnitude of its eight
        upsampled values), as the hard stage takes it; upsampler must be
        prepared for one channel and blocks of at least n. */
    static void measureTruePeaks (HalfBandUpsampler& upsampler, const float* samples, float* peaks, int n) noexcept;

    /** Release time in milliseconds for a table index (its integer part, 1..15). */
    static double releaseMillisecondsForIndex (double limiterReleaseIndex) noexcept;

    int getLookaheadSamples() const noexcept { return lookaheadSamples; }
    double getSoftGain (int channel) const noexcept { return softGain[(size_t) channel].load (std::memory_order_relaxed); }
    double getHardGain (int channel) const noexcept { return hardGain[(size_t) channel].load (std::memory_order_relaxed); }
    double getMasterGain() const noexcept { return masterGain.load (std::memory_order_relaxed); }
    bool isSoftEnabled() const noexcept { return softEnabled.load (std::memory_order_relaxed); }
    bool isHardEnabled() const noexcept { return hardEnabled.load (std::memory_order_relaxed); }
    double getSoftThresholdGain() const noexcept { return softThresholdGain.load (std::memory_order_relaxed); }
    double getHardLimitGain() const noexcept { return hardLimitGain.load (std::memory_order_relaxed); }
    double getReleaseCoefficient() const noexcept { return releaseCoefficient.load (std::memory_order_relaxed); }

private:
    /** Applies the soft knee to a block of samples given their envelope;
        returns the gain of the last sample. Overwrites the envelope. */
    static float applySoftKnee (float* samples, float* envelope, int numSamples, float kneeLow, float kneeHigh,
                                float thresholdGain) noexcept;

    /** Upsamples channel c and runs the hard stage on it; returns the smallest gain. */
    double limitTruePeaks (int c, float* samples, int n, bool hard, double limitGain) noexcept;

    /** Look-ahead gain from the true peaks, ramped, applied to the delayed
        signal of channel c, then the clamp; returns the smallest gain. */
    double applyHardStage (int c, float* samples, const float* peaks, int n, bool hard, double limitGain) noexcept;

    /** The largest magnitude of each sample's eight upsampled values. */
    static void gatherTruePeaks (const float* upsampled, float* peaks, int numSamples) noexcept;

    std::atomic<bool> softEnabled { false };
    std::atomic<bool> hardEnabled { false };
    std::atomic<double> masterGain { 1.0 };
    std::atomic<double> softKneeLowDb { -7.0 };
    std::atomic<double> softKneeHighDb { -1.0 };
    std::atomic<double> softThresholdGain { 1.0 };
    std::atomic<double> hardLimitGain { 1.0 };
    const double outputCeiling = 1.0;

    // Written by the message thread; the followers take it at the start of a block.
    std::atomic<double> releaseCoefficient { 0.0 };

    std::array<EnvelopeFollower, maxChannels> softFollower {};
    std::array<EnvelopeFollower, maxChannels> hardFollower {};
    std::array<LookaheadGainRamp, maxChannels> hardRamp;
    // 8x half-band upsampling per channel, sample for sample the same as
    // JUCE's three-stage equiripple oversampler (upsampling side only).
    std::array<HalfBandUpsampler, maxChannels> oversampler;

    std::vector<float> softEnvelope;
    int lookaheadSamples = 0;
    bool alwaysDelayed = false;

    /** Fixed-length FIFO of the hard stage's look-ahead (ring buffer of N values). */
    std::array<std::vector<double>, maxChannels> delayLine;
    std::array<int, maxChannels> delayPosition {};

    std::array<std::atomic<double>, maxChannels> softGain;
    std::array<std::atomic<double>, maxChannels> hardGain;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TruePeakLimiter)
};

} // namespace vellicor
