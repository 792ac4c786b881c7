// SPDX-License-Identifier: GPL-3.0-or-later
// What vellicor-cli says about how it measured: the note on factory settings,
// a mono file's two named figures (the mono one against ffmpeg), tracks too
// short to have an integrated loudness, and warnings for limited values.

#include "CliProcess.h"
#include "TestSignals.h"
#include "offline/AudioFixtures.h"
#include "params/ParameterFile.h"

#include <gtest/gtest.h>

namespace vellicor
{
namespace
{
using clitest::args;
using clitest::linesOf;
using clitest::runCli;
using test::freshFolder;
using test::writeAudioFile;

// Runs the vellicor-cli binary with runCli in a fresh folder and checks what it reports about its
// own measuring. A table of command lines pairs each with an exit code, the exact stderr lines and
// fragments that stdout must contain. A second test compares a mono file's two loudness figures
// with ffmpeg's. Each test writes its audio and parameter files first, because every command names
// them by relative path inside that folder. firstChannelOf builds the mono file by copying channel
// 0 of the stereo programme into a one-channel buffer of the same length.
juce::AudioBuffer<float> firstChannelOf (const juce::AudioBuffer<float>& stereo)
{
    juce::AudioBuffer<float> mono (1, stereo.getNumSamples());
    mono.copyFrom (0, 0, stereo, 0, 0, stereo.getNumSamples());
    return mono;
}

TEST (MeasuringNotes, EachRunSaysWhatItMeasuredAndWhatItChanged)
{
    const auto folder = freshFolder ("cli-notes", "table");
    const auto programme = test::makeProgramme (44100.0, 3.0, -20.0, 7);
    ASSERT_TRUE (writeAudioFile (folder.getChildFile ("stereo.wav"), programme, 44100.0, 24));
    ASSERT_TRUE (writeAudioFile (folder.getChildFile ("mono.wav"), firstChannelOf (programme), 44100.0, 24));
    // At 0.3 s this track is expected to have no integrated loudness. The table expects "too
    // short" in text output and null in JSON, for both the integrated figure and the peak to
    // loudness ratio.
    ASSERT_TRUE (
        writeAudioFile (folder.getChildFile ("short.wav"), test::makeProgramme (44100.0, 0.3, -20.0, 8), 44100.0, 24));
    // base.mem holds a default-constructed ParameterSet. The table expects the factory note
    // whenever neither --bypass, --params nor --set is given, and no note when any of them is.
    ASSERT_TRUE (ParameterFile::write (folder.getChildFile ("base.mem"), ParameterSet{}).wasOk());

    const juce::String factoryNote = "Note: measured through the mastering chain at its factory settings, not the file as it is; "
                                     "--bypass measures the file as it is";

    struct Case
    {
        const char* line;
        int exitCode;
        // Compared as a whole list, so an empty list requires stderr to have no lines at all.
        juce::StringArray errLines; // stderr, line for line
        // Each entry only has to appear somewhere in stdout, so the order and the other output are
        // not checked.
        juce::StringArray outHas;
    };

    // Out-of-range or unknown-mode values warn on stderr, use the limited value and still exit 0,
    // for example masterVolumeDb=30 becoming 18. An unknown parameter name is an error with exit
    // code 1.
    const std::vector<Case> cases{
        { "analyze stereo.wav", 0, { factoryNote }, { "Integrated Loudness: " } },
        { "analyze stereo.wav --json", 0, { factoryNote }, { "\"bypass\": false" } },
        { "analyze --album stereo.wav mono.wav", 0, { factoryNote }, { "Album" } },
        { "analyze stereo.wav --bypass", 0, {}, { "Integrated Loudness: " } },
        { "analyze stereo.wav --params base.mem", 0, {}, { "Integrated Loudness: " } },
        { "analyze stereo.wav --set compressorMode=2", 0, {}, { "Integrated Loudness: " } },
        { "analyze mono.wav --bypass",
          0,
          {},
          { "Integrated Loudness (as played on two speakers): ",
            "Integrated Loudness (mono, as streaming services measure): " } },
        { "analyze mono.wav --bypass --json", 0, {}, { "\"channels\": 1", "\"monoIntegratedLufs\": -" } },
        { "analyze short.wav --bypass", 0, {}, { "Integrated Loudness: too short\n", "Peak to Loudness Ratio: too short\n" } },
        { "analyze short.wav --bypass --json", 0, {}, { "\"integratedLufs\": null", "\"peakToLoudnessRatioDb\": null" } },
        { "analyze --album stereo.wav short.wav --bypass", 0, {}, { "  Integrated Loudness: too short\n", "Loudest Track: " } },
        { "params compressorMode=7",
          0,
          { "Warning: compressorMode=7 is not one of its modes (0 to 3); 0 (Off) is used" },
          { "compressorMode = 0 (Off)" } },
        { "params masterVolumeDb=30 highpassOff=2",
          0,
          { "Warning: masterVolumeDb=30 is outside its range (-18 to 18); 18 is used",
            "Warning: highpassOff=2 is not 0 (on) or 1 (off); 0 (on) is used" },
          { "masterVolumeDb = 18" } },
        { "analyze stereo.wav --bypass --set masterVolumeDb=30",
          0,
          { "Warning: masterVolumeDb=30 is outside its range (-18 to 18); 18 is used" },
          {} },
        { "export stereo.wav out.wav --set compressorMode=7",
          0,
          { "Warning: compressorMode=7 is not one of its modes (0 to 3); 0 (Off) is used" },
          { "Exported " } },
        { "export stereo.wav out.wav --set loudness=3",
          1,
          { "Error: Unknown parameter \"loudness\" (\"vellicor-cli params\" lists the names)" },
          {} },
    };

    for (const auto& c : cases)
    {
        const auto run = runCli (folder, args (c.line));
        // Each failure message carries the command line and stderr, so a failing row of the table
        // can be identified.
        EXPECT_EQ (run.exitCode, c.exitCode) << c.line << "\n" << run.err;
        EXPECT_EQ (linesOf (run.err), c.errLines) << c.line << "\n" << run.err;

        for (const auto& expected : c.outHas)
            EXPECT_TRUE (run.out.contains (expected)) << c.line << ": " << expected << "\n" << run.out;
    }

    // The album names its loudest track.
    const auto album = juce::JSON::parse (runCli (folder, args ("analyze --album stereo.wav short.wav --bypass --json")).out);
    // short.wav has no integrated loudness, so stereo.wav is the only track that can be the
    // loudest. The path is compared in full, as the album JSON reports it.
    EXPECT_EQ (album["album"]["loudestTrack"]["input"].toString(), folder.getChildFile ("stereo.wav").getFullPathName());
}

/** A mono file's figure "as streaming services measure" is ffmpeg's, its
    two-speaker figure 3 LU above; an export to a target reads the target by
    the first. */
TEST (MeasuringNotes, AMonoFileHasOneFigurePerMeaning)
{
    const auto folder = freshFolder ("cli-notes", "mono");
    ASSERT_TRUE (writeAudioFile (folder.getChildFile ("mono.wav"),
                                 firstChannelOf (test::makeProgramme (44100.0, 6.0, -22.0, 9)), 44100.0, 24));

    // Analyses the file with --bypass, so the figures are those of the file itself rather than of
    // the mastering chain.
    auto figures = [&] (const char* file)
    {
        const auto run = runCli (folder, { "analyze", file, "--bypass", "--json" });
        EXPECT_EQ (run.exitCode, 0) << run.err;
        return juce::JSON::parse (run.out);
    };

    // Writes master.wav, which the loop then measures alongside the source.
    ASSERT_EQ (runCli (folder, args ("export mono.wav master.wav --target-lufs -16")).exitCode, 0);

    for (const auto* file : { "mono.wav", "master.wav" })
    {
        const auto json = figures (file);
        const double twoSpeakers = json["integratedLufs"];
        const double mono = json["monoIntegratedLufs"];
        const auto ffmpeg = test::measureWithFfmpeg (folder.getChildFile (file));
        ASSERT_TRUE (ffmpeg.ok);
        std::printf ("[ ffmpeg ] %s: mono %.2f LUFS (ffmpeg %.1f), on two speakers %.2f LUFS\n", file, mono,
                     ffmpeg.integratedLufs, twoSpeakers);
        // The mono figure must agree with ffmpeg's reading of the same file to within 0.1 LU.
        EXPECT_NEAR (mono, ffmpeg.integratedLufs, 0.1) << file;
        // 10·log10(2) ≈ 3.01, so a mono figure of -19.00 LUFS expects a two-speaker figure near
        // -15.99 LUFS.
        EXPECT_NEAR (twoSpeakers - mono, 10.0 * std::log10 (2.0), 0.1) << file;
    }

    // The export aimed the mono figure at -16, so on master.wav the two-speaker figure should sit
    // near -12.99 rather than at the target.
    EXPECT_NEAR ((double) figures ("master.wav")["monoIntegratedLufs"], -16.0, 0.1);
}

} // namespace
} // namespace vellicor
