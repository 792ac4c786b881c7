// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSignals.h"
#include "engine/MasteringChain.h"
#include "params/ParameterTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vellicor;

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

/** Every module switched on, so that each recursive filter and follower sees
    the bad samples. */
ParameterSet everyModuleOn()
{
    ParameterSet p;
    p.compressorMode = compressorHigh;
    p.highpassOff = 0;
    p.eqOff = { 0, 0 };
    p.eqGainDb = { 4.0, -3.0 };
    p.subBassGainDb = 3.0;
    p.stereoWidth = 2.0;
    p.masterVolumeDb = 3.0;
    p.limiterMode = limiterDual;
    return p;
}

/** A second of a tone with some bad samples in the second block: [positions
    in that block] hold the value, in the left channel or in both. */
struct BadSamples
{
    const char* name;
    float value;
    std::vector<int> positions;
    bool bothChannels;
};

juce::AudioBuffer<float> signalWith (const BadSamples& bad, float valueForBad)
{
    auto signal = test::makeSine (2, (int) rate, 440.0, rate, 0.25);

    for (int channel = 0; channel < (bad.bothChannels ? 2 : 1); ++channel)
        for (auto position : bad.positions)
            signal.setSample (channel, blockSize + position, valueForBad);

    return signal;
}

void expectAllFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (c, i))) << "channel " << c << " sample " << i;
}

void expectMeterEqual (const LoudnessMeter& actual, const LoudnessMeter& expected)
{
    EXPECT_TRUE (std::isfinite (actual.getMaxTruePeakDb()));
    EXPECT_TRUE (std::isfinite (actual.getIntegratedLufs()));
    EXPECT_EQ (actual.getMaxTruePeakDb(), expected.getMaxTruePeakDb());
    EXPECT_EQ (actual.getIntegratedLufs(), expected.getIntegratedLufs());
    EXPECT_EQ (actual.getMaxMomentaryLufs(), expected.getMaxMomentaryLufs());
    EXPECT_EQ (actual.getMaxShortTermLufs(), expected.getMaxShortTermLufs());
    EXPECT_EQ (actual.getShortTermLufs(), expected.getShortTermLufs());
}

const BadSamples badSampleCases[] = {
    { "one NaN", notANumber, { 3 }, false },
    { "positive infinity", inf, { 0 }, false },
    { "negative infinity in both channels", -inf, { 100 }, true },
    { "NaN at the edges and in the middle", notANumber, { 0, 1, 2, 255, 256, 511 }, true },
};
} // namespace

/** A block holding NaN or infinity, followed by ordinary audio, comes out as
    if the chain had been fed silence at those samples: finite, and the
    filters do not stay NaN for the rest of the track. */
TEST (NonFiniteInput, ChainOutputEqualsFeedingZerosThere)
{
    for (const auto& bad : badSampleCases)
    {
        for (const auto owner : { ChainOwner::playback, ChainOwner::analysis, ChainOwner::exporter })
        {
            for (const bool bypass : { false, true })
            {
                SCOPED_TRACE (juce::String (bad.name) + ", owner " + juce::String ((int) owner) + (bypass ? ", bypass" : ""));

                MasteringChain chain (owner), reference (owner);

                for (auto* c : { &chain, &reference })
                {
                    c->prepare (rate, blockSize, everyModuleOn());
                    c->setProcessingEnabled (! bypass);
                }

                auto signal = signalWith (bad, bad.value);
                auto expected = signalWith (bad, 0.0f);
                test::processInBlocks (signal, blockSize, [&] (const juce::AudioSourceChannelInfo& b) { chain.process (b); });
                test::processInBlocks (expected, blockSize, [&] (const juce::AudioSourceChannelInfo& b) { reference.process (b); });

                expectAllFinite (signal);

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < signal.getNumSamples(); ++i)
                        ASSERT_EQ (signal.getSample (c, i), expected.getSample (c, i)) << "channel " << c << " sample " << i;

                // The tone is audible again after the bad block.
                EXPECT_GT (signal.getMagnitude (0, blockSize * 4, blockSize), 0.1f);
                expectMeterEqual (chain.loudnessMeter, reference.loudnessMeter);
            }
        }
    }
}

/** The two halves the playback owner calls make the block finite before it
    looks at it between them. */
TEST (NonFiniteInput, ProcessModulesAloneLeavesAFiniteBlock)
{
    MasteringChain chain;
    chain.prepare (rate, blockSize, everyModuleOn());
    auto signal = signalWith (badSampleCases[3], notANumber);

    test::processInBlocks (signal, blockSize,
                           [&] (const juce::AudioSourceChannelInfo& b)
                           {
                               chain.processModules (b);
                               chain.processLoudnessMeter (b);
                           });

    expectAllFinite (signal);
    EXPECT_TRUE (std::isfinite (chain.loudnessMeter.getMaxTruePeakDb()));
}

