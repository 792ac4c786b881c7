#include "MultibandCompressor.h"

#include "EnginePrimitives.h"

namespace vellicor
{

namespace
{
struct ModeTable
{
    std::array<double, 4> thresholdDb;
    std::array<double, 4> boostDb;
};

constexpr std::array<ModeTable, 3> modeTables {
    ModeTable { { -40.0, -43.0, -46.0, -49.0 }, { 3.0, 1.5, 3.0, 3.5 } }, // Low
    ModeTable { { -35.0, -38.0, -41.0, -44.0 }, { 6.0, 4.5, 6.0, 6.5 } }, // Med
    ModeTable { { -30.0, -33.0, -36.0, -39.0 }, { 9.0, 7.5, 9.0, 9.5 } }  // High
};

constexpr std::array<double, 3> attackMilliseconds { 0.1, 5.0, 20.0 };
constexpr std::array<double, 3> releaseMilliseconds { 1.0, 40.0, 100.0 };
constexpr double releaseHoldMilliseconds = 0.0;
} // namespace

void MultibandCompressor::prepare (int mode, int attackMode, int releaseMode, double sampleRate)
{
    for (int b = 0; b < numBands; ++b)
    {
        ceilingDb[(size_t) b].store (0.0, std::memory_order_relaxed);
        floorDb[(size_t) b].store (-80.0, std::memory_order_relaxed);
        expansionRatio[(size_t) b].store (2.0, std::memory_order_relaxed);
    }

    setMode (mode);
    setAttack (attackMode, sampleRate);
    setRelease (releaseMode, sampleRate);

    const double attack = attackCoefficient.load (std::memory_order_relaxed);
    const double release = releaseCoefficient.load (std::memory_order_relaxed);
    const double hold = holdSamples.load (std::memory_order_relaxed);

    for (auto& follower : followers)
    {
        follower.attack = attack;
        follower.release = release;
        follower.holdSamples = hold;
        follower.reset (0.0);
    }

    appliedReleaseGeneration = releaseGeneration.load (std::memory_order_relaxed);
}

void MultibandCompressor::setMode (int mode) noexcept
{
    if (mode < 1 || mode > 3)
        return;

    const auto& table = modeTables[(size_t) (mode - 1)];

    for (size_t b = 0; b < (size_t) numBands; ++b)
    {
        thresholdDb[b].store (table.thresholdDb[b], std::memory_order_relaxed);
        boostDb[b].store (table.boostDb[b], std::memory_order_relaxed);
    }
}

void MultibandCompressor::setAttack (int attackMode, double sampleRate) noexcept
{
    if (attackMode < 0 || attackMode > 2)
        return;

    attackCoefficient.store (smoothingCoefficient (attackMilliseconds[(size_t) attackMode] / 1000.0, sampleRate),
                             std::memory_order_relaxed);
}

void MultibandCompressor::setRelease (int releaseMode, double sampleRate) noexcept
{
    if (releaseMode < 0 || releaseMode > 2)
        return;

    releaseCoefficient.store (smoothingCoefficient (releaseMilliseconds[(size_t) releaseMode] / 1000.0, sampleRate),
                              std::memory_order_relaxed);
    holdSamples.store (releaseHoldMilliseconds * sampleRate, std::memory_order_relaxed);
    releaseGeneration.fetch_add (1, std::memory_order_relaxed);
}

void MultibandCompressor::process (BandSplitter& bandSplitter) noexcept
{
    const double attack = attackCoefficient.load (std::memory_order_relaxed);
    const double release = releaseCoefficient.load (std::memory_order_relaxed);
    const double hold = holdSamples.load (std::memory_order_relaxed);
    const unsigned generation = releaseGeneration.load (std::memory_order_relaxed);
    const bool releaseChanged = generation != appliedReleaseGeneration;
    appliedReleaseGeneration = generation;

    for (auto& follower : followers)
    {
        follower.attack = attack;
        follower.release = release;
        follower.holdSamples = hold;

        // A release change also restarts the hold, as setting a new release mode does.
        if (releaseChanged)
            follower.holdCounter = hold;
    }

    for (int c = 0; c < maxChannels; ++c)
    {
        auto& bands = bandSplitter.getBandBuffer (c);
        const int n = bands.getNumSamples();

        if (n <= 0 || bands.getNumChannels() < numBands)
            continue;

        for (int b = 0; b < numBands; ++b)
        {
            const double ceiling = ceilingDb[(size_t) b].load (std::memory_order_relaxed);
            const double threshold = thresholdDb[(size_t) b].load (std::memory_order_relaxed);
            const double boost = boostDb[(size_t) b].load (std::memory_order_relaxed);
            const double floor = floorDb[(size_t) b].load (std::memory_order_relaxed);
            const double ratio = expansionRatio[(size_t) b].load (std::memory_order_relaxed);

            // Between floor and threshold the gain is the same for every sample.
            const float fullBoostGain = decibelsToGain ((float) boost);

            auto& follower = followers[(size_t) (c * numBands + b)];
            auto* samples = bands.getWritePointer (b);

            for (int i = 0; i < n; ++i)
            {
                const double x = std::abs ((double) samples[i]);
                const double envelope = follower.step (x);
                const float level = gainToDecibels ((float) envelope);

                double gain;

                if (level >= ceiling)
                {
                    gain = 1.0;
                }
                else if (level <= floor)
                {
                    const auto expandedDb = (float) (boost + (level - floor) * (ratio - 1.0));
                    gain = decibelsToGainFast (expandedDb);
                }
                else if (level <= threshold)
                {
                    gain = fullBoostGain;
                }
                else
                {
                    const auto position = (float) ((level - ceiling) / (threshold - ceiling));
                    // Single-precision exp is enough here: the result is applied to a
                    // single-precision sample.
                    gain = decibelsToGainFast ((float) ((double) position * boost));
                }

                samples[i] = (float) ((double) samples[i] * gain);
            }
        }
    }
}

} // namespace vellicor
