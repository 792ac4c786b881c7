// SPDX-License-Identifier: GPL-3.0-or-later
#include "AudioFixtures.h"
#include "offline/ExportRun.h"
#include "offline/RunClock.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace vellicor
{
namespace
{
using test::folderEntries;
using test::freshFolder;
using test::makeNoise;
using test::readAudioFile;
using test::writeAudioFile;

// Bundles what a finished export left behind: its final state, its result and whether start
// accepted the request at all.
struct Outcome
{
    OfflineJob::State state;
    ExportResult result;
    // False when start refused the request outright; the refusal test reads it to tell a rejected
    // request from one that ran and failed.
    bool started;
};

// Runs a fresh ExportRun to its end and copies out state and result. The wait is an EXPECT, so a
// timeout is reported but the test still goes on with whatever state the run holds. Refused
// requests also pass through here, so waitUntilFinished must return true for a run that never
// started.
Outcome runExport (const ExportRequest& request)
{
    ExportRun run;
    const bool started = run.start (request);
    EXPECT_TRUE (run.waitUntilFinished (60000));
    return { run.getState(), run.getResult(), started };
}

// A default ParameterSet with only the limiter mode changed, so each test names just the mode it
// cares about; limiterHard when none is given.
ParameterSet limiterOn (int mode = limiterHard)
{
    ParameterSet p;
    p.limiterMode = mode;
    return p;
}

/** Index of the largest cross-correlation between a and b over lags -maxLag..maxLag
    (positive: b runs late). */
int correlationPeakLag (const float* a, const float* b, int length, int maxLag)
{
    // Lag 0 stays the answer when every sum is equal, since the search starts from the most
    // negative lag and only a strictly larger sum replaces it.
    int bestLag = 0;
    // Far below any real correlation, so the first lag tried always replaces it, even when its sum
    // is negative.
    double best = -1.0e300;

    for (int lag = -maxLag; lag <= maxLag; ++lag)
    {
        double sum = 0.0;

        // Starting at maxLag and stopping maxLag before the end keeps b[i + lag] inside the buffer
        // for every lag tried. Every lag then sums over the same samples, so their sums compare
        // fairly. With length 48123 and maxLag 64 that is i = 64..48058.
        for (int i = maxLag; i < length - maxLag; ++i)
            sum += (double) a[i] * (double) b[i + lag];

        // Strict comparison: on a tie the earlier, more negative lag is kept.
        if (sum > best)
        {
            best = sum;
            bestLag = lag;
        }
    }

    return bestLag;
}

/** Frequency from the first and last rising zero crossings, interpolated. */
double measuredFrequency (const float* x, int length, double sampleRate)
{
    // Any real crossing time is at least zero, so -1 marks "none found yet".
    double first = -1.0, last = -1.0;
    int crossings = 0;

    for (int i = 1; i < length; ++i)
    {
        // A rising crossing only: the previous sample is negative and this one is zero or above.
        // One crossing per period, so counting them counts periods.
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            // Linear interpolation between the two samples. The denominator is always positive
            // here. Example: x[i-1] = -0.1 and x[i] = 0.3 give a fraction of 0.25, so the crossing
            // lies a quarter of a sample after i-1.
            const double t = (i - 1) + (double) -x[i - 1] / (double) (x[i] - x[i - 1]);

            if (first < 0.0)
                first = t;

            last = t;
            ++crossings;
        }
    }

    // crossings - 1 whole periods lie between the first and last crossing; dividing by that span
    // in seconds gives the frequency. Fewer than two crossings give 0, which fails any frequency
    // check.
    return crossings > 1 ? (crossings - 1) * sampleRate / (last - first) : 0.0;
}

// Nine source/export rate pairs, including the identity ones. The expected length is the source
// length scaled by the rate ratio and rounded: 30777 frames at 44100 -> 48000 is 33498.78, so
// exactly 33499 frames.
TEST (ExportRun, LengthAndRateAreExactForEveryRatePair)
{
    const auto folder = freshFolder ("export", "rate-pairs");
    const std::array<double, 3> rates { 44100.0, 48000.0, 96000.0 };
    const int length = 30000 + 777; // not a whole number of blocks

    for (const double sourceRate : rates)
    {
        // Each source rate gets its own file, all three kept to the end of the test.
        const auto source = folder.getChildFile ("source-" + juce::String ((int) sourceRate) + ".wav");
        ASSERT_TRUE (writeAudioFile (source, makeNoise (2, length, 0.3f), sourceRate, 24));

        for (const double exportRate : rates)
        {
            SCOPED_TRACE (juce::String (sourceRate) + " Hz -> " + juce::String (exportRate) + " Hz");

            ExportRequest request;
            request.sourceFile = source;
            // Every pair writes the same target, so each export replaces the previous out.wav.
            request.targetFile = folder.getChildFile ("out.wav");
            request.exportSampleRate = exportRate;
            request.parameters = limiterOn (limiterDual);

            const auto outcome = runExport (request);
            ASSERT_EQ (outcome.state, OfflineJob::State::complete) << outcome.result.message;

            const auto expectedLength = (juce::int64) std::llround (length * exportRate / sourceRate);
            const auto written = readAudioFile (request.targetFile);
            EXPECT_EQ (written.sampleRate, exportRate);
            EXPECT_EQ (written.length, expectedLength);
            // The count the run reports must agree with what the written file holds.
            EXPECT_EQ (outcome.result.framesWritten, expectedLength);
            EXPECT_EQ (written.numChannels, 2);
        }
    }

    // Only the sources and the last output remain: none of the nine exports left a temporary file
    // behind.
    EXPECT_EQ (folderEntries (folder), (std::set<juce::String> { "source-44100.wav", "source-48000.wav", "source-96000.wav", "out.wav" }));
}

TEST (ExportRun, MonoStaysMonoInEveryFormat)
{
    const auto folder = freshFolder ("export", "mono");
    const auto source = folder.getChildFile ("mono.wav");
    // One channel at 44.1 kHz, exported at 48 kHz in each format: 5000 frames become
    // round(5442.18) = 5442.
    ASSERT_TRUE (writeAudioFile (source, makeNoise (1, 5000, 0.3f), 44100.0, 16));

    for (const auto format : { ExportFormat::wav, ExportFormat::aiff, ExportFormat::flac })
    {
        ExportRequest request;
        request.sourceFile = source;
        request.targetFile = folder.getChildFile ("out" + ExportRun::getExtension (format));
        request.format = format;
        request.exportSampleRate = 48000.0;

        const auto outcome = runExport (request);
        ASSERT_EQ (outcome.state, OfflineJob::State::complete) << outcome.result.message;

        const auto written = readAudioFile (request.targetFile);
        EXPECT_EQ (written.numChannels, 1) << ExportRun::getFormatName (format);
        EXPECT_EQ (written.length, std::llround (5000 * 48000.0 / 44100.0)) << ExportRun::getFormatName (format);
    }
}

/** A resampled sine must be the same sine at the new rate: same frequency and
    no time-base jumps at block boundaries. */
TEST (ExportRun, ResampledSineKeepsItsFrequencyAndTimeBase)
{
    const auto folder = freshFolder ("export", "sine");
    constexpr double frequency = 997.0;
    constexpr double amplitude = 0.5;
    // Up and down by the 44.1/48 ratio, and both ways across 96 kHz.
    const std::array<std::pair<double, double>, 4> pairs { { { 44100, 48000 }, { 48000, 44100 }, { 96000, 44100 }, { 44100, 96000 } } };

    for (const auto& [sourceRate, exportRate] : pairs)
    {
        SCOPED_TRACE (juce::String (sourceRate) + " Hz -> " + juce::String (exportRate) + " Hz");
        // Two seconds at any source rate, so the export must be exactly two seconds at the export
        // rate.
        const int length = (int) (2.0 * sourceRate);
        const auto source = folder.getChildFile ("sine.wav");
        // Written as 32-bit float, so the source holds the sine without quantisation. The same
        // file name is reused for each pair.
        ASSERT_TRUE (writeAudioFile (source, test::makeTone (1, length, frequency, sourceRate, amplitude), sourceRate, 32));

        ExportRequest request;
        request.sourceFile = source;
        request.targetFile = folder.getChildFile ("out.wav");
        request.exportSampleRate = exportRate;
        request.bitDepth = 32;
        // Processing off and a 32-bit target, so the resampler is the only thing that can change
        // the signal.
        request.processingEnabled = false;

        ASSERT_EQ (runExport (request).state, OfflineJob::State::complete);
        const auto written = readAudioFile (request.targetFile);
        ASSERT_EQ (written.length, (juce::int64) (2.0 * exportRate));

        const float* y = written.samples.getReadPointer (0);
        // Measured over nearly two seconds of crossings, so 0.01 Hz leaves no room for a rate
        // slip.
        EXPECT_NEAR (measuredFrequency (y, (int) written.length, exportRate), frequency, 0.01);

        // Away from the filter's edge transients, every sample is where the ideal sine puts it.
        const int margin = (int) (0.05 * exportRate);
        // The ideal sine starts at phase zero on output sample 0, so any delay added by the
        // resampler shows up here. A one-sample shift of this 997 Hz, 0.5 sine at 48 kHz moves
        // samples by up to 0.5·2π·997/48000 ≈ 0.065, far above the 1e-3 bound.
        double worst = 0.0;

        for (int m = margin; m < (int) written.length - margin; ++m)
            worst = juce::jmax (worst, std::abs ((double) y[m] - amplitude * std::sin (juce::MathConstants<double>::twoPi * frequency * m / exportRate)));

        EXPECT_LT (worst, 1.0e-3);
    }
}

/** At the source's rate and depth, a bypassed export is the source itself,
    every code of it, in every format and depth: full-scale music-like audio
    whose extreme codes occur, not only small values. */
TEST (ExportRun, BypassExportReproducesEveryCodeOfTheSource)
{
    struct Case
    {
        ExportFormat format;
        int bits;
    };

    // FLAC appears only at 16 and 24 bits; FLAC at 32 bits is among the requests the refusal test
    // expects to be rejected.
    const std::array<Case, 8> cases { { { ExportFormat::wav, 16 }, { ExportFormat::wav, 24 }, { ExportFormat::wav, 32 },
                                        { ExportFormat::aiff, 16 }, { ExportFormat::aiff, 24 }, { ExportFormat::aiff, 32 },
                                        { ExportFormat::flac, 16 }, { ExportFormat::flac, 24 } } };

    const auto folder = freshFolder ("export", "bypass");
    // 132800 frames, about three seconds.
    const int length = 3 * 44100 + 500;

    for (const auto& c : cases)
    {
        const auto name = ExportRun::getFormatName (c.format) + " " + juce::String (c.bits) + " bit";
        SCOPED_TRACE (name);

        // 32-bit codes are 24-bit ones shifted up, which a float reads exactly.
        const auto extension = ExportRun::getExtension (c.format);
        const auto source = folder.getChildFile ("source" + extension);
        auto codes = test::makeMusicCodes (2, length, juce::jmin (24, c.bits));

        // The shift goes through an unsigned type so that negative codes move up by 8 bits as bit
        // patterns. For example, 0x7FFFFF becomes 0x7FFFFF00, the largest 24-bit code at the top
        // of 32 bits.
        if (c.bits == 32)
            for (auto& channel : codes)
                for (auto& code : channel)
                    code = (int) ((juce::uint32) code << 8);

        ASSERT_TRUE (test::writeCodes (source, codes, 44100.0, c.bits));
        // The source round-trips exactly before the export, so any difference found later comes
        // from the export.
        ASSERT_EQ (test::readCodes (source), codes);

        ExportRequest request;
        request.sourceFile = source;
        request.targetFile = folder.getChildFile ("out" + extension);
        request.format = c.format;
        request.exportSampleRate = 44100.0;
        request.bitDepth = c.bits;
        request.processingEnabled = false;
        request.parameters = limiterOn (limiterDual); // bypass must ignore it

        ASSERT_EQ (runExport (request).state, OfflineJob::State::complete);
        const auto written = readAudioFile (request.targetFile);
        ASSERT_TRUE (written.ok);
        EXPECT_EQ (written.bitsPerSample, c.bits);
        EXPECT_EQ (written.length, length);

        const auto exported = test::readCodes (request.targetFile);
        ASSERT_EQ (exported.size(), codes.size());

        for (size_t ch = 0; ch < codes.size(); ++ch)
        {
            int differing = 0;

            // Mismatches are counted rather than asserted one by one, so a failure reports a
            // single number per channel.
            for (size_t i = 0; i < codes[ch].size(); ++i)
                differing += exported[ch][i] != codes[ch][i] ? 1 : 0;

            EXPECT_EQ (differing, 0) << "channel " << ch;
        }

        request.targetFile.deleteFile();
    }
}

/** The 32-bit AIFF is a standard file other tools read, not only JUCE. */
TEST (ExportRun, ThirtyTwoBitAiffIsReadBySox)
{
    const auto folder = freshFolder ("export", "aiff32");
    const auto source = folder.getChildFile ("source.wav");
    ASSERT_TRUE (writeAudioFile (source, makeNoise (2, 4321, 0.5f), 44100.0, 24));

    ExportRequest request;
    request.sourceFile = source;
    request.targetFile = folder.getChildFile ("out.aiff");
    request.format = ExportFormat::aiff;
    request.exportSampleRate = 44100.0;
    request.bitDepth = 32;
    ASSERT_EQ (runExport (request).state, OfflineJob::State::complete);

    juce::ChildProcess soxi;
    // Needs the soxi tool on the path; if it cannot be launched, start returns false and the test
    // fails here.
    ASSERT_TRUE (soxi.start (juce::StringArray { "soxi", request.targetFile.getFullPathName() }));
    const auto info = soxi.readAllProcessOutput();
    EXPECT_TRUE (info.contains ("32-bit")) << info;
    // soxi's text output has to report the exact frame count of the 4321-frame source.
    EXPECT_TRUE (info.contains ("4321 samples")) << info;
    EXPECT_TRUE (info.contains ("44100")) << info;
}

/** With the hard stage on, the limiter's look-ahead is taken out again: the
    processed export lines up with the source exactly as a processed export
    without the hard stage does. (The crossovers sum to an all-pass, whose
    phase alone moves the correlation peak of broadband noise by a sample or
    two at 48 kHz; the look-ahead would add its full N samples on top.) */
TEST (ExportRun, ProcessedExportIsTimeAlignedWithTheSource)
{
    const auto folder = freshFolder ("export", "aligned");
    const auto source = folder.getChildFile ("source.wav");
    // One second plus an odd remainder at 48 kHz.
    const int length = 48000 + 123;

    // Quiet enough that the hard stage never reduces the gain: it only delays.
    ASSERT_TRUE (writeAudioFile (source, makeNoise (2, length, 0.25f), 48000.0, 24));

    // All three exports share one target file, so each result is read into memory before the next
    // export overwrites it.
    auto exportAt = [&] (double rate, bool processed, int limiterMode)
    {
        ExportRequest request;
        request.sourceFile = source;
        request.targetFile = folder.getChildFile ("out.wav");
        request.exportSampleRate = rate;
        request.bitDepth = 32;
        request.processingEnabled = processed;
        request.parameters = limiterOn (limiterMode);
        EXPECT_EQ (runExport (request).state, OfflineJob::State::complete);
        return readAudioFile (request.targetFile);
    };

    // Walks a's channels and length, so b must be at least as long; the length asserts below
    // guarantee this before it is called.
    auto largestDifference = [] (const test::DecodedAudio& a, const test::DecodedAudio& b)
    {
        double worst = 0.0;

        for (int ch = 0; ch < a.numChannels; ++ch)
            for (int i = 0; i < (int) a.length; ++i)
                worst = juce::jmax (worst, (double) std::abs (a.samples.getSample (ch, i) - b.samples.getSample (ch, i)));

        return worst;
    };

    // 48 kHz keeps the source rate; 44.1 kHz puts the resampler in the chain as well.
    for (const double rate : { 48000.0, 44100.0 })
    {
        SCOPED_TRACE (rate);
        const auto bypassed = exportAt (rate, false, limiterOff);
        const auto withoutHardStage = exportAt (rate, true, limiterSoft);
        const auto withHardStage = exportAt (rate, true, limiterDual);
        const int n = (int) bypassed.length;

        ASSERT_EQ (withHardStage.length, n);
        ASSERT_EQ (withoutHardStage.length, n);

        // Sample for sample the same signal: nothing shifted, nothing lost at either end.
        EXPECT_LT (largestDifference (withHardStage, withoutHardStage), 1.0e-6);

        for (int ch = 0; ch < 2; ++ch)
        {
            // The lag of the chain without the hard stage is the reference. The hard stage must
            // not move the peak from it by even one sample, and the search spans ±64 samples.
            const int chainLag = correlationPeakLag (bypassed.samples.getReadPointer (ch), withoutHardStage.samples.getReadPointer (ch), n, 64);
            EXPECT_EQ (correlationPeakLag (bypassed.samples.getReadPointer (ch), withHardStage.samples.getReadPointer (ch), n, 64), chainLag);
            // Only the crossover all-pass may shift the peak, and by at most two samples.
            EXPECT_LE (std::abs (chainLag), 2);
        }
    }
}

// Sixty seconds of 44.1 kHz noise exported at 192 kHz, long enough that a test can act while the
// run is still going. A complete export has 60 × 192000 = 11,520,000 frames.
ExportRequest longExport (const juce::File& folder, const juce::String& targetName)
{
    const auto source = folder.getChildFile ("long.wav");

    // The source is written once per folder; later calls in the same folder reuse it.
    if (! source.existsAsFile())
        EXPECT_TRUE (writeAudioFile (source, makeNoise (2, 60 * 44100, 0.3f), 44100.0, 16));

    ExportRequest request;
    request.sourceFile = source;
    request.targetFile = folder.getChildFile (targetName);
    request.exportSampleRate = 192000.0;
    request.parameters = limiterOn (limiterDual);
    return request;
}

bool waitForProgress (const ExportRun& run)
{
    // Polls once a millisecond, for at most 10000 polls, until progress moves or the run stops.
    for (int i = 0; i < 10000 && run.getProgress() <= 0.0 && run.isRunning(); ++i)
        juce::Thread::sleep (1);

    // True only if the run is still going and has made progress, so the caller knows it acts in
    // the middle of a run.
    return run.isRunning() && run.getProgress() > 0.0;
}

TEST (ExportRun, CancelKeepsTheTargetAndLeavesNoTemporaryFile)
{
    const auto folder = freshFolder ("export", "cancel");
    const auto request = longExport (folder, "song.wav");
    // Known text in the target shows whether a cancelled run touched it.
    ASSERT_TRUE (request.targetFile.replaceWithText ("the previous export"));

    ExportRun run;
    ASSERT_TRUE (run.start (request));
    EXPECT_EQ (run.getThreadName(), "Export Track Thread");
    ASSERT_TRUE (waitForProgress (run));
    // The run writes to a separate temporary file while it works, not to the target.
    EXPECT_TRUE (run.getTemporaryFile().existsAsFile());

    run.cancel();
    ASSERT_TRUE (run.waitUntilFinished (10000));

    EXPECT_EQ (run.getState(), OfflineJob::State::cancelled);
    EXPECT_LT (run.getProgress(), 100.0);
    EXPECT_EQ (request.targetFile.loadFileAsString(), "the previous export");
    // Only the source and the untouched target remain: cancelling deleted the temporary file.
    EXPECT_EQ (folderEntries (folder), (std::set<juce::String> { "long.wav", "song.wav" }));

    // The same object runs again from the start after a cancel.
    ASSERT_TRUE (run.start (request));
    ASSERT_TRUE (run.waitUntilFinished (60000));
    EXPECT_EQ (run.getState(), OfflineJob::State::complete);
    // The rerun writes the full 11,520,000 frames, nothing carried over from the cancelled
    // attempt.
    EXPECT_EQ (readAudioFile (request.targetFile).length, 60 * 192000);
}

TEST (ExportRun, TwoRunsIntoOneFolderUseTheirOwnTemporaryFiles)
{
    const auto folder = freshFolder ("export", "concurrent");
    const auto first = longExport (folder, "a.wav");
    auto second = longExport (folder, "b.wav");
    second.processingEnabled = false;

    ExportRun a, b;
    ASSERT_TRUE (a.start (first));
    ASSERT_TRUE (b.start (second));
    ASSERT_TRUE (waitForProgress (a));
    ASSERT_TRUE (waitForProgress (b));

    // While both runs are going at once, each has its own temporary file and both exist.
    EXPECT_NE (a.getTemporaryFile(), b.getTemporaryFile());
    EXPECT_TRUE (a.getTemporaryFile().existsAsFile());
    EXPECT_TRUE (b.getTemporaryFile().existsAsFile());

    ASSERT_TRUE (a.waitUntilFinished (60000) && b.waitUntilFinished (60000));
    EXPECT_EQ (a.getState(), OfflineJob::State::complete) << a.getResult().message;
    EXPECT_EQ (b.getState(), OfflineJob::State::complete) << b.getResult().message;
    // After both runs finish, only the source and the two targets remain.
    EXPECT_EQ (folderEntries (folder), (std::set<juce::String> { "long.wav", "a.wav", "b.wav" }));
}

/** Requests refused before anything is written: the reason, its side (input
    or output), an existing target untouched and no file left behind. */
TEST (ExportRun, RefusedRequestsLeaveEverythingAsItWas)
{
    const auto folder = freshFolder ("export", "refused");
    const auto good = folder.getChildFile ("good.wav");
    ASSERT_TRUE (writeAudioFile (good, makeNoise (2, 2048, 0.3f), 44100.0, 16));

    // Text behind a .wav name, so the refusal has to come from the content, not the extension.
    const auto text = folder.getChildFile ("notes.wav");
    ASSERT_TRUE (text.replaceWithText ("not audio at all"));

    const auto threeChannels = folder.getChildFile ("three.wav");
    ASSERT_TRUE (writeAudioFile (threeChannels, makeNoise (3, 2048, 0.3f), 44100.0, 16));

    const auto target = folder.getChildFile ("target.wav");
    // A directory with an audio file's name, used both as a source and as a target.
    const auto aFolder = folder.getChildFile ("a folder.wav");
    ASSERT_TRUE (aFolder.createDirectory().wasOk());

    struct Case
    {
        const char* name;
        juce::File source;
        juce::File target;
        ExportFormat format;
        double rate;
        int bits;
        ExportResult::Failure failure;
    };

    // Problems with the source are input failures. Format/bit-depth, rate and target problems are
    // output failures, including a path under /proc/self where no file can be created.
    const std::vector<Case> cases {
        { "missing source", folder.getChildFile ("missing.wav"), target, ExportFormat::wav, 48000, 24, ExportResult::Failure::input },
        { "not audio", text, target, ExportFormat::wav, 48000, 24, ExportResult::Failure::input },
        { "three channels", threeChannels, target, ExportFormat::wav, 48000, 24, ExportResult::Failure::input },
        { "a folder as source", aFolder, target, ExportFormat::wav, 48000, 24, ExportResult::Failure::input },
        { "FLAC at 32 bits", good, target, ExportFormat::flac, 48000, 32, ExportResult::Failure::output },
        { "rate outside the list", good, target, ExportFormat::wav, 22050, 24, ExportResult::Failure::output },
        { "missing output folder", good, folder.getChildFile ("nowhere").getChildFile ("x.wav"), ExportFormat::wav, 48000, 24, ExportResult::Failure::output },
        { "target is a folder", good, aFolder, ExportFormat::wav, 48000, 24, ExportResult::Failure::output },
        { "target replaces the source", good, good, ExportFormat::wav, 48000, 24, ExportResult::Failure::output },
        { "folder that takes no files", good, juce::File ("/proc/self/x.wav"), ExportFormat::wav, 48000, 24, ExportResult::Failure::output },
    };

    // Written after the case list and before the snapshot, so the snapshot includes the target's
    // text.
    ASSERT_TRUE (target.replaceWithText ("keep me"));
    const auto before = folderEntries (folder);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ExportRequest request;
        request.sourceFile = c.source;
        request.targetFile = c.target;
        request.format = c.format;
        request.exportSampleRate = c.rate;
        request.bitDepth = c.bits;

        const auto outcome = runExport (request);
        // Every case is refused by start itself, before any run begins.
        EXPECT_FALSE (outcome.started);
        EXPECT_EQ (outcome.state, OfflineJob::State::failed);
        EXPECT_EQ (outcome.result.failure, c.failure);
        EXPECT_TRUE (outcome.result.message.isNotEmpty());
        EXPECT_EQ (target.loadFileAsString(), "keep me");
        // The folder listing is unchanged: no temporary or partial file was created.
        EXPECT_EQ (folderEntries (folder), before);
        EXPECT_TRUE (aFolder.isDirectory());
    }
}

