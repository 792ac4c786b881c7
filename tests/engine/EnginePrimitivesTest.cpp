// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/EnginePrimitives.h"
#include "engine/EnvelopeFollower.h"
#include "engine/FastMath.h"
#include "engine/FilterSection.h"

#include <gtest/gtest.h>

#include <complex>
#include <string>
#include <vector>

using namespace vellicor;

// Unit tests of the engine's small building blocks. They cover decibel conversion with a -100 dB
// floor, the smoothing coefficient, clamping of filter frequencies below Nyquist, and the envelope
// follower's attack, release and hold. They also cover FilterSection's inactive pass-through, its
// flush of decaying state and its cascade processing, the nominal gains of the biquad designs, and
// FastMath's log and exp compared with the standard library. Each test builds its own objects, so
// none depends on another's state.
TEST (EnginePrimitives, DecibelConversionsUseTheSilenceFloor)
{
    // Zero gain maps to the -100 dB floor instead of minus infinity.
    EXPECT_EQ (gainToDecibels (0.0f), -100.0f);
    // 1e-7 is -140 dB, below the floor, so it also reads as -100.
    EXPECT_EQ (gainToDecibels (1.0e-7), -100.0);
    EXPECT_NEAR (gainToDecibels (0.5f), -6.0206f, 1.0e-4f);
    // The floor maps back to exactly zero gain, so a level at the floor becomes true silence.
    EXPECT_EQ (decibelsToGain (-100.0), 0.0);
    EXPECT_EQ (decibelsToGain (-120.0f), 0.0f);
    EXPECT_GT (decibelsToGain (-99.9), 0.0);
    // 10^(6/20) ≈ 1.9952623.
    EXPECT_NEAR (decibelsToGain (6.0), 1.9952623, 1.0e-7);
}

TEST (EnginePrimitives, SmoothingCoefficient)
{
    // A time of zero gives a coefficient of 1, so the smoothed value jumps straight to its target.
    EXPECT_EQ (smoothingCoefficient (0.0, 44100.0), 1.0);
    // 0.0001 s at 44100 Hz is 4.41 samples, so the coefficient is 1 − e^(−1/4.41) ≈ 0.203.
    EXPECT_DOUBLE_EQ (smoothingCoefficient (0.0001, 44100.0), 1.0 - std::exp (-1.0 / 4.41));
}

