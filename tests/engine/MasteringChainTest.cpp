// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/MasteringChain.h"
#include "AllocationCounter.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace vellicor;

namespace
{
/** Every stage switched on, with settings that make each one act. */
ParameterSet everythingOn()
{
    // Starts from ParameterSet's defaults and overrides every stage.
    ParameterSet p;
    p.compressorMode = compressorHigh;
    p.attackMode = attackTight;
    p.releaseMode = releaseSlow;
    // An off flag of 0 switches the high-pass on; eqOff below does the same for both EQ bands.
    p.highpassOff = 0;
    p.highpassHz = 40.0;
    p.eqOff = { 0, 0 };
    p.eqGainDb = { -3.0, 4.0 };
    p.eqHz = { 250.0, 6000.0 };
    p.eqQ = { 1.2, 0.7 };
    p.masterVolumeDb = 6.0;
    p.softThresholdDb = -3.0;
    p.limiterReleaseIndex = 5.0;
    p.hardLimitDb = -1.0;
    p.subBassGainDb = 3.0;
    p.subBassHz = 60.0;
    p.stereoWidth = 3.0;
    p.bandGainDb = { 1.5, -1.0, 2.0, 3.0 };
    p.crossoverHz = { 150.0, 2000.0, 9000.0 };
    p.limiterMode = limiterDual;
    return p;
}

/** A short deterministic programme: tones, a noise burst, a quiet passage and a loud hit. */
juce::AudioBuffer<float> goldenInput (int numSamples, double rate)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    // A fixed seed makes the noise, and so the golden file, repeat from run to run.
    juce::Random random (1234);

    for (int i = 0; i < numSamples; ++i)
    {
        const double t = i / rate;
        // The level steps by quarter: 0.3, 0.01, 0.9, 0.05. With 4096 samples the steps fall at
        // 1024, 2048 and 3072.
        const double envelope = i < numSamples / 4 ? 0.3 : (i < numSamples / 2 ? 0.01 : (i < 3 * numSamples / 4 ? 0.9 : 0.05));
        const double tones = std::sin (juce::MathConstants<double>::twoPi * 55.0 * t) + 0.5 * std::sin (juce::MathConstants<double>::twoPi * 3100.0 * t);
        const double noise = random.nextDouble() - 0.5;
        buffer.setSample (0, i, (float) (envelope * (0.6 * tones + 0.4 * noise)));
        // Subtracting the noise on the right leaves the channels partly decorrelated.
        buffer.setSample (1, i, (float) (envelope * (0.5 * tones - 0.5 * noise)));
    }

    return buffer;
}

// The directory comes from a VELLICOR_TEST_DATA_DIR definition set at compile time.
std::string goldenPath() { return std::string (VELLICOR_TEST_DATA_DIR) + "/chain_golden.txt"; }
} // namespace

TEST (MasteringChain, BypassLeavesTheBlockBitIdentical)
{
    MasteringChain chain;
    chain.prepare (44100.0, 1024, everythingOn());
    // Bypass is switched on after a prepare with every stage active, so any stage that ignored it
    // would change the samples.
    chain.setProcessingEnabled (false);

    auto signal = goldenInput (4096, 44100.0);
    // Copied before processing for the exact comparison below.
    const auto original = signal;
    test::processInBlocks (signal, 1024, [&] (const juce::AudioSourceChannelInfo& block) { chain.process (block); });

    // ASSERT_EQ on floats demands bit-identical samples.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4096; ++i)
            ASSERT_EQ (signal.getSample (c, i), original.getSample (c, i));
}

TEST (MasteringChain, NeutralSettingsGiveTheCrossoverAllPass)
{
    // Compressor off, unity gains, filters off, sub-bass 0 dB, width 0, limiter
    // off at 0 dB: the output is the crossover's all-pass response of the input.
    MasteringChain chain;
    ParameterSet neutral;
    chain.prepare (48000.0, 1024, neutral);

    // A separate splitter with the chain's default crossover frequencies gives the expected
    // all-pass output.
    BandSplitter reference;
    reference.prepare (neutral.crossoverHz[0], neutral.crossoverHz[1], neutral.crossoverHz[2], 48000.0);

    auto signal = goldenInput (8192, 48000.0);
    auto expected = signal;
    test::processInBlocks (signal, 1024, [&] (const juce::AudioSourceChannelInfo& block) { chain.process (block); });
    test::processInBlocks (expected, 1024, [&] (const juce::AudioSourceChannelInfo& block)
    {
        reference.split (block);
        reference.sumBands (block);
    });

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 8192; ++i)
            ASSERT_NEAR (signal.getSample (c, i), juce::jlimit (-1.0f, 1.0f, expected.getSample (c, i)), 2.0e-6f) << c << ":" << i;
}

