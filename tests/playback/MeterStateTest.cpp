// SPDX-License-Identifier: GPL-3.0-or-later
#include "AllocationCounter.h"
#include "PlaybackTestSupport.h"
#include "playback/MeterState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vellicor
{
namespace
{

// Samples per block throughout; the followers step once per measured block of this length.
constexpr int blockSize = 512;

double decibels (double gain)
{
    // Decibels of an amplitude ratio: 0.5 gives about -6.0206 dB and 0.25 about -12.04 dB.
    return 20.0 * std::log10 (gain);
}

/** One MeterState fed with blocks of two channels. */
class MeterStateTest : public ::testing::Test
{
protected:
    /** Fills every sample of a channel with a value and measures the block. */
    void measureLevels (float left, float right, const MeterState::LimiterGains& gains = {})
    {
        // Clearing first also zeroes any channel beyond the two filled here.
        block.clear();
        juce::FloatVectorOperations::fill (block.getWritePointer (0), left, blockSize);
        juce::FloatVectorOperations::fill (block.getWritePointer (1), right, blockSize);
        measure (gains);
    }

    void measureSilence (const MeterState::LimiterGains& gains = {})
    {
        block.clear();
        measure (gains);
    }

    // Always measures the whole buffer from sample 0, with the given limiter gains.
    void measure (const MeterState::LimiterGains& gains = {})
    {
        meters.measureBlock (juce::AudioSourceChannelInfo (&block, 0, blockSize), gains);
    }

    // Readings of channel 0; read() is indexed per channel, [1] being the right.
    MeterState::ChannelReadings left() const { return meters.read()[0]; }

    // Sets only the soft stage, the same gain on both channels.
    static MeterState::LimiterGains softGain (double gain)
    {
        MeterState::LimiterGains gains;
        gains.soft = { gain, gain };
        return gains;
    }

    MeterState meters;
    // Two channels reused by every measurement; each helper clears or refills it before measuring.
    juce::AudioBuffer<float> block { 2, blockSize };
};

TEST_F (MeterStateTest, ClipLampLightsOnlyAtOrBeyondFullScale)
{
    struct Case
    {
        const char* what;
        float sample;
        bool lit;
    };

    // 32767/32768 is just below 1.0, so the lamp needs a magnitude of at least 1.0, not merely
    // near it.
    const Case cases[] = {
        { "exactly +1.0, the limiter's clamp", 1.0f, true },
        { "exactly -1.0", -1.0f, true },
        { "largest positive 16-bit value", 32767.0f / 32768.0f, false },
        { "just below -1.0 in magnitude", -32767.0f / 32768.0f, false },
        { "half scale", 0.5f, false },
        { "over full scale, as only bypass lets through", 1.25f, true },
        { "negative over full scale", -3.0f, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh MeterState per case, because a lit lamp latches and would carry into the next
        // case.
        MeterState state;
        block.clear();
        // One sample at index 100 is enough; the rest of channel 0 and all of channel 1 stay zero.
        block.setSample (0, 100, c.sample);
        state.measureBlock (juce::AudioSourceChannelInfo (&block, 0, blockSize), {});
        EXPECT_EQ (state.isClipLampOn (0), c.lit);
        EXPECT_FALSE (state.isClipLampOn (1)); // the silent channel
    }
}

TEST_F (MeterStateTest, ClipLampStaysOnUntilCleared)
{
    // Only the right channel reaches full scale, in the first block. The silent and quiet blocks
    // after it must leave its lamp on.
    measureLevels (0.25f, 1.0f);
    measureSilence();
    measureLevels (0.25f, 0.25f);
    EXPECT_FALSE (meters.isClipLampOn (0));
    EXPECT_TRUE (meters.isClipLampOn (1));

    // Clearing must show both through isClipLampOn and through the clipLamp field of read().
    meters.clearClipLamps();
    EXPECT_FALSE (meters.isClipLampOn (1));
    EXPECT_FALSE (meters.read()[1].clipLamp);
}

TEST_F (MeterStateTest, PeakAndRmsOfABlock)
{
    // A full-scale square of 0.5 on the left, a sine of amplitude 0.5 over
    // whole cycles on the right.
    block.clear();

    // The left alternates ±0.5, so its peak and RMS are both 0.5, about -6.02 dB. The right makes
    // 8 whole cycles in 512 samples, so sample 16 hits sin(π/2) for a peak of 0.5, and its RMS is
    // 0.5/√2, about -9.03 dB.
    for (int i = 0; i < blockSize; ++i)
    {
        block.setSample (0, i, (i & 1) != 0 ? 0.5f : -0.5f);
        block.setSample (1, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 8.0 * i / blockSize));
    }

    // No coefficients have been set: getPeakDb and getRmsDb report the block itself, not the
    // followers.
    measure();
    EXPECT_NEAR (meters.getPeakDb (0), decibels (0.5), 1.0e-4);
    EXPECT_NEAR (meters.getRmsDb (0), decibels (0.5), 1.0e-4);
    EXPECT_NEAR (meters.getPeakDb (1), decibels (0.5), 1.0e-4);
    EXPECT_NEAR (meters.getRmsDb (1), decibels (0.5 / std::sqrt (2.0)), 1.0e-3);

    // A silent block reads silenceDb rather than the logarithm of zero.
    measureSilence();
    EXPECT_EQ (meters.getPeakDb (0), MeterState::silenceDb);
    EXPECT_EQ (meters.getRmsDb (1), MeterState::silenceDb);
}

TEST_F (MeterStateTest, AMissingChannelReadsSilenceWithItsLampOff)
{
    juce::AudioBuffer<float> mono (1, blockSize);
    juce::FloatVectorOperations::fill (mono.getWritePointer (0), 1.0f, blockSize);
    // Only channel 0 exists in this buffer. Channel 1 must read silenceDb in every field and keep
    // its lamp off, rather than report stale or out-of-range data.
    meters.updateMeterCoefficients (48000.0);
    meters.measureBlock (juce::AudioSourceChannelInfo (&mono, 0, blockSize), {});

    // A constant 1.0 reads exactly 0 dB and lights the lamp.
    EXPECT_EQ (meters.getPeakDb (0), 0.0);
    EXPECT_TRUE (meters.isClipLampOn (0));
    EXPECT_EQ (meters.getPeakDb (1), MeterState::silenceDb);
    EXPECT_EQ (meters.getRmsDb (1), MeterState::silenceDb);
    EXPECT_EQ (meters.read()[1].peakHoldDb, MeterState::silenceDb);
    EXPECT_FALSE (meters.isClipLampOn (1));
}

TEST_F (MeterStateTest, OnlyTheBlocksOwnSamplesAreMeasured)
{
    block.clear();
    block.setSample (0, 10, 1.0f);  // before the block
    block.setSample (0, 300, 0.5f); // inside
    // Start 200 and length 200 cover samples 200 to 399. The 1.0 at sample 10 lies outside, so the
    // peak is the 0.5 at 300, and the lamp stays off.
    meters.measureBlock (juce::AudioSourceChannelInfo (&block, 200, 200), {});
    EXPECT_NEAR (meters.getPeakDb (0), decibels (0.5), 1.0e-4);
    EXPECT_FALSE (meters.isClipLampOn (0));
}

TEST_F (MeterStateTest, FollowersStayAtRestUntilTheFirstCoefficients)
{
    // Without updateMeterCoefficients, getPeakDb is live while the followers in read() stay at
    // rest.
    measureLevels (0.5f, 0.5f, softGain (0.5));
    const auto reading = left();
    EXPECT_NEAR (meters.getPeakDb (0), decibels (0.5), 1.0e-4);
    EXPECT_EQ (reading.peakHoldDb, MeterState::silenceDb);
    EXPECT_EQ (reading.peakDb, MeterState::silenceDb);
    EXPECT_EQ (reading.rmsDb, MeterState::silenceDb);
    EXPECT_EQ (reading.heldSoftReductionDb, 0.0);
    EXPECT_NEAR (reading.softReductionDb, -decibels (0.5), 1.0e-4); // the raw reading is live
}

TEST_F (MeterStateTest, RisesAreImmediateAndReleasesCountBlocks)
{
    // With coefficients set, one block lifts every follower straight to the block's level.
    meters.updateMeterCoefficients (48000.0);
    measureLevels (0.5f, 0.25f);

    auto reading = left();
    EXPECT_NEAR (reading.peakHoldDb, decibels (0.5), 1.0e-4);
    EXPECT_NEAR (reading.peakDb, decibels (0.5), 1.0e-4);
    EXPECT_NEAR (reading.rmsDb, decibels (0.5), 1.0e-4);
    EXPECT_NEAR (meters.read()[1].peakDb, decibels (0.25), 1.0e-4);

    // The peak and RMS followers have no hold: they fall on the next block,
    // by the 2 ms coefficient per block.
    measureSilence();
    // k = 1 - e^(-1/96), about 0.0104. One silent block moves the reading about 1% of the way from
    // -6.02 dB toward silenceDb. The block length is not in the formula: it is one step per block.
    const double k = 1.0 - std::exp (-1.0 / (48000.0 * 0.002));
    const double expected = reading.peakDb + (MeterState::silenceDb - reading.peakDb) * k;
    reading = left();
    EXPECT_NEAR (reading.peakDb, expected, 1.0e-9);
    EXPECT_NEAR (reading.rmsDb, expected, 1.0e-9);
    // The peak hold has a hold period, so it stays at -6.02 dB.
    EXPECT_NEAR (reading.peakHoldDb, decibels (0.5), 1.0e-4);
}

TEST_F (MeterStateTest, HeldReadingsStayForTheHoldInBlocks)
{
    struct Case
    {
        double sampleRate;
        int heldBlocks;
    };

    // Blocks that each held reading must keep its risen value at each rate.
    for (const auto& c : { Case { 44100.0, 89 }, Case { 48000.0, 96 }, Case { 96000.0, 192 } })
    {
        SCOPED_TRACE (c.sampleRate);
        MeterState state;
        state.updateMeterCoefficients (c.sampleRate);

        // Feeds one block at a constant level, with the same gain for the soft and hard stages,
        // and returns channel 0's readings.
        const auto feed = [&] (float level, double softGain)
        {
            MeterState::LimiterGains gains;
            gains.soft = { softGain, softGain };
            gains.hard = { softGain, softGain };
            juce::FloatVectorOperations::fill (block.getWritePointer (0), level, blockSize);
            juce::FloatVectorOperations::fill (block.getWritePointer (1), level, blockSize);
            state.measureBlock (juce::AudioSourceChannelInfo (&block, 0, blockSize), gains);
            return state.read()[0];
        };

        // One block at 0.5 with gain 0.5 raises the peak hold to -6.02 dB and both held reductions
        // to 6.02 dB.
        const auto risen = feed (0.5f, 0.5);
        int heldPeak = 0, heldSoft = 0, heldHard = 0;

        // Running 5 blocks past the hold lets a hold that lasts too long show up as a count above
        // heldBlocks.
        for (int i = 0; i < c.heldBlocks + 5; ++i)
        {
            const auto reading = feed (0.0f, 1.0);
            EXPECT_EQ (reading.softReductionDb, 0.0); // the raw reduction drops at once
            heldPeak += reading.peakHoldDb == risen.peakHoldDb ? 1 : 0;
            heldSoft += reading.heldSoftReductionDb == risen.heldSoftReductionDb ? 1 : 0;
            heldHard += reading.heldHardReductionDb == risen.heldHardReductionDb ? 1 : 0;
        }

        // Exact counts: one block more or less of hold fails.
        EXPECT_EQ (heldPeak, c.heldBlocks);
        EXPECT_EQ (heldSoft, c.heldBlocks);
        EXPECT_EQ (heldHard, c.heldBlocks);
    }
}

TEST_F (MeterStateTest, NewCoefficientsResetTheFollowersAtOnce)
{
    meters.updateMeterCoefficients (44100.0);
    MeterState::LimiterGains gains;
    gains.soft = { 0.5, 0.5 };
    gains.hard = { 0.25, 0.25 };
    // 0.9 is about -0.92 dB, so a held peak above -1 dB shows that the followers rose before the
    // reset.
    measureLevels (0.9f, 0.9f, gains);
    ASSERT_GT (left().peakHoldDb, -1.0);

    // New coefficients reset the followers of both channels at once instead of letting them
    // release.
    meters.updateMeterCoefficients (48000.0);

    for (const auto& reading : meters.read())
    {
        EXPECT_EQ (reading.peakHoldDb, MeterState::silenceDb);
        EXPECT_EQ (reading.peakDb, MeterState::silenceDb);
        EXPECT_EQ (reading.rmsDb, MeterState::silenceDb);
        EXPECT_EQ (reading.heldSoftReductionDb, 0.0);
        EXPECT_EQ (reading.heldHardReductionDb, 0.0);
    }
}

TEST_F (MeterStateTest, ReductionIsTheMagnitudeOfEachStagesGainInDecibels)
{
    // Silence with nonzero gains shows that the reduction comes from the gains alone, not from the
    // audio.
    meters.updateMeterCoefficients (48000.0);
    MeterState::LimiterGains gains;
    gains.soft = { 0.5, 1.0 };
    gains.hard = { 0.0, 0.9 };
    measureSilence (gains);

    const auto readings = meters.read();
    // Gain 0.5 is -6.0206 dB, reported as a positive reduction; the held value takes it in the
    // same block.
    EXPECT_NEAR (readings[0].softReductionDb, 6.0206, 1.0e-4);
    EXPECT_NEAR (readings[0].heldSoftReductionDb, 6.0206, 1.0e-4);
    EXPECT_EQ (readings[0].hardReductionDb, 100.0); // gain 0 is the -100 dB floor
    // Gain 1.0 means no reduction.
    EXPECT_EQ (readings[1].softReductionDb, 0.0);
    EXPECT_NEAR (readings[1].hardReductionDb, -decibels (0.9), 1.0e-5);
}

TEST_F (MeterStateTest, SamplesThatAreNotNumbersLeaveTheFollowersUsable)
{
    meters.updateMeterCoefficients (48000.0);
    // The left channel is infinite, the right NaN.
    measureLevels (std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN());

    auto readings = meters.read();
    // Infinity is held as a finite positive level and lights the lamp; NaN leaves its channel
    // reading as silence, lamp off.
    EXPECT_TRUE (std::isfinite (readings[0].peakHoldDb));
    EXPECT_GT (readings[0].peakHoldDb, 0.0);
    EXPECT_TRUE (meters.isClipLampOn (0));
    EXPECT_EQ (readings[1].peakHoldDb, MeterState::silenceDb);
    EXPECT_FALSE (meters.isClipLampOn (1));

    // The infinite reading releases like any other.
    for (int i = 0; i < 3000; ++i)
        measureSilence();

    // 3000 silent blocks are 32 s at 48 kHz. By then the held peak and the RMS must have fallen
    // below -99 dB, so the infinite input did not stay stuck in them.
    readings = meters.read();
    EXPECT_LT (readings[0].peakHoldDb, -99.0);
    EXPECT_LT (readings[0].rmsDb, -99.0);
}

TEST_F (MeterStateTest, MeasuringAllocatesNothing)
{
    meters.updateMeterCoefficients (48000.0);
    juce::FloatVectorOperations::fill (block.getWritePointer (0), 0.5f, blockSize);
    juce::FloatVectorOperations::fill (block.getWritePointer (1), 1.0f, blockSize);

    // The counter starts after setup, so only the 100 measureBlock calls are counted.
    test::AllocationCounter allocations;

    for (int i = 0; i < 100; ++i)
        measure (softGain (0.7));

    EXPECT_EQ (allocations.count(), 0u);
}

//==============================================================================
/** The engine's callback measures what the chain hands to the device. */
class PlaybackMetersTest : public ::testing::Test
{
protected:
    // Every test has a prepared engine at 48 kHz with 512-sample blocks, and a 5 s stereo tone on
    // disk.
    void SetUp() override
    {
        engine.prepareToPlay (blockSize, 48000.0);
        engine.setDevice ("test", 48000.0);
        test::writeToneFile (folder["tone.wav"], 48000.0, 2, 5.0); // sine of amplitude 0.5
    }

    void pull (int blocks)
    {
        for (int i = 0; i < blocks; ++i)
        {
            // Clears before each callback so nothing from the previous block is measured again.
            block.clear();
            engine.getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, blockSize));
        }
    }

    test::TemporaryFolder folder;
    PlaybackEngine engine;
    juce::AudioBuffer<float> block { 2, blockSize };
};

