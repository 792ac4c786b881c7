// SPDX-License-Identifier: GPL-3.0-or-later
// analyze and export with --set name=value: the same set as params --write
// makes from the same changes, byte for byte in the export.

#include "CliProcess.h"
#include "TestSignals.h"
#include "offline/AudioFixtures.h"

#include <gtest/gtest.h>

namespace vellicor
{
namespace
{
using clitest::args;
using clitest::runCli;
using test::freshFolder;

// Loads a whole file into one block so that two outputs can be compared byte for byte with ==.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

TEST (InlineParameters, EqualTheSameChangesWrittenWithParams)
{
    const auto folder = freshFolder ("cli-inline", "table");
    ASSERT_TRUE (
        test::writeAudioFile (folder.getChildFile ("in.wav"), test::makeProgramme (44100.0, 3.0, -22.0, 11), 44100.0, 24));
    // base.mem is written once before the cases so that the "with --params" case can put an inline
    // change on top of it, while its params --write counterpart names the same file as its base.
    ASSERT_EQ (runCli (folder, args ("params --write base.mem compressorMode=3 stereoWidth=1.5")).exitCode, 0);

    // Each case pairs the options given inline to analyze and export with the params --write
    // arguments meant to produce the same set, and with the exit code all runs must share.
    struct Case
    {
        const char* name;
        const char* inline_; // analyze's and export's options
        const char* written; // the same changes for params --write
        int exitCode;
        const char* savedAs; // the --save-params file of inline_, if any
    };

    // The rows cover plain names, indexed array entries (including the --set=name=value spelling),
    // out-of-range values, one name set twice in order, use with --params and with --save-params,
    // and two inputs that both runs must refuse with exit code 1.
    const std::vector<Case> cases{
        { "names", "--set compressorMode=2 --set limiterMode=3", "compressorMode=2 limiterMode=3", 0, nullptr },
        { "arrays", "--set eqOff[0]=0 --set=eqGainDb[0]=-3 --set bandGainDb[3]=1.5",
          "eqOff[0]=0 eqGainDb[0]=-3 bandGainDb[3]=1.5", 0, nullptr },
        { "clamping", "--set masterVolumeDb=-30 --set softThresholdDb=-99 --set compressorMode=7",
          "masterVolumeDb=-30 softThresholdDb=-99 compressorMode=7", 0, nullptr },
        { "in order", "--set masterVolumeDb=4 --set masterVolumeDb=-1.5", "masterVolumeDb=4 masterVolumeDb=-1.5", 0, nullptr },
        { "with --params", "--params base.mem --set masterVolumeDb=-2", "base.mem masterVolumeDb=-2", 0, nullptr },
        { "with --save-params", "--set bandGainDb[1]=2 --save-params saved.mem", "bandGainDb[1]=2", 0, "saved.mem" },
        { "unknown name", "--set loudness=3", "loudness=3", 1, nullptr },
        { "not a number", "--set masterVolumeDb=loud", "masterVolumeDb=loud", 1, nullptr },
    };

    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.name);
        // The index keeps each case's files apart; for example, case 4 writes p4.mem, inline4.wav
        // and ref4.wav, so no case reads another case's output.
        const juce::String index (i);
        const auto written = runCli (folder, args ("params --write p" + index + ".mem " + c.written));
        const auto exported = runCli (folder, args ("export in.wav inline" + index + ".wav " + c.inline_));

        // Exit codes are asserted first, and the failing run's stderr is printed with the failure.
        ASSERT_EQ (written.exitCode, c.exitCode) << written.err;
        ASSERT_EQ (exported.exitCode, c.exitCode) << exported.err;
        // The same warnings, or the same refusal.
        EXPECT_EQ (exported.err, written.err);

        // A refused set must leave neither the export nor the parameter file behind.
        if (c.exitCode != 0)
        {
            EXPECT_FALSE (folder.getChildFile ("inline" + index + ".wav").exists());
            EXPECT_FALSE (folder.getChildFile ("p" + index + ".mem").exists());
            continue;
        }

        // The reference export applies the written file through --params, so matching bytes show
        // that the inline options built the same set.
        ASSERT_EQ (runCli (folder, args ("export in.wav ref" + index + ".wav --params p" + index + ".mem")).exitCode, 0);
        EXPECT_TRUE (bytesOf (folder.getChildFile ("inline" + index + ".wav")) ==
                     bytesOf (folder.getChildFile ("ref" + index + ".wav")));

        // Only the --save-params case checks that the file it saved equals the one params --write
        // produced for the same change.
        if (c.savedAs != nullptr)
            EXPECT_TRUE (bytesOf (folder.getChildFile (c.savedAs)) == bytesOf (folder.getChildFile ("p" + index + ".mem")));

        // analyze takes them alike.
        const auto inlineAnalysis =
            juce::JSON::parse (runCli (folder, args (juce::String ("analyze in.wav --json ") + c.inline_)).out);
        const auto fileAnalysis =
            juce::JSON::parse (runCli (folder, args ("analyze in.wav --json --params p" + index + ".mem")).out);

        // The three figures are compared as strings, so a difference in formatting also fails the
        // test.
        for (const auto* figure : { "maxTruePeakDb", "integratedLufs", "loudnessRangeLu" })
            EXPECT_EQ (inlineAnalysis[figure].toString(), fileAnalysis[figure].toString()) << figure;
    }

    // The set is the same whatever else the export does: with a batch, and before or after the files.
    ASSERT_TRUE (folder.getChildFile ("batch").createDirectory());
    // --set options given before and after the input, together with --out-dir, must combine into
    // the "names" set, so batch/in.wav has to match ref0.wav, which was exported from p0.mem.
    ASSERT_EQ (runCli (folder, args ("export --set compressorMode=2 --out-dir batch in.wav --set limiterMode=3")).exitCode, 0);
    EXPECT_TRUE (bytesOf (folder.getChildFile ("batch/in.wav")) == bytesOf (folder.getChildFile ("ref0.wav")));
}

} // namespace
} // namespace vellicor