TEST (NonFiniteInput, LimitToFiniteKeepsOrdinarySamplesAndReplacesTheRest)
{
    const float ceiling = MasteringChain::largestInputSample;
    const float denormal = std::numeric_limits<float>::denorm_min();
    const float largest = std::numeric_limits<float>::max();

    struct Case { float in, out; };
    const Case cases[] = {
        { 0.5f, 0.5f },           { -0.0f, -0.0f },         { denormal, denormal },
        { 1.5f, 1.5f },           { ceiling, ceiling },     { -ceiling, -ceiling },
        { ceiling * 2, ceiling }, { -largest, -ceiling },   { largest, ceiling },
        { notANumber, 0.0f },     { -notANumber, 0.0f },    { inf, 0.0f },
        { -inf, 0.0f },
    };

    // Odd lengths and offsets, so that a vectorised loop's head and tail are
    // both exercised.
    for (const int length : { 1, 7, 13, 64, 131 })
    {
        std::vector<float> samples ((size_t) length), expected ((size_t) length);

        for (size_t i = 0; i < samples.size(); ++i)
        {
            const auto& c = cases[(i * 5 + (size_t) length) % std::size (cases)];
            samples[i] = c.in;
            expected[i] = c.out;
        }

        MasteringChain::limitToFinite (samples.data(), length);

        for (size_t i = 0; i < samples.size(); ++i)
        {
            // Bit for bit: a negative zero stays negative, a denormal is kept.
            EXPECT_EQ (std::signbit (samples[i]), std::signbit (expected[i])) << length << " at " << i;
            EXPECT_EQ (samples[i], expected[i]) << length << " at " << i;
        }
    }
}

/** Huge but finite samples, as a float file can hold, are clipped before the
    filters so that no state overflows into infinity and then NaN. */
TEST (NonFiniteInput, HugeFiniteSamplesDoNotOverflowTheFilters)
{
    for (const float huge : { 1.0e20f, -3.0e38f, std::numeric_limits<float>::max() })
    {
        SCOPED_TRACE (huge);
        MasteringChain chain (ChainOwner::analysis);
        chain.prepare (rate, blockSize, everyModuleOn());
        auto signal = test::makeSine (2, (int) rate, 440.0, rate, 0.25);

        for (int i = blockSize; i < 2 * blockSize; i += 3)
            signal.setSample (0, i, huge);

        test::processInBlocks (signal, blockSize, [&] (const juce::AudioSourceChannelInfo& b) { chain.process (b); });
        expectAllFinite (signal);
        EXPECT_LE (signal.getMagnitude (0, signal.getNumSamples()), 1.0f);
        EXPECT_GT (signal.getMagnitude (0, signal.getNumSamples() - blockSize, blockSize), 0.1f);
        EXPECT_TRUE (std::isfinite (chain.loudnessMeter.getMaxTruePeakDb()));
        EXPECT_TRUE (std::isfinite (chain.loudnessMeter.getIntegratedLufs()));
    }
}

/** Recursive filters given new coefficients every sample can run away
    however stable each of their settings is (here within four seconds, to
    infinity and then NaN for good). Nothing of that reaches the output, and
    once the settings hold still the chain plays again. */
TEST (NonFiniteInput, FiltersRetunedEverySampleNeverLetARunawayOut)
{
    constexpr double fastRate = 96000.0;
    MasteringChain chain (ChainOwner::playback);
    chain.prepare (fastRate, 1, everyModuleOn());
    chain.setProcessingEnabled (true);

    auto valueOf = [] (ParameterTable::Field field, float position)
    {
        const auto range = ParameterTable::getRow (field).rangeAt (fastRate);
        return range.minimum + (double) position * (range.maximum - range.minimum);
    };

    auto signal = test::makeSine (2, (int) fastRate * 4, 440.0, fastRate, 0.5);
    juce::Random random (11);
    float largest = 0.0f;
    bool allFinite = true;

    for (int i = 0; i < signal.getNumSamples(); ++i)
    {
        // Every filter setting jumps to somewhere in its range, as the host's
        // automation moves them.
        chain.toneFilters.setHighpass (valueOf (ParameterTable::highpassHz, random.nextFloat()), fastRate);

        for (int band = 0; band < 2; ++band)
            chain.toneFilters.setEqBand (
                band, valueOf (band == 0 ? ParameterTable::eqGainDb0 : ParameterTable::eqGainDb1, random.nextFloat()),
                valueOf (band == 0 ? ParameterTable::eqHz0 : ParameterTable::eqHz1, random.nextFloat()),
                valueOf (band == 0 ? ParameterTable::eqQ0 : ParameterTable::eqQ1, random.nextFloat()), fastRate);

        for (int index = 0; index < 3; ++index)
            chain.bandSplitter.setCrossover (
                index, valueOf ((ParameterTable::Field) (ParameterTable::crossoverHz0 + index), random.nextFloat()), fastRate);

        chain.toneFilters.setSubBass (valueOf (ParameterTable::subBassGainDb, random.nextFloat()),
                                      valueOf (ParameterTable::subBassHz, random.nextFloat()), fastRate);

        float* channels[] = { signal.getWritePointer (0, i), signal.getWritePointer (1, i) };
        juce::AudioBuffer<float> one (channels, 2, 1);
        chain.processModules (juce::AudioSourceChannelInfo (&one, 0, 1));

        for (int c = 0; c < 2; ++c)
        {
            allFinite = allFinite && std::isfinite (one.getSample (c, 0));
            largest = juce::jmax (largest, std::abs (one.getSample (c, 0)));
        }
    }

    EXPECT_TRUE (allFinite);
    EXPECT_LE (largest, 1.0f);

    // Settings that hold still: the tone plays again (within half a second,
    // as the limiter recovers from what came before the runaway was caught).
    auto after = test::makeSine (2, (int) fastRate * 2, 440.0, fastRate, 0.5);

    for (int i = 0; i < after.getNumSamples(); ++i)
    {
        float* channels[] = { after.getWritePointer (0, i), after.getWritePointer (1, i) };
        juce::AudioBuffer<float> one (channels, 2, 1);
        chain.processModules (juce::AudioSourceChannelInfo (&one, 0, 1));
    }

    expectAllFinite (after);
    EXPECT_GT (after.getMagnitude ((int) fastRate / 2, after.getNumSamples() - (int) fastRate / 2), 0.05f);
}