TEST_F (PlaybackMetersTest, MetersSeeTheChainsOutputAlsoInBypass)
{
    ASSERT_EQ (engine.loadTrack (folder["tone.wav"], {}), PlaybackEngine::LoadResult::loaded);
    engine.getController().play();

    // +12 dB drives the tone into the limiter's final clamp at full scale.
    engine.getChain().limiter.setMasterVolume (12.0);
    // A 0.5 tone is about -6 dB; +12 dB puts it near +6 dB, which the limiter clamps to full
    // scale. The peak reads 0 dB and both lamps light.
    pull (10);
    auto& meters = engine.getMeters();
    EXPECT_NEAR (meters.getPeakDb (0), 0.0, 1.0e-6);
    EXPECT_TRUE (meters.isClipLampOn (0));
    EXPECT_TRUE (meters.isClipLampOn (1));

    // In bypass the unprocessed tone reaches the meters.
    meters.clearClipLamps();
    // Lamps latch, so they were cleared before bypass. A peak near -6.02 dB with no lamp then
    // shows that the meters read after the chain in both modes.
    engine.getChain().setProcessingEnabled (false);
    pull (10);
    EXPECT_NEAR (meters.getPeakDb (0), decibels (0.5), 0.05);
    EXPECT_FALSE (meters.isClipLampOn (0));
}

