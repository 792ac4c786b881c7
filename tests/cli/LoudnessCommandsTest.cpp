// SPDX-License-Identifier: GPL-3.0-or-later
// vellicor-cli's loudness workflow, run as a separate process: timelines,
// plots, album figures and exports to a target loudness, checked against the
// meter and against ffmpeg's ebur128 filter.

#include "PlotFixtures.h"
#include "TestFolder.h"
#include "cli/LoudnessPlot.h"
#include "engine/LoudnessMeter.h"
#include "offline/AudioFixtures.h"
#include "params/ParameterFile.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vellicor
{
namespace
{
using test::folderEntries;
using test::FfmpegLoudness;
using test::makeProgramme;
using test::measureWithFfmpeg;
using test::freshFolder;
using test::readAudioFile;
using test::writeAudioFile;

// The outcome of one run: the exit code stays -1, and both outputs stay empty, when the process
// could not be started or did not finish in time.
struct CliRun
{
    int exitCode = -1;
    juce::String out, err;
};

/** The tool started in a folder; stdout and stderr are kept apart, outside the folder. */
struct CliProcess
{
    // The process starts here, in the constructor, so several can run at once and be collected
    // later with finish(); logName prefixes the log names, so processes started side by side write
    // to files of their own.
    CliProcess (const juce::File& folder, const juce::String& arguments, const juce::String& logName = "std")
    {
        // The logs go to a folder named after this test process's id, away from the working
        // folder, so folderEntries checks see only what the tool itself writes.
        const auto logs = juce::File (VELLICOR_TEST_OUTPUT_DIR).getChildFile ("cli-loudness-logs").getChildFile (juce::String ((int) getpid()));
        vellicor::test::createFolder (logs);
        out = logs.getChildFile (logName + "out.txt");
        err = logs.getChildFile (logName + "err.txt");

        // The shell changes into the folder so that relative paths in the arguments resolve there.
        // exec replaces the shell, so the exit code read later is the tool's own. stdin comes from
        // /dev/null, so the tool can never wait for input.
        const auto command = "cd '" + folder.getFullPathName() + "' && exec '" + juce::String (VELLICOR_CLI_PATH) + "' " + arguments
                             + " > '" + out.getFullPathName() + "' 2> '" + err.getFullPathName() + "' < /dev/null";
        // No stream is read through the child process, because both outputs are redirected to the
        // log files.
        started = process.start (juce::StringArray { "/bin/sh", "-c", command }, 0);
    }

    // Waits at most 120000 ms. The log files are read only after the process has exited, so the
    // output is complete.
    CliRun finish()
    {
        CliRun run;

        if (! started || ! process.waitForProcessToFinish (120000))
            return run;

        run.exitCode = (int) process.getExitCode();
        run.out = out.loadFileAsString();
        run.err = err.loadFileAsString();
        return run;
    }

    juce::ChildProcess process;
    juce::File out, err;
    bool started = false;
};

// Starts the tool and waits for it. Every such call uses the default log name, so it overwrites
// "stdout.txt" and "stderr.txt" from the previous call.
CliRun runCli (const juce::File& folder, const juce::String& arguments)
{
    return CliProcess (folder, arguments).finish();
}

bool isOneErrorLine (const juce::String& err)
{
    // Accepts exactly one line: "Error: x\n" passes, "Error: x" fails for lack of the final
    // newline, and "Error: x\ny\n" fails because a newline is left inside after trimEnd.
    return err.startsWith ("Error: ") && err.endsWithChar ('\n') && err.trimEnd().indexOfChar ('\n') < 0;
}

double masterVolumeFrom (const juce::String& out)
{
    // Takes the number between "Master volume: " and the next " dB", for example "Master volume:
    // 3.5 dB" gives 3.5.
    return out.fromFirstOccurrenceOf ("Master volume: ", false, false).upToFirstOccurrenceOf (" dB", false, false).getDoubleValue();
}

//==============================================================================

TEST (LoudnessCommands, HelpDocumentsEveryOption)
{
    const auto folder = freshFolder ("cli-loudness", "help");
    // Each help text comes from a separate run, and only stdout is kept.
    const auto analyze = runCli (folder, "analyze --help").out;
    const auto exportHelp = runCli (folder, "export --help").out;
    const auto main = runCli (folder, "--help").out;

    for (const auto* option : { "--params", "--bypass", "--json", "--timeline", "--plot", "--target-lufs", "--ceiling", "--album" })
        EXPECT_TRUE (analyze.contains (option)) << option;

    for (const auto* option : { "--params", "--bypass", "--format", "--rate", "--bits", "--target-lufs", "--ceiling", "--save-params",
                                "--album", "--out-dir" })
        EXPECT_TRUE (exportHelp.contains (option)) << option;

    EXPECT_TRUE (analyze.contains ("Tech 3342"));
    EXPECT_TRUE (exportHelp.contains ("exit code is 4"));
    // The main help must list the meaning of exit code 4 as well.
    EXPECT_TRUE (main.contains ("4 loudness target out of reach"));
}

TEST (LoudnessCommands, RefusalsAreOneLineAndWriteNothing)
{
    const auto folder = freshFolder ("cli-loudness", "refusals");
    ASSERT_TRUE (writeAudioFile (folder.getChildFile ("in.wav"), makeProgramme (44100.0, 2.0, -20.0, 1), 44100.0, 16));
    ASSERT_TRUE (folder.getChildFile ("out").createDirectory());
    // This snapshot is taken once; every case below must leave the folder exactly as it was.
    const auto before = folderEntries (folder);

    struct Case
    {
        const char* line;
        int exitCode;
    };

    // The cases fall into groups by exit code: 1 for values or combinations of options that are
    // refused (including the same file given twice as in.wav and ./in.wav), 2 where an input file
    // is missing, and 3 where an output would go into the folder "nowhere", which doesn't exist.
    const std::vector<Case> cases {
        { "analyze in.wav --timeline t.txt", 1 },
        { "analyze in.wav --plot p.jpg", 1 },
        { "analyze --album in.wav --plot p.png", 1 },
        { "analyze in.wav --target-lufs loud", 1 },
        { "analyze --album", 1 },
        { "export in.wav o.wav --target-lufs loud", 1 },
        { "export in.wav o.wav --target-lufs 3", 1 },
        { "export in.wav o.wav --ceiling -1", 1 },
        { "export in.wav o.wav --target-lufs -14 --ceiling -5", 1 },
        { "export in.wav o.wav --target-lufs -14 --bypass", 1 },
        { "export in.wav o.wav --save-params", 1 },
        { "export --album --target-lufs -14 in.wav", 1 },
        { "export --album --out-dir out in.wav", 1 },
        { "export --album --target-lufs -14 --out-dir out", 1 },
        { "export in.wav --target-lufs -14 --out-dir out --save-params s.mem", 1 },
        { "export --album --target-lufs -14 --out-dir out in.wav ./in.wav", 1 },
        { "analyze --album in.wav missing.wav", 2 },
        { "export --album --target-lufs -14 --out-dir out in.wav missing.wav", 2 },
        { "export missing.wav o.wav --target-lufs -14", 2 },
        { "analyze in.wav --timeline nowhere/t.csv", 3 },
        { "analyze in.wav --plot nowhere/p.png", 3 },
        { "export --album --target-lufs -14 --out-dir nowhere in.wav", 3 },
        { "export in.wav nowhere/o.wav --target-lufs -14", 3 },
        { "export in.wav o.wav --target-lufs -14 --save-params nowhere/s.mem", 3 },
    };

    // Each refusal must give the expected code and a single error line, print nothing on stdout
    // and create no file.
    for (const auto& c : cases)
    {
        const auto run = runCli (folder, c.line);
        EXPECT_EQ (run.exitCode, c.exitCode) << c.line << "\n" << run.err;
        EXPECT_TRUE (isOneErrorLine (run.err)) << c.line << "\n" << run.err;
        EXPECT_TRUE (run.out.isEmpty()) << c.line << "\n" << run.out;
        EXPECT_EQ (folderEntries (folder), before) << c.line;
        // The out folder must stay empty too, which covers the cases that use --out-dir.
        EXPECT_TRUE (folderEntries (folder.getChildFile ("out")).empty()) << c.line;
    }
}

/** Every row of the timeline is the meter's reading at the end of that 100 ms
    step, the meter fed the decoded file in step-long blocks. */
TEST (LoudnessCommands, TimelineIsTheMetersStepByStep)
{
    const auto folder = freshFolder ("cli-loudness", "timeline");
    constexpr double rate = 48000.0;
    // 5.05 s at 48 kHz is 242400 samples, so the last half step is not a whole step.
    ASSERT_TRUE (writeAudioFile (folder.getChildFile ("in.wav"), makeProgramme (rate, 5.05, -24.0, 2), rate, 24));

    // Both timelines are written with --bypass, so the meter below, fed the unprocessed file, can
    // be compared with them.
    const auto csvRun = runCli (folder, "analyze in.wav --bypass --timeline t.csv");
    ASSERT_EQ (csvRun.exitCode, 0) << csvRun.err;
    EXPECT_TRUE (csvRun.out.contains ("Loudness Range: ")) << csvRun.out;
    EXPECT_TRUE (csvRun.out.contains ("Peak to Loudness Ratio: ")) << csvRun.out;
    ASSERT_EQ (runCli (folder, "analyze in.wav --bypass --timeline t.json").exitCode, 0);

    // The meter reads the file as written to disk, so it sees the same 24-bit samples that the
    // tool read.
    auto decoded = readAudioFile (folder.getChildFile ("in.wav"));
    LoudnessMeter meter;
    meter.prepare (4800, rate);
    const int stepSamples = meter.getStepSamples();
    // Integer division drops a partial step. With 4800-sample steps, 242400 samples give 50 rows.
    const int numSteps = decoded.samples.getNumSamples() / stepSamples;

    // trimEnd keeps a trailing newline from adding an empty row. The CSV holds one header row and
    // then one row per step.
    auto rows = juce::StringArray::fromLines (folder.getChildFile ("t.csv").loadFileAsString().trimEnd());
    ASSERT_EQ (rows.size(), numSteps + 1);
    EXPECT_EQ (rows[0], "time_s,momentary_lufs,short_term_lufs,true_peak_dbtp");

    // The JSON timeline has no header, so its steps array must have exactly numSteps entries.
    const auto json = juce::JSON::parse (folder.getChildFile ("t.json"));
    ASSERT_TRUE (json["steps"].isArray());
    ASSERT_EQ (json["steps"].size(), numSteps);
    EXPECT_NEAR ((double) json["stepSeconds"], 0.1, 1.0e-9);

    // The running maximum of the CSV's per-step peaks starts at the meter's silence floor.
    double highestPeak = LoudnessMeter::silenceLufs;

    for (int step = 0; step < numSteps; ++step)
    {
        // Each block covers one step, in order, the way the tool feeds its meter, so the readings
        // after each block match the corresponding row.
        const juce::AudioSourceChannelInfo block (&decoded.samples, step * stepSamples, stepSamples);
        meter.process (block);

        // The step's own true peak: the meter's maximum rises to it when it is the highest so far.
        const auto fields = juce::StringArray::fromTokens (rows[step + 1], ",", "");
        ASSERT_EQ (fields.size(), 4) << rows[step + 1];
        // The fourth column holds that step's own peak. Its running maximum must equal the meter's
        // overall maximum so far.
        highestPeak = juce::jmax (highestPeak, fields[3].getDoubleValue());

        // The time column marks the end of the step: step 0 is at 0.1 s and step 49 at 5.0 s.
        EXPECT_NEAR (fields[0].getDoubleValue(), 0.1 * (step + 1), 0.0005) << step;
        EXPECT_NEAR (fields[1].getDoubleValue(), meter.getMomentaryLufs(), 0.0005) << step;
        EXPECT_NEAR (fields[2].getDoubleValue(), meter.getShortTermLufs(), 0.0005) << step;
        EXPECT_NEAR (highestPeak, meter.getMaxTruePeakDb(), 0.0005) << step;

        const auto& entry = json["steps"][step];
        // These are exact comparisons, so the JSON and the CSV must give the same number after
        // parsing.
        EXPECT_EQ ((double) entry["momentaryLufs"], fields[1].getDoubleValue()) << step;
        EXPECT_EQ ((double) entry["shortTermLufs"], fields[2].getDoubleValue()) << step;
        EXPECT_EQ ((double) entry["truePeakDb"], fields[3].getDoubleValue()) << step;
    }
}

/** The plot, read back: its size, the short-term curve where the loudness
    says, the integrated and target lines, the overs and the axis labels. */
TEST (LoudnessCommands, PlotShowsTheLoudness)
{
    const auto folder = freshFolder ("cli-loudness", "plot");
    constexpr double rate = 44100.0;

    // A steady -20 LUFS tone with one short burst whose true peak goes over -1 dBTP at 6 s.
    auto signal = test::makeTone (2, (int) (9.0 * rate), 997.0, rate, 0.1);
    // The burst starts at sample 264600. Multiplying by 9.5 raises those 400 samples, about 9 ms,
    // by about 19.6 dB.
    const int burst = (int) (6.0 * rate);

    for (int c = 0; c < 2; ++c)
        for (int i = burst; i < burst + 400; ++i)
            signal.setSample (c, i, signal.getSample (c, i) * 9.5f);

    ASSERT_TRUE (writeAudioFile (folder.getChildFile ("tone.wav"), signal, rate, 24));
    const auto run = runCli (folder, "analyze tone.wav --bypass --timeline t.csv --plot p.png --target-lufs -14");
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_TRUE (run.err.isEmpty()) << run.err;

    // The image is loaded back from disk, so the checks test the PNG the tool wrote.
    const auto image = juce::ImageFileFormat::loadFrom (folder.getChildFile ("p.png"));
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), LoudnessPlot::defaultWidth);
    EXPECT_EQ (image.getHeight(), LoudnessPlot::defaultHeight);

    // The same geometry, from the timeline the run wrote.
    auto content = clitest::plotContentFrom (folder.getChildFile ("t.csv"));
    // The test relies on a plot built from the same timeline and target mapping seconds and LUFS
    // to the same pixels as the tool's plot.
    content.targetLufs = -14.0;
    const LoudnessPlot plot (content);

    auto near = [] (juce::Colour a, juce::Colour b)
    {
        // Colours count as near when the sum of their red, green and blue differences is under 40;
        // alpha is ignored. This tolerates antialiased edges.
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()) < 40;
    };

    auto colourNear = [&] (float x, float y, juce::Colour colour, int reach)
    {
        // Searches a window three columns wide and 2 * reach + 1 rows high around the rounded
        // point.
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (near (image.getPixelAt (juce::roundToInt (x) + dx, juce::roundToInt (y) + dy), colour))
                    return true;

        return false;
    };

    // Short-term at 4.5 s reads -20 LUFS (the window is full, before the burst).
    const auto& step = content.steps[44];
    ASSERT_NEAR (step.shortTermLufs, -20.0, 0.1);
    EXPECT_TRUE (colourNear (plot.xForSeconds (4.5), plot.yForLufs (step.shortTermLufs), LoudnessPlot::shortTermColour(), 2));
    // Four rows either side of the -30 LUFS level must show no short-term colour, so the curve is
    // not drawn there.
    EXPECT_FALSE (colourNear (plot.xForSeconds (4.5), plot.yForLufs (-30.0), LoudnessPlot::shortTermColour(), 4));

    // Dashed lines: some pixels along each level carry its colour.
    auto lineAt = [&] (double lufs, juce::Colour colour)
    {
        int hits = 0;
        const auto area = plot.getPlotArea();

        // The row of the level, rounded; the loop also checks the rows just above and below it.
        const int y = juce::roundToInt (plot.yForLufs (lufs));

        // The line is 1.5 pixels wide and may sit between two rows.
        for (int x = (int) area.getX() + 2; x < (int) area.getRight() - 2; ++x)
            hits += (near (image.getPixelAt (x, y - 1), colour) || near (image.getPixelAt (x, y), colour)
                     || near (image.getPixelAt (x, y + 1), colour)) ? 1 : 0;

        return hits;
    };

    // The integrated loudness is read from the JSON text by finding the key, rather than by
    // parsing the whole document.
    const double integrated = runCli (folder, "analyze tone.wav --bypass --json").out.fromFirstOccurrenceOf ("\"integratedLufs\": ", false, false).getDoubleValue();
    // More than 300 columns must carry each line's colour, which allows for the gaps of a dashed
    // line. No target-coloured pixels may lie at -30 LUFS.
    EXPECT_GT (lineAt (-14.0, LoudnessPlot::targetColour()), 300);
    EXPECT_GT (lineAt (integrated, LoudnessPlot::integratedColour()), 300);
    EXPECT_EQ (lineAt (-30.0, LoudnessPlot::targetColour()), 0);

    // The over at 6 s is marked along the top; 2 s is clean.
    const float top = plot.getPlotArea().getY() + 3.0f;
    // 6.05 s lies in the step from 6.0 to 6.1 s, which holds the burst.
    EXPECT_TRUE (colourNear (plot.xForSeconds (6.05), top, LoudnessPlot::overColour(), 1));
    EXPECT_FALSE (colourNear (plot.xForSeconds (2.0), top, LoudnessPlot::overColour(), 1));

    // Labels: text pixels left of the LUFS axis at each 6 LU line and under the time axis.
    auto textPixels = [&] (juce::Rectangle<int> region)
    {
        int count = 0;
        // Any pixel that is not near this colour counts as text.
        const auto background = juce::Colour::fromString ("FF202328");

        for (int y = region.getY(); y < region.getBottom(); ++y)
            for (int x = region.getX(); x < region.getRight(); ++x)
                count += near (image.getPixelAt (x, y), background) ? 0 : 1;

        return count;
    };

    for (const double lufs : { 0.0, -12.0, -24.0, -60.0 })
        EXPECT_GT (textPixels ({ 4, juce::roundToInt (plot.yForLufs (lufs)) - 6, 50, 12 }), 10) << lufs;

    // Time labels are looked for from eight pixels below the bottom of the plot area.
    const int labelTop = juce::roundToInt (plot.getPlotArea().getBottom()) + 8;
    EXPECT_GT (textPixels ({ juce::roundToInt (plot.xForSeconds (5.0)) - 14, labelTop, 28, 12 }), 10);
    // There must be no label at 5.5 s, only at whole seconds.
    EXPECT_EQ (textPixels ({ juce::roundToInt (plot.xForSeconds (5.5)) - 8, labelTop, 16, 12 }), 0) << "labels every second only";
    // Minutes and seconds, the seconds in two digits: 65 s is "1:05".
    EXPECT_EQ (LoudnessPlot::formatTime (65.0), "1:05");
}

