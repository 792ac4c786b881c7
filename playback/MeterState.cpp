// SPDX-License-Identifier: GPL-3.0-or-later
#include "MeterState.h"

#include "engine/EnginePrimitives.h"

#include <cmath>
#include <limits>

namespace vellicor
{

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;

/** Release and hold of the level and reduction followers: 2 ms, taken from
    the sample rate but counted in blocks. */
constexpr double ballisticsSeconds = 0.002;

/** Decibels of a non-negative level in single precision. A signal that is not
    a number reads as silence and an infinite one as the largest finite level,
    so that no follower is ever driven to infinity and stuck there. */
double levelDecibels (float level) noexcept
{
    if (! (level > 0.0f))
        return MeterState::silenceDb;

    return (double) gainToDecibels (juce::jmin (level, std::numeric_limits<float>::max()));
}

/** The reduction one limiter stage applied, as a positive number of dB. */
double reductionDecibels (double gain) noexcept
{
    return std::abs ((double) gainToDecibels ((float) gain));
}
} // namespace

MeterState::MeterState() noexcept
{
    for (auto& channel : channels)
    {
        channel.peakHold.value = silenceDb;
        channel.peak.value = silenceDb;
        channel.rms.value = silenceDb;
    }
}

void MeterState::measureBlock (const juce::AudioSourceChannelInfo& block, const LimiterGains& gains) noexcept
{
    const auto& buffer = *block.buffer;
    const int numSamples = block.numSamples;
    const bool cleared = buffer.hasBeenCleared();

    for (int c = 0; c < numChannels; ++c)
    {
        auto& channel = channels[(size_t) c];
        double peakDb = silenceDb;
        double rmsDb = silenceDb;

        if (c < buffer.getNumChannels() && numSamples >= 1 && ! cleared)
        {
            const float* samples = buffer.getReadPointer (c, block.startSample);
            const auto range = juce::FloatVectorOperations::findMinAndMax (samples, numSamples);
            peakDb = levelDecibels (juce::jmax (std::abs (range.getStart()), std::abs (range.getEnd())));

            double sumOfSquares = 0.0;

            for (int i = 0; i < numSamples; ++i)
                sumOfSquares += (double) (samples[i] * samples[i]);

            rmsDb = levelDecibels ((float) std::sqrt (sumOfSquares / numSamples));

            // The limiter clamps to full scale, so an over it could not catch
            // arrives as exactly -1 or +1. In bypass nothing clamps: a sample
            // beyond full scale is an over as well.
            if (range.getStart() <= -1.0f || range.getEnd() >= 1.0f)
                channel.clipLamp.store (true, relaxed);
        }

        channel.peakDb.store (peakDb, relaxed);
        channel.rmsDb.store (rmsDb, relaxed);
        channel.peakHold.step (peakDb);
        channel.peak.step (peakDb);
        channel.rms.step (rmsDb);

        const auto softReductionDb = reductionDecibels (gains.soft[(size_t) c]);
        const auto hardReductionDb = reductionDecibels (gains.hard[(size_t) c]);
        channel.softReductionDb.store (softReductionDb, relaxed);
        channel.hardReductionDb.store (hardReductionDb, relaxed);
        channel.softReduction.step (softReductionDb);
        channel.hardReduction.step (hardReductionDb);

        publishFollowers (channel);
    }
}

void MeterState::updateMeterCoefficients (double sampleRate) noexcept
{
    const double release = smoothingCoefficient (ballisticsSeconds, sampleRate);
    const double holdBlocks = sampleRate * ballisticsSeconds;

    const auto configure = [release] (EnvelopeFollower& follower, double hold, double startValue)
    {
        follower.attack = 1.0;
        follower.release = release;
        follower.holdSamples = hold;
        follower.reset (startValue);
    };

    for (auto& channel : channels)
    {
        configure (channel.peakHold, holdBlocks, silenceDb);
        configure (channel.peak, 0.0, silenceDb);
        configure (channel.rms, 0.0, silenceDb);
        configure (channel.softReduction, holdBlocks, 0.0);
        configure (channel.hardReduction, holdBlocks, 0.0);
        publishFollowers (channel);
    }
}

void MeterState::clearClipLamps() noexcept
{
    for (auto& channel : channels)
        channel.clipLamp.store (false, relaxed);
}

MeterState::Readings MeterState::read() const noexcept
{
    Readings readings;

    for (size_t c = 0; c < channels.size(); ++c)
    {
        const auto& channel = channels[c];
        auto& reading = readings[c];
        reading.peakHoldDb = channel.peakHoldDb.load (relaxed);
        reading.peakDb = channel.smoothedPeakDb.load (relaxed);
        reading.rmsDb = channel.smoothedRmsDb.load (relaxed);
        reading.heldSoftReductionDb = channel.heldSoftReductionDb.load (relaxed);
        reading.softReductionDb = channel.softReductionDb.load (relaxed);
        reading.heldHardReductionDb = channel.heldHardReductionDb.load (relaxed);
        reading.hardReductionDb = channel.hardReductionDb.load (relaxed);
        reading.clipLamp = channel.clipLamp.load (relaxed);
    }

    return readings;
}

void MeterState::publishFollowers (Channel& channel) noexcept
{
    channel.peakHoldDb.store (channel.peakHold.value, relaxed);
    channel.smoothedPeakDb.store (channel.peak.value, relaxed);
    channel.smoothedRmsDb.store (channel.rms.value, relaxed);
    channel.heldSoftReductionDb.store (channel.softReduction.value, relaxed);
    channel.heldHardReductionDb.store (channel.hardReduction.value, relaxed);
}

} // namespace vellicor