/** A write that fails part-way (here: past the process's file size limit) is
    reported, and the half-written file never replaces the target. */
TEST (ExportRun, FailedWriteIsReportedAndDiscarded)
{
    const auto folder = freshFolder ("export", "write-fails");
    const auto source = folder.getChildFile ("source.wav");
    ASSERT_TRUE (writeAudioFile (source, makeNoise (2, 5 * 44100, 0.3f), 44100.0, 16));
    const auto target = folder.getChildFile ("target.wav");
    ASSERT_TRUE (target.replaceWithText ("keep me"));

    ExportRequest request;
    request.sourceFile = source;
    request.targetFile = target;
    request.exportSampleRate = 96000.0;

    // Ignoring SIGXFSZ makes a write past the size limit fail with an error instead of ending the
    // test process.
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit previous {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &previous), 0);
    rlimit limited = previous;
    // 256 KiB per file for this process. Five seconds of stereo at 96 kHz is 960,000 samples, more
    // than 1.9 MB even at 16 bits, so the export must run into the limit.
    limited.rlim_cur = 256 * 1024;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &limited), 0);

    const auto outcome = runExport (request);

    // Restored right after the run, before any check, so later tests in the same process can write
    // full-size files again.
    setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_EQ (outcome.state, OfflineJob::State::failed);
    EXPECT_EQ (outcome.result.failure, ExportResult::Failure::output);
    // The failure message has to name the target file.
    EXPECT_TRUE (outcome.result.message.contains ("target.wav")) << outcome.result.message;
    EXPECT_EQ (target.loadFileAsString(), "keep me");
    EXPECT_EQ (folderEntries (folder), (std::set<juce::String> { "source.wav", "target.wav" }));
}