TEST (MasteringChain, CompressorModeOffSkipsOnlyTheCompressor)
{
    // Only compressorMode differs between the two runs, so any difference comes from the
    // compressor.
    auto withMode = [] (int mode)
    {
        ParameterSet p;
        p.compressorMode = mode;
        MasteringChain chain;
        chain.prepare (44100.0, 1024, p);
        auto signal = goldenInput (4096, 44100.0);
        test::processInBlocks (signal, 1024, [&] (const juce::AudioSourceChannelInfo& block) { chain.process (block); });
        return signal;
    };

    const auto off = withMode (compressorOff);
    // rms (buffer, 0, 1536, 512) measures samples 1536 to 2047, inside the 0.01 passage.
    const auto high = withMode (compressorHigh);

    // The quiet passage (second quarter) is lifted by the upward compressor only when it runs.
    EXPECT_GT (test::rms (high, 0, 1536, 512), test::rms (off, 0, 1536, 512) * 1.5);
}

TEST (MasteringChain, OneChannelBlocks)
{
    MasteringChain chain;
    chain.prepare (44100.0, 1024, everythingOn());
    // Single-channel input must go through a chain prepared with stereo stages.
    auto mono = test::makeSine (1, 4096, 440.0, 44100.0, 0.5);
    test::processInBlocks (mono, 1024, [&] (const juce::AudioSourceChannelInfo& block) { chain.process (block); });

    EXPECT_GT (test::rms (mono, 0, 2048, 2048), 0.1);
    // The output must stay within full scale.
    EXPECT_LE (mono.getMagnitude (0, 0, 4096), 1.0f);
}

TEST (MasteringChain, LiveSettersReachTheModules)
{
    MasteringChain chain;
    chain.prepare (48000.0, 512, ParameterSet());

    // The setter takes dB and the getter returns linear gain: -6 dB gives about 0.501.
    chain.setBandGain (2, -6.0);
    EXPECT_NEAR (chain.getBandGain (2), std::pow (10.0, -6.0 / 20.0), 1.0e-7);
    chain.setBandGain (0, -100.0);
    // -100 dB must read back as exactly 0, not 1e-5.
    EXPECT_EQ (chain.getBandGain (0), 0.0);

    chain.limiter.setMasterVolume (-6.0);
    EXPECT_NEAR (chain.limiter.getMasterGain(), std::pow (10.0, -6.0 / 20.0), 1.0e-7);
    // Mode 3 must enable both the soft and the hard limiter.
    chain.limiter.setMode (3, -2.0, -0.5);
    EXPECT_TRUE (chain.limiter.isSoftEnabled());
    EXPECT_TRUE (chain.limiter.isHardEnabled());

    chain.toneFilters.setWidth (-9.0);
    // -9 must give 0.5·10^(-4/20) ≈ 0.3155.
    EXPECT_NEAR (chain.toneFilters.getWidthFactor(), 0.5 * std::pow (10.0, -4.0 / 20.0), 1.0e-12);
}

TEST (MasteringChain, ProcessDoesNotAllocateOncePrepared)
{
    for (int channels : { 1, 2 })
    {
        MasteringChain chain;
        chain.prepare (44100.0, 1024, everythingOn());
        auto signal = goldenInput (8192, 44100.0);
        // Both buffers are allocated before counting starts.
        juce::AudioBuffer<float> block (channels, 1024);

        test::AllocationCounter counter;

        for (int start = 0; start < 8192; start += 1024)
        {
            // Full blocks and shorter ones, as a device or the end of a file gives them.
            const int n = start == 4096 ? 333 : 1024;
            // Only the block's first n samples are refreshed. At start 4096 that is 333.
            for (int c = 0; c < channels; ++c)
                block.copyFrom (c, 0, signal, c, start, n);
            // Passes a view of just the first n samples, so the 333-sample call tests a short
            // block.
            chain.process (juce::AudioSourceChannelInfo (&block, 0, n));
        }

        EXPECT_EQ (counter.count(), 0u) << channels << " channels";
    }
}

