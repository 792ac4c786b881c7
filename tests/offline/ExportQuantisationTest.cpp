// SPDX-License-Identifier: GPL-3.0-or-later
#include "AudioFixtures.h"
#include "offline/ExportRun.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace vellicor
{
namespace
{
using test::freshFolder;
using test::readAudioFile;
using test::writeAudioFile;

ExportResult exportWith (ExportRequest request)
{
    ExportRun run;
    EXPECT_TRUE (run.start (request)) << run.getResult().message;
    EXPECT_TRUE (run.waitUntilFinished (60000));
    EXPECT_EQ (run.getState(), OfflineJob::State::complete) << run.getResult().message;
    return run.getResult();
}

ExportRequest bypassRequest (const juce::File& source, const juce::File& target, double rate, int bits, DitherMode dither)
{
    ExportRequest request;
    request.sourceFile = source;
    request.targetFile = target;
    request.format = ExportFormat::wav;
    request.exportSampleRate = rate;
    request.bitDepth = bits;
    request.processingEnabled = false;
    request.dither = dither;
    return request;
}

/** Full scale stays at the largest code and anything beyond is clipped to
    the ends of the range, with and without dither. */
TEST (ExportQuantisation, FullScaleStaysAtTheLargestCode)
{
    const auto folder = freshFolder ("quantisation", "full-scale");
    const float values[] = { 1.0f, -1.0f, 1.5f, -1.5f, 0.5f, 0.0f };
    const int length = 600;

    juce::AudioBuffer<float> signal (1, length);

    for (int i = 0; i < length; ++i)
        signal.setSample (0, i, values[(size_t) i % std::size (values)]);

    const auto source = folder.getChildFile ("float.wav"); // 32-bit float
    ASSERT_TRUE (writeAudioFile (source, signal, 44100.0, 32));

    for (const int bits : { 16, 24, 32 })
    {
        for (const auto dither : { DitherMode::none, DitherMode::tpdf })
        {
            SCOPED_TRACE (juce::String (bits) + (dither == DitherMode::tpdf ? " bit, dithered" : " bit"));
            const auto target = folder.getChildFile ("out.wav");
            exportWith (bypassRequest (source, target, 44100.0, bits, dither));

            const auto codes = test::readCodes (target);
            ASSERT_EQ (codes.size(), 1u);
            const juce::int64 top = (1LL << (bits - 1)) - 1, bottom = -(1LL << (bits - 1));

            for (int i = 0; i < length; ++i)
            {
                const auto value = values[(size_t) i % std::size (values)];
                const auto code = (juce::int64) codes[0][(size_t) i];

                // Dither may lift -1.0 by a step; nothing lowers +1.0 from the top.
                if (value >= 1.0f)
                    ASSERT_EQ (code, top) << "sample " << i;
                else if (value < -1.0f || (value == -1.0f && dither == DitherMode::none))
                    ASSERT_EQ (code, bottom) << "sample " << i;
                else if (value == -1.0f)
                    ASSERT_LE (code, bottom + 1) << "sample " << i;
                else if (dither == DitherMode::none)
                    ASSERT_EQ (code, (juce::int64) std::llround (value * std::ldexp (1.0, bits - 1))) << "sample " << i;
                else
                    ASSERT_LE (std::abs ((double) code - value * std::ldexp (1.0, bits - 1)), 1.5) << "sample " << i;
            }
        }
    }
}

/** Power of one DFT bin (Goertzel), averaged over consecutive segments. */
double binPower (const float* x, int segmentLength, int numSegments, double frequency, double sampleRate)
{
    const double coefficient = 2.0 * std::cos (juce::MathConstants<double>::twoPi * frequency / sampleRate);
    double total = 0.0;

    for (int s = 0; s < numSegments; ++s)
    {
        double s1 = 0.0, s2 = 0.0;

        for (int i = 0; i < segmentLength; ++i)
        {
            const double s0 = x[s * segmentLength + i] + coefficient * s1 - s2;
            s2 = s1;
            s1 = s0;
        }

        total += s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    }

    return total / numSegments;
}

/** A bin's power as the level of a sine of that power, in dBFS. */
double binLevelDb (double power, int segmentLength)
{
    return 10.0 * std::log10 (4.0 * power / ((double) segmentLength * segmentLength) + 1.0e-30);
}

/** A 1 kHz sine at -90 dBFS (about one step of 16 bits) exported at 16 bits:
    without dither the rounding turns it into a stepped wave with odd
    harmonics; with TPDF dither the harmonics vanish into a flat floor whose
    power is the one TPDF predicts (1/4 step² over the band). */
TEST (ExportQuantisation, TpdfDitherRemovesTheHarmonicsOfAQuietSine)
{
    constexpr double rate = 48000.0;
    constexpr int segment = 48000; // 1 Hz bins, the sine and its harmonics on bins
    constexpr int segments = 10;
    const auto folder = freshFolder ("quantisation", "dither");
    const auto source = folder.getChildFile ("sine.wav");
    const double amplitude = juce::Decibels::decibelsToGain (-90.0);
    ASSERT_TRUE (writeAudioFile (source, test::makeTone (1, segment * segments, 1000.0, rate, amplitude), rate, 32));

    struct Spectrum
    {
        double fundamental, third, fifth, floorPower;
    };

    auto measure = [&] (DitherMode dither)
    {
        const auto target = folder.getChildFile (dither == DitherMode::none ? "plain.wav" : "dithered.wav");
        const auto result = exportWith (bypassRequest (source, target, rate, 16, dither));
        EXPECT_EQ (result.dithered, dither != DitherMode::none);
        const auto written = readAudioFile (target);
        EXPECT_EQ (written.length, segment * segments);
        const float* y = written.samples.getReadPointer (0);

        // The floor: bins between the harmonics from 1.1 to 5.9 kHz.
        double floorSum = 0.0;
        int floorBins = 0;

        for (int k = 1; k < 6; ++k)
        {
            for (int f = 150; f < 1000; f += 100, ++floorBins)
                floorSum += binPower (y, segment, segments, 1000.0 * k + f, rate);
        }

        return Spectrum { binPower (y, segment, segments, 1000.0, rate), binPower (y, segment, segments, 3000.0, rate),
                          binPower (y, segment, segments, 5000.0, rate), floorSum / floorBins };
    };

    const auto plain = measure (DitherMode::none);
    const auto dithered = measure (DitherMode::automatic); // a float source at 16 bits: dithered

    // White noise of variance σ² puts σ²·N into each bin of an N-point DFT.
    const double step = 1.0 / 32768.0;
    const double predictedFloor = step * step / 4.0 * segment;
    const double floorDb = binLevelDb (dithered.floorPower, segment);

    std::printf ("[ figures  ] -90 dBFS 1 kHz at 16 bits, levels in dBFS per 1 Hz bin:\n"
                 "[ figures  ] without dither: fundamental %.1f, 3rd %.1f, 5th %.1f\n"
                 "[ figures  ] with TPDF:      fundamental %.1f, 3rd %.1f, 5th %.1f, floor %.1f (TPDF predicts %.1f, %.2f dB off)\n",
                 binLevelDb (plain.fundamental, segment), binLevelDb (plain.third, segment), binLevelDb (plain.fifth, segment),
                 binLevelDb (dithered.fundamental, segment), binLevelDb (dithered.third, segment), binLevelDb (dithered.fifth, segment),
                 floorDb, binLevelDb (predictedFloor, segment), 10.0 * std::log10 (dithered.floorPower / predictedFloor));

    // The fundamental survives either way.
    EXPECT_NEAR (binLevelDb (plain.fundamental, segment), -90.0, 1.5);
    EXPECT_NEAR (binLevelDb (dithered.fundamental, segment), -90.0, 0.5);

    // Without dither: 3rd and 5th harmonics far above the dithered floor.
    EXPECT_GT (binLevelDb (plain.third, segment), floorDb + 20.0);
    EXPECT_GT (binLevelDb (plain.fifth, segment), floorDb + 10.0);

    // With dither: nothing above the floor (averaged over ten segments, a
    // bin of noise strays by well under 3 dB).
    EXPECT_LT (binLevelDb (dithered.third, segment), floorDb + 3.0);
    EXPECT_LT (binLevelDb (dithered.fifth, segment), floorDb + 3.0);

    EXPECT_NEAR (10.0 * std::log10 (dithered.floorPower / predictedFloor), 0.0, 1.0);
}

/** The dither sequence is seeded the same way for every run: two exports of
    the same input with the same settings are the same bytes. */
TEST (ExportQuantisation, DitheredExportsOfTheSameInputAreByteIdentical)
{
    const auto folder = freshFolder ("quantisation", "repeatable");
    const auto source = folder.getChildFile ("source.wav");
    ASSERT_TRUE (writeAudioFile (source, test::makeNoise (2, 30000, 0.2f), 48000.0, 24));

    for (const auto format : { ExportFormat::wav, ExportFormat::aiff, ExportFormat::flac })
    {
        SCOPED_TRACE (ExportRun::getFormatName (format));
        juce::MemoryBlock files[2];

        for (int i = 0; i < 2; ++i)
        {
            auto request = bypassRequest (source, folder.getChildFile (juce::String (i) + ExportRun::getExtension (format)), 48000.0, 16,
                                          DitherMode::automatic);
            request.format = format;
            request.processingEnabled = true;
            EXPECT_TRUE (exportWith (request).dithered);
            ASSERT_TRUE (request.targetFile.loadFileAsData (files[i]));
        }

        EXPECT_TRUE (files[0] == files[1]);
    }
}

/** When dither is added: automatic dithers 16-bit exports unless they copy
    the source exactly; tpdf always, none never. Whether an export was
    dithered shows in its file: it differs from the same export without dither. */
TEST (ExportQuantisation, DitherIsAddedByTheRule)
{
    const auto folder = freshFolder ("quantisation", "rule");
    const auto noise = test::makeNoise (2, 20000, 0.25f);
    const auto int16 = folder.getChildFile ("int16.wav");
    const auto int24 = folder.getChildFile ("int24.flac");
    const auto float32 = folder.getChildFile ("float32.wav");
    ASSERT_TRUE (writeAudioFile (int16, noise, 44100.0, 16));
    ASSERT_TRUE (writeAudioFile (int24, noise, 44100.0, 24));
    ASSERT_TRUE (writeAudioFile (float32, noise, 44100.0, 32));

    struct Case
    {
        const char* name;
        juce::File source;
        bool processed;
        double rate;
        int bits;
        DitherMode dither;
        bool dithered;
    };

    const std::vector<Case> cases {
        { "16-bit bypass copy", int16, false, 44100, 16, DitherMode::automatic, false },
        { "16-bit source processed", int16, true, 44100, 16, DitherMode::automatic, true },
        { "16-bit source resampled", int16, false, 48000, 16, DitherMode::automatic, true },
        { "24-bit source bypassed to 16", int24, false, 44100, 16, DitherMode::automatic, true },
        { "float source bypassed to 16", float32, false, 44100, 16, DitherMode::automatic, true },
        { "24-bit export", int24, true, 44100, 24, DitherMode::automatic, false },
        { "32-bit export", float32, true, 44100, 32, DitherMode::automatic, false },
        { "copy with tpdf", int16, false, 44100, 16, DitherMode::tpdf, true },
        { "24-bit export with tpdf", int24, true, 44100, 24, DitherMode::tpdf, true },
        { "processed with none", float32, true, 44100, 16, DitherMode::none, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto request = bypassRequest (c.source, folder.getChildFile ("out.wav"), c.rate, c.bits, c.dither);
        request.processingEnabled = c.processed;
        EXPECT_EQ (exportWith (request).dithered, c.dithered);

        auto plain = request;
        plain.targetFile = folder.getChildFile ("plain.wav");
        plain.dither = DitherMode::none;
        exportWith (plain);

        juce::MemoryBlock out, reference;
        ASSERT_TRUE (request.targetFile.loadFileAsData (out) && plain.targetFile.loadFileAsData (reference));
        EXPECT_EQ (out != reference, c.dithered);
    }
}

} // namespace
} // namespace vellicor
