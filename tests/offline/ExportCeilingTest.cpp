// SPDX-License-Identifier: GPL-3.0-or-later
#include "AudioFixtures.h"
#include "engine/GatedLoudnessMeter.h"
#include "engine/TruePeakTracker.h"
#include "offline/ExportRun.h"
#include "offline/StreamResampler.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vellicor
{
namespace
{
using test::freshFolder;
using test::readAudioFile;
using test::writeAudioFile;

constexpr double seconds = 4.0;

/** A music-like source with transients at a rate, made once per folder,
    band-limited to 20 kHz as recorded music is (sox's low-pass). */
juce::File sourceAt (const juce::File& folder, double rate)
{
    const auto name = "source-" + juce::String (juce::roundToInt (rate));
    const auto file = folder.getChildFile (name + ".wav");

    if (! file.existsAsFile())
    {
        const auto wide = folder.getChildFile (name + "-wide.wav");
        EXPECT_TRUE (writeAudioFile (wide, test::makeProgramme (rate, seconds, -14.0, 7), rate, 24));
        juce::ChildProcess sox;
        EXPECT_TRUE (sox.start (juce::StringArray { "sox", wide.getFullPathName(), file.getFullPathName(), "sinc", "-20000" }));
        sox.waitForProcessToFinish (60000);
        EXPECT_EQ (sox.getExitCode(), 0u);
    }

    return file;
}

ExportResult exportWith (const juce::File& source, const juce::File& target, double rate, int bits, const ParameterSet& parameters)
{
    ExportRequest request;
    request.sourceFile = source;
    request.targetFile = target;
    request.exportSampleRate = rate;
    request.bitDepth = bits;
    request.parameters = parameters;

    ExportRun run;
    EXPECT_TRUE (run.start (request)) << run.getResult().message;
    EXPECT_TRUE (run.waitUntilFinished (120000));
    EXPECT_EQ (run.getState(), OfflineJob::State::complete) << run.getResult().message;
    return run.getResult();
}

/** A file's true peak as the loudness meter measures it (8x, the largest magnitude). */
double ourTruePeakDb (const test::DecodedAudio& audio)
{
    TruePeakTracker tracker;
    tracker.prepare (audio.numChannels, 4096);
    tracker.process (audio.samples.getArrayOfReadPointers(), audio.numChannels, audio.samples.getNumSamples());
    return tracker.getMaxTruePeakDb();
}

double integratedLufs (const test::DecodedAudio& audio)
{
    GatedLoudnessMeter meter;
    meter.prepare (audio.sampleRate);
    auto copy = audio.samples;
    meter.process (juce::AudioSourceChannelInfo (&copy, 0, copy.getNumSamples()));
    return meter.getIntegratedLufs();
}

ParameterSet hot (double volumeDb, int mode, double hardLimitDb)
{
    ParameterSet p;
    p.masterVolumeDb = volumeDb;
    p.limiterMode = mode;
    p.hardLimitDb = hardLimitDb;
    p.limiterReleaseIndex = 5; // fast, so the limiter works hard on every transient
    return p;
}

struct RatePair
{
    double source, target;
};

const RatePair ratePairs[] = { { 44100.0, 44100.0 }, { 44100.0, 48000.0 }, { 48000.0, 44100.0 }, { 44100.0, 96000.0 } };

} // namespace

/** Hot settings at every rate pair and depth: the written file's true peak
    stays at the hard limit by our meter, and by ffmpeg's and a 16x
    polyphase measure within 0.05 dB of it. */
TEST (ExportCeiling, TheHardLimitHoldsInTheWrittenFile)
{
    const auto folder = freshFolder ("export-ceiling", "table");
    const double volumes[] = { 9.0, 10.0, 11.0, 12.0 };
    const int modes[] = { limiterHard, limiterDual };
    const double limits[] = { -2.0, -1.0, -0.1 };
    const int depths[] = { 16, 24, 32 };
    int row = 0;

    for (const auto& rates : ratePairs)
    {
        for (const int bits : depths)
        {
            const auto parameters = hot (volumes[row % 4], modes[row % 2], limits[row % 3]);
            const auto target = folder.getChildFile ("row" + juce::String (row) + ".wav");
            const auto line = juce::String (rates.source) + " -> " + juce::String (rates.target) + " Hz, " + juce::String (bits)
                              + " bit, volume +" + juce::String (parameters.masterVolumeDb) + " dB, mode "
                              + juce::String (parameters.limiterMode) + ", hard limit " + juce::String (parameters.hardLimitDb) + " dB";
            SCOPED_TRACE (line);
            ++row;

            const auto result = exportWith (sourceAt (folder, rates.source), target, rates.target, bits, parameters);
            const auto written = readAudioFile (target);
            ASSERT_TRUE (written.ok);
            ASSERT_EQ (written.length, StreamResampler::outputLengthFor (juce::roundToInt (seconds * rates.source), rates.source, rates.target));

            const double ours = ourTruePeakDb (written);
            const double ffmpeg = test::ffmpegTruePeakDb (target);
            const double sixteenTimes = test::sixteenTimesPeakDb (target, rates.target);
            std::printf ("[ ceiling ] %s: ours %.3f, ffmpeg %.3f, 16x %.2f dBTP, reported %.3f\n", line.toRawUTF8(), ours, ffmpeg,
                         sixteenTimes, result.truePeakDb);

            EXPECT_LE (ours, parameters.hardLimitDb);
            EXPECT_LE (ffmpeg, parameters.hardLimitDb + 0.05);
            EXPECT_LE (sixteenTimes, parameters.hardLimitDb + 0.05);
            EXPECT_NEAR (result.truePeakDb, ours, 1.0e-4) << "the result reports what was written";
            EXPECT_EQ (result.clippedSamples, 0);
            // The limiter works hard on this material: the ceiling is reached, not avoided.
            EXPECT_GT (ours, parameters.hardLimitDb - 0.3);
        }
    }

    // The same music with its full bandwidth up to the source's Nyquist
    // frequency: a conversion rebuilds the most peaks from it (without the
    // guard, +0.2 to +0.4 dB over a -0.1 dB hard limit). An ideal
    // interpolator also sees the content above 20 kHz that the 8x estimate
    // and ffmpeg's 4x one leave out, so only those two are asked here.
    for (const auto& rates : { RatePair { 48000.0, 44100.0 }, RatePair { 44100.0, 48000.0 } })
    {
        SCOPED_TRACE (juce::String (rates.source) + " -> " + juce::String (rates.target) + " Hz, full bandwidth");
        const auto source = folder.getChildFile ("source-" + juce::String (juce::roundToInt (rates.source)) + "-wide.wav");
        const auto target = folder.getChildFile ("wide" + juce::String (juce::roundToInt (rates.target)) + ".wav");
        const auto parameters = hot (11.0, limiterHard, -0.1);
        exportWith (source, target, rates.target, 24, parameters);
        const auto written = readAudioFile (target);
        const double ours = ourTruePeakDb (written);
        const double ffmpeg = test::ffmpegTruePeakDb (target);
        std::printf ("[ ceiling ] full bandwidth %.0f -> %.0f Hz: ours %.3f, ffmpeg %.3f dBTP\n", rates.source, rates.target, ours, ffmpeg);
        EXPECT_LE (ours, parameters.hardLimitDb);
        EXPECT_LE (ffmpeg, parameters.hardLimitDb + 0.05);
    }
}

/** Where the hard stage never reduces the gain, it only delays, and the
    delay is taken out: the export is the limiter-off export, bit for bit,
    at the source's rate and after a conversion, dither included. Where it
    works, the length is exact, nothing is shifted, and a conversion costs
    next to no loudness. */
TEST (ExportCeiling, BelowTheLimitNothingChangesAndAboveItNothingMoves)
{
    const auto folder = freshFolder ("export-ceiling", "unchanged");
    const auto source = sourceAt (folder, 44100.0);

    auto bytesOf = [] (const juce::File& file)
    {
        juce::MemoryBlock block;
        EXPECT_TRUE (file.loadFileAsData (block));
        return block;
    };

    for (const double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        auto quiet = hot (-6.0, limiterOff, -1.0);
        exportWith (source, folder.getChildFile ("off.wav"), rate, 16, quiet);
        quiet.limiterMode = limiterHard;
        const auto result = exportWith (source, folder.getChildFile ("hard.wav"), rate, 16, quiet);
        EXPECT_LT (result.truePeakDb, -1.5) << "the hard stage never reaches the limit here";
        EXPECT_TRUE (bytesOf (folder.getChildFile ("off.wav")) == bytesOf (folder.getChildFile ("hard.wav")));
    }

    // Hot: exact lengths and no shift against the same chain with the limiter off.
    const auto limited = hot (12.0, limiterHard, -1.0);
    auto unlimited = limited;
    unlimited.limiterMode = limiterOff;
    unlimited.masterVolumeDb = 0.0;

    const auto sameRate = exportWith (source, folder.getChildFile ("same.wav"), 44100.0, 32, limited);
    exportWith (source, folder.getChildFile ("video.wav"), 48000.0, 32, limited);
    exportWith (source, folder.getChildFile ("reference.wav"), 48000.0, 32, unlimited);
    const auto same = readAudioFile (folder.getChildFile ("same.wav"));
    const auto video = readAudioFile (folder.getChildFile ("video.wav"));
    const auto reference = readAudioFile (folder.getChildFile ("reference.wav"));
    ASSERT_EQ (video.length, reference.length);
    ASSERT_EQ (same.length, juce::roundToInt (seconds * 44100.0));

    for (int c = 0; c < 2; ++c)
    {
        const int n = (int) video.length;
        const auto* a = reference.samples.getReadPointer (c);
        const auto* b = video.samples.getReadPointer (c);
        int bestLag = 0;
        double best = -1.0e300;

        for (int lag = -64; lag <= 64; ++lag)
        {
            double sum = 0.0;

            for (int i = 64; i < n - 64; ++i)
                sum += (double) a[i] * (double) b[i + lag];

            if (sum > best)
            {
                best = sum;
                bestLag = lag;
            }
        }

        EXPECT_EQ (bestLag, 0) << "channel " << c;
    }

    const double sameLufs = integratedLufs (same);
    const double videoLufs = integratedLufs (video);
    std::printf ("[ ceiling ] +12 dB, Hard, -1 dB: %.2f LUFS at 44.1 kHz, %.2f LUFS at 48 kHz; true peaks %.3f and %.3f dBTP\n",
                 sameLufs, videoLufs, sameRate.truePeakDb, ourTruePeakDb (video));
    EXPECT_NEAR (videoLufs, sameLufs, 0.3);
}

/** With the hard stage off, nothing keeps the ceiling, but the result says
    what was written: the samples clamped at full scale and the true peak. */
TEST (ExportCeiling, OversAreCountedWhenNothingLimitsThem)
{
    const auto folder = freshFolder ("export-ceiling", "overs");
    const auto source = sourceAt (folder, 44100.0);

    const auto clamped = exportWith (source, folder.getChildFile ("off.wav"), 44100.0, 24, hot (9.0, limiterOff, -1.0));
    const auto soft = exportWith (source, folder.getChildFile ("soft.wav"), 44100.0, 24, hot (9.0, limiterSoft, -1.0));
    const auto hard = exportWith (source, folder.getChildFile ("hard.wav"), 44100.0, 24, hot (9.0, limiterHard, -1.0));

    // Count the samples at full scale in the file itself.
    const auto written = readAudioFile (folder.getChildFile ("off.wav"));
    juce::int64 atFullScale = 0;

    for (int c = 0; c < written.numChannels; ++c)
        for (int i = 0; i < (int) written.length; ++i)
            atFullScale += std::abs (written.samples.getSample (c, i)) >= 0.99999f ? 1 : 0;

    EXPECT_GT (clamped.clippedSamples, 100);
    EXPECT_EQ (clamped.clippedSamples, atFullScale);
    EXPECT_GT (clamped.truePeakDb, 0.0);
    EXPECT_GT (soft.truePeakDb, -1.0);
    EXPECT_EQ (hard.clippedSamples, 0);
    EXPECT_LE (hard.truePeakDb, -1.0);
}

} // namespace vellicor
