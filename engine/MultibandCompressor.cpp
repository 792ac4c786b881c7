// SPDX-License-Identifier: GPL-3.0-or-later
#include "MultibandCompressor.h"

#include "EnginePrimitives.h"
#include "FastMath.h"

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

MultibandCompressor::MultibandCompressor() : envelope (1024 * numBands, 0.0f) {}

void MultibandCompressor::reserve (int maxBlockSize)
{
    if ((size_t) (maxBlockSize * numBands) > envelope.size())
        envelope.assign ((size_t) (maxBlockSize * numBands), 0.0f);
}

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

void MultibandCompressor::clearState() noexcept
{
    for (auto& follower : followers)
        follower.reset (0.0);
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

    const int chunk = (int) envelope.size() / numBands;

    for (int c = 0; c < maxChannels; ++c)
    {
        auto& bands = bandSplitter.getBandBuffer (c);
        const int n = bands.getNumSamples();

        if (n <= 0 || bands.getNumChannels() < numBands)
            continue;

        auto* channelFollowers = followers.data() + c * numBands;

        for (int start = 0; start < n; start += chunk)
        {
            const int length = juce::jmin (chunk, n - start);
            runDetectors (channelFollowers, bands, start, length);

            for (int b = 0; b < numBands; ++b)
                applyGainCurve (b, bands.getWritePointer (b, start), envelope.data() + b * chunk, length);
        }
    }
}

// On processors with AVX2 the four detectors' recursions fit one vector
// register. No fused multiply-add is allowed in this file (see CMakeLists.txt),
// so every version gives the same samples. The same builds as FilterSection's
// keep the default version only.
#if defined(__GNUC__) && ! defined(__clang__) && ! defined(__SANITIZE_THREAD__)
__attribute__ ((target_clones ("avx2", "default")))
#endif
void MultibandCompressor::runDetectors (EnvelopeFollower* bandFollowers, const juce::AudioBuffer<float>& bands,
                                        int start, int length) noexcept
{
    // The four bands' detectors are independent recursions, stepped side by
    // side and without branches so that the processor overlaps them. Each
    // step is exactly EnvelopeFollower::step: rising input attacks and
    // restarts the hold, a pending hold keeps the value (d * 0 adds nothing),
    // otherwise the value releases.
    const int chunk = (int) envelope.size() / numBands;
    double value[numBands], attack[numBands], release[numBands], holdSamples[numBands], holdCounter[numBands];
    const float* input[numBands];
    float* output[numBands];

    for (int k = 0; k < numBands; ++k)
    {
        value[k] = bandFollowers[k].value;
        attack[k] = bandFollowers[k].attack;
        release[k] = bandFollowers[k].release;
        holdSamples[k] = bandFollowers[k].holdSamples;
        holdCounter[k] = bandFollowers[k].holdCounter;
        input[k] = bands.getReadPointer (k, start);
        output[k] = envelope.data() + k * chunk;
    }

    for (int i = 0; i < length; ++i)
    {
        for (int k = 0; k < numBands; ++k)
        {
            const double d = std::abs ((double) input[k][i]) - value[k];
            const bool rising = d > 0.0;
            const bool holding = ! rising && holdCounter[k] > 0.0;
            const double coefficient = rising ? attack[k] : (holding ? 0.0 : release[k]);
            value[k] += d * coefficient;
            holdCounter[k] = rising ? holdSamples[k] : (holding ? holdCounter[k] - 1.0 : holdCounter[k]);
            output[k][i] = (float) value[k];
        }
    }

    for (int k = 0; k < numBands; ++k)
    {
        bandFollowers[k].value = value[k];
        bandFollowers[k].holdCounter = holdCounter[k];
    }
}

// The three passes run 8 (AVX2) or 16 (AVX-512) samples per instruction where
// the processor has them; the loader picks the widest.
#if defined(__GNUC__) && ! defined(__clang__) && ! defined(__SANITIZE_THREAD__)
__attribute__ ((target_clones ("avx512f", "avx2", "default")))
#endif
void MultibandCompressor::applyGainCurve (int band, float* samples, float* levels, int n) const noexcept
{
    const auto ceiling = (float) ceilingDb[(size_t) band].load (std::memory_order_relaxed);
    const auto threshold = (float) thresholdDb[(size_t) band].load (std::memory_order_relaxed);
    const auto boost = (float) boostDb[(size_t) band].load (std::memory_order_relaxed);
    const auto floor = (float) floorDb[(size_t) band].load (std::memory_order_relaxed);
    const auto slope = (float) expansionRatio[(size_t) band].load (std::memory_order_relaxed) - 1.0f;
    const float fadeScale = boost / (threshold - ceiling);

    constexpr float decibelsPerNeper = 8.68588963806503655f; // 20 / ln 10
    constexpr float nepersPerDecibel = 0.115129254649702284f;
    constexpr float silenceDb = -100.0f;

    // Three simple passes, each of which the compiler vectorises.
    // 1. Envelope level in dB, with the -100 dB floor of gainToDecibels.
    for (int i = 0; i < n; ++i)
    {
        const float e = levels[i];
        const float positive = e > 1.0e-30f ? e : 1.0e-30f;
        const float level = decibelsPerNeper * FastMath::log (positive);
        levels[i] = level > silenceDb ? level : silenceDb;
    }

    // 2. Gain in dB: none at or above the ceiling, a linear fade from the
    //    ceiling down to the threshold, the full boost down to the floor and a
    //    downward expansion below it.
    for (int i = 0; i < n; ++i)
    {
        const float level = levels[i];
        const float fadeDb = (level - ceiling) * fadeScale;
        const float expandedDb = boost + (level - floor) * slope;
        float gainDb = fadeDb;
        gainDb = level <= threshold ? boost : gainDb;
        gainDb = level <= floor ? expandedDb : gainDb;
        gainDb = level >= ceiling ? 0.0f : gainDb;
        levels[i] = gainDb;
    }

    // 3. Apply it; -100 dB or less is silence.
    for (int i = 0; i < n; ++i)
    {
        const float gainDb = levels[i];
        const float bounded = gainDb > silenceDb ? gainDb : silenceDb;
        const float gain = FastMath::exp (bounded * nepersPerDecibel);
        samples[i] = samples[i] * (gainDb > silenceDb ? gain : 0.0f);
    }
}

} // namespace vellicor
