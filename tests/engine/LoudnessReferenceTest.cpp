// SPDX-License-Identifier: GPL-3.0-or-later
// The loudness meter against external references: the synthesisable test
// signals of EBU Tech 3341 (loudness and true peak) and libebur128 run side
// by side on the same audio.

#include "LoudnessTestSignals.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

using namespace vellicor;
using namespace vellicor::test;

namespace
{
constexpr double ebuToneHz = 1000.0;
constexpr int blockSize = 1024;

// Truncates the rate to whole hertz for test names, so 44100.0 gives "44100Hz".
std::string rateName (double sampleRate)
{
    return std::to_string ((int) sampleRate) + "Hz";
}

// gtest accepts only letters, digits and underscores in parameter names, so every other character
// becomes '_': "steady -23 dBFS" gives "steady__23_dBFS". The cast to unsigned char keeps
// std::isalnum defined for negative char values.
std::string testName (const char* text)
{
    std::string name;

    for (const char* p = text; *p != 0; ++p)
        name += std::isalnum ((unsigned char) *p) ? *p : '_';

    return name;
}

//==============================================================================
// EBU Tech 3341: stereo 1 kHz tone sequences, integrated loudness -23.0 +-0.1 LU.

struct EbuSequenceCase
{
    const char* name;
    // Played back to back with continuous phase by makeSteppedSine; each level is the sine's peak
    // in dBFS.
    std::vector<LevelSegment> segments;
    // A stereo 1 kHz sine with peak level L dBFS reads about L LUFS: each channel's mean square is
    // half the peak squared, the two channels sum back to the peak squared, and the K-weighting
    // gain near 1 kHz cancels the -0.691 dB constant.
    double expectedLufs;
    bool steady; // momentary and short-term must read the same at the end
};

// The quiet segments test the gates. -36 sits 13 LU under -23, below the relative gate, and -72 is
// below the absolute gate, so both drop out of the integrated value. In the last case,
// power-averaging 40 s at -26 with 20.1 s at -20 gives (40·0.00251 + 20.1·0.01) / 60.1 ≈ 0.00502,
// which is -23.0 LUFS.
const std::vector<EbuSequenceCase> ebuSequenceCases {
    { "steady -23 dBFS", { { 20.0, -23.0 } }, -23.0, true },
    { "steady -33 dBFS", { { 20.0, -33.0 } }, -33.0, true },
    { "-36, -23, -36 dBFS", { { 10.0, -36.0 }, { 60.0, -23.0 }, { 10.0, -36.0 } }, -23.0, false },
    { "-72, -36, -23, -36, -72 dBFS",
      { { 10.0, -72.0 }, { 10.0, -36.0 }, { 60.0, -23.0 }, { 10.0, -36.0 }, { 10.0, -72.0 } }, -23.0, false },
    { "-26, -20, -26 dBFS", { { 20.0, -26.0 }, { 20.1, -20.0 }, { 20.0, -26.0 } }, -23.0, false },
};

// Lets gtest name the case in failure messages instead of dumping its bytes.
void PrintTo (const EbuSequenceCase& c, std::ostream* os) { *os << c.name; }

// Combine runs every sample rate against every case.
class LoudnessEbuSequence : public ::testing::TestWithParam<std::tuple<double, EbuSequenceCase>> {};

TEST_P (LoudnessEbuSequence, IntegratedLoudness)
{
    const auto& [sampleRate, c] = GetParam();

    LoudnessMeter meter;
    meter.prepare (blockSize, sampleRate);
    auto signal = makeSteppedSine (sampleRate, ebuToneHz, c.segments);
    feedMeter (meter, signal, blockSize);

    // Read once, after the final block, so the value covers the whole sequence.
    EXPECT_NEAR (meter.getIntegratedLufs(), c.expectedLufs, 0.1);

    // Only the steady cases end on the measured level. Elsewhere the last segment is quieter, and
    // the 400 ms momentary and 3 s short-term windows would read it rather than -23.
    if (c.steady)
    {
        EXPECT_NEAR (meter.getMomentaryLufs(), c.expectedLufs, 0.1);
        EXPECT_NEAR (meter.getShortTermLufs(), c.expectedLufs, 0.1);
    }
}

INSTANTIATE_TEST_SUITE_P (Tech3341, LoudnessEbuSequence,
                          ::testing::Combine (::testing::Values (44100.0, 48000.0), ::testing::ValuesIn (ebuSequenceCases)),
                          [] (const auto& info)
                          {
                              // Builds names such as "steady__23_dBFS_48000Hz", which stay unique
                              // across both rates.
                              return testName (std::get<1> (info.param).name) + "_" + rateName (std::get<0> (info.param));
                          });

//==============================================================================
// EBU Tech 3341: tone bursts whose period equals the window, so that the
// window's loudness stays at -23.0 +-0.1 once the window is full.

struct EbuWindowCase
{
    const char* name;
    // One period of the burst. Its length equals the window, 1.34 + 1.66 = 3.0 s for short-term
    // and 0.18 + 0.22 = 0.4 s for momentary, so any full window holds exactly one period.
    std::vector<LevelSegment> pattern;
    // Short-term plays 5 × 3 s = 15 s and momentary plays 25 × 0.4 s = 10 s.
    int repeats;
    bool shortTerm;     // false: momentary
    double fullSeconds; // from here on every reading must be -23
};

// Power average of a short-term period: (1.34·0.01 + 1.66·0.001) / 3 ≈ 0.00502, or -23.0 LUFS. For
// a momentary period: (0.18·0.01 + 0.22·0.001) / 0.4 ≈ 0.00505, or -22.97 LUFS.
const std::vector<EbuWindowCase> ebuWindowCases {
    { "short-term 1.34 s at -20, 1.66 s at -30", { { 1.34, -20.0 }, { 1.66, -30.0 } }, 5, true, 3.0 },
    { "momentary 0.18 s at -20, 0.22 s at -30", { { 0.18, -20.0 }, { 0.22, -30.0 } }, 25, false, 1.0 },
};

void PrintTo (const EbuWindowCase& c, std::ostream* os) { *os << c.name; }

class LoudnessEbuWindow : public ::testing::TestWithParam<std::tuple<double, EbuWindowCase>> {};

TEST_P (LoudnessEbuWindow, ConstantLoudnessOnceTheWindowIsFull)
{
    const auto& [sampleRate, c] = GetParam();
    // 100 ms is 4410 samples at 44.1 kHz and 4800 at 48 kHz. Feeding blocks of this size makes the
    // callback fire once per 100 ms step.
    const int stepSamples = (int) (sampleRate * 0.1);

    LoudnessMeter meter;
    meter.prepare (stepSamples, sampleRate);
    auto signal = makeSteppedSine (sampleRate, ebuToneHz, repeatPattern (c.pattern, c.repeats));

    int readings = 0;
    feedMeter (meter, signal, stepSamples, [&] (int fed)
    {
        // Readings taken before the window first fills would hold a partial period, so they are
        // skipped.
        if (fed < (int) std::lround (c.fullSeconds * sampleRate))
            return;

        SCOPED_TRACE ("after " + std::to_string (fed) + " samples");
        EXPECT_NEAR (c.shortTerm ? meter.getShortTermLufs() : meter.getMomentaryLufs(), -23.0, 0.1);
        ++readings;
    });

    // At 44.1 kHz the short-term case reads at steps 30 through 150, which is 121 readings. The
    // floor keeps a run that never reaches the full-window time from passing with no checks at
    // all.
    EXPECT_GT (readings, 50);
}

INSTANTIATE_TEST_SUITE_P (Tech3341, LoudnessEbuWindow,
                          ::testing::Combine (::testing::Values (44100.0, 48000.0), ::testing::ValuesIn (ebuWindowCases)),
                          [] (const auto& info)
                          {
                              return testName (std::get<1> (info.param).name) + "_" + rateName (std::get<0> (info.param));
                          });

//==============================================================================
// EBU Tech 3341: true peak of sines whose peaks fall between the samples.
// Required reading: the true peak +0.2 / -0.4 dB. The tones fade in over
// 20 ms: switched on abruptly, the steep oversampling filters reconstruct a
// genuine overshoot of up to 9 % (+0.7 dB) at the switch-on.

struct TruePeakCase
{
    const char* name;
    // The tone sits at sampleRate / rateDivisor, so the same case lands on the same sample phases
    // at both rates.
    double rateDivisor;
    // Starting phase that places the samples away from the sine's crests.
    double phaseDegrees;
    // Linear peak; 0.5 is -6.02 dB.
    double amplitude;
    double expectedDb;
};

// At fs/4 with 45° phase, the samples fall at ±0.707 of the crest, 3 dB under the true peak. With
// amplitude 1.41 the samples reach about 0.997 while the true peak is 20·log10(1.41) ≈ +2.98 dB.
const std::vector<TruePeakCase> truePeakCases {
    { "fs/4 at 0 degrees", 4.0, 0.0, 0.5, -6.0 },
    { "fs/4 at 45 degrees", 4.0, 45.0, 0.5, -6.0 },
    { "fs/6 at 60 degrees", 6.0, 60.0, 0.5, -6.0 },
    { "fs/8 at 67.5 degrees", 8.0, 67.5, 0.5, -6.0 },
    { "fs/4 at 45 degrees above full scale", 4.0, 45.0, 1.41, 3.0 },
};

void PrintTo (const TruePeakCase& c, std::ostream* os) { *os << c.name; }

class LoudnessEbuTruePeak : public ::testing::TestWithParam<std::tuple<double, TruePeakCase>> {};

TEST_P (LoudnessEbuTruePeak, MaximumTruePeak)
{
    const auto& [sampleRate, c] = GetParam();

    LoudnessMeter meter;
    meter.prepare (blockSize, sampleRate);
    // One second of two-channel tone, with the phase given in radians.
    auto signal = makeSine (2, (int) sampleRate, sampleRate / c.rateDivisor, sampleRate, c.amplitude,
                            juce::degreesToRadians (c.phaseDegrees));
    // The fade lasts 882 samples at 44.1 kHz and 960 at 48 kHz.
    fadeIn (signal, (int) (0.02 * sampleRate));
    feedMeter (meter, signal, blockSize);

    EXPECT_GE (meter.getMaxTruePeakDb(), c.expectedDb - 0.4);
    EXPECT_LE (meter.getMaxTruePeakDb(), c.expectedDb + 0.2);
}

INSTANTIATE_TEST_SUITE_P (Tech3341, LoudnessEbuTruePeak,
                          ::testing::Combine (::testing::Values (44100.0, 48000.0), ::testing::ValuesIn (truePeakCases)),
                          [] (const auto& info)
                          {
                              return testName (std::get<1> (info.param).name) + "_" + rateName (std::get<0> (info.param));
                          });

//==============================================================================
// Side by side with libebur128.

enum class ProgrammeKind
{
    // Chooses which generator in the comparison test builds the programme.
    bandLimitedNoise,
    multiTone
};

/** 12 s of stereo band-limited noise (80 Hz to 6 kHz) in four passages: a
    loud one, one below the relative gate, one below the absolute gate and a
    louder one. The channels are independent and 3 dB apart. */
juce::AudioBuffer<float> makeBandLimitedNoise (double sampleRate)
{
    // The -38 passage lies 20 dB under -18, below the relative gate. The -90 passage lies below
    // the absolute gate. Levels are the Gaussian's standard deviation before filtering.
    const std::vector<LevelSegment> passages { { 4.0, -18.0 }, { 3.0, -38.0 }, { 1.0, -90.0 }, { 4.0, -14.0 } };
    // 4 + 3 + 1 + 4 = 12 s of passages.
    const int numSamples = (int) (12.0 * sampleRate);
    juce::AudioBuffer<float> buffer (2, numSamples);

    // A fixed seed makes each run produce the same noise.
    std::mt19937 generator (20240611u);
    std::normal_distribution<double> gaussian (0.0, 1.0);

    for (int c = 0; c < 2; ++c)
    {
        auto* samples = buffer.getWritePointer (c);
        // sample carries over between passages, and passageEnd accumulates before rounding, so
        // consecutive passages leave no gaps or overlaps.
        int sample = 0;
        double passageEnd = 0.0;

        for (const auto& passage : passages)
        {
            passageEnd += passage.seconds;
            // Channel 1 runs 3 dB below channel 0.
            const double gain = amplitudeForDb (passage.levelDb - 3.0 * c);

            for (; sample < juce::jmin (numSamples, (int) std::lround (passageEnd * sampleRate)); ++sample)
                samples[sample] = (float) (gain * gaussian (generator));
        }

        // Fresh filters per channel stop one channel's state from leaking into the other. Two
        // identical sections in cascade steepen each edge.
        juce::IIRFilter highPass1, highPass2, lowPass1, lowPass2;
        highPass1.setCoefficients (juce::IIRCoefficients::makeHighPass (sampleRate, 80.0));
        highPass2.setCoefficients (juce::IIRCoefficients::makeHighPass (sampleRate, 80.0));
        lowPass1.setCoefficients (juce::IIRCoefficients::makeLowPass (sampleRate, 6000.0));
        lowPass2.setCoefficients (juce::IIRCoefficients::makeLowPass (sampleRate, 6000.0));

        for (auto* filter : { &highPass1, &highPass2, &lowPass1, &lowPass2 })
            filter->processSamples (samples, numSamples);
    }

    return buffer;
}

/** 12 s of six partials from 50 Hz to 12.5 kHz, different in each channel,
    under a deep slow tremolo that sweeps the momentary loudness over about 20 LU. */
juce::AudioBuffer<float> makeMultiTone (double sampleRate)
{
    struct Partial
    {
        double frequencyHz, amplitude;
    };

    const Partial partials[] = { { 50.0, 0.2 }, { 220.0, 0.25 }, { 1000.0, 0.2 },
                                 { 3150.0, 0.12 }, { 7000.0, 0.08 }, { 12500.0, 0.05 } };
    const int numSamples = (int) (12.0 * sampleRate);
    juce::AudioBuffer<float> buffer (2, numSamples);
    const double twoPi = juce::MathConstants<double>::twoPi;

    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const double t = i / sampleRate;
            double value = 0.0;
            int index = 0;

            for (const auto& partial : partials)
            {
                // Channel 1 weights partials 0 to 5 by 0.40, 0.55, … 1.15, giving it a different
                // spectrum.
                const double channelGain = (c == 0) ? 1.0 : 0.4 + 0.15 * index;
                value += channelGain * partial.amplitude * std::sin (twoPi * partial.frequencyHz * t + 0.7 * index * (c + 1));
                ++index;
            }

            // The gain swings between 0.05 and 0.95, a ratio of 19 (about 25.6 dB), with a period
            // of about 4.3 s. Channel 1 is offset by 1.3 rad.
            const double tremolo = 0.5 + 0.45 * std::sin (twoPi * 0.23 * t + 1.3 * c);
            buffer.setSample (c, i, (float) (tremolo * value));
        }
    }

    return buffer;
}

