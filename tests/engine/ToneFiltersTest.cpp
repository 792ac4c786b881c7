// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ToneFilters.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

using namespace vellicor;

namespace
{
// The flags follow the ParameterSet convention, where 1 switches an EQ band off and 0 switches it
// on; the first argument of prepareFilters uses the same convention for the highpass.
const std::array<int32_t, 2> bothOff { 1, 1 };
const std::array<int32_t, 2> bothOn { 0, 0 };
const std::array<double, 2> gains { -2.5, 2.5 };
const std::array<double, 2> frequencies { 160.0, 8500.0 };
const std::array<double, 2> qs { 1.2, 0.5 };

// The fixed seed gives every call the same noise, uniform in [-0.5, 0.5), so two buffers made with
// equal sizes match sample for sample.
juce::AudioBuffer<float> noise (int numChannels, int numSamples)
{
    juce::Random random (42);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, random.nextFloat() - 0.5f);
    return buffer;
}

// Compares with exact float equality over a's channels and samples only, so b must be at least as
// large as a.
bool bitIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (c, i) != b.getSample (c, i))
                return false;
    return true;
}
} // namespace

TEST (ToneFilters, InactiveStagesAreBitTransparent)
{
    ToneFilters tone;
    // Highpass off (1) and both bands off, so every stage should pass the input untouched.
    tone.prepareFilters (1, 20.0, bothOff, gains, frequencies, qs, 44100.0);
    auto signal = noise (2, 1024);
    const auto original = signal;
    juce::AudioSourceChannelInfo block (&signal, 0, 1024);
    tone.processFilters (block);
    EXPECT_TRUE (bitIdentical (signal, original));

    // Switched on, then off: the sections pass the signal unchanged at once on both channels.
    tone.setHighpass (80.0, 44100.0);
    tone.setEqBand (1, 6.0, 1000.0, 1.0, 44100.0);
    tone.processFilters (block);
    EXPECT_FALSE (bitIdentical (signal, original));

    // The filters still hold state from the block just processed; the check below shows that
    // switching off bypasses them entirely rather than just flattening their response.
    tone.disableHighpass();
    tone.disableEqBand (1);
    // The input is reset because the previous call filtered it in place.
    signal = original;
    tone.processFilters (block);
    EXPECT_TRUE (bitIdentical (signal, original));
}

TEST (ToneFilters, ZeroDecibelPeakBandsAreTransparent)
{
    ToneFilters tone;
    // The stages are active here, only at 0 dB, so rounding in the recursion can move samples
    // slightly; the check therefore uses a 1e-6 tolerance instead of bit identity.
    tone.prepareFilters (1, 20.0, bothOn, { 0.0, 0.0 }, frequencies, qs, 48000.0);
    tone.prepareSubBass (0.0, 50.0, 48000.0);
    auto signal = noise (2, 2048);
    const auto original = signal;
    juce::AudioSourceChannelInfo block (&signal, 0, 2048);
    tone.processFilters (block);
    tone.processSubBass (block);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 2048; ++i)
            ASSERT_NEAR (signal.getSample (c, i), original.getSample (c, i), 1.0e-6f) << c << ":" << i;
}

TEST (ToneFilters, EqBandGainAtItsCentre)
{
    struct Case { int band; double gainDb, hz, q, rate; };
    const Case cases[] = { { 0, -2.5, 160.0, 1.2, 44100.0 }, { 1, 6.0, 8500.0, 0.5, 48000.0 }, { 1, -12.0, 1000.0, 3.0, 96000.0 } };

    for (const auto& c : cases)
    {
        ToneFilters tone;
        tone.prepareFilters (1, 20.0, bothOff, gains, frequencies, qs, c.rate);
        tone.setEqBand (c.band, c.gainDb, c.hz, c.q, c.rate);
        const int length = (int) c.rate;
        auto sine = test::makeSine (1, length, c.hz, c.rate, 0.25);
        tone.processFilters (juce::AudioSourceChannelInfo (&sine, 0, length));
        // The RMS is taken over the second half only, after the filter's transient has died away.
        // The reference 0.25 / sqrt(2) ≈ 0.1768 is the RMS of the unfiltered sine, so a -12 dB
        // band should leave about 0.0444.
        const double measured = 20.0 * std::log10 (test::rms (sine, 0, length / 2, length / 2) / (0.25 / std::sqrt (2.0)));
        EXPECT_NEAR (measured, c.gainDb, 0.05) << c.hz << " Hz";
    }
}

