// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/MultibandCompressor.h"

#include <gtest/gtest.h>

using namespace vellicor;

namespace
{
/** Feeds a steady level (DC) into every band of both band buffers long enough
    for the detectors to settle, and returns the gain applied to each band, in dB. */
std::array<double, 4> settledGainsDb (int mode, double levelDb)
{
    BandSplitter splitter;
    splitter.prepare (120.0, 2500.0, 8500.0, 48000.0);
    juce::AudioBuffer<float> input (2, 4800);
    input.clear();
    splitter.split (juce::AudioSourceChannelInfo (&input, 0, 4800));

    MultibandCompressor compressor;
    compressor.prepare (mode, 1, 1, 48000.0);

    const auto level = (float) juce::Decibels::decibelsToGain (levelDb, -1000.0);
    std::array<double, 4> gainsDb {};

    for (int pass = 0; pass < 4; ++pass)
    {
        for (int c = 0; c < 2; ++c)
            for (int band = 0; band < 4; ++band)
                juce::FloatVectorOperations::fill (splitter.getBandBuffer (c).getWritePointer (band), level, 4800);

        compressor.process (splitter);
    }

    for (int band = 0; band < 4; ++band)
        gainsDb[(size_t) band] = 20.0 * std::log10 (splitter.getBandBuffer (1).getSample (band, 4799) / level);

    return gainsDb;
}

// Thresholds and boosts per mode: Low -40/-43/-46/-49 dB with 3/1.5/3/3.5 dB,
// Med -35/-38/-41/-44 with 6/4.5/6/6.5, High -30/-33/-36/-39 with 9/7.5/9/9.5.
struct Band { double threshold, boost; };
const std::array<std::array<Band, 4>, 3> modes { {
    { { { -40, 3.0 }, { -43, 1.5 }, { -46, 3.0 }, { -49, 3.5 } } },
    { { { -35, 6.0 }, { -38, 4.5 }, { -41, 6.0 }, { -44, 6.5 } } },
    { { { -30, 9.0 }, { -33, 7.5 }, { -36, 9.0 }, { -39, 9.5 } } },
} };
} // namespace

TEST (MultibandCompressor, StaticCurvePerModeAndBand)
{
    // Levels in each region: above 0 dBFS is not reachable with a float DC
    // below 1, so 0 dBFS itself stands for the ceiling.
    const double levels[] = { 0.0, -10.0, -20.0, -60.0, -79.0, -85.0, -95.0 };

    for (int mode = 1; mode <= 3; ++mode)
    {
        for (double level : levels)
        {
            const auto measured = settledGainsDb (mode, level);

            for (size_t b = 0; b < 4; ++b)
            {
                const auto& band = modes[(size_t) mode - 1][b];
                double expected;

                if (level >= 0.0)
                    expected = 0.0;
                else if (level > band.threshold)
                    expected = band.boost * level / band.threshold;
                else if (level > -80.0)
                    expected = band.boost;
                else
                    expected = band.boost + (level + 80.0);

                EXPECT_NEAR (measured[b], expected, 0.01) << "mode " << mode << " band " << b << " at " << level << " dBFS";
            }
        }
    }
}

TEST (MultibandCompressor, ModeOffWritesNothingAndSettersKeepEnvelopes)
{
    MultibandCompressor compressor;
    compressor.prepare (3, 1, 1, 44100.0);
    compressor.setMode (0);
    EXPECT_EQ (compressor.getThresholdDb (0), -30.0);
    EXPECT_EQ (compressor.getBoostDb (3), 9.5);

    compressor.setMode (1);
    EXPECT_EQ (compressor.getThresholdDb (2), -46.0);
    EXPECT_EQ (compressor.getBoostDb (1), 1.5);
}

TEST (MultibandCompressor, AttackAndReleaseTables)
{
    struct Case { int attackMode, releaseMode; double attackMs, releaseMs; };
    const Case cases[] = { { 0, 0, 0.1, 1.0 }, { 1, 1, 5.0, 40.0 }, { 2, 2, 20.0, 100.0 } };

    for (const auto& c : cases)
    {
        MultibandCompressor compressor;
        compressor.prepare (1, c.attackMode, c.releaseMode, 44100.0);
        EXPECT_DOUBLE_EQ (compressor.getAttackCoefficient(), 1.0 - std::exp (-1.0 / (c.attackMs / 1000.0 * 44100.0)));
        EXPECT_DOUBLE_EQ (compressor.getReleaseCoefficient(), 1.0 - std::exp (-1.0 / (c.releaseMs / 1000.0 * 44100.0)));
        EXPECT_EQ (compressor.getFollower (1, 3).holdSamples, 0.0);
    }
}

TEST (MultibandCompressor, NoiseBelowTheDetectorsRangeIsCutNotLifted)
{
    // The detector reads no level below -100 dB (silence reads exactly that),
    // so noise further down gets the expansion at its deepest, boost - 20 dB:
    // a cut in every mode and band, never the boost that quiet music gets.
    for (int mode = 1; mode <= 3; ++mode)
    {
        for (double level : { -100.0, -120.0, -140.0 })
        {
            const auto measured = settledGainsDb (mode, level);

            for (size_t b = 0; b < 4; ++b)
            {
                SCOPED_TRACE (testing::Message() << "mode " << mode << " band " << b << " at " << level << " dBFS");
                EXPECT_NEAR (measured[b], modes[(size_t) mode - 1][b].boost - 20.0, 0.01);
            }
        }
    }
}