/** The export reaches the target by ffmpeg's measure, keeps its ceiling, and
    the parameter file holds the volume it reports. */
TEST (LoudnessCommands, ExportToATargetAgreesWithFfmpeg)
{
    const auto folder = freshFolder ("cli-loudness", "target");
    ASSERT_TRUE (writeAudioFile (folder.getChildFile ("in.wav"), makeProgramme (44100.0, 6.0, -20.0, 3), 44100.0, 24));

    struct Case
    {
        const char* line;
        const char* output;
        double targetLufs;
        // A ceiling of 0 marks the case without one, so case a skips the peak checks below.
        double ceilingDb; // 0: no ceiling given
    };

    const std::vector<Case> cases{
        { "export in.wav a.wav --target-lufs -16", "a.wav", -16.0, 0.0 },
        { "export in.wav b.wav --target-lufs -11 --ceiling -1 --save-params b.mem", "b.wav", -11.0, -1.0 },
        { "export in.wav c.flac --target-lufs -14 --ceiling -1.5 --rate 48000 --bits 16", "c.flac", -14.0, -1.5 },
    };

    for (const auto& c : cases)
    {
        const auto run = runCli (folder, c.line);
        ASSERT_EQ (run.exitCode, 0) << c.line << "\n" << run.err;
        EXPECT_TRUE (run.out.startsWith ("Master volume: ")) << run.out;
        EXPECT_TRUE (run.out.contains ("Exported ")) << run.out;

        // ffmpeg is the reference meter for the exported file.
        const auto measured = measureWithFfmpeg (folder.getChildFile (c.output));
        ASSERT_TRUE (measured.ok) << c.line;
        std::printf ("[ ffmpeg ] %s: integrated %.1f LUFS, true peak %.1f dBTP; %s", c.line, measured.integratedLufs,
                     measured.truePeakDb, run.out.toRawUTF8());
        // ffmpeg must find the target loudness within 0.2 LU.
        EXPECT_NEAR (measured.integratedLufs, c.targetLufs, 0.2) << c.line;

        if (c.ceilingDb != 0.0)
        {
            // ffmpeg oversamples 4 times, our meter 8 times: by ours the ceiling holds exactly.
            EXPECT_LE (measured.truePeakDb, c.ceilingDb + 0.2) << c.line;
            // With --bypass, analyze measures the file as written, with no processing applied.
            const auto ours = runCli (folder, juce::String ("analyze --bypass --json ") + c.output);
            // getProperty falls back to 0.0 when the key is missing.
            const auto peak = juce::JSON::parse (ours.out).getProperty ("maxTruePeakDb", 0.0);
            EXPECT_LE ((double) peak, c.ceilingDb) << c.line << "\n" << ours.out;
        }
    }

    // The parameter file the app loads: the volume and the hard limit
    // reported. At -11 LUFS the limiter works hard, and the hard limit still
    // keeps the ceiling in the file: it stays where --ceiling put it.
    const auto saved = ParameterFile::read (folder.getChildFile ("b.mem"));
    // b.mem was written by case b, the only case with --save-params.
    ASSERT_TRUE (saved.has_value());
    // This repeats case b's settings without --save-params, to get its report to compare with the
    // saved file.
    const auto run = runCli (folder, "export in.wav d.wav --target-lufs -11 --ceiling -1");
    // Exact equality: the saved file holds the same volume the report prints.
    EXPECT_EQ (saved->masterVolumeDb, masterVolumeFrom (run.out));
    EXPECT_EQ (saved->limiterMode, limiterHard);
    const auto reportedLimit = run.out.fromFirstOccurrenceOf ("the hard limit at ", false, false).getDoubleValue();
    EXPECT_EQ (saved->hardLimitDb, reportedLimit) << run.out;
    EXPECT_EQ (saved->hardLimitDb, -1.0) << run.out;
    // This is the first "true peak " in stdout.
    const auto reportedPeak = run.out.fromFirstOccurrenceOf ("true peak ", false, false).getDoubleValue();
    EXPECT_LE (reportedPeak, -1.0) << run.out;

    // Exporting with that file as parameters gives the same audio.
    ASSERT_EQ (runCli (folder, "export in.wav e.wav --params b.mem").exitCode, 0);
    juce::MemoryBlock d, e;
    ASSERT_TRUE (folder.getChildFile ("d.wav").loadFileAsData (d) && folder.getChildFile ("e.wav").loadFileAsData (e));
    EXPECT_TRUE (d == e);
}