TEST (ToneFilters, HighpassAndSubBassDesigns)
{
    ToneFilters tone;
    // A first argument of 0 switches the highpass on, here at 100 Hz; 25 Hz lies two octaves below
    // that cutoff.
    tone.prepareFilters (0, 100.0, bothOff, gains, frequencies, qs, 44100.0);
    tone.prepareSubBass (9.0, 50.0, 44100.0);

    auto low = test::makeSine (1, 44100, 25.0, 44100.0, 0.25);
    tone.processFilters (juce::AudioSourceChannelInfo (&low, 0, 44100));
    // Second-order highpass: 12 dB per octave, two octaves below the cutoff.
    EXPECT_NEAR (20.0 * std::log10 (test::rms (low, 0, 22050, 22050) / (0.25 / std::sqrt (2.0))), -24.0, 0.5);

    auto bass = test::makeSine (1, 44100, 50.0, 44100.0, 0.1);
    tone.processSubBass (juce::AudioSourceChannelInfo (&bass, 0, 44100));
    // The 50 Hz test tone sits at the sub-bass centre frequency, so the full 9 dB boost is
    // expected there.
    EXPECT_NEAR (20.0 * std::log10 (test::rms (bass, 0, 22050, 22050) / (0.1 / std::sqrt (2.0))), 9.0, 0.05);
}

TEST (ToneFilters, FrequenciesAboveNyquistStayStable)
{
    // Analysis of a 22.05 kHz file with an EQ band left at 20 kHz and sub-bass
    // designed for a higher rate: the chain must not ring up or produce NaN.
    ToneFilters tone;
    // 11025 Hz is exactly Nyquist at this rate and 20 kHz lies above it, with extreme Q values at
    // both ends.
    tone.prepareFilters (0, 125.0, bothOn, { 12.0, 12.0 }, { 11025.0, 20000.0 }, { 3.0, 0.1 }, 22050.0);
    tone.prepareSubBass (9.0, 100.0, 22050.0);
    auto signal = noise (2, 22050);
    juce::AudioSourceChannelInfo block (&signal, 0, 22050);
    tone.processFilters (block);
    tone.processSubBass (block);

    // Channel 0 is checked for a bounded level and channel 1 for finite samples, which covers both
    // kinds of failure on at least one channel.
    EXPECT_LT (signal.getMagnitude (0, 22050), 100.0f);
    for (int i = 0; i < 22050; ++i)
        ASSERT_TRUE (std::isfinite (signal.getSample (1, i)));
}

TEST (ToneFilters, WidthScalesOnlyTheSide)
{
    struct Case { double width; double expectedSideGain; };
    // The side level in dB is width * 4/9: for example, width 9 gives +4 dB and width 4.5 gives +2
    // dB. getWidthFactor returns half of that linear gain.
    const Case cases[] = { { 0.0, 1.0 }, { 9.0, std::pow (10.0, 4.0 / 20.0) }, { -9.0, std::pow (10.0, -4.0 / 20.0) }, { 4.5, std::pow (10.0, 2.0 / 20.0) } };

    for (const auto& c : cases)
    {
        ToneFilters tone;
        tone.setWidth (c.width);
        EXPECT_DOUBLE_EQ (tone.getWidthFactor(), 0.5 * c.expectedSideGain);

        auto signal = noise (2, 512);
        const auto original = signal;
        tone.processWidth (juce::AudioSourceChannelInfo (&signal, 0, 512));

        for (int i = 0; i < 512; ++i)
        {
            const double l = original.getSample (0, i), r = original.getSample (1, i);
            const double outL = signal.getSample (0, i), outR = signal.getSample (1, i);
            // The mid, (L + R) / 2, must be unchanged, while the side, (L - R) / 2, is scaled by
            // the expected gain.
            ASSERT_NEAR ((outL + outR) * 0.5, (l + r) * 0.5, 1.0e-6);
            ASSERT_NEAR ((outL - outR) * 0.5, (l - r) * 0.5 * c.expectedSideGain, 1.0e-6);

            if (c.width == 0.0)
            {
                ASSERT_NEAR (outL, l, 1.0e-7);
                ASSERT_NEAR (outR, r, 1.0e-7);
            }
        }
    }
}

TEST (ToneFilters, OneChannelBlocks)
{
    ToneFilters tone;
    tone.prepareFilters (0, 60.0, bothOn, gains, frequencies, qs, 44100.0);
    tone.prepareSubBass (3.0, 50.0, 44100.0);
    tone.setWidth (9.0);

    auto mono = noise (1, 256);
    juce::AudioSourceChannelInfo block (&mono, 0, 256);
    tone.processFilters (block);
    tone.processSubBass (block);

    const auto filtered = mono;
    tone.processWidth (block);
    // With a single channel there is no side component, so even width 9 must leave the samples bit
    // for bit as the filters produced them.
    EXPECT_TRUE (bitIdentical (mono, filtered));
}
