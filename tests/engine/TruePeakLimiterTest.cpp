// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/TruePeakLimiter.h"
#include "engine/TruePeakTracker.h"
#include "params/ParameterSet.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

using namespace vellicor;
using test::makeProgramme;
using test::processInBlocks;

namespace
{
struct LimiterSettings
{
    double masterDb = 0.0;
    int mode = 0;
    double releaseIndex = 8.0;
    double softDb = -4.0;
    double hardDb = -1.0;
    double rate = 44100.0;
    int blockSize = 1024;
};

void prepare (TruePeakLimiter& limiter, const LimiterSettings& s)
{
    limiter.prepare (s.masterDb, s.mode, s.releaseIndex, s.softDb, s.hardDb, s.rate, s.blockSize);
}

juce::AudioBuffer<float> constantSignal (int numSamples, float value)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, numSamples);
    return buffer;
}
} // namespace

TEST (TruePeakLimiter, LookaheadFollowsTheUpsamplerDelayAndTheRamp)
{
    // The upsampler's delay, found from its impulse response: the response
    // is symmetric around the delayed impulse.
    HalfBandUpsampler upsampler;
    upsampler.prepare (1, 256);
    std::vector<float> impulse (256, 0.0f);
    impulse[0] = 1.0f;
    const float* input = impulse.data();
    upsampler.process (&input, 1, 256);
    const float* response = upsampler.getOutput (0);
    const auto largest = std::max_element (response, response + 8 * 256, [] (float a, float b) { return std::abs (a) < std::abs (b); });
    const double measuredDelay = (double) (largest - response) / HalfBandUpsampler::factor;
    EXPECT_NEAR (HalfBandUpsampler::getUpsamplingDelayInSamples(), measuredDelay, 0.5 / HalfBandUpsampler::factor);

    // N = the upsampler's delay, rounded, plus the ramp's: a ramp of
    // ceil(rate * 0.2 ms) samples and a hold of as many.
    struct Case { double rate; int rampLength, holdLength; };
    const Case cases[] = { { 44100.0, 9, 9 }, { 48000.0, 10, 10 }, { 96000.0, 20, 20 } };

    for (const auto& c : cases)
    {
        TruePeakLimiter limiter;
        prepare (limiter, { 0.0, 2, 8.0, -4.0, -1.0, c.rate, 1024 });
        EXPECT_EQ (limiter.getLookaheadSamples(),
                   (int) std::lround (HalfBandUpsampler::getUpsamplingDelayInSamples()) + c.rampLength - 1 + c.holdLength) << c.rate;
    }
}

/** Heavy limiting of music with transients: the output's true peak, as the
    meter measures it, stays at the hard limit. A gain that steps from one
    sample to the next, or lands a few samples early, lets it pass. */
TEST (TruePeakLimiter, HeavyLimitingKeepsTheTruePeakAtTheLimit)
{
    for (const double rate : { 44100.0, 96000.0 })
    {
        for (const double driveDb : { 6.0, 12.0, 18.0 })
        {
            auto signal = makeProgramme (rate, 3.0, -14.0, 3);
            TruePeakLimiter limiter;
            prepare (limiter, { driveDb, limiterDual, 3.0, -3.0, -1.0, rate, 512 });
            processInBlocks (signal, 512, [&] (const juce::AudioSourceChannelInfo& block) { limiter.process (block); });

            TruePeakTracker tracker;
            tracker.prepare (2, 4096);
            tracker.process (signal.getArrayOfReadPointers(), 2, signal.getNumSamples());
            const double overshootDb = tracker.getMaxTruePeakDb() + 1.0;
            std::printf ("[ limiter ] %.0f Hz, +%.0f dB: true peak %.4f dB over the hard limit\n", rate, driveDb, overshootDb);
            EXPECT_LE (overshootDb, 0.0) << rate << " Hz, +" << driveDb << " dB";
            EXPECT_GT (overshootDb, -0.1) << "the limit is reached";
        }
    }
}

TEST (TruePeakLimiter, HardModeSettlesAtTheLimitAndDelaysByTheLookahead)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        TruePeakLimiter limiter;
        prepare (limiter, { 0.0, 2, 8.0, -4.0, -1.0, rate, 1024 });
        const int n = limiter.getLookaheadSamples();

        // A full-scale sine at a quarter of the rate: its samples touch the true peak.
        auto input = test::makeSine (2, 8192, rate / 4.0, rate, 1.0);
        auto output = input;
        test::processInBlocks (output, 1024, [&] (const juce::AudioSourceChannelInfo& block) { limiter.process (block); });

        for (int i = 0; i < n; ++i)
            ASSERT_EQ (output.getSample (0, i), 0.0f) << i;

        const double limit = std::pow (10.0, -1.0 / 20.0);
        EXPECT_NEAR (limiter.getHardGain (0), limit, limit * 0.005);
        EXPECT_NEAR (limiter.getHardGain (1), limit, limit * 0.005);

        for (int i = 4096; i < 8192; ++i)
            ASSERT_NEAR (output.getSample (1, i), input.getSample (1, i - n) * limit, 0.005) << i;
    }
}