/** The final move can fail too (here a folder took the target's name during
    the run): reported, and the finished temporary file is removed. */
TEST (ExportRun, FailedMoveIsReportedAndDiscarded)
{
    const auto folder = freshFolder ("export", "move-fails");
    const auto request = longExport (folder, "song.wav");

    ExportRun run;
    ASSERT_TRUE (run.start (request));
    ASSERT_TRUE (waitForProgress (run));
    // JUCE's create makes the missing parent folder, so a folder now stands where the finished
    // export would be moved.
    ASSERT_TRUE (request.targetFile.getChildFile ("inside.txt").create().wasOk());
    ASSERT_TRUE (run.waitUntilFinished (60000));

    EXPECT_EQ (run.getState(), OfflineJob::State::failed);
    EXPECT_EQ (run.getResult().failure, ExportResult::Failure::output);
    EXPECT_TRUE (run.getResult().message.isNotEmpty());
    // The folder that took the target's name is left as it is.
    EXPECT_TRUE (request.targetFile.getChildFile ("inside.txt").existsAsFile());
    // The temporary file is gone; only the source and the folder remain.
    EXPECT_EQ (folderEntries (folder), (std::set<juce::String> { "long.wav", "song.wav" }));
}

/** Sources shorter than a block are exported whole, and the speed figure of
    a run that takes almost no time is still a finite number. */
