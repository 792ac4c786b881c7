// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BandSplitter.h"
#include "EnvelopeFollower.h"

#include <array>
#include <atomic>
#include <vector>

namespace vellicor
{

/** Upward multiband compressor working on the band buffers of a BandSplitter.

    While a band's envelope lies between the floor (-80 dBFS) and the band's
    threshold it is raised by the mode's boost; from the threshold up to 0 dBFS
    the boost fades out linearly in decibels; below the floor the boost turns
    into a 2:1 downward expansion so that noise is not lifted. Every band of
    every channel has its own detector. */
class MultibandCompressor
{
public:
    static constexpr int numBands = BandSplitter::numBands;
    static constexpr int maxChannels = BandSplitter::maxChannels;

    MultibandCompressor();

    void prepare (int mode, int attackMode, int releaseMode, double sampleRate);

    /** Clears the followers, keeping their coefficients. Processing thread only. */
    void clearState() noexcept;

    /** Modes 1 Low, 2 Med and 3 High write their thresholds and boosts; 0 writes nothing. */
    void setMode (int mode) noexcept;

    /** 0 Tight (0.1 ms), 1 Default (5 ms), 2 Transparent (20 ms). */
    void setAttack (int attackMode, double sampleRate) noexcept;

    /** 0 Fast (1 ms), 1 Default (40 ms), 2 Slow (100 ms); never holds. */
    void setRelease (int releaseMode, double sampleRate) noexcept;

    /** Sizes the envelope scratch buffer for the longest block (longer blocks
        are processed in pieces of that size). */
    void reserve (int maxBlockSize);

    /** Processes both band buffers in place. */
    void process (BandSplitter& bandSplitter) noexcept;

    double getThresholdDb (int band) const noexcept { return thresholdDb[(size_t) band].load (std::memory_order_relaxed); }
    double getBoostDb (int band) const noexcept { return boostDb[(size_t) band].load (std::memory_order_relaxed); }
    double getAttackCoefficient() const noexcept { return attackCoefficient.load (std::memory_order_relaxed); }
    double getReleaseCoefficient() const noexcept { return releaseCoefficient.load (std::memory_order_relaxed); }
    const EnvelopeFollower& getFollower (int channel, int band) const noexcept { return followers[(size_t) (channel * numBands + band)]; }

private:
    void runDetectors (EnvelopeFollower* bandFollowers, const juce::AudioBuffer<float>& bands, int start, int length) noexcept;
    void applyGainCurve (int band, float* samples, float* levels, int numSamples) const noexcept;

    using AtomicBandValues = std::array<std::atomic<double>, numBands>;

    AtomicBandValues ceilingDb {};
    AtomicBandValues thresholdDb {};
    AtomicBandValues boostDb {};
    AtomicBandValues floorDb {};
    AtomicBandValues expansionRatio {};

    // The follower time constants are written by the message thread while the
    // processing thread runs; they reach the followers at the start of a block.
    std::atomic<double> attackCoefficient { 0.0 };
    std::atomic<double> releaseCoefficient { 0.0 };
    std::atomic<double> holdSamples { 0.0 };
    std::atomic<unsigned> releaseGeneration { 0 };
    unsigned appliedReleaseGeneration = 0;

    std::array<EnvelopeFollower, maxChannels * numBands> followers {};
    std::vector<float> envelope; // one stretch per band

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultibandCompressor)
};

} // namespace vellicor