/** Six different tracks exported to a target loudness into one folder at
    once, each by its own process: each search works on files of its own, so
    every output is byte for byte what its export gives alone, and nothing
    is left beside them. */
TEST (LoudnessCommands, TargetExportsSideBySideInOneFolderGetWhatEachGetsAlone)
{
    const auto inputs = freshFolder ("cli-loudness", "side-by-side-inputs");
    // The inputs are shared; the alone and the together runs write into separate folders, so their
    // outputs can be compared.
    const auto alone = freshFolder ("cli-loudness", "side-by-side-alone");
    const auto together = freshFolder ("cli-loudness", "side-by-side");
    constexpr int numTracks = 6;
    std::set<juce::String> outputs;

    for (int i = 0; i < numTracks; ++i)
    {
        const auto input = inputs.getChildFile ("in" + juce::String (i) + ".wav");
        // Track i has a level of -24 + 3i dB, from -24 to -9, and its own seed from 10 to 15, so
        // every track is different.
        ASSERT_TRUE (writeAudioFile (input, makeProgramme (44100.0, 3.0, -24.0 + 3.0 * i, 10 + (unsigned int) i), 44100.0, 24));
        outputs.insert ("out" + juce::String (i) + ".wav");
    }

    auto commandFor = [&] (int i)
    {
        // The input path is absolute, so the same command works from either folder. The output
        // name is relative, so it lands in the working folder.
        return "export '" + inputs.getChildFile ("in" + juce::String (i) + ".wav").getFullPathName() + "' out" + juce::String (i)
               + ".wav --target-lufs -16";
    };

    std::vector<CliRun> runsAlone;

    for (int i = 0; i < numTracks; ++i)
        runsAlone.push_back (runCli (alone, commandFor (i)));

    std::vector<std::unique_ptr<CliProcess>> processes;

    for (int i = 0; i < numTracks; ++i)
        processes.push_back (std::make_unique<CliProcess> (together, commandFor (i), juce::String (i)));

    for (int i = 0; i < numTracks; ++i)
    {
        SCOPED_TRACE (i);
        // The processes are collected in order; finish waits for each one in turn.
        const auto run = processes[(size_t) i]->finish();
        ASSERT_EQ (runsAlone[(size_t) i].exitCode, 0) << runsAlone[(size_t) i].err;
        ASSERT_EQ (run.exitCode, 0) << run.err;
        EXPECT_EQ (masterVolumeFrom (run.out), masterVolumeFrom (runsAlone[(size_t) i].out)) << run.out;

        juce::MemoryBlock a, b;
        const auto name = "out" + juce::String (i) + ".wav";
        ASSERT_TRUE (alone.getChildFile (name).loadFileAsData (a) && together.getChildFile (name).loadFileAsData (b));
        EXPECT_TRUE (a == b);
    }

    // The folder must hold exactly out0.wav to out5.wav, so no working file of any search is left
    // behind.
    EXPECT_EQ (folderEntries (together), outputs);
}

