// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliProcess.h"
#include "ScopedTmpfs.h"
#include "offline/AudioFixtures.h"
#include "params/ParameterFile.h"
#include "settings/Version.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vellicor
{
namespace
{
using namespace clitest;
using test::folderEntries;
using test::freshFolder;
using test::makeNoise;
using test::readAudioFile;
using test::writeAudioFile;

// Every form of help request must succeed with usage text on stdout and nothing on stderr. That
// includes a help flag placed after an input and output that may not exist, so help is handled
// before those files are touched. The three checks after the loop tie each subcommand's help to an
// option belonging to that subcommand.
TEST (CommandLineTool, EveryCommandHasHelp)
{
    const auto folder = freshFolder ("cli", "help");

    // The last entry puts --help after the positional arguments, so help still wins once an input
    // and output have been named.
    for (const auto* line : { "--help", "analyze --help", "export --help", "params --help", "export in.wav out.wav --help" })
    {
        const auto run = runCli (folder, args (line));
        // Streaming the command line into each expectation names the failing case in the gtest
        // message, because all five runs share one loop.
        EXPECT_EQ (run.exitCode, 0) << line;
        EXPECT_TRUE (run.out.startsWith ("Usage: vellicor-cli")) << line;
        EXPECT_TRUE (run.err.isEmpty()) << line;
    }

    EXPECT_TRUE (runCli (folder, args ("analyze --help")).out.contains ("--bypass"));
    EXPECT_TRUE (runCli (folder, args ("export --help")).out.contains ("--bits"));
    EXPECT_TRUE (runCli (folder, args ("params --help")).out.contains ("--write"));
}

// Bad command lines, each paired with its exit code. As the table groups them, 1 is for usage,
// option and value errors, 2 for an input that is missing, not audio or not usable, and 3 for an
// output that cannot be written. Every refusal must leave the folder exactly as it was.
TEST (CommandLineTool, ErrorsAreOneLineWithTheirExitCode)
{
    const auto folder = freshFolder ("cli", "errors");
    // in.wav is a valid stereo input for cases whose fault lies elsewhere on the line. three.wav
    // has three channels and must be refused as an input error (2), like a missing file.
    ASSERT_TRUE (writeAudioFile (folder.getChildFile ("in.wav"), makeNoise (2, 4096, 0.3f), 44100.0, 16));
    ASSERT_TRUE (writeAudioFile (folder.getChildFile ("three.wav"), makeNoise (3, 4096, 0.3f), 44100.0, 16));
    // A text file named .wav must also be refused as an input error (2) rather than read as audio.
    ASSERT_TRUE (folder.getChildFile ("text.wav").replaceWithText ("no audio here"));
    // out.wav exists with known text, so any case that would replace it, even briefly, shows up as
    // a changed file.
    ASSERT_TRUE (folder.getChildFile ("out.wav").replaceWithText ("keep me"));
    // The entry set taken before the loop proves that no refused run leaves a temporary, part or
    // output file behind.
    const auto before = folderEntries (folder);

    struct Case
    {
        const char* line;
        int exitCode;
    };

    // The code-1 cases cover an empty line, an unknown command, missing or extra operands, unknown
    // options, options without values, and unknown formats. They also cover options that do not
    // apply to the output format (bits for MP3, dither for Ogg, bitrate for WAV) and values out of
    // range, such as --bits 20, or --bits 32 for FLAC. Writing over the input (in.wav in.wav)
    // counts as an output error, code 3, not a usage error.
    const std::vector<Case> cases {
        { "", 1 },
        { "frobnicate", 1 },
        { "analyze", 1 },
        { "analyze in.wav in.wav", 1 },
        { "analyze in.wav --loud", 1 },
        { "analyze in.wav --params", 1 },
        { "export in.wav", 1 },
        { "export in.wav out.m4a", 1 },
        { "export in.wav out.wav --format m4a", 1 },
        { "export in.wav out.mp3 --bits 16", 1 },
        { "export in.wav out.ogg --dither tpdf", 1 },
        { "export in.wav out.mp3 --rate 96000", 1 },
        { "export in.wav out.mp3 --bitrate 500", 1 },
        { "export in.wav out.mp3 --quality V12", 1 },
        { "export in.wav out.mp3 --quality loud", 1 },
        { "export in.wav out.opus --bitrate 32", 1 },
        { "export in.wav out.opus --rate 44100", 1 },
        { "export in.wav out.ogg --quality 11", 1 },
        { "export in.wav out.ogg --bitrate 128", 1 },
        { "export in.wav out.wav --bitrate 320", 1 },
        { "export in.wav out.wav --rate 22050", 1 },
        { "export in.wav out.wav --rate fast", 1 },
        { "export in.wav out.wav --bits 20", 1 },
        { "export in.wav out.flac --bits 32", 1 },
        { "params a.mem b.mem", 1 },
        { "params loudness=3", 1 },
        { "params compressorMode=high", 1 },
        { "params masterVolumeDb=", 1 },
        { "analyze missing.wav", 2 },
        { "analyze text.wav", 2 },
        { "analyze three.wav", 2 },
        { "analyze in.wav --params missing.mem", 2 },
        { "export missing.wav out.wav", 2 },
        { "export text.wav out.wav", 2 },
        { "export three.wav out.wav", 2 },
        { "export in.wav out.wav --params missing.mem", 2 },
        { "params missing.mem", 2 },
        { "export in.wav nowhere/out.wav", 3 },
        { "export in.wav /proc/self/out.wav", 3 },
        { "export in.wav in.wav", 3 },
        { "params --write nowhere/x.mem", 3 },
    };

    // Each case runs in the same folder, so the folder and out.wav are compared against the
    // snapshot after every run rather than once at the end.
    for (auto& c : cases)
    {
        const auto run = runCli (folder, args (c.line));
        EXPECT_EQ (run.exitCode, c.exitCode) << c.line << "\n" << run.err;
        // isOneErrorLine checks the whole of stderr, so stray diagnostics beside the error also
        // fail the case.
        EXPECT_TRUE (isOneErrorLine (run.err)) << c.line << "\n" << run.err;
        EXPECT_TRUE (run.out.isEmpty()) << c.line;
        EXPECT_EQ (folderEntries (folder), before) << c.line;
        EXPECT_EQ (folder.getChildFile ("out.wav").loadFileAsString(), "keep me") << c.line;
    }
}

/** The loudness figures of an unprocessed track agree with ffmpeg's ebur128
    measurement of the same file. */
TEST (CommandLineTool, AnalyzeAgreesWithFfmpeg)
{
    // The track is written at 48 kHz, 24 bits, and analysed with --bypass, so the tool's figures
    // can be compared with an independent measurement of the same file.
    const auto folder = freshFolder ("cli", "analyze");
    const auto source = folder.getChildFile ("track.wav");

    // Ten seconds of noise whose level steps every second: gating matters.
    auto signal = makeNoise (2, 10 * 48000, 1.0f);

    // Gain in dB is -30 + 2.5 × (second % 5). Seconds 0 to 4 sit at -30, -27.5, -25, -22.5 and -20
    // dB, and seconds 5 to 9 repeat that cycle. The quieter blocks therefore weigh differently
    // once loudness gating applies.
    for (int second = 0; second < 10; ++second)
        signal.applyGain (second * 48000, 48000, juce::Decibels::decibelsToGain (-30.0f + 2.5f * (float) (second % 5)));

    ASSERT_TRUE (writeAudioFile (source, signal, 48000.0, 24));

    // --json makes the figures machine-readable. The plain-text form of the same analysis is
    // checked at the end against these values.
    const auto run = runCli (folder, args ("analyze track.wav --bypass --json"));
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_TRUE (run.err.isEmpty());

    const auto json = juce::JSON::parse (run.out);
    ASSERT_TRUE (json.isObject()) << run.out;
    // The length is counted per channel: 10 seconds × 48000 = 480000, not twice that for two
    // channels.
    EXPECT_EQ ((int) json["lengthInSamples"], 10 * 48000);
    EXPECT_TRUE ((bool) json["bypass"]);
    EXPECT_GT ((double) json["speedFactor"], 0.0);

    // ffmpeg's ebur128 filter with peak=true measures integrated loudness and true peak. The null
    // muxer discards the decoded audio, so only the report on the process output is used.
    juce::ChildProcess ffmpeg;
    ASSERT_TRUE (ffmpeg.start (juce::StringArray { "ffmpeg", "-nostats", "-hide_banner", "-i", source.getFullPathName(),
                                                   "-filter_complex", "ebur128=peak=true", "-f", "null", "-" }));
    const auto report = ffmpeg.readAllProcessOutput();
    // Only the text after the last "Summary:" is searched, so per-frame lines earlier in the
    // report cannot supply the "I:" or "Peak:" values. getDoubleValue reads the leading number and
    // ignores the units after it.
    const auto summary = report.fromLastOccurrenceOf ("Summary:", false, false);
    const double integrated = summary.fromFirstOccurrenceOf ("I:", false, false).trim().getDoubleValue();
    const double truePeak = summary.fromFirstOccurrenceOf ("Peak:", false, false).trim().getDoubleValue();
    // An empty summary would make both parsed figures 0, so its presence is asserted before the
    // comparisons.
    ASSERT_TRUE (summary.isNotEmpty()) << report;

    // The tolerances are 0.2 LU for integrated loudness and 0.3 dB for true peak.
    EXPECT_NEAR ((double) json["integratedLufs"], integrated, 0.2);
    EXPECT_NEAR ((double) json["maxTruePeakDb"], truePeak, 0.3);
    // The maxima are required to be ordered: short-term maximum at least the integrated value, and
    // momentary maximum at least the short-term maximum.
    EXPECT_GE ((double) json["maxShortTermLufs"], (double) json["integratedLufs"]);
    EXPECT_GE ((double) json["maxMomentaryLufs"], (double) json["maxShortTermLufs"]);

    const auto text = runCli (folder, args ("analyze track.wav --bypass"));
    ASSERT_EQ (text.exitCode, 0);
    // The text output rounds integrated loudness to one decimal, which juce::String(double, 1)
    // reproduces from the JSON value.
    EXPECT_TRUE (text.out.contains ("Integrated Loudness: " + juce::String ((double) json["integratedLufs"], 1) + " LUFS")) << text.out;
}

// Each export's written file is read back, and its container, rate, bit depth, channel count and
// length are checked against what the command line or the defaults call for.
TEST (CommandLineTool, ExportWritesWhatWasAskedFor)
{
    const auto folder = freshFolder ("cli", "export");
    ASSERT_TRUE (writeAudioFile (folder.getChildFile ("s48.wav"), makeNoise (2, 12345, 0.3f), 48000.0, 24));
    ASSERT_TRUE (writeAudioFile (folder.getChildFile ("m22.wav"), makeNoise (1, 12345, 0.3f), 22050.0, 16));
    ASSERT_TRUE (writeAudioFile (folder.getChildFile ("s44.wav"), makeNoise (2, 12345, 0.3f), 44100.0, 16));
    // The copy lets case f show that the input is read by its content, not by its extension.
    ASSERT_TRUE (folder.getChildFile ("s44.wav").copyFileTo (folder.getChildFile ("s44.take"))); // named unlike audio

    struct Case
    {
        const char* line;
        const char* output;
        const char* formatName;
        double rate;
        int bits;
        int channels;
        juce::int64 length;
    };

    // The container comes from the extension, case-insensitively (.AIF), or from --format when the
    // extension names none (d.out). Options may be given as "--rate 96000" or "--rate=44100".
    // Lengths scale with the rate: 12345 × 96000 / 44100 ≈ 26873.5, rounded to 26873, and 12345 ×
    // 44100 / 48000 ≈ 11342. The 22050 Hz mono AIFF case comes out at 44100 Hz and 24 bits, so its
    // 12345 frames double to 24690.
    const std::vector<Case> cases {
        { "export s48.wav a.flac", "a.flac", "FLAC file", 48000, 24, 2, 12345 },
        { "export m22.wav b.aiff", "b.aiff", "AIFF file", 44100, 24, 1, 24690 },
        { "export s44.wav c.wav --rate 96000 --bits 16", "c.wav", "WAV file", 96000, 16, 2, std::llround (12345 * 96000.0 / 44100.0) },
        { "export s44.wav d.out --format wav --bits 32 --bypass", "d.out", "WAV file", 44100, 32, 2, 12345 },
        { "export s48.wav e.AIF --rate=44100 --bits=32", "e.AIF", "AIFF file", 44100, 32, 2, std::llround (12345 * 44100.0 / 48000.0) },
        { "export s44.take f.wav --bits 16", "f.wav", "WAV file", 44100, 16, 2, 12345 },
    };

    for (auto& c : cases)
    {
        const auto run = runCli (folder, args (c.line));
        ASSERT_EQ (run.exitCode, 0) << c.line << "\n" << run.err;
        EXPECT_TRUE (run.err.isEmpty()) << "progress stays off when stderr is not a terminal: " << run.err;
        // A successful export reports on stdout with a line starting "Exported ".
        EXPECT_TRUE (run.out.startsWith ("Exported ")) << run.out;

        const auto written = readAudioFile (folder.getChildFile (c.output));
        ASSERT_TRUE (written.ok) << c.line;
        EXPECT_EQ (written.formatName, c.formatName) << c.line;
        // The rate is compared as a double, exactly, so any rounding of the written rate fails the
        // case.
        EXPECT_EQ (written.sampleRate, c.rate) << c.line;
        EXPECT_EQ (written.bitsPerSample, c.bits) << c.line;
        EXPECT_EQ (written.numChannels, c.channels) << c.line;
        EXPECT_EQ (written.length, c.length) << c.line;
    }
}

/** An export states the true peak of what it wrote, and an over is never
    silent: clipped samples or a true peak above 0 dBTP give one warning
    line, per file in a batch, and the export still stands (exit 0). */
TEST (CommandLineTool, ExportsSayTheirTruePeakAndWarnOfOvers)
{
    // One input is processed three ways, each parameter file written by the tool's own params
    // command.
    const auto folder = freshFolder ("cli", "overs");
    ASSERT_TRUE (writeAudioFile (folder.getChildFile ("in.wav"), test::makeProgramme (44100.0, 2.0, -8.0, 3), 44100.0, 24));
    // off.mem only raises the master volume by 4 dB, leaving the limiter at its default (Off, as
    // printed by the params test). soft.mem uses limiter mode 1 at +9 dB. hard.mem uses mode 2
    // with hardLimitDb at -1, which must keep the true peak at or below -1 dBTP.
    ASSERT_EQ (runCli (folder, args ("params --write off.mem masterVolumeDb=4")).exitCode, 0);
    ASSERT_EQ (runCli (folder, args ("params --write soft.mem masterVolumeDb=9 limiterMode=1")).exitCode, 0);
    ASSERT_EQ (runCli (folder, args ("params --write hard.mem masterVolumeDb=9 limiterMode=2 hardLimitDb=-1")).exitCode, 0);

    struct Case
    {
        const char* line;
        bool warns, clips;
    };

    // The second and third cases also resample to 48 kHz and 96 kHz, so the peak verdict must hold
    // after a rate change too.
    const Case cases[] = { { "export in.wav a.wav --params off.mem --json", true, true },
                           { "export in.wav b.wav --params soft.mem --json --rate 48000", true, true },
                           { "export in.wav c.wav --params hard.mem --json --rate 96000", false, false } };

    for (const auto& c : cases)
    {
        const auto run = runCli (folder, args (c.line));
        ASSERT_EQ (run.exitCode, 0) << c.line << "\n" << run.err;
        const auto json = juce::JSON::parse (run.out);
        // The fallbacks make a missing key visible. A clipped count of -1 fails a case that
        // expects clipping, and a 100 dB peak fails the -1 dBTP bound of the hard-limited case.
        const double truePeakDb = json.getProperty ("truePeakDb", 100.0);
        const juce::int64 clipped = json.getProperty ("clippedSamples", -1);
        EXPECT_EQ (run.err.startsWith ("Warning: "), c.warns) << c.line << "\n" << run.err;
        // A warning starts with "Warning: ". Swapping in "Error: " lets the one-line helper
        // confirm that the warning is also exactly one line.
        EXPECT_TRUE (run.err.isEmpty() || isOneErrorLine (run.err.replace ("Warning: ", "Error: "))) << run.err;
        EXPECT_EQ (clipped > 0, c.clips) << c.line;

        if (c.warns)
        {
            // The warning must quote the same clipped count and the true peak, to two decimals,
            // that the JSON reports.
            EXPECT_TRUE (run.err.contains (juce::String (clipped) + " of ")) << run.err;
            EXPECT_TRUE (run.err.contains (juce::String (truePeakDb, 2) + " dBTP")) << run.err;
            EXPECT_GT (truePeakDb, 0.0) << c.line;
        }
        else
        {
            EXPECT_LE (truePeakDb, -1.0) << c.line;
        }

        // The text line gives the same true peak.
        const auto text = runCli (folder, args (juce::String (c.line).replace (" --json", "")));
        // The text summary gives the same true peak rounded to one decimal. Its run repeats the
        // export to the same output as the JSON run.
        EXPECT_TRUE (text.out.contains (", true peak " + juce::String (truePeakDb, 1) + " dBTP")) << text.out;
    }

    // A batch warns per file.
    ASSERT_TRUE (folder.getChildFile ("in.wav").copyFileTo (folder.getChildFile ("in2.wav")));
    // The batch writes into a separate folder. Two inputs must give exactly two warning lines on
    // stderr and two JSON lines on stdout, one of each per file.
    ASSERT_TRUE (folder.getChildFile ("out").createDirectory());
    const auto batch = runCli (folder, args ("export --out-dir out --params off.mem --json in.wav in2.wav"));
    ASSERT_EQ (batch.exitCode, 0) << batch.err;
    EXPECT_EQ (juce::StringArray::fromLines (batch.err.trim()).size(), 2) << batch.err;
    EXPECT_EQ (juce::StringArray::fromLines (batch.out.trim()).size(), 2) << batch.out;
}

// Parameter values that parse as numbers are clamped or corrected rather than refused.
// masterVolumeDb=30 becomes 18, limiterReleaseIndex=4.4 becomes 4, limiterMode=9 ends as 0, and
// crossoverHz[2]=nan keeps 8500. A word such as compressorMode=high is refused with exit 1
// instead.
TEST (CommandLineTool, ParamsWritesAndPrintsClampedSets)
{
    const auto folder = freshFolder ("cli", "params");

    const auto written = runCli (folder, args ("params --write set.mem compressorMode=3 eqOff[0]=0 eqGainDb[0]=-1.5 "
                                               "masterVolumeDb=30 limiterMode=9 limiterReleaseIndex=4.4 crossoverHz[2]=nan"));
    ASSERT_EQ (written.exitCode, 0) << written.err;
    // A written parameter file has a fixed size of 196 bytes. The link test checks the same size
    // through a symbolic link.
    EXPECT_EQ (folder.getChildFile ("set.mem").getSize(), 196);

    // The expected set starts from ParameterSet's defaults and changes only the values that
    // survive from the command line. Every other field must therefore equal its default, including
    // limiterMode and the NaN crossover.
    ParameterSet expected;
    expected.compressorMode = compressorHigh;
    expected.eqOff[0] = 0;
    expected.eqGainDb[0] = -1.5;
    expected.masterVolumeDb = 18.0;
    expected.limiterReleaseIndex = 4.0;
    EXPECT_EQ (*ParameterFile::read (folder.getChildFile ("set.mem")), expected);

    // Printing reads the file back; a second write starts from it.
    const auto json = juce::JSON::parse (runCli (folder, args ("params set.mem --json")).out);
    ASSERT_TRUE (json.isObject());
    EXPECT_EQ ((int) json["compressorMode"], 3);
    EXPECT_EQ ((double) json["eqGainDb"][0], -1.5);
    EXPECT_EQ ((double) json["masterVolumeDb"], 18.0);
    EXPECT_EQ ((int) json["limiterMode"], 0);
    EXPECT_EQ ((double) json["crossoverHz"][2], 8500.0);

    // The positional set.mem is the starting point and stereoWidth is applied on top of it. 2.04
    // clamps to 2.0, and everything else matches set.mem.
    ASSERT_EQ (runCli (folder, args ("params --write other.mem set.mem stereoWidth=2.04")).exitCode, 0);
    expected.stereoWidth = 2.0;
    EXPECT_EQ (*ParameterFile::read (folder.getChildFile ("other.mem")), expected);

    // With no file, params prints the defaults as text, one "name = value" line per entry (28
    // lines). Named modes carry their label in parentheses.
    const auto text = runCli (folder, args ("params"));
    EXPECT_EQ (text.exitCode, 0);
    EXPECT_TRUE (text.out.contains ("eqHz[1] = 8500\n")) << text.out;
    EXPECT_TRUE (text.out.contains ("limiterMode = 0 (Off)\n")) << text.out;
    EXPECT_EQ (juce::StringArray::fromLines (text.out.trimEnd()).size(), 28);
}

// Returns the first entry of folderEntries whose name begins with '.', in the set's string order,
// or a default juce::File when there is none. Callers compare the result against juce::File() to
// tell the two apart.
juce::File hiddenFileIn (const juce::File& folder)
{
    for (auto& name : folderEntries (folder))
        if (name.startsWithChar ('.'))
            return folder.getChildFile (name);

    return {};
}

/** The first hidden file to appear in the folder, waiting up to 10 s for it. */
juce::File waitForHiddenFileIn (const juce::File& folder)
{
    // Polls every millisecond for up to 10000 tries, so a run that is still starting has time to
    // create its temporary file before the wait gives up.
    for (int i = 0; i < 10000; ++i)
    {
        if (const auto file = hiddenFileIn (folder); file != juce::File())
            return file;

        juce::Thread::sleep (1);
    }

    return {};
}

/** Each of the signals that end a command cancels an export, and a search
    for a target loudness before one: the run removes its temporary and work
    files, an existing target stays as it was, and the exit code is 128 + the
    signal (130 for Ctrl-C). */
TEST (CommandLineTool, SignalsCancelAnExportAndLeaveNothingBehind)
{
    // The input is a minute of noise, so the export is still writing when the signal arrives.
    const auto folder = freshFolder ("cli", "interrupt");
    ASSERT_TRUE (writeAudioFile (folder.getChildFile ("long.wav"), makeNoise (2, 60 * 44100, 0.3f), 44100.0, 16));
    // A pre-existing target with known text shows that a cancelled run never touches the file it
    // would replace.
    ASSERT_TRUE (folder.getChildFile ("out.wav").replaceWithText ("keep me"));
    // Logs live in a separate folder, so the captured stdout and stderr files do not appear in the
    // entry check.
    const auto logs = freshFolder ("cli", "interrupt-logs");

    // One plain export upsampled to 192 kHz, and one search for a target loudness. The latter
    // keeps a work file before any output exists.
    for (const auto* command :
         { "export long.wav out.wav --rate 192000", "export long.wav out.wav --target-lufs -9 --ceiling -1" })
    {
        // Exit codes are 128 plus the signal number: 129 for SIGHUP, 130 for SIGINT, 141 for
        // SIGPIPE and 143 for SIGTERM on Linux.
        for (const int signalNumber : { SIGINT, SIGTERM, SIGHUP, SIGPIPE })
        {
            SCOPED_TRACE (juce::String (command) + ": " + juce::String (strsignal (signalNumber)));
            // spawnCli returns at once with the process id, unlike runCli, so the signal can be
            // sent while the run is in progress.
            const auto pid = spawnCli (folder, args (command), logs.getChildFile ("out"), logs.getChildFile ("err"));
            ASSERT_GT (pid, 0);

            // Signal once the run is writing its temporary (or work) file.
            ASSERT_NE (waitForHiddenFileIn (folder), juce::File());
            ASSERT_EQ (kill (pid, signalNumber), 0);

            EXPECT_EQ (waitForExit (pid), 128 + signalNumber);
            const auto err = logs.getChildFile ("err").loadFileAsString();
            EXPECT_TRUE (isOneErrorLine (err)) << err;
            EXPECT_TRUE (err.contains ("cancelled")) << err;
            EXPECT_EQ (folder.getChildFile ("out.wav").loadFileAsString(), "keep me");
            // Only the input and the untouched target may remain: no temporary, part or work file.
            EXPECT_EQ (folderEntries (folder), (std::set<juce::String>{ "long.wav", "out.wav" }));
        }
    }
}

/** A command with nothing to undo ends at once on a signal, wherever it is:
    here an analysis in the middle of a long track. */
TEST (CommandLineTool, SignalsEndAnAnalysisAtOnce)
{
    const auto folder = freshFolder ("cli", "interrupt-analysis");
    // 600 seconds at 8 kHz makes a long track in time while keeping the file small.
    ASSERT_TRUE (writeAudioFile (folder.getChildFile ("long.wav"), makeNoise (2, 600 * 8000, 0.3f), 8000.0, 16));
    const auto logs = freshFolder ("cli", "interrupt-analysis-logs");

    for (const int signalNumber : { SIGINT, SIGTERM, SIGHUP, SIGPIPE })
    {
        SCOPED_TRACE (strsignal (signalNumber));
        const auto pid = spawnCli (folder, args ("analyze long.wav"), logs.getChildFile ("out"), logs.getChildFile ("err"));
        ASSERT_GT (pid, 0);
        // The signal is sent only once waitUntilCatching succeeds for that signal and process, so
        // it is not delivered before the run is ready for it.
        ASSERT_TRUE (waitUntilCatching (pid, signalNumber));
        ASSERT_EQ (kill (pid, signalNumber), 0);

        EXPECT_EQ (waitForExit (pid), 128 + signalNumber);
        EXPECT_TRUE (isOneErrorLine (logs.getChildFile ("err").loadFileAsString())) << logs.getChildFile ("err").loadFileAsString();
        // An interrupted analysis prints nothing on stdout, not even partial figures.
        EXPECT_TRUE (logs.getChildFile ("out").loadFileAsString().isEmpty());
    }
}

/** Two copies of the tool exporting into one folder at once each write their
    own temporary file: both results equal what each gives alone. */
TEST (CommandLineTool, TwoProcessesExportIntoOneFolderAtOnce)
{
    // Twenty seconds of noise at 44.1 kHz keeps each export running long enough for the two to
    // overlap.
    const auto folder = freshFolder ("cli", "two-processes");
    ASSERT_TRUE (writeAudioFile (folder.getChildFile ("in.wav"), makeNoise (2, 20 * 44100, 0.3f), 44100.0, 16));

    // Both commands upsample to 192 kHz, one in Bypass and one processed, so the two runs do
    // different work into the same folder.
    const auto first = args ("export in.wav a.wav --rate 192000 --bypass");
    const auto second = args ("export in.wav b.wav --rate 192000");

    // Reference results come from running each command alone; they are renamed so the concurrent
    // runs can write a.wav and b.wav afresh.
    ASSERT_EQ (runCli (folder, first).exitCode, 0);
    ASSERT_EQ (runCli (folder, second).exitCode, 0);
    ASSERT_TRUE (folder.getChildFile ("a.wav").moveFileTo (folder.getChildFile ("a-alone.wav")));
    ASSERT_TRUE (folder.getChildFile ("b.wav").moveFileTo (folder.getChildFile ("b-alone.wav")));

    const auto logs = freshFolder ("cli", "two-processes-logs");
    // Spawned back to back without waiting, so the two processes run at the same time.
    const auto pidA = spawnCli (folder, first, logs.getChildFile ("a.out"), logs.getChildFile ("a.err"));
    const auto pidB = spawnCli (folder, second, logs.getChildFile ("b.out"), logs.getChildFile ("b.err"));

    EXPECT_EQ (waitForExit (pidA), 0);
    EXPECT_EQ (waitForExit (pidB), 0);

    juce::MemoryBlock a, aAlone, b, bAlone;
    ASSERT_TRUE (folder.getChildFile ("a.wav").loadFileAsData (a) && folder.getChildFile ("a-alone.wav").loadFileAsData (aAlone));
    ASSERT_TRUE (folder.getChildFile ("b.wav").loadFileAsData (b) && folder.getChildFile ("b-alone.wav").loadFileAsData (bAlone));
    // A byte-for-byte match shows neither run read or replaced the other's temporary file.
    EXPECT_TRUE (a == aAlone);
    EXPECT_TRUE (b == bAlone);
    // No temporary file of either run is left once both have exited.
    EXPECT_EQ (folderEntries (folder), (std::set<juce::String> { "in.wav", "a.wav", "a-alone.wav", "b.wav", "b-alone.wav" }));
}

TEST (CommandLineTool, VersionIsTheProgramsVersionWithItsLicence)
{
    // --version must print the program name and applicationVersion on the first line, then the
    // GPLv3 licence and no-warranty lines. stderr stays empty.
    const auto run = runCli (freshFolder ("cli", "version"), args ("--version"));
    EXPECT_EQ (run.exitCode, 0);
    EXPECT_TRUE (run.out.startsWith ("vellicor-cli " + applicationVersion + "\n")) << run.out;
    EXPECT_TRUE (run.out.contains ("\nLicense GPLv3: GNU GPL version 3 ")) << run.out;
    EXPECT_TRUE (run.out.contains ("\nThere is NO WARRANTY, to the extent permitted by law.\n")) << run.out;
    EXPECT_TRUE (run.err.isEmpty());
}

/** Outputs that cannot or may not be written: refused with one line and the
    documented code before any work, everything left as it was. */
TEST (CommandLineTool, OutputsThatMayNotBeReplacedAreRefused)
{
    const auto folder = freshFolder ("cli", "outputs");
    ::unlink (folder.getChildFile ("fifo.wav").getFullPathName().toRawUTF8());
    ASSERT_TRUE (writeAudioFile (folder.getChildFile ("in.wav"), makeNoise (2, 4096, 0.3f), 44100.0, 16));
    // mkfifo fails if the path already exists, which is why any fifo.wav is unlinked first.
    ASSERT_EQ (::mkfifo (folder.getChildFile ("fifo.wav").getFullPathName().toRawUTF8(), 0644), 0);
    // A folder named with a space as the output, given as one argument, must be refused as a
    // folder.
    ASSERT_TRUE (folder.getChildFile ("take 1").createDirectory().wasOk());

    for (const char* name : { "read-only.wav", "read-only.mem" })
    {
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("keep me"));
        // Mode 0444 makes these files read-only. The tool must refuse them itself with code 3 and
        // "read-only" rather than replace them through a rename.
        ASSERT_EQ (::chmod (folder.getChildFile (name).getFullPathName().toRawUTF8(), 0444), 0);
    }

    struct Case
    {
        juce::StringArray arguments;
        int exitCode;
        const char* says;
    };

    // Arguments are given as arrays, not split from a line, so empty strings and the space in
    // "take 1" reach the tool intact. Each case names a word the error must contain. --format wav
    // does not make a folder acceptable as the output.
    const std::vector<Case> cases {
        { { "export", "in.wav", "" }, 1, "empty" },
        { { "export", "", "out.wav" }, 1, "empty" },
        { { "export", "in.wav", "out.wav", "--dither", "fancy" }, 1, "dither" },
        { { "export", "in.wav", "fifo.wav" }, 3, "a FIFO" },
        { { "export", "in.wav", "take 1" }, 3, "a folder" },
        { { "export", "in.wav", "take 1", "--format", "wav" }, 3, "a folder" },
        { { "export", "in.wav", "read-only.wav" }, 3, "read-only" },
        { { "params", "--write", "fifo.wav" }, 3, "a FIFO" },
        { { "params", "--write", "read-only.mem" }, 3, "read-only" },
    };

    const auto before = folderEntries (folder);

    for (const auto& c : cases)
    {
        // The arguments are joined with '|' only for failure messages, so empty arguments stay
        // visible.
        const auto line = c.arguments.joinIntoString ("|");
        const auto run = runCli (folder, c.arguments);
        EXPECT_EQ (run.exitCode, c.exitCode) << line << "\n" << run.err;
        EXPECT_TRUE (isOneErrorLine (run.err)) << line << "\n" << run.err;
        EXPECT_TRUE (run.err.contains (c.says)) << line << "\n" << run.err;
        EXPECT_TRUE (run.out.isEmpty()) << line;
        // The snapshot was taken after the FIFO, folder and read-only files were made, so every
        // refusal must leave them all in place.
        EXPECT_EQ (folderEntries (folder), before) << line;
    }

    struct stat info;
    // lstat inspects fifo.wav itself without following it, to prove it is still a FIFO and was not
    // replaced by a regular file.
    ASSERT_EQ (::lstat (folder.getChildFile ("fifo.wav").getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode));
    EXPECT_EQ (folder.getChildFile ("read-only.wav").loadFileAsString(), "keep me");
    EXPECT_EQ (folder.getChildFile ("read-only.mem").loadFileAsString(), "keep me");
    ::unlink (folder.getChildFile ("fifo.wav").getFullPathName().toRawUTF8());
}

/** A symbolic link as the output is followed and kept, for audio and parameter files. */
TEST (CommandLineTool, OutputLinksAreFollowedAndKept)
{
    const auto folder = freshFolder ("cli", "links");
    ASSERT_TRUE (writeAudioFile (folder.getChildFile ("in.wav"), makeNoise (2, 4096, 0.3f), 44100.0, 16));

    for (const char* name : { "real.wav", "real.mem" })
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("old"));

    // The link targets are relative, so they resolve inside the test folder.
    ASSERT_EQ (::symlink ("real.wav", folder.getChildFile ("link.wav").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("real.mem", folder.getChildFile ("link.mem").getFullPathName().toRawUTF8()), 0);

    ASSERT_EQ (runCli (folder, args ("export in.wav link.wav --bits 16")).exitCode, 0);
    ASSERT_EQ (runCli (folder, args ("params --write link.mem compressorMode=2")).exitCode, 0);

    // Both outputs are still links, so the tool wrote through them rather than replacing the link
    // with a new file.
    EXPECT_TRUE (folder.getChildFile ("link.wav").isSymbolicLink());
    EXPECT_TRUE (folder.getChildFile ("link.mem").isSymbolicLink());
    // The real files now hold the new content: 4096 frames of audio, and a 196-byte parameter
    // file.
    EXPECT_EQ (readAudioFile (folder.getChildFile ("real.wav")).length, 4096);
    EXPECT_EQ (folder.getChildFile ("real.mem").getSize(), 196);
    // No extra entries, so nothing was created beside the links or their targets.
    EXPECT_EQ (folderEntries (folder), (std::set<juce::String> { "in.wav", "real.wav", "real.mem", "link.wav", "link.mem" }));
}

/** The 16-bit music file exported in Bypass at its own rate and depth is
    the same audio, code for code. */
TEST (CommandLineTool, BypassExportOfSixteenBitMusicIsBitExact)
{
    const auto folder = freshFolder ("cli", "bit-exact");
    // The helper's integer sample codes are written directly, so the comparison is on codes rather
    // than float values.
    const auto codes = test::makeMusicCodes (2, 10 * 44100, 16);
    ASSERT_TRUE (test::writeCodes (folder.getChildFile ("music.wav"), codes, 44100.0, 16));

    // Bypass at the input's own rate and depth must not dither. The codes read back must equal
    // those written, all 10 × 44100 frames on both channels.
    const auto run = runCli (folder, args ("export music.wav copy.wav --bypass --rate 44100 --bits 16"));
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_FALSE (run.out.contains ("dither")) << run.out;
    EXPECT_TRUE (test::readCodes (folder.getChildFile ("copy.wav")) == codes);

    // Requantised to 16 bits from a processed signal, the export is dithered.
    const auto processed = runCli (folder, args ("export music.wav mastered.wav --rate 44100 --bits 16"));
    // The same rate and depth without --bypass means the processed signal is requantised, and the
    // report must name TPDF dither.
    ASSERT_EQ (processed.exitCode, 0) << processed.err;
    EXPECT_TRUE (processed.out.contains ("with TPDF dither")) << processed.out;
}

/** The part file is synced before it is renamed onto the target, and the
    folder after the rename, before the tool reports success: seen in the
    system calls the tool makes. */
TEST (CommandLineTool, ExportIsSyncedBeforeAndAfterItIsPublished)
{
    const auto folder = freshFolder ("cli", "durable");
    ASSERT_TRUE (writeAudioFile (folder.getChildFile ("in.wav"), makeNoise (2, 44100, 0.3f), 44100.0, 16));
    // The trace file is a sibling of the folder, not inside it.
    const auto traceFile = folder.getSiblingFile ("durable-trace.txt");

    // strace -f follows every thread and child, -o writes the trace to a file, and -e limits it to
    // opening, descriptor duplication, syncing and renaming calls. The paths are absolute because
    // this process does not run from the folder.
    juce::StringArray command { "strace", "-f", "-o", traceFile.getFullPathName(), "-e", "trace=openat,fcntl,fsync,fdatasync,rename,renameat,renameat2",
                                VELLICOR_CLI_PATH, "export", folder.getChildFile ("in.wav").getFullPathName(),
                                folder.getChildFile ("out.wav").getFullPathName() };
    juce::ChildProcess strace;
    ASSERT_TRUE (strace.start (command));
    // Reading all output waits for strace to end, so the trace file is complete and the exit code
    // is final.
    strace.readAllProcessOutput();
    ASSERT_EQ (strace.getExitCode(), 0u);

    const auto lines = juce::StringArray::fromLines (traceFile.loadFileAsString());
    // Indices of trace lines for each step, -1 until seen. A missing step leaves -1, which fails
    // the ordering checks at the end.
    int partOpened = -1, partSynced = -1, renamed = -1, folderOpened = -1, folderSynced = -1;
    // The descriptor list grows when the part file is duplicated with F_DUPFD, so an fsync on a
    // copy still counts as syncing the part file.
    juce::StringArray partDescriptors; // the part file's, and copies of it
    juce::String folderDescriptor;
    // Matches "call(fd)" or "call(fd,", so descriptor 3 does not match a line about descriptor 31.
    const auto isPartDescriptor = [&] (const juce::String& line, const juce::String& call)
    {
        for (const auto& descriptor : partDescriptors)
            if (line.contains (call + "(" + descriptor + ")") || line.contains (call + "(" + descriptor + ","))
                return true;

        return false;
    };

    for (int i = 0; i < lines.size(); ++i)
    {
        const auto& line = lines[i];

        // The part file is named ".out.wav.part-…" beside the target. Its descriptor is the number
        // after the last "= " on the line that creates it.
        if (line.contains ("openat(") && line.contains ("/.out.wav.part-") && line.contains ("O_CREAT"))
        {
            partOpened = i;
            partDescriptors.add (line.fromLastOccurrenceOf ("= ", false, false).trim());
        }
        else if (partOpened >= 0 && isPartDescriptor (line, "fcntl") && line.contains ("F_DUPFD"))
            partDescriptors.add (line.fromLastOccurrenceOf ("= ", false, false).trim());
        else if (partOpened >= 0 && renamed < 0 && isPartDescriptor (line, "fsync") && line.contains ("= 0"))
            partSynced = i;
        else if (line.contains ("rename") && line.contains (".out.wav.part-") && line.contains ("/out.wav\")") && line.contains ("= 0"))
            renamed = i;
        else if (renamed >= 0 && line.contains ("openat(") && line.contains ("\"" + folder.getFullPathName() + "\"") && line.contains ("O_DIRECTORY"))
        {
            folderOpened = i;
            folderDescriptor = line.fromLastOccurrenceOf ("= ", false, false).trim();
        }
        else if (folderOpened >= 0 && line.contains ("fsync(" + folderDescriptor + ")") && line.contains ("= 0"))
            folderSynced = i;
    }

    // The required order is: part created, part synced, rename, then folder synced. The full trace
    // is printed if the part file was never seen.
    EXPECT_GE (partOpened, 0) << lines.joinIntoString ("\n");
    EXPECT_GT (partSynced, partOpened);
    EXPECT_GT (renamed, partSynced);
    EXPECT_GT (folderSynced, renamed);
}

/** An export killed outright leaves its part file, a search for a target
    loudness its work file; the next export into the folder removes it. */
TEST (CommandLineTool, AKilledExportsPartFileIsRemovedByTheNext)
{
    const auto folder = freshFolder ("cli", "killed");
    // A minute of noise keeps each export running until the kill arrives.
    ASSERT_TRUE (writeAudioFile (folder.getChildFile ("long.wav"), makeNoise (2, 60 * 44100, 0.3f), 44100.0, 16));
    const auto logs = freshFolder ("cli", "killed-logs");

    // An MP3 export with the hard limiter on also keeps the encoder's input in a part file.
    ASSERT_EQ (runCli (folder, args ("params --write hard.mem limiterMode=2")).exitCode, 0);

    // Covers an export's part file, a loudness search's work file, and the part file of an MP3
    // encoder's input when the hard limiter is on.
    for (const char* command : { "export long.wav out.wav --rate 192000", "export long.wav out.wav --target-lufs -14",
                                 "export long.wav out.mp3 --params hard.mem" })
    {
        SCOPED_TRACE (command);
        const auto pid = spawnCli (folder, args (command), logs.getChildFile ("out"), logs.getChildFile ("err"));
        ASSERT_GT (pid, 0);

        // The hidden file found is the one the killed run leaves behind. It is kept to check
        // afterwards that it survived the kill.
        const auto part = waitForHiddenFileIn (folder);
        ASSERT_NE (part, juce::File());
        // SIGKILL cannot be caught, so the run gets no chance to remove its file, and the exit
        // reported is 128 + 9 = 137.
        ASSERT_EQ (kill (pid, SIGKILL), 0);
        EXPECT_EQ (waitForExit (pid), 128 + SIGKILL);
        EXPECT_TRUE (part.existsAsFile());

        // A fresh export into the same folder must clean up the dead run's file. --bypass to FLAC
        // keeps this run short.
        const auto next = runCli (folder, args ("export long.wav other.flac --bypass"));
        EXPECT_EQ (next.exitCode, 0) << next.err;
        // Only the parameter file, the input and the new output remain. The killed run's target
        // was never created.
        EXPECT_EQ (folderEntries (folder), (std::set<juce::String> { "hard.mem", "long.wav", "other.flac" }));
        // Removing the new output keeps the entry check exact on the next iteration.
        ASSERT_TRUE (folder.getChildFile ("other.flac").deleteFile());
    }
}

/** The process id in a part file's name is only a hint: an export running
    in another PID namespace (a container), whose id names no process here,
    keeps its part file while a second export runs into the same folder, and
    completes. */
TEST (CommandLineTool, AnExportInAnotherPidNamespaceKeepsItsPartFile)
{
    const auto folder = freshFolder ("cli", "namespaces");
    // The long input keeps the contained export running while the second export starts; the short
    // one finishes quickly.
    ASSERT_TRUE (writeAudioFile (folder.getChildFile ("long.wav"), makeNoise (2, 30 * 44100, 0.3f), 44100.0, 16));
    ASSERT_TRUE (writeAudioFile (folder.getChildFile ("short.wav"), makeNoise (2, 4096, 0.3f), 44100.0, 16));

    // A process id that names no process here, given to the export in its
    // own namespace through ns_last_pid (which needs root there).
    int freeId = 4000;

    // kill with signal 0 only tests for a process. ESRCH means no process here has that id, while
    // success or EPERM means one does, so the search moves on.
    while (::kill (freeId, 0) == 0 || errno != ESRCH)
        ++freeId;

    // The kernel gives the next process in a PID namespace the id after ns_last_pid, so writing
    // freeId - 1 makes the export start as freeId inside the new namespace. The export's exit
    // status becomes the shell's own.
    const auto script = "echo " + juce::String (freeId - 1) + " > /proc/sys/kernel/ns_last_pid && '" + juce::String (VELLICOR_CLI_PATH)
                        + "' export long.wav out.wav --rate 192000; exit $?";
    const auto logs = freshFolder ("cli", "namespaces-logs");
    juce::ChildProcess probe;

    // A quick unshare of /bin/true shows whether PID namespaces can be created. If not, or if it
    // takes over 10 seconds or fails, the test is skipped.
    if (! probe.start (juce::StringArray { "unshare", "--pid", "--fork", "--mount-proc", "/bin/true" }) || ! probe.waitForProcessToFinish (10000)
        || probe.getExitCode() != 0)
        GTEST_SKIP() << "unshare --pid needs root";

    // The shell moves into the folder, then exec replaces it with unshare. The contained export's
    // stdout and stderr go to log files.
    const auto command = "cd '" + folder.getFullPathName() + "' && exec unshare --pid --fork --mount-proc /bin/sh -c \"" + script
                         + "\" > '" + logs.getChildFile ("out").getFullPathName() + "' 2> '" + logs.getChildFile ("err").getFullPathName() + "'";
    juce::ChildProcess contained;
    // Stream flags 0 means this process does not capture the child's output, which is already
    // redirected to the logs.
    ASSERT_TRUE (contained.start (juce::StringArray { "/bin/sh", "-c", command }, 0));

    const auto part = waitForHiddenFileIn (folder);
    // The part file's name carries the export's id as seen inside its namespace, freeId. Outside,
    // that id names no process.
    ASSERT_TRUE (part.getFileName().startsWith (".out.wav.part-" + juce::String (freeId) + "-")) << part.getFileName();

    const auto next = runCli (folder, args ("export short.wav other.wav"));
    EXPECT_EQ (next.exitCode, 0) << next.err;
    // The second export must leave the part file alone even though no process here has the id in
    // its name.
    EXPECT_TRUE (part.existsAsFile());

    // Up to two minutes are allowed for 30 seconds of stereo resampled to 192 kHz. The result must
    // hold 30 × 192000 = 5760000 frames.
    ASSERT_TRUE (contained.waitForProcessToFinish (120000));
    EXPECT_EQ (contained.getExitCode(), 0u) << logs.getChildFile ("err").loadFileAsString();
    EXPECT_EQ (readAudioFile (folder.getChildFile ("out.wav")).length, 30 * 192000);
    // Both outputs exist and neither run left a part file.
    EXPECT_EQ (folderEntries (folder), (std::set<juce::String> { "long.wav", "short.wav", "out.wav", "other.wav" }));
}

/** Runs the tool under strace with the given options (system call faults
    injected), stdout and stderr kept apart. */
CliRun runUnderStrace (const juce::File& folder, const juce::String& straceOptions, const juce::String& arguments)
{
    // Each call gets a fresh log folder, so output from an earlier run cannot be read back by
    // mistake.
    const auto logs = freshFolder ("cli", "strace-logs");

    // LeakSanitizer stops the threads with ptrace of its own, which a traced
    // process cannot: in a sanitizer build it would end every run with an
    // error line of its own. Leaks are checked by every other run.
    const auto command = "cd '" + folder.getFullPathName() + "' && exec env ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" strace -f -o /dev/null " + straceOptions + " '"
                         + juce::String (VELLICOR_CLI_PATH) + "' " + arguments + " > '" + logs.getChildFile ("out").getFullPathName()
                         + "' 2> '" + logs.getChildFile ("err").getFullPathName() + "' < /dev/null";
    // On a failed start or a timeout of two minutes, the CliRun is returned as constructed, with
    // nothing from the run filled in.
    juce::ChildProcess process;
    CliRun run;

    if (! process.start (juce::StringArray { "/bin/sh", "-c", command }, 0) || ! process.waitForProcessToFinish (120000))
        return run;

    // The shell exec'd into strace, so the exit code is the one the shell process finally reports.
    run.exitCode = (int) process.getExitCode();
    run.out = logs.getChildFile ("out").loadFileAsString();
    run.err = logs.getChildFile ("err").loadFileAsString();
    return run;
}

/** Faults once the output is complete, while it is synced and renamed into
    place, injected into the system calls: the output stays, complete, and
    the command says what happened. A folder that cannot be synced after the
    rename is a success with a warning that durability is not assured; a
    signal then is too late to cancel, and still ends the command with
    128 + the signal. */
TEST (CommandLineTool, FaultsWhilePublishingLeaveTheCompleteOutput)
{
    const auto folder = freshFolder ("cli", "publishing");
    // One second of stereo noise at 44.1 kHz; each export's output must hold 44100 frames however
    // the fault ends the command.
    ASSERT_TRUE (writeAudioFile (folder.getChildFile ("in.wav"), makeNoise (2, 44100, 0.3f), 44100.0, 16));

    struct Fault
    {
        const char* straceOptions;
        int exitCode;
        const char* says;
    };

    // The export thread syncs the part file, then the folder.
    const Fault faults[] = { { "-e inject=fsync:error=EIO:when=2", 0, "Warning: " },
                             { "-e inject=rename,renameat,renameat2:signal=SIGTERM", 128 + SIGTERM, "Error: " } };

    for (const auto& fault : faults)
    {
        // A single export, a target-loudness search and a batch into --out-dir. The batch writes
        // out/in.wav rather than out.wav.
        for (const char* command : { "export in.wav out.wav", "export in.wav out.wav --target-lufs -14", "export in.wav --out-dir out" })
        {
            SCOPED_TRACE (juce::String (command) + " " + fault.straceOptions);
            // The out folder and out.wav are reset on each pass: out is deleted at the end of the
            // loop, and out.wav must be replaced anew.
            ASSERT_TRUE (folder.getChildFile ("out").createDirectory().wasOk());
            ASSERT_TRUE (folder.getChildFile ("out.wav").replaceWithText ("old"));
            const bool batch = juce::String (command).contains ("out-dir");

            const auto run = runUnderStrace (folder, fault.straceOptions, command);
            EXPECT_EQ (run.exitCode, fault.exitCode) << run.out << run.err;
            EXPECT_TRUE (run.err.startsWith (fault.says)) << run.err;
            // Everything on stderr must fit on one line once trailing whitespace is removed.
            EXPECT_EQ (run.err.trimEnd().indexOfChar ('\n'), -1) << run.err;

            if (fault.exitCode == 0)
            {
                EXPECT_TRUE (run.out.contains ("Exported ")) << run.out;
                // The warning carries the system's text for EIO in parentheses.
                EXPECT_TRUE (run.err.contains ("folder could not be synced to disk (Input/output error)")) << run.err;
            }
            else
            {
                EXPECT_TRUE (run.err.contains ("SIGTERM")) << run.err;
            }

            // Complete audio is in place in both fault cases. The batch run writes under out, and
            // the others replace out.wav.
            EXPECT_EQ (readAudioFile (folder.getChildFile (batch ? "out/in.wav" : "out.wav")).length, 44100);
            // No part file remains, and a batch run leaves out.wav as it was.
            EXPECT_EQ (folderEntries (folder), (std::set<juce::String> { "in.wav", "out.wav", "out" }));
            // The batch leaves exactly its output in out, and the others leave out empty.
            EXPECT_EQ (folderEntries (folder.getChildFile ("out")).size(), batch ? 1u : 0u);
            ASSERT_TRUE (folder.getChildFile ("out").deleteRecursively());
        }
    }
}

/** An output that is one of the inputs, however it is reached (a linked
    folder, a link, a hard link), is refused before any work, by every
    command that writes. */
TEST (CommandLineTool, OutputsThatAreAnInputAreRefused)
{
    const auto folder = freshFolder ("cli", "same-file");
    // Inputs live in real. They are reached from folder through a symbolic link to the folder, a
    // symbolic link to the file, and hard links.
    const auto real = folder.getChildFile ("real");
    ASSERT_TRUE (real.createDirectory().wasOk());
    ASSERT_TRUE (writeAudioFile (real.getChildFile ("in.wav"), makeNoise (2, 44100, 0.3f), 44100.0, 16));
    ASSERT_TRUE (writeAudioFile (real.getChildFile ("b.wav"), makeNoise (2, 44100, 0.2f), 44100.0, 16));
    // The parameter file is written by the tool itself inside real, so it is a valid input for the
    // params cases.
    ASSERT_EQ (runCli (real, args ("params --write set.mem masterVolumeDb=2")).exitCode, 0);
    ASSERT_EQ (::symlink ("real", folder.getChildFile ("alias").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("real/set.mem", folder.getChildFile ("link.mem").getFullPathName().toRawUTF8()), 0);

    // A hard link shares the input's file under another name. Refusing it needs a check of file
    // identity, because the paths differ.
    for (const char* name : { "in.wav", "set.mem" })
        ASSERT_EQ (::link (real.getChildFile (name).getFullPathName().toRawUTF8(),
                           folder.getChildFile (juce::String ("hard-") + name).getFullPathName().toRawUTF8()), 0);

    juce::MemoryBlock audio, parameters;
    // The input files' bytes are kept to prove no refused command changed them.
    ASSERT_TRUE (real.getChildFile ("in.wav").loadFileAsData (audio) && real.getChildFile ("set.mem").loadFileAsData (parameters));
    const auto entries = folderEntries (folder);
    const auto realEntries = folderEntries (real);

    // Every way of writing is covered: a named output, --out-dir, a loudness search, an album run,
    // and a batch in which one output lands on an input. The params cases cover a link, a hard
    // link and a linked folder. Each must be refused with code 3 before any work.
    for (const char* command : { "export real/in.wav alias/in.wav", "export real/in.wav hard-in.wav",
                                 "export real/in.wav alias/in.wav --target-lufs -14", "export real/in.wav --out-dir alias",
                                 "export real/b.wav real/in.wav --out-dir alias -j 1",
                                 "export --album --target-lufs -14 --out-dir alias real/in.wav",
                                 "params real/set.mem --write link.mem masterVolumeDb=3",
                                 "params real/set.mem --write hard-set.mem masterVolumeDb=3",
                                 "params alias/set.mem --write real/set.mem" })
    {
        SCOPED_TRACE (command);
        const auto run = runCli (folder, args (command));
        // The refusal comes before any work, so stdout stays empty and neither folder gains an
        // entry.
        EXPECT_EQ (run.exitCode, 3) << run.err;
        EXPECT_TRUE (run.err.contains ("would replace the input file")) << run.err;
        EXPECT_TRUE (run.out.isEmpty()) << run.out;

        juce::MemoryBlock audioAfter, parametersAfter;
        ASSERT_TRUE (real.getChildFile ("in.wav").loadFileAsData (audioAfter) && real.getChildFile ("set.mem").loadFileAsData (parametersAfter));
        EXPECT_TRUE (audioAfter == audio);
        EXPECT_TRUE (parametersAfter == parameters);
        EXPECT_EQ (folderEntries (folder), entries);
        EXPECT_EQ (folderEntries (real), realEntries);
    }
}

/** A disk that fills up in the export's last page: exit 3 with the system's
    reason, no success line, the old file as it was and nothing left behind. */
TEST (CommandLineTool, AFullDiskIsAnOutputError)
{
    const auto folder = freshFolder ("cli", "full-disk");
    ASSERT_TRUE (writeAudioFile (folder.getChildFile ("in.wav"), makeNoise (2, 44100, 0.3f), 44100.0, 16));

    // MP3 gets no --bits option, which an MP3 export refuses with a usage error.
    for (const char* name : { "out.wav", "out.aiff", "out.flac", "out.mp3" })
    {
        SCOPED_TRACE (name);
        // The input path is absolute because the same line runs later from inside the tmpfs
        // folder.
        const auto line = juce::String ("export ") + folder.getChildFile ("in.wav").getFullPathName() + " " + name
                          + (juce::String (name).endsWith (".mp3") ? "" : " --bits 16");
        // A first export in the ordinary folder gives the size that the full-disk run would need.
        ASSERT_EQ (runCli (folder, args (line)).exitCode, 0);
        const auto size = folder.getChildFile (name).getSize();

        test::ScopedTmpfs tmpfs (folder.getSiblingFile ("full-disk-mount"), (int) (size / 1024) + 512);

        // Mounting needs root, so without it the test is skipped rather than failed.
        if (! tmpfs.isMounted())
            GTEST_SKIP() << "mounting a tmpfs needs root";

        // The target already exists with known text, which must survive the failed export.
        ASSERT_TRUE (tmpfs.getFolder().getChildFile (name).replaceWithText ("keep me"));
        // The size is rounded up to whole 4096-byte pages, then one page is removed. For a
        // 176444-byte output that is 44 pages, 180224 bytes, less 4096, leaving 176128 bytes free,
        // so the last page cannot be written.
        ASSERT_TRUE (tmpfs.leaveFree ((size + 4095) / 4096 * 4096 - 4096));

        const auto run = runCli (tmpfs.getFolder(), args (line));
        EXPECT_EQ (run.exitCode, 3) << run.err;
        EXPECT_TRUE (isOneErrorLine (run.err)) << run.err;
        EXPECT_TRUE (run.err.contains ("No space left on device")) << run.err;
        EXPECT_TRUE (run.out.isEmpty()) << run.out;
        EXPECT_EQ (tmpfs.getFolder().getChildFile (name).loadFileAsString(), "keep me");
        // Only .filler and the untouched target remain, with no part file from the failed export.
        EXPECT_EQ (folderEntries (tmpfs.getFolder()), (std::set<juce::String> { ".filler", name }));
    }
}

} // namespace
} // namespace vellicor