TEST (MasteringChain, GoldenOutputWithEverythingOn)
{
    // Guards the sound: any change to the chain's arithmetic shows up here.
    // Regenerate deliberately with VELLICOR_UPDATE_GOLDEN=1.
    constexpr int length = 8192;
    // Storing every third sample keeps 2731 per channel in the file.
    constexpr int stride = 3;

    MasteringChain chain;
    chain.prepare (44100.0, 1024, everythingOn());
    auto signal = goldenInput (length, 44100.0);
    test::processInBlocks (signal, 1024, [&] (const juce::AudioSourceChannelInfo& block) { chain.process (block); });

    // Setting VELLICOR_UPDATE_GOLDEN=1 overwrites the file and skips the test.
    if (juce::SystemStats::getEnvironmentVariable ("VELLICOR_UPDATE_GOLDEN", {}) == "1")
    {
        std::ofstream out (goldenPath());
        // Nine significant digits are enough to round-trip a float.
        out.precision (9);
        for (int i = 0; i < length; i += stride)
            out << signal.getSample (0, i) << ' ' << signal.getSample (1, i) << '\n';
        GTEST_SKIP() << "golden output rewritten";
    }

    std::ifstream in (goldenPath());
    // ASSERT stops here if the file is missing, rather than failing at every sample.
    ASSERT_TRUE (in.good()) << goldenPath();

    int compared = 0;
    for (int i = 0; i < length; i += stride)
    {
        float left = 0.0f, right = 0.0f;
        ASSERT_TRUE (bool (in >> left >> right)) << "golden file ends at sample " << i;
        ASSERT_NEAR (signal.getSample (0, i), left, 1.0e-5f) << i;
        ASSERT_NEAR (signal.getSample (1, i), right, 1.0e-5f) << i;
        ++compared;
    }

    // (8192 + 2) / 3 = 2731 pairs compared.
    EXPECT_EQ (compared, (length + stride - 1) / stride);
    // Guards against a chain whose output has gone near silent, which would still look stable.
    EXPECT_GT (signal.getMagnitude (0, length), 0.5f);
}

TEST (MasteringChain, LoudnessMeterRunsForPlaybackAndAnalysisOnly)
{
    // A 997 Hz sine at -20 dBFS in both channels measures about -20 LUFS
    // momentary; bypass must still feed the meter with the unprocessed signal.
    struct Case { ChainOwner owner; bool bypass; bool expectMeasured; };
    // Only the exporter leaves the meter untouched, even with processing on.
    const Case cases[] = {
        { ChainOwner::playback, false, true },
        { ChainOwner::playback, true, true },
        { ChainOwner::analysis, true, true },
        { ChainOwner::exporter, false, false },
    };

    for (const auto& c : cases)
    {
        MasteringChain chain (c.owner);
        chain.prepare (48000.0, 1024, ParameterSet());
        chain.setProcessingEnabled (! c.bypass);
        // Peak 0.1 is -20 dBFS, for one second at 48 kHz.
        auto signal = test::makeSine (2, 48000, 997.0, 48000.0, 0.1);
        test::processInBlocks (signal, 1024, [&] (const juce::AudioSourceChannelInfo& block) { chain.process (block); });

        if (c.expectMeasured)
        {
            EXPECT_NEAR (chain.loudnessMeter.getMomentaryLufs(), -20.0, 0.1) << (int) c.owner << " bypass " << c.bypass;
            // At least 47000 of the 48000 samples must have reached the meter.
            EXPECT_GT (chain.loudnessMeter.getSamplesMeasured(), 47000.0);
        }
        else
        {
            EXPECT_EQ (chain.loudnessMeter.getSamplesMeasured(), 0.0);
            // -80 is the reading expected from a meter that has measured nothing.
            EXPECT_EQ (chain.loudnessMeter.getMomentaryLufs(), -80.0);
        }
    }
}

TEST (MasteringChain, RequestedMeterResetClearsTheMaxima)
{
    MasteringChain chain;
    chain.prepare (44100.0, 1024, ParameterSet());
    // Peak 0.5 is about -6 dBTP, which the assert below checks.
    auto loud = test::makeSine (2, 44100, 997.0, 44100.0, 0.5);
    test::processInBlocks (loud, 1024, [&] (const juce::AudioSourceChannelInfo& block) { chain.process (block); });
    ASSERT_GT (chain.loudnessMeter.getMaxTruePeakDb(), -7.0);

    // The oversampler's delay carries the loud tail into the first quiet
    // block, so the reset is requested again before the second one.
    for (int block = 0; block < 2; ++block)
    {
        chain.loudnessMeter.requestReset();
        // Peak 0.05 is -26 dBFS.
        auto quiet = test::makeSine (2, 1024, 997.0, 44100.0, 0.05);
        chain.process (juce::AudioSourceChannelInfo (&quiet, 0, 1024));
    }

    // About -26 dBTP; the restarted sine's edge adds a little overshoot.
    EXPECT_LT (chain.loudnessMeter.getMaxTruePeakDb(), -24.0);
}