TEST (ExportRun, TinySourcesAreExportedWhole)
{
    const auto folder = freshFolder ("export", "tiny");

    // Each length is below a block, including an empty file.
    for (const int length : { 0, 1, 100, 1023 })
    {
        SCOPED_TRACE (length);
        const auto source = folder.getChildFile ("tiny.wav");
        ASSERT_TRUE (writeAudioFile (source, makeNoise (2, length, 0.3f), 48000.0, 24));

        ExportRequest request;
        request.sourceFile = source;
        request.targetFile = folder.getChildFile ("out.wav");
        request.exportSampleRate = 96000.0;
        request.parameters = limiterOn (limiterHard);

        const auto outcome = runExport (request);
        ASSERT_EQ (outcome.state, OfflineJob::State::complete) << outcome.result.message;
        // 48 kHz to 96 kHz exactly doubles the length: 1023 frames become 2046, and 0 stays 0.
        EXPECT_EQ (readAudioFile (request.targetFile).length, 2 * length);
        // Even a run that takes almost no time reports a finite speed figure.
        EXPECT_TRUE (std::isfinite (outcome.result.speedFactor));
        EXPECT_GE (outcome.result.speedFactor, 0.0);
    }
}

TEST (RunClock, SpeedFigureIsAlwaysFinite)
{
    struct Case
    {
        double audioSeconds, elapsedSeconds, expected;
    };

    // Per these cases, an elapsed time of zero, one below RunClock::shortestElapsedSeconds, or NaN
    // is counted as that shortest time: 10 s then gives 10 / shortestElapsedSeconds. No audio, or
    // NaN audio, gives 0. Normal inputs divide plainly: 10 / 2 = 5.
    const std::array<Case, 6> cases { { { 10.0, 2.0, 5.0 },
                                        { 10.0, 0.0, 10.0 / RunClock::shortestElapsedSeconds },
                                        { 10.0, 1.0e-9, 10.0 / RunClock::shortestElapsedSeconds },
                                        { 10.0, std::nan (""), 10.0 / RunClock::shortestElapsedSeconds },
                                        { 0.0, 0.0, 0.0 },
                                        { std::nan (""), 1.0, 0.0 } } };

    for (auto& c : cases)
        EXPECT_DOUBLE_EQ (RunClock::speedFactor (c.audioSeconds, c.elapsedSeconds), c.expected) << c.audioSeconds << " / " << c.elapsedSeconds;
}

} // namespace
} // namespace vellicor
