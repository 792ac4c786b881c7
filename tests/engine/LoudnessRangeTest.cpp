// SPDX-License-Identifier: GPL-3.0-or-later
// Loudness range, pooled gating and the per-step history: against the
// synthesisable test signals of EBU Tech 3342, against libebur128 on the
// same audio, and against a meter read after every step.

#include "LoudnessTestSignals.h"
#include "engine/GatedLoudnessMeter.h"
#include "engine/LoudnessHistory.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

using namespace vellicor;
using namespace vellicor::test;

namespace
{
constexpr int blockSize = 1024;

struct Measured
{
    LoudnessHistory history;
    double meterIntegrated = 0.0;
    double meterMaxTruePeak = 0.0;
};

/** The analysis path: a meter fed through a history in blocks of 1024. */
std::unique_ptr<Measured> measure (juce::AudioBuffer<float>& signal, double sampleRate, bool recordSteps = false)
{
    auto measured = std::make_unique<Measured>();
    LoudnessMeter meter;
    meter.prepare (blockSize, sampleRate);
    measured->history.prepare (meter, sampleRate, blockSize, recordSteps);
    processInBlocks (signal, blockSize, [&] (const juce::AudioSourceChannelInfo& block) { measured->history.process (meter, block); });
    measured->meterIntegrated = meter.getIntegratedLufs();
    measured->meterMaxTruePeak = meter.getMaxTruePeakDb();
    return measured;
}

using Ebur128State = std::unique_ptr<ebur128_state, void (*) (ebur128_state*)>;

Ebur128State feedLibebur128 (const juce::AudioBuffer<float>& signal, double sampleRate)
{
    auto* state = ebur128_init ((unsigned int) signal.getNumChannels(), (unsigned long) sampleRate, EBUR128_MODE_I | EBUR128_MODE_LRA);
    Ebur128State owner (state, [] (ebur128_state* s) { ebur128_destroy (&s); });
    EXPECT_NE (state, nullptr);

    const int channels = signal.getNumChannels();
    std::vector<float> interleaved ((size_t) signal.getNumSamples() * (size_t) channels);

    for (int i = 0; i < signal.getNumSamples(); ++i)
        for (int c = 0; c < channels; ++c)
            interleaved[(size_t) (i * channels + c)] = signal.getSample (c, i);

    EXPECT_EQ (ebur128_add_frames_float (state, interleaved.data(), (size_t) signal.getNumSamples()), EBUR128_SUCCESS);
    return owner;
}

double libebur128Range (const juce::AudioBuffer<float>& signal, double sampleRate)
{
    const auto state = feedLibebur128 (signal, sampleRate);
    double range = 0.0;
    EXPECT_EQ (ebur128_loudness_range (state.get(), &range), EBUR128_SUCCESS);
    return range;
}

//==============================================================================
// EBU Tech 3342: stereo 1 kHz tones in 20 s steps; the range must be within
// +-1 LU of the expected value. libebur128 runs on the same signal.

struct RangeCase
{
    const char* name;
    std::vector<LevelSegment> segments;
    double expectedLu;
};

const std::vector<RangeCase> rangeCases {
    { "case 1: -20, -30 dBFS", { { 20.0, -20.0 }, { 20.0, -30.0 } }, 10.0 },
    { "case 2: -20, -15 dBFS", { { 20.0, -20.0 }, { 20.0, -15.0 } }, 5.0 },
    { "case 3: -40, -20 dBFS", { { 20.0, -40.0 }, { 20.0, -20.0 } }, 20.0 },
    { "case 4: -50, -35, -20, -35, -50 dBFS", { { 20.0, -50.0 }, { 20.0, -35.0 }, { 20.0, -20.0 }, { 20.0, -35.0 }, { 20.0, -50.0 } }, 15.0 },
};

void PrintTo (const RangeCase& c, std::ostream* os) { *os << c.name; }

class LoudnessRangeTech3342 : public ::testing::TestWithParam<std::tuple<double, RangeCase>> {};

TEST_P (LoudnessRangeTech3342, RangeOfSteppedTones)
{
    const auto& [sampleRate, c] = GetParam();
    auto signal = makeSteppedSine (sampleRate, 1000.0, c.segments);
    const double reference = libebur128Range (signal, sampleRate);
    const auto measured = measure (signal, sampleRate);
    const double ours = measured->history.getLoudnessRange().getRangeLu();

    std::printf ("[ EBU 3342 ] %s at %d Hz: expected %.1f LU, ours %.2f LU, libebur128 %.2f LU\n", c.name, (int) sampleRate,
                 c.expectedLu, ours, reference);

    EXPECT_NEAR (ours, c.expectedLu, 1.0);
    EXPECT_NEAR (ours, reference, 0.1);
}

INSTANTIATE_TEST_SUITE_P (Tech3342, LoudnessRangeTech3342,
                          ::testing::Combine (::testing::Values (44100.0, 48000.0), ::testing::ValuesIn (rangeCases)),
                          [] (const auto& info)
                          {
                              return "case" + std::string (1, std::get<1> (info.param).name[5]) + "_"
                                     + std::to_string ((int) std::get<0> (info.param)) + "Hz";
                          });

//==============================================================================
// Music-like programme: a kick, a bass line, a chord, hi-hat noise, and
// sections at different levels with a fade, different in the two channels.

juce::AudioBuffer<float> makeProgramme (double sampleRate, double seconds, unsigned int seed)
{
    const int numSamples = (int) (seconds * sampleRate);
    juce::AudioBuffer<float> buffer (2, numSamples);
    std::mt19937 generator (seed);
    std::uniform_real_distribution<double> noise (-1.0, 1.0);
    const double twoPi = juce::MathConstants<double>::twoPi;
    const double sectionGainsDb[] = { -14.0, -6.0, -20.0, -9.0, -3.0, -12.0 };

    for (int i = 0; i < numSamples; ++i)
    {
        const double t = i / sampleRate;
        const int section = juce::jmin (5, (int) (t / (seconds / 6.0)));
        const double level = std::pow (10.0, sectionGainsDb[section] / 20.0) * (1.0 - 0.5 * (t / seconds));
        const double beat = std::fmod (t, 0.5);
        const double kick = std::sin (twoPi * 55.0 * t) * std::exp (-beat * 9.0);
        const double hat = noise (generator) * std::exp (-std::fmod (t + 0.25, 0.5) * 25.0);

        for (int c = 0; c < 2; ++c)
        {
            const double chord = std::sin (twoPi * 220.0 * t + c) + 0.7 * std::sin (twoPi * 277.2 * t) + 0.5 * std::sin (twoPi * (330.0 + 2.0 * c) * t);
            buffer.setSample (c, i, (float) (level * (0.45 * kick + 0.12 * chord + 0.2 * hat)));
        }
    }

    return buffer;
}

class LoudnessRangeProgramme : public ::testing::TestWithParam<double> {};

TEST_P (LoudnessRangeProgramme, AgreesWithLibebur128)
{
    const double sampleRate = GetParam();
    auto signal = makeProgramme (sampleRate, 36.0, 7u);
    const double reference = libebur128Range (signal, sampleRate);
    const auto measured = measure (signal, sampleRate, true);
    const double ours = measured->history.getLoudnessRange().getRangeLu();

    // libebur128 takes a short-term value every second rather than every
    // 100 ms: the same steps, one in ten, give its figure exactly.
    LoudnessRange everySecond;
    const auto& steps = measured->history.getSteps();

    for (size_t step = 29; step < steps.size(); step += 10)
        everySecond.addShortTerm (steps[step].shortTermLufs);

    std::printf ("[ libebur128 ] programme at %d Hz: LRA ours %.2f LU (from one value a second %.2f LU), libebur128 %.2f LU\n",
                 (int) sampleRate, ours, everySecond.getRangeLu(), reference);

    EXPECT_GT (ours, 3.0); // the sections do spread the loudness
    EXPECT_NEAR (everySecond.getRangeLu(), reference, 0.1);
}

INSTANTIATE_TEST_SUITE_P (Programme, LoudnessRangeProgramme, ::testing::Values (44100.0, 48000.0, 96000.0),
                          [] (const auto& info) { return std::to_string ((int) info.param) + "Hz"; });

//==============================================================================

TEST (LoudnessRange, GatesAndPercentiles)
{
    LoudnessRange range;
    EXPECT_EQ (range.getRangeLu(), 0.0);

    // 100 values from -30 to -20.1 LUFS: the 10th and 95th percentile (nearest
    // rank) are the 11th and 95th value, 8.4 LU apart.
    for (int i = 0; i < 100; ++i)
        range.addShortTerm (-30.0 + 0.1 * i);

    EXPECT_NEAR (range.getRangeLu(), 8.4, 1.0e-9);

    // Below the absolute gate, and below the relative gate: neither counts.
    range.addShortTerm (-70.0);
    range.addShortTerm (-75.0);
    range.addShortTerm (-60.0);
    EXPECT_EQ (range.getNumValues(), 101);
    EXPECT_NEAR (range.getRangeLu(), 8.4, 1.0e-9);
}

//==============================================================================
// An album: two programmes pooled as one stream, against libebur128's
// measurement of several states together.

TEST (LoudnessAlbum, PooledGatingAgreesWithLibebur128)
{
    constexpr double sampleRate = 44100.0;
    auto loud = makeProgramme (sampleRate, 12.0, 3u);
    auto quiet = makeProgramme (sampleRate, 15.0, 4u);
    quiet.applyGain (juce::Decibels::decibelsToGain (-12.0f));

    auto loudState = feedLibebur128 (loud, sampleRate);
    auto quietState = feedLibebur128 (quiet, sampleRate);
    ebur128_state* states[] = { loudState.get(), quietState.get() };
    double referenceIntegrated = 0.0, referenceRange = 0.0;
    ASSERT_EQ (ebur128_loudness_global_multiple (states, 2, &referenceIntegrated), EBUR128_SUCCESS);
    ASSERT_EQ (ebur128_loudness_range_multiple (states, 2, &referenceRange), EBUR128_SUCCESS);

    const auto loudMeasured = measure (loud, sampleRate);
    const auto quietMeasured = measure (quiet, sampleRate);

    GatedLoudness album = loudMeasured->history.getGatedLoudness();
    album.add (quietMeasured->history.getGatedLoudness());
    LoudnessRange albumRange = loudMeasured->history.getLoudnessRange();
    albumRange.add (quietMeasured->history.getLoudnessRange());

    std::printf ("[ libebur128 ] album: integrated ours %.3f, libebur128 %.3f; LRA ours %.2f, libebur128 %.2f\n",
                 album.getIntegratedLufs(), referenceIntegrated, albumRange.getRangeLu(), referenceRange);

    EXPECT_NEAR (album.getIntegratedLufs(), referenceIntegrated, 0.1);
    EXPECT_NEAR (albumRange.getRangeLu(), referenceRange, 0.2);

    // Pooled, the quiet file's blocks fall under the loud one's relative gate:
    // the album is not the mean of the two files' figures.
    const double meanOfFiles = 0.5 * (loudMeasured->meterIntegrated + quietMeasured->meterIntegrated);
    EXPECT_GT (album.getIntegratedLufs(), meanOfFiles + 1.0);

    // Each file alone: the exact gate agrees with the meter's binned one.
    EXPECT_NEAR (loudMeasured->history.getGatedLoudness().getIntegratedLufs(), loudMeasured->meterIntegrated, 0.05);
    EXPECT_NEAR (quietMeasured->history.getGatedLoudness().getIntegratedLufs(), quietMeasured->meterIntegrated, 0.05);
}

//==============================================================================
// The history's steps are the meter's own readings: a second meter, fed in
// blocks of exactly one step and read after each, gives the same values.

class LoudnessHistorySteps : public ::testing::TestWithParam<std::tuple<double, int>> {};

TEST_P (LoudnessHistorySteps, EqualTheMeterReadAfterEveryStep)
{
    const auto [sampleRate, numChannels] = GetParam();
    auto programme = makeProgramme (sampleRate, 7.3, 11u);
    juce::AudioBuffer<float> signal (numChannels, programme.getNumSamples());

    for (int c = 0; c < numChannels; ++c)
        signal.copyFrom (c, 0, programme, c, 0, programme.getNumSamples());

    auto copy = signal;
    const auto measured = measure (signal, sampleRate, true);
    const auto& steps = measured->history.getSteps();

    LoudnessMeter reference;
    reference.prepare (blockSize, sampleRate);
    const int stepSamples = reference.getStepSamples();
    reference.prepare (stepSamples, sampleRate); // fed a step at a time
    ASSERT_EQ ((int) steps.size(), signal.getNumSamples() / stepSamples);
    EXPECT_NEAR (measured->history.getStepSeconds(), stepSamples / sampleRate, 1.0e-12);

    size_t index = 0;
    double highestPeak = LoudnessMeter::silenceLufs;

    processInBlocks (copy, stepSamples, [&] (const juce::AudioSourceChannelInfo& block)
    {
        reference.process (block);

        if (block.numSamples < stepSamples)
            return;

        ASSERT_LT (index, steps.size());
        const auto& step = steps[index++];
        EXPECT_EQ (step.momentaryLufs, reference.getMomentaryLufs()) << "step " << index;
        EXPECT_EQ (step.shortTermLufs, reference.getShortTermLufs()) << "step " << index;
        highestPeak = juce::jmax (highestPeak, step.truePeakDb);
        EXPECT_EQ (highestPeak, reference.getMaxTruePeakDb()) << "step " << index;
    });

    EXPECT_EQ (index, steps.size());
    EXPECT_EQ (highestPeak, measured->meterMaxTruePeak);

    // The light meter gates the same blocks.
    GatedLoudnessMeter light;
    light.prepare (sampleRate);
    processInBlocks (signal, 700, [&] (const juce::AudioSourceChannelInfo& block) { light.process (block); });
    EXPECT_EQ (light.getGatedLoudness().getNumBlocks(), measured->history.getGatedLoudness().getNumBlocks());
    EXPECT_NEAR (light.getIntegratedLufs(), measured->history.getGatedLoudness().getIntegratedLufs(), 1.0e-6);
}

INSTANTIATE_TEST_SUITE_P (RatesAndChannels, LoudnessHistorySteps,
                          ::testing::Combine (::testing::Values (44100.0, 48000.0, 88200.0), ::testing::Values (1, 2)),
                          [] (const auto& info)
                          {
                              return std::to_string ((int) std::get<0> (info.param)) + "Hz_"
                                     + (std::get<1> (info.param) == 1 ? "mono" : "stereo");
                          });

} // namespace