struct ReferenceResults
{
    // Gated integrated loudness over the whole signal.
    double integratedLufs;
    // Highest momentary value seen at any 100 ms poll.
    double maxMomentaryLufs;
    double maxShortTermLufs;
    // Highest true peak of the two channels, in dB.
    double maxTruePeakDb;
};

/** libebur128 fed in 100 ms pieces, its momentary and short-term loudness
    polled after each piece: the same windows at the same times as the meter's steps. */
ReferenceResults measureWithLibebur128 (const juce::AudioBuffer<float>& signal, double sampleRate)
{
    // Stereo, at the rate truncated to whole hertz, with every mode this comparison reads enabled.
    auto* state = ebur128_init (2, (unsigned long) sampleRate, EBUR128_MODE_I | EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_TRUE_PEAK);
    // ebur128_destroy takes a pointer to the pointer, hence the wrapper. unique_ptr skips the
    // deleter when state is null.
    const std::unique_ptr<ebur128_state, void (*) (ebur128_state*)> owner (state, [] (ebur128_state* s) { ebur128_destroy (&s); });
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only compile in functions returning
    // void.
    EXPECT_NE (state, nullptr);

    const int stepSamples = (int) (sampleRate * 0.1);
    std::vector<float> interleaved ((size_t) stepSamples * 2);
    // The maxima start at -HUGE_VAL so the first poll replaces them.
    ReferenceResults results { 0.0, -HUGE_VAL, -HUGE_VAL, -HUGE_VAL };

    for (int start = 0; start < signal.getNumSamples(); start += stepSamples)
    {
        // A final piece shorter than 100 ms is fed whole. 12 s at 44.1, 48 and 96 kHz divides
        // evenly, so every piece here is full length.
        const int n = juce::jmin (stepSamples, signal.getNumSamples() - start);

        // libebur128 takes interleaved frames: L0 R0 L1 R1 …
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 2; ++c)
                interleaved[(size_t) (2 * i + c)] = signal.getSample (c, start + i);

        EXPECT_EQ (ebur128_add_frames_float (state, interleaved.data(), (size_t) n), EBUR128_SUCCESS);

        double momentary = 0.0, shortTerm = 0.0;
        ebur128_loudness_momentary (state, &momentary);
        ebur128_loudness_shortterm (state, &shortTerm);
        results.maxMomentaryLufs = std::max (results.maxMomentaryLufs, momentary);
        results.maxShortTermLufs = std::max (results.maxShortTermLufs, shortTerm);
    }

    EXPECT_EQ (ebur128_loudness_global (state, &results.integratedLufs), EBUR128_SUCCESS);

    // True peak is returned linear per channel. A zero peak gives -inf dB, which std::max ignores.
    for (unsigned int c = 0; c < 2; ++c)
    {
        double peak = 0.0;
        ebur128_true_peak (state, c, &peak);
        results.maxTruePeakDb = std::max (results.maxTruePeakDb, 20.0 * std::log10 (peak));
    }

    return results;
}

