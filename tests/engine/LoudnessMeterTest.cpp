// SPDX-License-Identifier: GPL-3.0-or-later
#include "AllocationCounter.h"
#include "LoudnessTestSignals.h"

#include <gtest/gtest.h>

#include <array>

using namespace vellicor;
using namespace vellicor::test;

namespace
{
constexpr double floorLufs = -80.0;
constexpr double toneHz = 997.0;

int stepLength (double sampleRate)
{
    return (int) (sampleRate * 0.1);
}

juce::AudioBuffer<float> stereoTone (double sampleRate, double seconds, double levelDb, int numChannels = 2)
{
    return makeSine (numChannels, (int) std::lround (seconds * sampleRate), toneHz, sampleRate, amplitudeForDb (levelDb));
}

/** Feeds consecutive stretches of one signal, sample-exact, in blocks of at most 1024. */
class SignalFeeder
{
public:
    SignalFeeder (LoudnessMeter& m, juce::AudioBuffer<float>& s) : meter (m), signal (s) {}

    void feed (int numSamples)
    {
        ASSERT_LE (position + numSamples, signal.getNumSamples());

        while (numSamples > 0)
        {
            const int n = juce::jmin (1024, numSamples);
            meter.process (juce::AudioSourceChannelInfo (&signal, position, n));
            position += n;
            numSamples -= n;
        }
    }

private:
    LoudnessMeter& meter;
    juce::AudioBuffer<float>& signal;
    int position = 0;
};

/** Momentary loudness of a steady stereo tone after one second. */
double steadyToneMomentary (double sampleRate, double frequencyHz, double levelDb)
{
    LoudnessMeter meter;
    meter.prepare (1024, sampleRate);
    auto signal = makeSine (2, (int) sampleRate, frequencyHz, sampleRate, amplitudeForDb (levelDb));
    feedMeter (meter, signal, 1024);
    return meter.getMomentaryLufs();
}
} // namespace

TEST (LoudnessMeter, SilenceLeavesEveryResultAtTheFloor)
{
    LoudnessMeter meter;
    meter.prepare (512, 48000.0);

    juce::AudioBuffer<float> silence (2, 48000 * 5);
    silence.clear();
    feedMeter (meter, silence, 512);

    EXPECT_EQ (meter.getMaxTruePeakDb(), floorLufs);
    EXPECT_EQ (meter.getMomentaryLufs(), floorLufs);
    EXPECT_EQ (meter.getMaxMomentaryLufs(), floorLufs);
    EXPECT_EQ (meter.getShortTermLufs(), floorLufs);
    EXPECT_EQ (meter.getMaxShortTermLufs(), floorLufs);
    EXPECT_EQ (meter.getIntegratedLufs(), floorLufs);
    EXPECT_EQ (meter.getSamplesMeasured(), 48000.0 * 5);
}