TEST (LoudnessCommands, AnUnreachableTargetExitsWithFourAndWritesNothing)
{
    const auto folder = freshFolder ("cli-loudness", "unreachable");
    // A quiet track at -50 dB and a loud one at -10 dB give targets out of reach in both
    // directions.
    ASSERT_TRUE (writeAudioFile (folder.getChildFile ("quiet.wav"), makeProgramme (44100.0, 3.0, -50.0, 4), 44100.0, 24));
    ASSERT_TRUE (writeAudioFile (folder.getChildFile ("loud.wav"), makeProgramme (44100.0, 3.0, -10.0, 5), 44100.0, 24));
    ASSERT_TRUE (folder.getChildFile ("out").createDirectory());
    const auto before = folderEntries (folder);

    struct Case
    {
        const char* line;
        const char* says;
    };

    // The cases: the quiet track cannot be raised to -8 LUFS under a -1 ceiling, the loud one
    // cannot be brought down to -60 LUFS, and the album cannot reach -3 LUFS.
    for (const auto& [line, says] :
         { Case{ "export quiet.wav o.wav --target-lufs -8 --ceiling -1 --save-params o.mem", "cannot be reached" },
           Case{ "export loud.wav o.wav --target-lufs -60", "cannot be reached" },
           Case{ "export --album --target-lufs -3 --ceiling -1 --out-dir out quiet.wav loud.wav", "cannot be reached" } })
    {
        const auto run = runCli (folder, line);
        EXPECT_EQ (run.exitCode, 4) << line << "\n" << run.err;
        EXPECT_TRUE (isOneErrorLine (run.err)) << run.err;
        EXPECT_TRUE (run.err.contains (says)) << run.err;
        EXPECT_TRUE (run.err.contains ("LUFS")) << run.err;
        EXPECT_TRUE (run.out.isEmpty());
        // Nothing is written, not even the o.mem that --save-params asked for.
        EXPECT_EQ (folderEntries (folder), before) << line;
        EXPECT_TRUE (folderEntries (folder.getChildFile ("out")).empty()) << line;
    }

    // The loudness reported is that of an export at the end of the range.
    const auto run = runCli (folder, "export quiet.wav o.wav --target-lufs -8");
    const double reached = run.err.fromFirstOccurrenceOf ("the loudness is ", false, false).getDoubleValue();
    // max.mem is not there yet, so this must fail with exit code 2 for a missing file.
    ASSERT_EQ (runCli (folder, "export quiet.wav limit.wav --params max.mem").exitCode, 2) << "no such file yet";
    // The test takes masterVolumeDb=18 as the end of the range, matching the export that produced
    // the reported loudness.
    ASSERT_EQ (runCli (folder, "params --write max.mem masterVolumeDb=18").exitCode, 0);
    ASSERT_EQ (runCli (folder, "export quiet.wav limit.wav --params max.mem").exitCode, 0);
    // An export at that volume, measured by ffmpeg, must match the reported loudness within 0.2
    // LU.
    EXPECT_NEAR (measureWithFfmpeg (folder.getChildFile ("limit.wav")).integratedLufs, reached, 0.2);
}