void PrintTo (ProgrammeKind kind, std::ostream* os)
{
    *os << (kind == ProgrammeKind::bandLimitedNoise ? "band-limited noise" : "multi-tone");
}

class LoudnessVsLibebur128 : public ::testing::TestWithParam<std::tuple<double, ProgrammeKind>> {};

TEST_P (LoudnessVsLibebur128, SameProgrammeSameLoudness)
{
    const auto& [sampleRate, kind] = GetParam();
    // One buffer is built and measured by both meters.
    auto signal = kind == ProgrammeKind::bandLimitedNoise ? makeBandLimitedNoise (sampleRate)
                                                          : makeMultiTone (sampleRate);

    const auto reference = measureWithLibebur128 (signal, sampleRate);

    LoudnessMeter meter;
    meter.prepare (blockSize, sampleRate);
    // The meter gets 1024-sample blocks while libebur128 got 100 ms pieces. Only the final
    // integrated value and the maxima are compared.
    feedMeter (meter, signal, blockSize);

    const double integratedDifference = meter.getIntegratedLufs() - reference.integratedLufs;
    const double momentaryDifference = meter.getMaxMomentaryLufs() - reference.maxMomentaryLufs;
    const double shortTermDifference = meter.getMaxShortTermLufs() - reference.maxShortTermLufs;
    const double truePeakDifference = meter.getMaxTruePeakDb() - reference.maxTruePeakDb;

    // Printed even when the test passes, so the size of the differences can be seen on every run.
    std::printf ("[ libebur128 ] %s %d Hz: integrated %.3f (ref %.3f, diff %+.4f), max momentary %.3f (diff %+.4f), "
                 "max short-term %.3f (diff %+.4f), true peak %.3f (ref %.3f, diff %+.4f)\n",
                 kind == ProgrammeKind::bandLimitedNoise ? "noise" : "multi-tone", (int) sampleRate,
                 meter.getIntegratedLufs(), reference.integratedLufs, integratedDifference,
                 meter.getMaxMomentaryLufs(), momentaryDifference,
                 meter.getMaxShortTermLufs(), shortTermDifference,
                 meter.getMaxTruePeakDb(), reference.maxTruePeakDb, truePeakDifference);

    // Loudness must match within 0.1 LU.
    EXPECT_NEAR (integratedDifference, 0.0, 0.1);
    EXPECT_NEAR (momentaryDifference, 0.0, 0.1);
    EXPECT_NEAR (shortTermDifference, 0.0, 0.1);
    // True peak gets 0.3 dB, since the two meters interpolate between samples with their own
    // filters.
    EXPECT_NEAR (truePeakDifference, 0.0, 0.3);
}

// 96 kHz is tried only here, against the reference.
INSTANTIATE_TEST_SUITE_P (Programmes, LoudnessVsLibebur128,
                          ::testing::Combine (::testing::Values (44100.0, 48000.0, 96000.0),
                                              ::testing::Values (ProgrammeKind::bandLimitedNoise, ProgrammeKind::multiTone)),
                          [] (const auto& info)
                          {
                              // Names such as "noise_44100Hz" or "multiTone_96000Hz".
                              return std::string (std::get<1> (info.param) == ProgrammeKind::bandLimitedNoise ? "noise" : "multiTone")
                                     + "_" + rateName (std::get<0> (info.param));
                          });

} // namespace
