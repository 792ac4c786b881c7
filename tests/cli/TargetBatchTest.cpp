// SPDX-License-Identifier: GPL-3.0-or-later
// export --target-lufs over many files: each file brought to the target on
// its own in a batch, and the same under GNU parallel as the README's
// catalogue recipe runs it, byte for byte the files a single export writes.

#include "CliProcess.h"
#include "TestSignals.h"
#include "engine/GatedLoudnessMeter.h"
#include "offline/AudioFixtures.h"

#include <gtest/gtest.h>

namespace vellicor
{
namespace
{
using clitest::args;
using clitest::linesOf;
using clitest::runCli;
using test::folderEntries;
using test::freshFolder;

bool sameBytes (const juce::File& a, const juce::File& b)
{
    juce::MemoryBlock x, y;
    return a.loadFileAsData (x) && b.loadFileAsData (y) && x == y;
}

/** The integrated loudness of a file's own channels, as the target search measures it. */
double loudnessOf (const juce::File& file)
{
    auto decoded = test::readAudioFile (file);
    GatedLoudnessMeter meter;
    meter.prepare (decoded.sampleRate);
    meter.process (juce::AudioSourceChannelInfo (&decoded.samples, 0, decoded.samples.getNumSamples()));
    return meter.getIntegratedLufs();
}

const juce::StringArray tracks{ "quiet.wav", "middle.wav", "loud.wav" };

void writeTracks (const juce::File& folder)
{
    const double levels[] = { -24.0, -18.0, -8.0 };

    for (int i = 0; i < tracks.size(); ++i)
        ASSERT_TRUE (test::writeAudioFile (folder.getChildFile (tracks[i]),
                                           test::makeProgramme (44100.0, 4.0, levels[i], 30 + (unsigned) i), 44100.0, 24));
}

TEST (TargetBatch, EachFileReachesTheTargetOnItsOwn)
{
    const auto folder = freshFolder ("cli-target-batch", "batch");
    writeTracks (folder);
    ASSERT_TRUE (folder.getChildFile ("batch").createDirectory());

    const auto run = runCli (folder, args ("export --target-lufs -16 --ceiling -1 --out-dir batch -j 2 --json " +
                                           tracks.joinIntoString (" ") + " missing.wav"));
    EXPECT_EQ (run.exitCode, 2) << "the worst of the files': the missing one\n" << run.err;
    EXPECT_EQ (linesOf (run.err).size(), 1) << run.err;
    EXPECT_TRUE (run.err.contains ("missing.wav")) << run.err;

    const auto lines = linesOf (run.out);
    ASSERT_EQ (lines.size(), tracks.size()) << run.out;
    std::set<double> volumes;

    for (const auto& line : lines)
    {
        const auto json = juce::JSON::parse (line);
        ASSERT_TRUE (json.isObject()) << line;
        EXPECT_EQ ((double) json["targetLufs"], -16.0);
        volumes.insert ((double) json["masterVolumeDb"]);
    }

    EXPECT_EQ (volumes.size(), (size_t) 3) << "a volume of its own for each file";

    for (const auto& name : tracks)
    {
        SCOPED_TRACE (name);
        const auto output = folder.getChildFile ("batch").getChildFile (name);
        EXPECT_NEAR (loudnessOf (output), -16.0, 0.1);

        // The file a single export to the target writes.
        ASSERT_EQ (runCli (folder, args ("export " + name + " single-" + name + " --target-lufs -16 --ceiling -1")).exitCode, 0);
        EXPECT_TRUE (sameBytes (output, folder.getChildFile ("single-" + name)));
    }

    EXPECT_EQ (folderEntries (folder.getChildFile ("batch")), std::set<juce::String> (tracks.begin(), tracks.end()))
        << "no work file is left";
}

/** The README's recipe on this machine: one job per file under GNU parallel,
    results from the JSON lines and the job log, the failed job run again. */
TEST (TargetBatch, CatalogueRecipe)
{
    if (juce::File ("/usr/bin/parallel").existsAsFile() == false)
        GTEST_FAIL() << "GNU parallel is not installed (scripts/install-deps.sh installs it)";

    const auto folder = freshFolder ("cli-target-batch", "catalogue");
    writeTracks (folder);
    ASSERT_TRUE (folder.getChildFile ("bad.wav").replaceWithText ("not audio"));
    // Absolute names, as find gives them: a job may run in another folder.
    juce::StringArray todo;

    for (const auto& name : tracks)
        todo.add (folder.getChildFile (name).getFullPathName());

    todo.add (folder.getChildFile ("bad.wav").getFullPathName());
    ASSERT_TRUE (folder.getChildFile ("todo.txt").replaceWithText (todo.joinIntoString ("\n") + "\n", false, false, "\n"));

    for (const auto* name : { "masters", "reference" })
        ASSERT_TRUE (folder.getChildFile (name).createDirectory());

    auto shell = [&] (const juce::String& command)
    {
        juce::ChildProcess process;
        const auto line = "cd '" + folder.getFullPathName() + "' && " + command + " < /dev/null 2> stderr.txt";
        EXPECT_TRUE (process.start (juce::StringArray{ "/bin/sh", "-c", line }, 0));
        EXPECT_TRUE (process.waitForProcessToFinish (300000));
        return (int) process.getExitCode();
    };

    const juce::String cli (VELLICOR_CLI_PATH);
    const int failures = shell ("parallel --will-cite -S : -j 2 --joblog jobs.log --halt never " + cli +
                                " export --target-lufs -14 --ceiling -1 --json -j 1 --out-dir " +
                                folder.getChildFile ("masters").getFullPathName() + " {} :::: todo.txt > results.jsonl");
    EXPECT_EQ (failures, 1) << "parallel's exit code counts the failed jobs";

    // The job log: every file's exit code; only the unreadable one failed, with 2.
    auto exitCodes = [&]
    {
        std::map<juce::String, int> codes;
        auto rows = juce::StringArray::fromLines (folder.getChildFile ("jobs.log").loadFileAsString().trimEnd());
        const auto header = juce::StringArray::fromTokens (rows[0], "\t", "");
        rows.remove (0);

        for (const auto& row : rows)
        {
            const auto fields = juce::StringArray::fromTokens (row, "\t", "");
            codes[fields[header.indexOf ("Command")].fromLastOccurrenceOf ("/", false, false).unquoted()] =
                fields[header.indexOf ("Exitval")].getIntValue();
        }

        return codes;
    };

    EXPECT_EQ (exitCodes(),
               (std::map<juce::String, int>{ { "quiet.wav", 0 }, { "middle.wav", 0 }, { "loud.wav", 0 }, { "bad.wav", 2 } }));

    // Fixed, only the failed job runs again, its result appended.
    ASSERT_TRUE (folder.getChildFile ("middle.wav").copyFileTo (folder.getChildFile ("bad.wav")));
    EXPECT_EQ (shell ("parallel --will-cite --retry-failed --joblog jobs.log >> results.jsonl"), 0);
    EXPECT_EQ (exitCodes()["bad.wav"], 0);

    // One JSON line per file written, naming it.
    std::set<juce::String> outputs;

    for (const auto& line : linesOf (folder.getChildFile ("results.jsonl").loadFileAsString()))
    {
        const auto json = juce::JSON::parse (line);
        ASSERT_TRUE (json.isObject()) << line;
        EXPECT_NEAR ((double) json["reachedLufs"], -14.0, 0.1) << line;
        outputs.insert (juce::File (json["output"].toString()).getFileName());
    }

    const std::set<juce::String> expected{ "quiet.wav", "middle.wav", "loud.wav", "bad.wav" };
    EXPECT_EQ (outputs, expected);

    // Byte for byte what one export --out-dir on one machine writes.
    ASSERT_EQ (runCli (folder, args ("export --target-lufs -14 --ceiling -1 --out-dir reference " + tracks.joinIntoString (" ") +
                                     " bad.wav"))
                   .exitCode,
               0);
    EXPECT_EQ (folderEntries (folder.getChildFile ("masters")), expected);

    for (const auto& name : expected)
        EXPECT_TRUE (sameBytes (folder.getChildFile ("masters").getChildFile (name),
                                folder.getChildFile ("reference").getChildFile (name)))
            << name;
}

} // namespace
} // namespace vellicor