TEST (TruePeakLimiter, SoftKneeReductions)
{
    // Soft threshold -4 dB: the knee runs from -7 to -1 dB.
    struct Case { double levelDb, expectedReductionDb; };
    const Case cases[] = { { -10.0, 0.0 }, { -7.0, 0.0 }, { -4.0, 0.75 }, { -1.0, 3.0 }, { -0.5, 3.5 } };

    for (const auto& c : cases)
    {
        TruePeakLimiter limiter;
        prepare (limiter, { 0.0, 1, 8.0, -4.0, -1.0, 44100.0, 1024 });
        const auto level = (float) std::pow (10.0, c.levelDb / 20.0);
        auto signal = constantSignal (8192, level);
        test::processInBlocks (signal, 1024, [&] (const juce::AudioSourceChannelInfo& block) { limiter.process (block); });

        const double reductionDb = -20.0 * std::log10 (signal.getSample (0, 8191) / level);
        EXPECT_NEAR (reductionDb, c.expectedReductionDb, 0.01) << c.levelDb << " dB";
        EXPECT_NEAR (limiter.getSoftGain (1), std::pow (10.0, -c.expectedReductionDb / 20.0), 1.0e-3);
    }
}

TEST (TruePeakLimiter, OffModeOnlyClampsWithoutDelay)
{
    TruePeakLimiter limiter;
    prepare (limiter, { 0.0, 0, 8.0, -4.0, -1.0, 48000.0, 512 });

    auto input = test::makeSine (2, 512, 1000.0, 48000.0, 1.5);
    auto output = input;
    limiter.process (juce::AudioSourceChannelInfo (&output, 0, 512));

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (output.getSample (c, i), juce::jlimit (-1.0f, 1.0f, input.getSample (c, i))) << c << ":" << i;

    EXPECT_EQ (limiter.getHardGain (0), 1.0);
    EXPECT_EQ (limiter.getSoftGain (0), 1.0);
}

TEST (TruePeakLimiter, MasterVolumeAppliesInEveryMode)
{
    for (int mode = 0; mode < 4; ++mode)
    {
        TruePeakLimiter limiter;
        prepare (limiter, { -12.0, mode, 8.0, -4.0, -1.0, 44100.0, 4096 });
        auto signal = test::makeSine (2, 4096, 441.0, 44100.0, 0.5);
        limiter.process (juce::AudioSourceChannelInfo (&signal, 0, 4096));

        // Quiet enough that neither stage acts: only the gain and, with the hard stage, the delay.
        EXPECT_NEAR (test::rms (signal, 0, 2048, 2048), 0.5 / std::sqrt (2.0) * std::pow (10.0, -12.0 / 20.0), 1.0e-4) << mode;
    }
}

TEST (TruePeakLimiter, ReleaseTable)
{
    const double expectedMs[] = { 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 125, 250, 500, 1000, 2000 };

    for (int index = 1; index <= 15; ++index)
    {
        EXPECT_EQ (TruePeakLimiter::releaseMillisecondsForIndex (index), expectedMs[index - 1]);

        TruePeakLimiter limiter;
        prepare (limiter, { 0.0, 3, (double) index, -4.0, -1.0, 48000.0, 256 });
        EXPECT_DOUBLE_EQ (limiter.getReleaseCoefficient(), 1.0 - std::exp (-1.0 / (expectedMs[index - 1] / 1000.0 * 48000.0)));
    }
}

TEST (TruePeakLimiter, ChangingTheHardLimitKeepsState)
{
    TruePeakLimiter limiter;
    prepare (limiter, { 0.0, 2, 8.0, -4.0, -1.0, 44100.0, 1024 });
    auto signal = test::makeSine (2, 4096, 11025.0, 44100.0, 1.0);
    test::processInBlocks (signal, 1024, [&] (const juce::AudioSourceChannelInfo& block) { limiter.process (block); });

    // Without a state reset the delayed signal keeps flowing: the next block
    // has no leading zeros, and the new limit applies at once.
    limiter.setMode (2, -4.0, -2.0);
    auto next = test::makeSine (2, 1024, 11025.0, 44100.0, 1.0);
    limiter.process (juce::AudioSourceChannelInfo (&next, 0, 1024));
    EXPECT_GT (next.getMagnitude (0, 0, 4), 0.5f);
    EXPECT_NEAR (limiter.getHardGain (0), std::pow (10.0, -2.0 / 20.0), 0.005);
}

