// SPDX-License-Identifier: GPL-3.0-or-later
#include "AudioFixtures.h"
#include "engine/GatedLoudnessMeter.h"
#include "engine/LoudnessMeter.h"
#include "offline/AnalysisRun.h"
#include "offline/ExportRun.h"
#include "offline/MasterVolumeSearch.h"

#include <gtest/gtest.h>

#include <optional>

namespace vellicor
{
namespace
{
using test::folderEntries;
using test::freshFolder;
using test::makeNoise;
using test::writeAudioFile;

constexpr double rate = 44100.0;

/** Four seconds of noise in level steps (so that gating matters), centred
    on levelDb, with a short burst 14 dB louder every quarter second (so
    that a limiter has peaks to work on, as with drums). */
juce::AudioBuffer<float> steppedNoise (int numChannels, double levelDb, juce::int64 seed)
{
    auto signal = makeNoise (numChannels, 4 * (int) rate, 1.0f, seed);
    const int step = (int) rate / 2;

    for (int start = 0; start < signal.getNumSamples(); start += step / 2)
        signal.applyGain (start, 200, 5.0f);

    for (int start = 0, k = 0; start < signal.getNumSamples(); start += step, ++k)
        signal.applyGain (start, juce::jmin (step, signal.getNumSamples() - start),
                          juce::Decibels::decibelsToGain ((float) levelDb - 6.0f + 3.0f * (float) (k % 5)));

    return signal;
}

struct Exported
{
    double integratedLufs = 0.0;
    double maxTruePeakDb = 0.0;
};

/** Exports with the master volume found and measures the file as written:
    its own channels, exact gating, and the meter's true peak. */
Exported exportAndMeasure (const juce::File& source, const juce::File& target, ParameterSet parameters, double masterVolumeDb)
{
    parameters.masterVolumeDb = masterVolumeDb;
    ExportRun exporter;
    ExportRequest request;
    request.sourceFile = source;
    request.targetFile = target;
    request.parameters = parameters;
    request.bitDepth = 24;
    EXPECT_TRUE (exporter.start (request));
    EXPECT_TRUE (exporter.waitUntilFinished (60000));
    EXPECT_EQ (exporter.getState(), OfflineJob::State::complete) << exporter.getResult().message;

    auto decoded = test::readAudioFile (target);
    GatedLoudnessMeter gated;
    gated.prepare (decoded.sampleRate);
    LoudnessMeter meter;
    meter.prepare (decoded.samples.getNumSamples(), decoded.sampleRate);
    const juce::AudioSourceChannelInfo whole (&decoded.samples, 0, decoded.samples.getNumSamples());
    gated.process (whole);
    meter.process (whole);
    return { gated.getIntegratedLufs(), meter.getMaxTruePeakDb() };
}

ParameterSet withLimiter (int mode, double hardLimitDb)
{
    ParameterSet p;
    p.limiterMode = mode;
    p.hardLimitDb = hardLimitDb;
    p.highpassOff = 0;
    p.eqOff = { 0, 1 };
    return p;
}

/** The volume found brings the export itself to the target, whichever limiter
    stages run (the known-peaks path with the soft stage off, the full limiter
    with it on), for stereo and mono files. The search measures exactly the
    samples the export writes, so its figures are the export's; a ceiling
    below the hard limit becomes the hard limit, and the export's true peak
    stays at or below it. */
TEST (MasterVolumeSearch, TheExportReachesTheTarget)
{
    struct Case
    {
        const char* name;
        int channels;
        double sourceDb;
        ParameterSet parameters;
        double targetLufs;
        bool limits; // the target lies where the limiter works hard
        std::optional<double> ceilingDb;
    };

    const std::vector<Case> cases{
        { "limiter off", 2, -30.0, withLimiter (limiterOff, -1.0), -22.0, false, std::nullopt },
        { "hard stage, -1 dBTP", 2, -24.0, withLimiter (limiterHard, -1.0), -11.0, true, std::nullopt },
        { "dual, -2 dBTP", 2, -24.0, withLimiter (limiterDual, -2.0), -12.0, true, std::nullopt },
        { "mono, hard stage", 1, -28.0, withLimiter (limiterHard, -1.0), -14.0, true, std::nullopt },
        { "hard stage, -1 dBTP ceiling", 2, -24.0, withLimiter (limiterHard, -1.0), -9.0, true, -1.0 },
        { "dual, -1.5 dBTP ceiling", 2, -24.0, withLimiter (limiterDual, -1.5), -10.0, true, -1.5 },
        { "mono, -1 dBTP ceiling", 1, -28.0, withLimiter (limiterHard, -1.0), -13.0, true, -1.0 },
        { "hard limit -0.5, -1.25 dBTP ceiling", 2, -24.0, withLimiter (limiterHard, -0.5), -10.0, true, -1.25 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto folder = freshFolder ("loudness-target", juce::String (c.name).replaceCharacters (" ,.", "___"));
        const auto source = folder.getChildFile ("in.wav");
        ASSERT_TRUE (writeAudioFile (source, steppedNoise (c.channels, c.sourceDb, 3), rate, 24));

        MasterVolumeSearch search;
        MasterVolumeSearchRequest request;
        request.sourceFiles.add (source);
        request.parameters = c.parameters;
        request.targetLufs = c.targetLufs;
        request.workFolder = folder;
        request.ceilingDb = c.ceilingDb;
        const auto found = search.run (request);

        ASSERT_EQ (found.outcome, MasterVolumeSearchResult::Outcome::found) << found.message << " reached " << found.reachedLufs;
        EXPECT_NEAR (found.reachedLufs, c.targetLufs, 0.1) << found.trials << " tries";
        EXPECT_EQ (folderEntries (folder), std::set<juce::String> { "in.wav" }) << "the work file is gone";
        EXPECT_NEAR (found.masterVolumeDb * 10.0, std::round (found.masterVolumeDb * 10.0), 1.0e-9) << "on the 0.1 dB grid";
        EXPECT_NEAR (found.hardLimitDb * 10.0, std::round (found.hardLimitDb * 10.0), 1.0e-9) << "on the 0.1 dB grid";

        // Unlimited, loudness follows the volume and the first try hits;
        // limited, it falls short and the search goes on.
        if (c.limits)
            EXPECT_GT (found.trials, 1);
        else
            EXPECT_EQ (found.trials, 1);

        auto used = c.parameters;
        used.hardLimitDb = found.hardLimitDb;
        const auto exported = exportAndMeasure (source, folder.getChildFile ("out.wav"), used, found.masterVolumeDb);
        // The search measured the very samples the export wrote (a shift by
        // the look-ahead would show here), up to the 24-bit rounding.
        EXPECT_NEAR (exported.integratedLufs, found.reachedLufs, 1.0e-4);

        if (c.parameters.limiterMode == limiterHard || c.parameters.limiterMode == limiterDual)
            EXPECT_LE (exported.maxTruePeakDb, found.hardLimitDb) << "the hard limit holds in the file";

        if (c.ceilingDb.has_value())
            EXPECT_EQ (found.hardLimitDb, juce::jmin (c.parameters.hardLimitDb, std::floor (*c.ceilingDb * 10.0) / 10.0));
        else
            EXPECT_EQ (found.hardLimitDb, c.parameters.hardLimitDb) << "no ceiling asked for, the hard limit stays";
    }
}

TEST (MasterVolumeSearch, ATargetOutOfReachSaysWhatTheLimitGives)
{
    const auto folder = freshFolder ("loudness-target", "unreachable");
    const auto quiet = folder.getChildFile ("quiet.wav");
    const auto loud = folder.getChildFile ("loud.wav");
    ASSERT_TRUE (writeAudioFile (quiet, steppedNoise (2, -50.0, 4), rate, 24));
    ASSERT_TRUE (writeAudioFile (loud, steppedNoise (2, -12.0, 5), rate, 24));
    const auto before = folderEntries (folder);

    struct Case
    {
        juce::File source;
        double targetLufs, limitDb;
    };

    for (const auto& c : { Case { quiet, -12.0, MasterVolumeSearch::highestVolumeDb }, Case { loud, -45.0, MasterVolumeSearch::lowestVolumeDb } })
    {
        MasterVolumeSearch search;
        MasterVolumeSearchRequest request;
        request.sourceFiles.add (c.source);
        request.targetLufs = c.targetLufs;
        request.workFolder = folder;
        const auto result = search.run (request);

        EXPECT_EQ (result.outcome, MasterVolumeSearchResult::Outcome::unreachable);
        EXPECT_EQ (result.masterVolumeDb, c.limitDb);
        EXPECT_GT (std::abs (result.reachedLufs - c.targetLufs), 5.0);

        // What the limit gives is what an export at the limit measures.
        const auto exported = exportAndMeasure (c.source, folder.getChildFile ("check.wav"), {}, c.limitDb);
        EXPECT_NEAR (result.reachedLufs, exported.integratedLufs, 0.1);
        folder.getChildFile ("check.wav").deleteFile();
        EXPECT_EQ (folderEntries (folder), before);
    }
}

/** One volume for an album: the pooled loudness reaches the target and the
    files keep their distance. */
TEST (MasterVolumeSearch, AnAlbumSharesOneVolume)
{
    const auto folder = freshFolder ("loudness-target", "album");
    juce::Array<juce::File> sources;

    for (int i = 0; i < 3; ++i)
    {
        sources.add (folder.getChildFile ("track" + juce::String (i) + ".wav"));
        ASSERT_TRUE (writeAudioFile (sources.getLast(), steppedNoise (2, -24.0 - 5.0 * i, 10 + i), rate, 24));
    }

    MasterVolumeSearchRequest request;
    request.sourceFiles = sources;
    request.targetLufs = -24.0; // unclipped, so that the files keep their distances exactly
    request.workFolder = folder;

    MasterVolumeSearch search;
    const auto found = search.run (request);
    ASSERT_EQ (found.outcome, MasterVolumeSearchResult::Outcome::found) << found.message << " reached " << found.reachedLufs;
    ASSERT_EQ (found.fileLufs.size(), (size_t) 3);
    EXPECT_NEAR (found.reachedLufs, -24.0, 0.1);
    EXPECT_NEAR (found.fileLufs[0] - found.fileLufs[1], 5.0, 0.2);
    EXPECT_NEAR (found.fileLufs[1] - found.fileLufs[2], 5.0, 0.2);

    // Pooled, the album is louder than the mean of its files and quieter than the loudest.
    EXPECT_GT (found.reachedLufs, (found.fileLufs[0] + found.fileLufs[1] + found.fileLufs[2]) / 3.0);
    EXPECT_LT (found.reachedLufs, found.fileLufs[0]);

    for (int i = 0; i < 3; ++i)
    {
        const auto exported = exportAndMeasure (sources[i], folder.getChildFile ("out" + juce::String (i) + ".wav"), {}, found.masterVolumeDb);
        EXPECT_NEAR (exported.integratedLufs, found.fileLufs[(size_t) i], 1.0e-4) << i;
    }
}

/** Anchored on the whole, the album as one stream reaches the target; on its
    loudest track, that track does and the others keep their distances below
    it. With a ceiling, every file keeps it. */
TEST (MasterVolumeSearch, AnAlbumIsAnchoredOnTheWholeOrOnItsLoudestTrack)
{
    const auto folder = freshFolder ("loudness-target", "anchor");
    juce::Array<juce::File> sources;
    const double levels[] = { -36.0, -33.0, -24.0 }; // quiet, quiet, loud
    constexpr size_t loud = 2;

    for (int i = 0; i < 3; ++i)
    {
        sources.add (folder.getChildFile ("track" + juce::String (i) + ".wav"));
        ASSERT_TRUE (writeAudioFile (sources.getLast(), steppedNoise (2, levels[i], 20 + i), rate, 24));
    }

    // A linear chain: the distances between the tracks at 0 dB are those any one volume keeps.
    auto linear = withLimiter (limiterOff, -1.0);
    linear.compressorMode = compressorOff;
    std::vector<double> atZero;

    for (int i = 0; i < 3; ++i)
        atZero.push_back (exportAndMeasure (sources[i], folder.getChildFile ("zero.wav"), linear, 0.0).integratedLufs);

    struct Case
    {
        const char* name;
        AlbumAnchor anchor;
        double targetLufs;
        ParameterSet parameters;
        std::optional<double> ceilingDb;
    };

    const std::vector<Case> cases{
        { "whole", AlbumAnchor::whole, -32.0, linear, std::nullopt },
        { "loudest", AlbumAnchor::loudest, -28.0, linear, std::nullopt },
        { "loudest, -1 dBTP ceiling", AlbumAnchor::loudest, -12.0, withLimiter (limiterHard, -1.0), -1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MasterVolumeSearchRequest request;
        request.sourceFiles = sources;
        request.parameters = c.parameters;
        request.targetLufs = c.targetLufs;
        request.anchor = c.anchor;
        request.ceilingDb = c.ceilingDb;
        request.workFolder = folder;

        MasterVolumeSearch search;
        const auto found = search.run (request);
        ASSERT_EQ (found.outcome, MasterVolumeSearchResult::Outcome::found) << found.message << " reached " << found.reachedLufs;
        ASSERT_EQ (found.fileLufs.size(), (size_t) 3);
        EXPECT_NEAR (found.reachedLufs, c.targetLufs, 0.1);

        // The anchor decides which figure reached the target: the whole album
        // lies below its loudest track.
        if (c.anchor == AlbumAnchor::loudest)
            EXPECT_EQ (found.reachedLufs, found.fileLufs[loud]);
        else
            EXPECT_LT (found.reachedLufs, found.fileLufs[loud] - 1.0);

        auto used = c.parameters;
        used.hardLimitDb = found.hardLimitDb;
        std::vector<Exported> exported;

        for (int i = 0; i < 3; ++i)
            exported.push_back (exportAndMeasure (sources[i], folder.getChildFile ("out" + juce::String (i) + ".wav"), used,
                                                  found.masterVolumeDb));

        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_NEAR (exported[i].integratedLufs, found.fileLufs[i], 1.0e-4) << i;

            if (c.ceilingDb.has_value())
                EXPECT_LE (exported[i].maxTruePeakDb, *c.ceilingDb) << i;
            else
                EXPECT_NEAR (exported[i].integratedLufs - exported[loud].integratedLufs, atZero[i] - atZero[loud], 1.0e-4) << i;
        }
    }
}

TEST (MasterVolumeSearch, StoppingLeavesNoWorkFile)
{
    const auto folder = freshFolder ("loudness-target", "stop");
    const auto source = folder.getChildFile ("in.wav");
    ASSERT_TRUE (writeAudioFile (source, steppedNoise (2, -20.0, 6), rate, 24));

    for (const int stopAfter : { 3, 40 }) // while rendering (about 22 blocks); while trying volumes
    {
        int polls = 0;
        MasterVolumeSearchRequest request;
        request.sourceFiles.add (source);
        request.parameters = withLimiter (limiterHard, -1.0);
        request.targetLufs = -9.0;
        request.workFolder = folder;

        MasterVolumeSearch search;
        const auto result = search.run (request, [&] { return ++polls > stopAfter; });
        EXPECT_EQ (result.outcome, MasterVolumeSearchResult::Outcome::cancelled) << stopAfter;
        EXPECT_EQ (folderEntries (folder), std::set<juce::String> { "in.wav" }) << stopAfter;
    }
}

TEST (MasterVolumeSearch, AMissingSourceIsAnInputFailure)
{
    const auto folder = freshFolder ("loudness-target", "missing");
    MasterVolumeSearchRequest request;
    request.sourceFiles.add (folder.getChildFile ("missing.wav"));
    request.workFolder = folder;

    MasterVolumeSearch search;
    const auto result = search.run (request);
    EXPECT_EQ (result.outcome, MasterVolumeSearchResult::Outcome::inputFailed);
    EXPECT_TRUE (result.message.isNotEmpty());
    EXPECT_TRUE (folderEntries (folder).empty());
}

/** The analysis reports the loudness range and the peak-to-loudness ratio,
    and on request every step's readings. */
TEST (AnalysisRun, LoudnessRangeRatioAndTimeline)
{
    const auto folder = freshFolder ("analysis", "range");
    const auto source = folder.getChildFile ("in.wav");
    auto signal = makeNoise (2, 8 * (int) rate, 1.0f, 9);
    signal.applyGain (0, 4 * (int) rate, juce::Decibels::decibelsToGain (-30.0f));
    signal.applyGain (4 * (int) rate, 4 * (int) rate, juce::Decibels::decibelsToGain (-18.0f));
    ASSERT_TRUE (writeAudioFile (source, signal, rate, 24));

    for (const bool timeline : { false, true })
    {
        AnalysisRun run;
        AnalysisRequest request;
        request.sourceFile = source;
        request.processingEnabled = false;
        request.recordTimeline = timeline;
        ASSERT_TRUE (run.start (request));
        ASSERT_TRUE (run.waitUntilFinished (60000));
        const auto result = run.getResult();

        // Two plateaus 12 dB apart: the range spans them.
        EXPECT_NEAR (result.loudnessRangeLu, 12.0, 1.0);
        EXPECT_EQ (result.peakToLoudnessRatioDb, result.maxTruePeakDb - result.integratedLufs);
        EXPECT_NEAR (result.gatedLoudness.getIntegratedLufs(), result.integratedLufs, 0.05);
        EXPECT_EQ (result.timeline.size(), timeline ? (size_t) (8 * 10) : (size_t) 0);

        if (timeline)
        {
            EXPECT_LT (result.timeline[35].shortTermLufs, result.timeline[75].shortTermLufs - 10.0);
            EXPECT_NEAR (result.stepSeconds, 0.1, 1.0e-12);
        }
    }
}

} // namespace
} // namespace vellicor