TEST (EnginePrimitives, SafeFilterFrequencyStaysInsideNyquist)
{
    struct Case { double hz, rate, expected; };
    // The upper clamp is 0.49·rate, for example 21609 Hz at 44.1 kHz. Zero and negative
    // frequencies become 1 Hz, and NaN takes the upper clamp.
    const Case cases[] = {
        { 120.0, 44100.0, 120.0 },
        { 22050.0, 44100.0, 44100.0 * 0.49 },
        { 16000.0, 22050.0, 22050.0 * 0.49 },
        { 0.0, 48000.0, 1.0 },
        { -5.0, 48000.0, 1.0 },
        { std::numeric_limits<double>::quiet_NaN(), 48000.0, 48000.0 * 0.49 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (safeFilterFrequency (c.hz, c.rate), c.expected) << c.hz << " Hz at " << c.rate;
}

TEST (EnvelopeFollower, FractionalHoldLastsUntilTheCounterGoesNegative)
{
    EnvelopeFollower follower;
    // The envelope moves by coefficient × (input − envelope), so an attack of 1 jumps fully and a
    // release of 0.5 halves the gap on each sample.
    follower.attack = 1.0;
    follower.release = 0.5;
    follower.holdSamples = 44.1;
    follower.reset (0.0);

    // Attack of 1 from an envelope of 0 gives exactly 1.
    EXPECT_EQ (follower.step (1.0), 1.0);

    // Counter 44.1, 43.1, ... 0.1 then -0.9: 45 held samples.
    for (int i = 0; i < 45; ++i)
        ASSERT_EQ (follower.step (0.0), 1.0) << "sample " << i;

    // Once the hold ends, the release of 0.5 gives 1 + 0.5·(0 − 1) = 0.5.
    EXPECT_EQ (follower.step (0.0), 0.5);
}

TEST (EnvelopeFollower, WithoutHoldReleasesOnTheNextSample)
{
    EnvelopeFollower follower;
    follower.attack = 0.5;
    follower.release = 0.25;

    // 0 + 0.5·(1 − 0) = 0.5.
    EXPECT_EQ (follower.step (1.0), 0.5);
    // The input is below the envelope, so release applies: 0.5 + 0.25·(0 − 0.5) = 0.375.
    EXPECT_EQ (follower.step (0.0), 0.375);
    // An input equal to the envelope leaves it unchanged, whichever coefficient applies.
    EXPECT_EQ (follower.step (0.375), 0.375);
}

TEST (FilterSection, InactiveSectionIsBitTransparentAndKeepsItsState)
{
    // A default-constructed section has no coefficients and leaves the samples untouched, bit for
    // bit.
    FilterSection section;
    std::vector<float> samples { 0.25f, -0.5f, 0.125f, 1.0f };
    auto untouched = samples;

    section.processSamples (samples.data(), (int) samples.size());
    EXPECT_EQ (samples, untouched);

    // Run an active section, switch it off, then on again: it resumes with the
    // state it had rather than from zeros.
    const auto coefficients = FilterCoefficients::makeLowPass (48000.0, 1000.0);
    FilterSection reference;
    reference.setCoefficients (coefficients);
    section.setCoefficients (coefficients);

    std::vector<float> a { 1.0f, 0.0f, 0.0f, 0.0f };
    auto b = a;
    section.processSamples (a.data(), 4);
    reference.processSamples (b.data(), 4);

    section.makeInactive();
    std::vector<float> passed { 0.0f, 0.0f };
    // An active section with nonzero state would answer zeros with its decaying tail, so zeros out
    // here show the samples passed through untouched.
    section.processSamples (passed.data(), 2);
    EXPECT_EQ (passed, std::vector<float> ({ 0.0f, 0.0f }));

    section.setCoefficients (coefficients);
    std::vector<float> resumed (8, 0.0f), expected (8, 0.0f);
    section.processSamples (resumed.data(), 8);
    reference.processSamples (expected.data(), 8);
    // The reference never skipped, so an exact match shows that neither the inactive stretch nor
    // setCoefficients touched the state.
    EXPECT_EQ (resumed, expected);
    EXPECT_NE (resumed[0], 0.0f);
}

TEST (FilterSection, SilenceFlushesTheStateToZero)
{
    FilterSection section;
    section.setCoefficients (FilterCoefficients::makeLowPass (44100.0, 100.0));
    std::vector<float> impulse (64, 0.0f);
    impulse[0] = 1.0f;
    // A 100 Hz low-pass leaves a long decaying tail after the impulse.
    section.processSamples (impulse.data(), 64);

    // The state decays below 1e-8 and is then flushed: silence in, exact zeros out.
    std::vector<float> silence (44100, 0.0f);
    section.processSamples (silence.data(), 44100);
    std::vector<float> after (16, 0.0f);
    section.processSamples (after.data(), 16);
    // The output must be exact zeros, not tiny leftover values.
    EXPECT_EQ (after, std::vector<float> (16, 0.0f));
}

/** A cascade of section pairs gives, bit for bit, what one processPair per
    pair gives: over blocks of several sizes (the state carries over and is
    flushed after each block), for every mix of active and inactive pairs,
    including a pair active on one channel only. */
TEST (FilterSection, CascadeEqualsOnePairAtATime)
{
    constexpr double rate = 44100.0;
    // Four designs, used by position k. Channel 1 takes design (k+1)%4, so the two channels of a
    // pair differ.
    const FilterCoefficients designs[] = {
        FilterCoefficients::makeHighPass (rate, 30.0),
        FilterCoefficients::makePeakFilter (rate, 120.0, 0.7, 1.8f),
        FilterCoefficients::makePeakFilter (rate, 6000.0, 2.0, 0.5f),
        FilterCoefficients::makeHighShelf (rate, 1500.0, 0.7071, 1.6f),
    };

    struct Case
    {
        const char* name;
        int numSections;
        const char* active; // per pair: 'b' both channels, 'n' neither, 'l' the first only
    };

    const Case cases[] = {
        { "one pair", 1, "b" },
        { "two pairs", 2, "bb" },
        { "three pairs", 3, "bbb" },
        { "four pairs", 4, "bbbb" },
        { "an inactive pair in between", 3, "bnb" },
        { "none active", 2, "nn" },
        { "one channel only", 3, "blb" },
    };

    juce::Random random (5);
    std::vector<float> input[2];

    for (auto& channel : input)
        for (int i = 0; i < 5000; ++i)
            channel.push_back ((i / 700) % 3 == 2 ? 0.0f : random.nextFloat() - 0.5f); // with silences that flush the state

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FilterSection cascade[2][FilterSection::maxCascade], single[2][FilterSection::maxCascade];

        for (int k = 0; k < c.numSections; ++k)
        {
            // Both the cascade and the single-pair sections are configured identically from the
            // same case string.
            for (auto* sections : { cascade, single })
            {
                if (c.active[k] != 'n')
                    sections[0][k].setCoefficients (designs[k]);

                if (c.active[k] == 'b')
                    sections[1][k].setCoefficients (designs[(k + 1) % 4]);
            }
        }

        auto x = input[0], y = input[1], u = input[0], v = input[1];
        // All four slots are listed even when numSections is smaller.
        FilterSection* firsts[] = { &cascade[0][0], &cascade[0][1], &cascade[0][2], &cascade[0][3] };
        FilterSection* seconds[] = { &cascade[1][0], &cascade[1][1], &cascade[1][2], &cascade[1][3] };

        for (int start = 0, b = 0; start < (int) x.size(); ++b)
        {
            // The blocks alternate 1024 and 37 samples: seven full blocks reach 4207, one more of
            // 37 reaches 4244, and the last is cut to 756 to end at 5000.
            const int n = juce::jmin (b % 2 == 0 ? 1024 : 37, (int) x.size() - start);
            FilterSection::processPairCascade (firsts, x.data() + start, seconds, y.data() + start, c.numSections, n);

            for (int k = 0; k < c.numSections; ++k)
                FilterSection::processPair (single[0][k], u.data() + start, single[1][k], v.data() + start, n);

            start += n;
        }

        EXPECT_EQ (x, u);
        EXPECT_EQ (y, v);
        // Inactive sections pass the samples through untouched.
        const bool anyActive = std::string (c.active).find_first_not_of ('n') != std::string::npos;
        // Input passes through unchanged exactly when no pair is active, which here is the "nn"
        // case.
        EXPECT_EQ (x != input[0], anyActive);
    }
}

TEST (FilterCoefficients, DesignsHaveTheirNominalGains)
{
    // Magnitude of each design at a probe frequency, evaluated on the unit circle.
    auto magnitudeDb = [] (const FilterCoefficients& c, double hz, double rate)
    {
        const std::complex<double> z1 = std::polar (1.0, -juce::MathConstants<double>::twoPi * hz / rate);
        // The denominator's leading coefficient is taken as 1, so the designs are assumed
        // normalised.
        const auto h = (c.b0 + c.b1 * z1 + c.b2 * z1 * z1) / (1.0 + c.a1 * z1 + c.a2 * z1 * z1);
        return 20.0 * std::log10 (std::abs (h));
    };

    struct Case { const char* name; double rate; FilterCoefficients c; double hz; double expectedDb; };
    // -3.0103 dB is 20·log10(1/√2). A linear gain of 2 is 6.0206 dB, and 1.5848932 is 10^(4/20), a
    // 4 dB shelf.
    const Case cases[] = {
        { "low-pass at cutoff", 48000.0, FilterCoefficients::makeLowPass (48000.0, 1000.0), 1000.0, -3.0103 },
        { "high-pass at cutoff", 96000.0, FilterCoefficients::makeHighPass (96000.0, 50.0), 50.0, -3.0103 },
        { "all-pass below cutoff", 44100.0, FilterCoefficients::makeAllPass (44100.0, 120.0), 37.0, 0.0 },
        { "peak at centre", 44100.0, FilterCoefficients::makePeakFilter (44100.0, 160.0, 1.2, 2.0f), 160.0, 6.0206 },
        { "0 dB peak", 44100.0, FilterCoefficients::makePeakFilter (44100.0, 8500.0, 0.5, 1.0f), 3000.0, 0.0 },
        { "high shelf top", 48000.0, FilterCoefficients::makeHighShelf (48000.0, 1500.0, 0.7071, 1.5848932f), 20000.0, 4.0 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (magnitudeDb (c.c, c.hz, c.rate), c.expectedDb, 0.02) << c.name;
}

TEST (FastMath, AgreesWithTheLibraryOverTheEngineRange)
{
    // Envelopes from -200 dB to +20 dB, gains from -100 dB to +30 dB.
    double worstLog = 0.0, worstExp = 0.0;

    for (double db = -200.0; db <= 20.0; db += 0.0137)
    {
        // x runs from 1e-10 to 10.
        const auto x = (float) std::pow (10.0, db / 20.0);
        worstLog = juce::jmax (worstLog, std::abs ((double) FastMath::log (x) - std::log ((double) x)));
    }

    for (double db = -100.0; db <= 30.0; db += 0.0071)
    {
        // 0.11512925 is ln(10)/20, so exp(x) equals 10^(dB/20), with x from about -11.5 to 3.45.
        const auto x = (float) (db * 0.11512925464970228);
        const double reference = std::exp ((double) x);
        // The error is measured relative to the true value, because exp spans many orders of
        // magnitude.
        worstExp = juce::jmax (worstExp, std::abs ((double) FastMath::exp (x) - reference) / reference);
    }

    EXPECT_LT (worstLog, 8.0e-6); // a few units in the last place of ln(1e-10) = -23
    // 3e-7 is about 2.5 times the float epsilon of 1.19e-7.
    EXPECT_LT (worstExp, 3.0e-7);
}

TEST (FastMath, ExpBeyondItsRangeGivesTheValueAtTheEnd)
{
    // A soft knee far over its threshold asks for e^-1000; the exponent field
    // must not be built from a negative number (or overflow) there.
    const float atLow = FastMath::exp (-87.0f), atHigh = FastMath::exp (88.0f);
    ASSERT_GT (atLow, 0.0f);
    ASSERT_LT (atLow, 1.0e-37f);
    ASSERT_TRUE (std::isfinite (atHigh));

    // Every input below -87.5 must give exactly the value at -87.
    for (const float x : { -87.5f, -100.0f, -1000.0f, -3.0e38f })
        EXPECT_EQ (FastMath::exp (x), atLow) << x;

    for (const float x : { 88.5f, 1000.0f, 3.0e38f })
        EXPECT_EQ (FastMath::exp (x), atHigh) << x;
}