TEST (TruePeakLimiter, AlwaysDelayedKeepsTheLookaheadInEveryMode)
{
    // A plugin's chain: the output carries the look-ahead also where the hard
    // stage is off, and the latency it reports never changes with the mode.
    const auto input = test::makeSine (2, 512, 1000.0, 48000.0, 0.25);

    for (int mode = 0; mode <= 3; ++mode)
    {
        TruePeakLimiter limiter;
        limiter.setAlwaysDelayed (true);
        prepare (limiter, { 0.0, mode, 8.0, -4.0, -1.0, 48000.0, 512 });

        const int n = limiter.getLookaheadSamples();
        EXPECT_EQ (limiter.getLatencySamples(), n) << mode;

        auto output = input;
        limiter.process (juce::AudioSourceChannelInfo (&output, 0, 512));

        // Below every threshold: the input itself, n samples later.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_FLOAT_EQ (output.getSample (c, i), i < n ? 0.0f : input.getSample (c, i - n)) << mode << " " << c << ":" << i;
    }

    // Without it, only the hard stage delays.
    TruePeakLimiter limiter;
    prepare (limiter, { 0.0, 1, 8.0, -4.0, -1.0, 48000.0, 512 });
    EXPECT_EQ (limiter.getLatencySamples(), 0);
    limiter.setMode (2, -4.0, -1.0);
    EXPECT_EQ (limiter.getLatencySamples(), limiter.getLookaheadSamples());
}

/** With the soft stage off, a limiter told each sample's true peak at unity
    gain gives what the upsampling limiter gives, for any master volume:
    upsampling is linear, so the peaks scale with the volume. */
TEST (TruePeakLimiter, KnownPeaksGiveTheSameOutputAsUpsampling)
{
    constexpr int numSamples = 20000;
    constexpr int blockSize = 1024;
    juce::AudioBuffer<float> source (2, numSamples);
    juce::Random random (5);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < numSamples; ++i)
            source.setSample (c, i, (float) (0.4 * std::sin (0.031 * i * (c + 1)) + 0.25 * (random.nextFloat() - 0.5f)));

    // Each sample's true peak, measured once on the unscaled signal.
    juce::AudioBuffer<float> peaks (2, numSamples);

    for (int c = 0; c < 2; ++c)
    {
        HalfBandUpsampler upsampler;
        upsampler.prepare (1, blockSize);

        for (int start = 0; start < numSamples; start += blockSize)
        {
            const int n = juce::jmin (blockSize, numSamples - start);
            TruePeakLimiter::measureTruePeaks (upsampler, source.getReadPointer (c, start), peaks.getWritePointer (c, start), n);
        }
    }

    struct Case { double masterDb; int mode; double hardDb; };

    for (const auto& c : { Case { 0.0, 2, -1.0 }, Case { 9.5, 2, -1.0 }, Case { 14.0, 2, -2.0 }, Case { 6.0, 0, -1.0 } })
    {
        TruePeakLimiter upsampling, known;
        prepare (upsampling, { c.masterDb, c.mode, 8.0, -4.0, c.hardDb, 44100.0, blockSize });
        prepare (known, { c.masterDb, c.mode, 8.0, -4.0, c.hardDb, 44100.0, blockSize });

        auto expected = source;
        auto actual = source;
        double largestDifference = 0.0;
        float smallestGain = 1.0f;

        for (int start = 0; start < numSamples; start += blockSize)
        {
            const int n = juce::jmin (blockSize, numSamples - start);
            juce::AudioBuffer<float> a (expected.getArrayOfWritePointers(), 2, start, n);
            juce::AudioBuffer<float> b (actual.getArrayOfWritePointers(), 2, start, n);
            const float* blockPeaks[] = { peaks.getReadPointer (0, start), peaks.getReadPointer (1, start) };

            upsampling.process (juce::AudioSourceChannelInfo (&a, 0, n));
            known.processWithKnownPeaks (juce::AudioSourceChannelInfo (&b, 0, n), blockPeaks);
            EXPECT_NEAR (known.getHardGain (0), upsampling.getHardGain (0), 1.0e-5);
            smallestGain = juce::jmin (smallestGain, (float) upsampling.getHardGain (0));
        }

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < numSamples; ++i)
                largestDifference = juce::jmax (largestDifference, (double) std::abs (expected.getSample (ch, i) - actual.getSample (ch, i)));

        EXPECT_LT (largestDifference, 1.0e-5) << "master " << c.masterDb << " dB, mode " << c.mode;

        if (c.mode == 2 && c.masterDb > 6.0)
            EXPECT_LT (smallestGain, 0.7f) << "the case limits hard"; // the comparison covers real limiting
    }
}