TEST_F (PlaybackMetersTest, LoadingATrackResetsTheFollowersAndClearsTheLamps)
{
    ASSERT_EQ (engine.loadTrack (folder["tone.wav"], {}), PlaybackEngine::LoadResult::loaded);
    engine.getController().play();
    // Drives both channels into clipping so the reload below has lit lamps and a high hold to
    // reset.
    engine.getChain().limiter.setMasterVolume (12.0);
    pull (10);
    ASSERT_GT (engine.getMeters().read()[0].peakHoldDb, -1.0);
    ASSERT_TRUE (engine.getMeters().isClipLampOn (0));

    // The held peak drops at once instead of releasing over the next blocks.
    ASSERT_EQ (engine.loadTrack (folder["tone.wav"], {}), PlaybackEngine::LoadResult::loaded);

    // No block is pulled after the reload, so these values come from the load itself.
    for (const auto& reading : engine.getMeters().read())
    {
        EXPECT_EQ (reading.peakHoldDb, MeterState::silenceDb);
        EXPECT_EQ (reading.peakDb, MeterState::silenceDb);
        EXPECT_FALSE (reading.clipLamp);
    }
}

TEST_F (PlaybackMetersTest, SoftReductionComesFromTheLimiter)
{
    ParameterSet parameters;
    // A -12 dB threshold on a tone near -6 dB forces the soft stage to reduce.
    parameters.limiterMode = limiterSoft;
    parameters.softThresholdDb = -12.0;
    ASSERT_EQ (engine.loadTrack (folder["tone.wav"], parameters), PlaybackEngine::LoadResult::loaded);
    engine.getController().play();
    pull (50);

    const auto reading = engine.getMeters().read()[0];
    // After 50 blocks the live reading equals the limiter's own current soft gain for channel 0,
    // in positive decibels.
    EXPECT_NEAR (reading.softReductionDb, -decibels (engine.getChain().limiter.getSoftGain (0)), 1.0e-4);
    EXPECT_GT (reading.softReductionDb, 1.0);
    // The held reduction is never below the live one.
    EXPECT_GE (reading.heldSoftReductionDb, reading.softReductionDb);
}

} // namespace
} // namespace vellicor