TEST (LoudnessMeter, FullScale997HzReadsPerChannelLoudness)
{
    struct Case
    {
        const char* name;
        double sampleRate;
        int blockChannels;
        bool secondChannelSilent;
        double expectedLufs;
    };

    const Case cases[] = {
        { "48 kHz, both channels", 48000.0, 2, false, 0.0 },
        { "48 kHz, first channel of two", 48000.0, 2, true, -3.01 },
        { "48 kHz, one-channel block", 48000.0, 1, false, -3.01 },
        { "44.1 kHz, both channels", 44100.0, 2, false, 0.0 },
        { "44.1 kHz, first channel of two", 44100.0, 2, true, -3.01 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        LoudnessMeter meter;
        meter.prepare (1024, c.sampleRate);

        auto signal = stereoTone (c.sampleRate, 3.5, 0.0, c.blockChannels);
        if (c.secondChannelSilent)
            signal.clear (1, 0, signal.getNumSamples());

        bool momentaryChecked = false;
        feedMeter (meter, signal, 1024, [&] (int fed)
        {
            // The first momentary value over a full 400 ms window.
            if (! momentaryChecked && fed >= 4 * stepLength (c.sampleRate))
            {
                EXPECT_NEAR (meter.getMomentaryLufs(), c.expectedLufs, 0.01);
                momentaryChecked = true;
            }
        });

        EXPECT_NEAR (meter.getMaxMomentaryLufs(), c.expectedLufs, 0.01);
        EXPECT_NEAR (meter.getShortTermLufs(), c.expectedLufs, 0.01);
        EXPECT_NEAR (meter.getMaxShortTermLufs(), c.expectedLufs, 0.01);
        EXPECT_NEAR (meter.getIntegratedLufs(), c.expectedLufs, 0.05); // 0.1 LU bins
        EXPECT_GE (meter.getMaxTruePeakDb(), -0.1);
        EXPECT_LE (meter.getMaxTruePeakDb(), 0.2);
    }
}

TEST (LoudnessMeter, WindowsFillFromSilenceAfterPrepare)
{
    constexpr double rate = 48000.0;
    LoudnessMeter meter;
    meter.prepare (stepLength (rate), rate);

    auto signal = stereoTone (rate, 4.0, 0.0);
    int step = 0;

    // The history starts as zeros: after k steps the 400 ms window holds
    // min(k, 4) steps of tone and the 3 s window min(k, 30).
    feedMeter (meter, signal, stepLength (rate), [&] (int)
    {
        ++step;
        SCOPED_TRACE ("step " + std::to_string (step));
        EXPECT_NEAR (meter.getMomentaryLufs(), 10.0 * std::log10 (juce::jmin (step, 4) / 4.0), 0.01);
        EXPECT_NEAR (meter.getShortTermLufs(), 10.0 * std::log10 (juce::jmin (step, 30) / 30.0), 0.01);
    });

    EXPECT_EQ (step, 40);
}

TEST (LoudnessMeter, FirstGatedStepComesAfterMoreThan400MillisecondsOfMeasuring)
{
    struct Case
    {
        const char* name;
        double sampleRate;
        int samplesBeforeReset; // -1: measure straight after prepare
        int samplesUntilGated;  // counted from prepare or from the reset
    };

    // Steps end every 100 ms of signal, also across a reset; the first one
    // counted is the first to end with more than 400 ms measured before its
    // last sample.
    const Case cases[] = {
        { "48 kHz after prepare: fifth step", 48000.0, -1, 24000 },
        { "44.1 kHz after prepare: fifth step", 44100.0, -1, 22050 },
        { "reset on a step boundary", 48000.0, 48000, 24000 },
        { "reset 1000 samples into a step", 48000.0, 49000, 23000 },
        { "reset one sample before a step ends", 48000.0, 52799, 24001 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        LoudnessMeter meter;
        meter.prepare (1024, c.sampleRate);
        auto signal = stereoTone (c.sampleRate, 3.0, -20.0);
        SignalFeeder feeder (meter, signal);

        if (c.samplesBeforeReset >= 0)
        {
            feeder.feed (c.samplesBeforeReset);
            ASSERT_NEAR (meter.getIntegratedLufs(), -20.0, 0.06);
            meter.requestReset();
        }

        feeder.feed (c.samplesUntilGated - 1);
        EXPECT_GT (meter.getMomentaryLufs(), -70.0);
        EXPECT_EQ (meter.getIntegratedLufs(), floorLufs);

        feeder.feed (1);
        EXPECT_NEAR (meter.getIntegratedLufs(), -20.0, 0.06);
    }
}

TEST (LoudnessMeter, AbsoluteGateAtMinus70Lufs)
{
    struct Case
    {
        double levelDb;
        bool counted;
    };

    // A stereo 997 Hz tone reads its peak level in LUFS at 48 kHz.
    const Case cases[] = { { -69.95, true }, { -70.05, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.levelDb);

        LoudnessMeter meter;
        meter.prepare (1024, 48000.0);
        auto signal = stereoTone (48000.0, 2.0, c.levelDb);
        feedMeter (meter, signal, 1024);

        EXPECT_NEAR (meter.getMomentaryLufs(), c.levelDb, 0.01);

        if (c.counted)
            EXPECT_NEAR (meter.getIntegratedLufs(), c.levelDb, 0.06);
        else
            EXPECT_EQ (meter.getIntegratedLufs(), floorLufs);
    }
}

TEST (LoudnessMeter, LoudnessAboveZeroLufsIsCountedInTheTopBin)
{
    // +8.94 dB peaks in both channels: about +8.9 LUFS per block. The relative
    // gate (-1.1 LUFS) lies inside the histogram, so the integrated value is
    // the loudness of bin 0, where the blocks louder than 0 LUFS are counted.
    LoudnessMeter meter;
    meter.prepare (1024, 48000.0);
    auto signal = stereoTone (48000.0, 2.0, 8.94);
    feedMeter (meter, signal, 1024);

    EXPECT_NEAR (meter.getMaxMomentaryLufs(), 8.94, 0.02);
    EXPECT_NEAR (meter.getIntegratedLufs(), 0.0, 1.0e-9);
}

TEST (LoudnessMeter, RelativeGateAtOrAboveZeroLufsKeepsTheIntegratedValue)
{
    struct Case
    {
        const char* name;
        bool withPriorPassage; // 2 s at -20 dB first
        double loudLevelDb;
    };

    // A relative gate within 0.05 LU of 0 LUFS or above it leaves no bin
    // above the gate: the integrated loudness keeps whatever it was.
    const Case cases[] = {
        { "gate at 0 LUFS from the start", false, 10.0 },
        { "gate above 0 LUFS from the start", false, 12.0 },
        { "gate jumps above 0 LUFS after a normal passage", true, 40.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        LoudnessMeter meter;
        meter.prepare (1024, 48000.0);

        if (c.withPriorPassage)
        {
            auto prior = stereoTone (48000.0, 2.0, -20.0);
            feedMeter (meter, prior, 1024);
            ASSERT_NEAR (meter.getIntegratedLufs(), -20.0, 0.06);
        }

        const double before = meter.getIntegratedLufs();
        auto loud = stereoTone (48000.0, 2.0, c.loudLevelDb);
        feedMeter (meter, loud, 1024);

        EXPECT_NEAR (meter.getMaxMomentaryLufs(), c.loudLevelDb, 0.02);
        EXPECT_EQ (meter.getIntegratedLufs(), before);
        EXPECT_TRUE (std::isfinite (meter.getIntegratedLufs()));
    }
}

TEST (LoudnessMeter, RequestResetRestartsResultsButKeepsStepHistory)
{
    constexpr double rate = 48000.0;
    LoudnessMeter meter;
    meter.prepare (1024, rate);

    // A full-scale burst, then 3.5 s at -20 dB: 40 whole steps.
    auto signal = makeSteppedSine (rate, toneHz, { { 0.5, 0.0 }, { 4.5, -20.0 } });
    SignalFeeder feeder (meter, signal);
    feeder.feed (40 * stepLength (rate));

    const std::array<double, 7> before { meter.getMaxTruePeakDb(), meter.getMomentaryLufs(),
                                         meter.getMaxMomentaryLufs(), meter.getShortTermLufs(),
                                         meter.getMaxShortTermLufs(), meter.getIntegratedLufs(),
                                         meter.getSamplesMeasured() };
    ASSERT_NEAR (before[0], 0.0, 0.2);
    ASSERT_NEAR (before[2], 0.0, 0.05);

    // The request only raises a flag: the results change with the next block.
    meter.requestReset();
    const std::array<double, 7> afterRequest { meter.getMaxTruePeakDb(), meter.getMomentaryLufs(),
                                               meter.getMaxMomentaryLufs(), meter.getShortTermLufs(),
                                               meter.getMaxShortTermLufs(), meter.getIntegratedLufs(),
                                               meter.getSamplesMeasured() };
    EXPECT_EQ (afterRequest, before);

    feeder.feed (10);
    EXPECT_LT (meter.getMaxTruePeakDb(), -15.0);
    EXPECT_EQ (meter.getMomentaryLufs(), floorLufs);
    EXPECT_EQ (meter.getMaxMomentaryLufs(), floorLufs);
    EXPECT_EQ (meter.getShortTermLufs(), floorLufs);
    EXPECT_EQ (meter.getMaxShortTermLufs(), floorLufs);
    EXPECT_EQ (meter.getIntegratedLufs(), floorLufs);
    EXPECT_EQ (meter.getSamplesMeasured(), 10.0);

    // The step that was under way when the reset came ends 100 ms after the
    // previous one. Its windows still hold the 3.5 s of -20 dB tone measured
    // before the reset; a cleared history would read -26 and -34.8.
    feeder.feed (stepLength (rate) - 10);
    EXPECT_NEAR (meter.getMomentaryLufs(), -20.0, 0.01);
    EXPECT_NEAR (meter.getShortTermLufs(), -20.0, 0.01);
    EXPECT_NEAR (meter.getMaxMomentaryLufs(), -20.0, 0.01);
    EXPECT_EQ (meter.getIntegratedLufs(), floorLufs);
}

TEST (LoudnessMeter, OneChannelBlocksBetweenStereoBlocks)
{
    constexpr double rate = 48000.0;
    LoudnessMeter meter;
    meter.prepare (480, rate);

    // fs/4 at 45 degrees: samples at +-0.354, peaks of 0.5 (-6.02 dBTP) between them.
    auto quiet = stereoTone (rate, 0.5, -30.0);
    auto mono = makeSine (1, (int) rate / 2, rate / 4.0, rate, 0.5, juce::MathConstants<double>::pi / 4.0);
    fadeIn (mono, 960);
    auto quietAgain = stereoTone (rate, 0.5, -30.0);

    feedMeter (meter, quiet, 480);
    EXPECT_LT (meter.getMaxTruePeakDb(), -29.0);

    feedMeter (meter, mono, 480);
    EXPECT_GE (meter.getMaxTruePeakDb(), -6.4);
    EXPECT_LE (meter.getMaxTruePeakDb(), -5.8);

    feedMeter (meter, quietAgain, 480);
    EXPECT_GE (meter.getMaxTruePeakDb(), -6.4);
    EXPECT_LE (meter.getMaxTruePeakDb(), -5.8);
    EXPECT_NEAR (meter.getMomentaryLufs(), -30.0, 0.01);
}

TEST (LoudnessMeter, WeightingMatchesTheStandardCurveAtEveryRate)
{
    struct Case
    {
        double sampleRate;
        double tolerance;
    };

    // 44.1 kHz has its own fixed coefficient set, as close to the 48 kHz set
    // as a thousandth of a dB; the designed shelf and highpass used at other
    // rates stay within 0.06 dB above 100 Hz.
    const Case cases[] = { { 44100.0, 0.005 }, { 32000.0, 0.06 }, { 88200.0, 0.06 },
                           { 96000.0, 0.06 }, { 176400.0, 0.06 }, { 192000.0, 0.06 } };
    const double frequencies[] = { 100.0, 997.0, 5000.0, 10000.0 };

    for (const double frequency : frequencies)
    {
        const double reference = steadyToneMomentary (48000.0, frequency, -10.0);

        for (const auto& c : cases)
        {
            if (frequency > 0.45 * c.sampleRate)
                continue;

            SCOPED_TRACE (std::to_string (c.sampleRate) + " Hz, tone " + std::to_string (frequency));
            EXPECT_NEAR (steadyToneMomentary (c.sampleRate, frequency, -10.0), reference, c.tolerance);
        }
    }
}

TEST (LoudnessMeter, ProcessAllocatesNothingOncePrepared)
{
    LoudnessMeter meter;
    meter.prepare (512, 44100.0);

    auto stereo = makeSine (2, 512, toneHz, 44100.0, 0.5);
    auto mono = makeSine (1, 512, toneHz, 44100.0, 0.5);
    juce::AudioBuffer<float> silence (2, 512);
    silence.clear();

    const AllocationCounter counter;

    for (int i = 0; i < 200; ++i)
    {
        meter.process (juce::AudioSourceChannelInfo (&stereo, 0, 512));
        meter.process (juce::AudioSourceChannelInfo (&stereo, 0, 100));
        meter.process (juce::AudioSourceChannelInfo (&mono, 0, 512));
        meter.process (juce::AudioSourceChannelInfo (&silence, 0, 512));

        if (i % 50 == 49)
            meter.requestReset();
    }

    EXPECT_EQ (counter.count(), 0u);
    EXPECT_GT (meter.getMaxMomentaryLufs(), -20.0);
}
