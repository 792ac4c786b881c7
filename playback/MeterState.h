// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/EnvelopeFollower.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace vellicor
{

/** The level meters' readings for the left and right output channels: peak,
    RMS and held peak levels, the limiter's soft and hard gain reduction and
    the clip lamps, measured once per audio block after the chain.

    The audio thread writes everything in measureBlock(); the message thread
    reads the published values with read() and clears the lamps. Every shared
    value is a single relaxed atomic, so a reader may see a value one block
    old. The followers themselves belong to the audio thread; only
    updateMeterCoefficients() rewrites them, and its caller keeps it apart
    from measureBlock() (the playback engine runs both under its chain lock). */
class MeterState
{
public:
    static constexpr int numChannels = 2;
    static constexpr double silenceDb = -100.0;

    /** The limiter's soft- and hard-stage gains of the block just processed. */
    struct LimiterGains
    {
        std::array<double, numChannels> soft { 1.0, 1.0 };
        std::array<double, numChannels> hard { 1.0, 1.0 };
    };

    /** What the interface timer and the meter drawing use, per channel. Levels
        are in dB (silence -100); reductions in dB, not negative. */
    struct ChannelReadings
    {
        double peakHoldDb = silenceDb;
        double peakDb = silenceDb;
        double rmsDb = silenceDb;
        double heldSoftReductionDb = 0.0;
        double softReductionDb = 0.0;
        double heldHardReductionDb = 0.0;
        double hardReductionDb = 0.0;
        bool clipLamp = false;
    };

    using Readings = std::array<ChannelReadings, numChannels>;

    MeterState() noexcept;

    /** Measures one output block: peak, RMS and clip lamp per channel, then
        steps the followers once and takes the reduction of each limiter
        stage. Audio thread; no allocation, no lock. A channel the block does
        not have reads as silence and never lights its lamp. */
    void measureBlock (const juce::AudioSourceChannelInfo& block, const LimiterGains& gains) noexcept;

    /** Resets every follower and derives its release and hold from the
        device rate. The release and hold count blocks, not samples: the
        followers are stepped once per block. Must not overlap measureBlock(). */
    void updateMeterCoefficients (double sampleRate) noexcept;

    void clearClipLamps() noexcept;

    /** The published values of both channels. Readings that are smoothed
        (held peak, peak, RMS, held reductions) are the followers' values;
        the soft and hard reductions are the last block's. */
    Readings read() const noexcept;

    /** The last block's raw peak and RMS of a channel, before smoothing. */
    double getPeakDb (int channel) const noexcept { return channels[(size_t) channel].peakDb.load (std::memory_order_relaxed); }
    double getRmsDb (int channel) const noexcept { return channels[(size_t) channel].rmsDb.load (std::memory_order_relaxed); }
    bool isClipLampOn (int channel) const noexcept
    {
        return channels[(size_t) channel].clipLamp.load (std::memory_order_relaxed);
    }

private:
    struct Channel
    {
        // Raw readings of the last block.
        std::atomic<double> peakDb { silenceDb };
        std::atomic<double> rmsDb { silenceDb };
        std::atomic<double> softReductionDb { 0.0 };
        std::atomic<double> hardReductionDb { 0.0 };
        std::atomic<bool> clipLamp { false };

        // Audio-thread followers and their published values.
        EnvelopeFollower peakHold, peak, rms, softReduction, hardReduction;
        std::atomic<double> peakHoldDb { silenceDb };
        std::atomic<double> smoothedPeakDb { silenceDb };
        std::atomic<double> smoothedRmsDb { silenceDb };
        std::atomic<double> heldSoftReductionDb { 0.0 };
        std::atomic<double> heldHardReductionDb { 0.0 };
    };

    void publishFollowers (Channel& channel) noexcept;

    std::array<Channel, numChannels> channels;

    JUCE_DECLARE_NON_COPYABLE (MeterState)
};

} // namespace vellicor