/** Album figures, gated over every file as one stream, agree with ffmpeg
    measuring the files played one after another; an album export keeps the
    files' distances and brings the album to the target. */
TEST (LoudnessCommands, AlbumsAgreeWithFfmpegOnTheFilesInARow)
{
    const auto folder = freshFolder ("cli-loudness", "album");
    juce::Array<juce::File> inputs;
    const double levels[] = { -22.0, -30.0, -26.0 };

    for (int i = 0; i < 3; ++i)
    {
        inputs.add (folder.getChildFile ("track" + juce::String (i + 1) + ".wav"));
        // The tracks last 4, 5 and 6 s and use seeds 10 to 12.
        ASSERT_TRUE (writeAudioFile (inputs.getLast(), makeProgramme (44100.0, 4.0 + i, levels[i], 10 + (unsigned int) i), 44100.0, 24));
    }

    const auto analysis = runCli (folder, "analyze --album track1.wav track2.wav track3.wav --bypass --json");
    ASSERT_EQ (analysis.exitCode, 0) << analysis.err;
    const auto json = juce::JSON::parse (analysis.out);
    ASSERT_EQ (json["files"].size(), 3) << analysis.out;

    // ffmpeg concatenates the three inputs into one stream and measures them as a single
    // programme.
    const auto together = measureWithFfmpeg (inputs);
    ASSERT_TRUE (together.ok);
    const double album = json["album"]["integratedLufs"];
    std::printf ("[ ffmpeg ] album integrated: ours %.2f LUFS, ffmpeg on the files in a row %.1f LUFS\n", album, together.integratedLufs);
    // The album's integrated loudness must agree with ffmpeg within 0.1 LU.
    EXPECT_NEAR (album, together.integratedLufs, 0.1);
    EXPECT_NEAR ((double) json["album"]["maxTruePeakDb"], together.truePeakDb, 0.3);

    // -100 dB is a floor for the running maximum.
    double loudestFile = -100.0;

    for (int i = 0; i < 3; ++i)
        loudestFile = juce::jmax (loudestFile, (double) json["files"][i]["maxTruePeakDb"]);

    // Exact equality: the album's peak is the largest of the files' peaks.
    EXPECT_EQ ((double) json["album"]["maxTruePeakDb"], loudestFile);
    // The levels lie up to 8 dB apart, so the album's loudness range must exceed 3 LU.
    EXPECT_GT ((double) json["album"]["loudnessRangeLu"], 3.0);

    ASSERT_TRUE (folder.getChildFile ("out").createDirectory());
    const auto exported = runCli (folder, "export --album --target-lufs -16 --out-dir out track1.wav track2.wav track3.wav");
    ASSERT_EQ (exported.exitCode, 0) << exported.err;
    // The out folder must hold exactly the three input names, and nothing else.
    EXPECT_EQ (folderEntries (folder.getChildFile ("out")), (std::set<juce::String> { "track1.wav", "track2.wav", "track3.wav" }));

    juce::Array<juce::File> outputs;

    for (int i = 0; i < 3; ++i)
        outputs.add (folder.getChildFile ("out").getChildFile (inputs[i].getFileName()));

    const auto albumOut = measureWithFfmpeg (outputs);
    std::printf ("[ ffmpeg ] album export to -16 LUFS: ffmpeg on the files in a row %.1f LUFS\n", albumOut.integratedLufs);
    EXPECT_NEAR (albumOut.integratedLufs, -16.0, 0.2);

    // One volume for all: each file moved by the same amount.
    const double shift = measureWithFfmpeg (outputs[0]).integratedLufs - measureWithFfmpeg (inputs[0]).integratedLufs;

    for (int i = 1; i < 3; ++i)
        EXPECT_NEAR (measureWithFfmpeg (outputs[i]).integratedLufs - measureWithFfmpeg (inputs[i]).integratedLufs, shift, 0.2) << i;
}

} // namespace
} // namespace vellicor
