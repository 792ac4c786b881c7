// SPDX-License-Identifier: GPL-3.0-or-later
// vellicor-cli with several inputs, run as a separate process: failures of
// one file, output naming, files run side by side, JSON lines and refused
// name clashes.

#include "CliProcess.h"
#include "offline/AudioFixtures.h"

#include <gtest/gtest.h>

#include <csignal>

namespace vellicor
{
namespace
{
using test::folderEntries;
using test::freshFolder;
using test::makeNoise;
using test::readAudioFile;
using test::writeAudioFile;

using clitest::args;
using clitest::linesOf;

/** Runs the tool to the end in a folder, arguments split at spaces. */
clitest::CliRun runCli (const juce::File& folder, const juce::String& line)
{
    // args splits at spaces and keeps quoted text together. Two spaces in a row give an empty
    // token, as when an empty option string is joined between spaces ("--out-dir out " + "" + "
    // in/first.wav").
    auto arguments = args (line);
    // Empty tokens are dropped here, so they never reach the tool as empty arguments. The probe
    // cases that need an empty argument call clitest::runCli directly.
    arguments.removeEmptyStrings();
    return clitest::runCli (folder, arguments);
}

/** Short, different noise tracks, so that a mix-up of files shows. */
void writeTracks (const juce::File& folder, const juce::StringArray& names, int bitsPerSample = 16)
{
    // Each index changes every argument of makeNoise, so no two tracks match. The length grows by
    // 4410 frames per index: i = 0 gives 22050 frames and i = 2 gives 22050 + 8820 = 30870. A
    // length check alone therefore tells which input an output came from.
    for (int i = 0; i < names.size(); ++i)
        ASSERT_TRUE (writeAudioFile (folder.getChildFile (names[i]),
                                     makeNoise (2, 22050 + 4410 * i, 0.2f + 0.1f * (float) i, i + 1), 44100.0, bitsPerSample));
}

// Runs four batches that mix good inputs with an unreadable text file, a three-channel file and an
// output that cannot be written. It checks the exit code, one error line per bad input, that every
// good input was still done, and that no failed input left an output.
TEST (BatchRunner, AFailingFileDoesNotStopTheOthers)
{
    struct Case
    {
        const char* arguments;
        int exitCode;
        // These inputs must each be named in exactly one error line. An export whose target is
        // blocked counts as bad here too, as two.wav does in the third case.
        juce::StringArray badInputs;
    };

    // out/two.wav is a folder, which an export may not replace: an output error
    // (3) beside the input errors (2) of the damaged and the three-channel file.
    const std::vector<Case> cases{
        { "analyze -j 2 one.wav text.wav two.wav three.wav", 2, { "text.wav", "three.wav" } },
        { "analyze --json -j 1 one.wav text.wav two.wav", 2, { "text.wav" } },
        { "export -j 2 --out-dir out one.wav text.wav two.wav three.wav", 3, { "text.wav", "two.wav", "three.wav" } },
        { "export -j 1 --out-dir out text.wav one.wav", 2, { "text.wav" } },
    };

    // Every case writes its inputs again, so the outputs of an earlier export case cannot stand in
    // for the current one's.
    for (const auto& c : cases)
    {
        const auto folder = freshFolder ("cli-batch", "failing");
        writeTracks (folder, { "one.wav", "two.wav" });
        ASSERT_TRUE (writeAudioFile (folder.getChildFile ("three.wav"), makeNoise (3, 4096, 0.3f), 44100.0, 16));
        ASSERT_TRUE (folder.getChildFile ("text.wav").replaceWithText ("no audio here"));
        // The out folder is made for every case, analyze ones included, so the checks after the
        // run can look into it. The folder at out/two.wav makes two.wav fail in the third case;
        // the fourth case, without two.wav, never meets it.
        ASSERT_TRUE (folder.getChildFile ("out/two.wav").createDirectory());

        const auto run = runCli (folder, c.arguments);
        EXPECT_EQ (run.exitCode, c.exitCode) << c.arguments << "\n" << run.err;

        // One error line per bad input, naming it.
        const auto errors = linesOf (run.err);
        // The count must equal the bad inputs exactly, so a summary line or a second line for one
        // input fails the case. linesOf drops empty lines first.
        EXPECT_EQ (errors.size(), c.badInputs.size()) << c.arguments << "\n" << run.err;

        for (const auto& bad : c.badInputs)
        {
            // A line counts when it starts with "Error: " and contains the input's name up to its
            // first dot, e.g. "text" for text.wav. The line may therefore show the path in any
            // form.
            const auto named = std::count_if (errors.begin(), errors.end(),
                                              [&] (const juce::String& line) {
                                                  return line.startsWith ("Error: ") &&
                                                         line.contains (bad.upToFirstOccurrenceOf (".", false, false));
                                              });
            // Exactly one: no line naming the input fails, and so do two.
            EXPECT_EQ (named, 1) << c.arguments << ": " << bad << "\n" << run.err;
        }

        // The good inputs were all done.
        const bool isExport = juce::String (c.arguments).startsWith ("export");

        // Only inputs that the case lists and does not expect to fail are checked. In the third
        // case two.wav is skipped as bad; in the fourth it is skipped as not listed.
        for (const auto* good : { "one.wav", "two.wav" })
        {
            if (! juce::String (c.arguments).contains (good) || c.badInputs.contains (good))
                continue;

            // An export counts as done when its output under out has the input's length. An
            // analysis counts as done when stdout holds the input's full path.
            if (isExport)
                EXPECT_EQ (readAudioFile (folder.getChildFile ("out").getChildFile (good)).length,
                           readAudioFile (folder.getChildFile (good)).length)
                    << c.arguments << ": " << good;
            else
                EXPECT_TRUE (run.out.contains (folder.getChildFile (good).getFullPathName())) << c.arguments << ": " << good;
        }

        // In every case the blocking folder is still a folder and the two bad inputs have no
        // output, so a failed input writes nothing into out.
        EXPECT_TRUE (folder.getChildFile ("out/two.wav").isDirectory()) << c.arguments;
        EXPECT_FALSE (folder.getChildFile ("out/text.wav").exists()) << c.arguments;
        EXPECT_FALSE (folder.getChildFile ("out/three.wav").exists()) << c.arguments;
    }
}

// Exports three inputs of three formats, from two folders, into one out folder under each output
// format. It checks that each output is named after its input with the format's extension and
// keeps the input's length, channels and rate.
TEST (BatchRunner, OutDirNamesEachOutputAfterItsInput)
{
    struct Case
    {
        const char* options;
        const char* extension;
        const char* formatName;
    };

    // The empty options of the first case leave the default format, WAV. The double space this
    // leaves in the command line is removed by runCli above.
    const std::vector<Case> cases{
        { "", ".wav", "WAV" },
        { "--format aiff", ".aiff", "AIFF" },
        { "--format flac --bits 16", ".flac", "FLAC" },
    };

    for (const auto& c : cases)
    {
        const auto folder = freshFolder ("cli-batch", "naming");
        ASSERT_TRUE (folder.getChildFile ("in").createDirectory());
        ASSERT_TRUE (folder.getChildFile ("out").createDirectory());
        // The inputs come from in and from the working folder, yet out must hold just first,
        // second and third with the new extension.
        writeTracks (folder.getChildFile ("in"), { "first.wav", "second.aiff" });
        // third.flac is mono at 48000 Hz, unlike the stereo 44100 Hz tracks, so a changed channel
        // count or rate would show.
        ASSERT_TRUE (writeAudioFile (folder.getChildFile ("third.flac"), makeNoise (1, 8000, 0.4f, 9), 48000.0, 16));

        const auto run =
            runCli (folder, "export --out-dir out " + juce::String (c.options) + " in/first.wav in/second.aiff third.flac");
        // ASSERT, since the files checked below exist only after a successful run.
        ASSERT_EQ (run.exitCode, 0) << c.options << "\n" << run.err;
        EXPECT_TRUE (run.err.isEmpty()) << c.options;

        // The exact set is required: a leftover temporary file, or an output under the input's own
        // extension (e.g. second.aiff when the format is WAV), fails the case.
        const std::set<juce::String> expected{ juce::String ("first") + c.extension, juce::String ("second") + c.extension,
                                               juce::String ("third") + c.extension };
        EXPECT_EQ (folderEntries (folder.getChildFile ("out")), expected) << c.options;

        const std::vector<std::pair<juce::File, juce::String>> pairs{
            { folder.getChildFile ("in/first.wav"), "first" },
            { folder.getChildFile ("in/second.aiff"), "second" },
            { folder.getChildFile ("third.flac"), "third" },
        };

        // The format is checked by name, ignoring case, and length, channels and rate must equal
        // the input's. A format change alone must not resample or remix.
        for (const auto& [source, stem] : pairs)
        {
            const auto input = readAudioFile (source);
            const auto output = readAudioFile (folder.getChildFile ("out").getChildFile (stem + c.extension));
            EXPECT_EQ (output.formatName.containsIgnoreCase (c.formatName), true)
                << c.options << ": " << stem << " " << output.formatName;
            EXPECT_EQ (output.length, input.length) << c.options << ": " << stem;
            EXPECT_EQ (output.numChannels, input.numChannels) << c.options << ": " << stem;
            EXPECT_EQ (output.sampleRate, input.sampleRate) << c.options << ": " << stem;
        }
    }
}

// Exports five 24-bit tracks with dither and resampling, once with one job, once with two, and
// c.wav once on its own. It requires byte-identical results, so the output may not depend on which
// file runs beside which.
TEST (BatchRunner, FilesSideBySideWriteTheBytesOfFilesOneByOne)
{
    const auto folder = freshFolder ("cli-batch", "parallel");
    const juce::StringArray names{ "a.wav", "b.wav", "c.wav", "d.wav", "e.wav" };
    // 24-bit sources, so --bits 16 has to reduce the depth and the dither actually does work.
    writeTracks (folder, names, 24);

    for (const auto* out : { "one", "two", "single" })
        ASSERT_TRUE (folder.getChildFile (out).createDirectory());

    // 16-bit with dither, resampled, the whole chain on.
    const juce::String options ("--bits 16 --dither tpdf --rate 48000 ");
    // The three runs are -j 1, -j 2, and c.wav alone with a target path instead of --out-dir.
    ASSERT_EQ (runCli (folder, "export -j 1 --out-dir one " + options + names.joinIntoString (" ")).exitCode, 0);
    ASSERT_EQ (runCli (folder, "export -j 2 --out-dir two " + options + names.joinIntoString (" ")).exitCode, 0);
    ASSERT_EQ (runCli (folder, "export " + options + "c.wav single/c.wav").exitCode, 0);

    for (const auto& name : names)
    {
        juce::MemoryBlock one, two;
        ASSERT_TRUE (folder.getChildFile ("one").getChildFile (name).loadFileAsData (one)) << name;
        ASSERT_TRUE (folder.getChildFile ("two").getChildFile (name).loadFileAsData (two)) << name;
        // More than 44 bytes, the size of a bare canonical WAV header, so two equally empty or
        // header-only files cannot pass the comparison below.
        EXPECT_GT (one.getSize(), 44u) << name;
        EXPECT_TRUE (one == two) << name;
    }

    juce::MemoryBlock batch, single;
    ASSERT_TRUE (folder.getChildFile ("two/c.wav").loadFileAsData (batch));
    ASSERT_TRUE (folder.getChildFile ("single/c.wav").loadFileAsData (single));
    // The batch output of c.wav must match the single run byte for byte.
    EXPECT_TRUE (batch == single);
}

// Analyzes three tracks with two jobs in JSON form. It checks for one object per input on stdout,
// each naming its input by full path and carrying the same figures as an analysis of that input
// alone.
TEST (BatchRunner, JsonLinesNameTheirInputAndCarryItsFigures)
{
    const auto folder = freshFolder ("cli-batch", "json");
    const juce::StringArray names{ "quiet.wav", "middle.wav", "loud.wav" };
    writeTracks (folder, names);

    const auto run = runCli (folder, "analyze --json -j 2 " + names.joinIntoString (" "));
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_EQ (linesOf (run.err).size(), 1) << run.err; // the factory settings' note, nothing else
    EXPECT_TRUE (run.err.startsWith ("Note: ")) << run.err;

    const auto lines = linesOf (run.out);
    // One line per input: each result is a single line of JSON, not a pretty-printed object.
    ASSERT_EQ (lines.size(), names.size()) << run.out;
    std::set<juce::String> inputsSeen;

    for (const auto& line : lines)
    {
        // Each line must parse on its own, so two results that ran side by side may not share or
        // split a line.
        const auto parsed = juce::JSON::parse (line);
        ASSERT_TRUE (parsed.isObject()) << line;
        const auto input = parsed["input"].toString();
        inputsSeen.insert (input);

        // The same figures as that file analyzed on its own.
        const auto alone = juce::JSON::parse (clitest::runCli (folder, { "analyze", "--json", input }).out);
        // The lone run takes the full path from the batch line as its input and runs in the same
        // folder.
        ASSERT_TRUE (alone.isObject()) << input;

        // The figures are compared as strings, so the lone run must print each one exactly as the
        // batch does, not merely close to it.
        for (const auto* figure :
             { "maxTruePeakDb", "integratedLufs", "maxMomentaryLufs", "maxShortTermLufs", "loudnessRangeLu", "lengthInSamples" })
            EXPECT_EQ (parsed[figure].toString(), alone[figure].toString()) << input << " " << figure;
    }

    std::set<juce::String> expected;

    for (const auto& name : names)
        expected.insert (folder.getChildFile (name).getFullPathName());

    // A set is used because -j 2 may finish the inputs in any order. Equal sets mean each input
    // appeared and no other did; the line count above rules out one input appearing twice.
    EXPECT_EQ (inputsSeen, expected);
}

// Every case is refused as a whole: its exit code, one error line, nothing on stdout, and the
// folders exactly as before, with the existing out/a.wav still holding its text.
TEST (BatchRunner, ClashesAndBadOptionsAreRefusedBeforeAnyWork)
{
    const auto folder = freshFolder ("cli-batch", "refused");
    writeTracks (folder, { "a.wav", "b.wav" });
    // a.flac shares the stem of a.wav, so the first case would send both to out/a.wav.
    ASSERT_TRUE (writeAudioFile (folder.getChildFile ("a.flac"), makeNoise (2, 4096, 0.5f, 5), 44100.0, 16));
    ASSERT_TRUE (folder.getChildFile ("out").createDirectory());
    // An existing target in out, which no refused case may overwrite or remove.
    ASSERT_TRUE (folder.getChildFile ("out/a.wav").replaceWithText ("keep me"));
    // Taken once, before all cases, so a case that leaves a file behind also fails every case
    // after it.
    const auto before = folderEntries (folder);

    struct Case
    {
        const char* arguments;
        int exitCode;
    };

    // Exit code 1 covers a name clash, one input listed twice (a.flac and ./a.flac, a.wav and
    // ./a.wav), a job count of 0 or not a number, and --timeline, --save-params or export without
    // --out-dir given with two inputs. Exit code 3 covers an out folder that does not exist.
    const std::vector<Case> cases{
        { "export --out-dir out b.wav a.wav a.flac", 1 },
        { "export --out-dir out --format flac a.flac b.wav ./a.flac", 1 },
        { "analyze a.wav b.wav ./a.wav", 1 },
        { "analyze -j 0 a.wav b.wav", 1 },
        { "analyze -j two a.wav b.wav", 1 },
        { "analyze --timeline t.csv a.wav b.wav", 1 },
        { "export -j 2 a.wav b.wav", 1 },
        { "export --out-dir out --target-lufs -14 --save-params s.mem a.wav b.wav", 1 },
        { "export --out-dir nowhere a.wav b.wav", 3 },
    };

    for (const auto& c : cases)
    {
        const auto run = runCli (folder, c.arguments);
        EXPECT_EQ (run.exitCode, c.exitCode) << c.arguments << "\n" << run.err;
        EXPECT_EQ (linesOf (run.err).size(), 1) << c.arguments << "\n" << run.err;
        EXPECT_TRUE (run.err.startsWith ("Error: ")) << c.arguments;
        // Nothing on stdout shows that no input was analyzed before the refusal.
        EXPECT_TRUE (run.out.isEmpty()) << c.arguments;
        EXPECT_EQ (folderEntries (folder), before) << c.arguments;
        EXPECT_EQ (folderEntries (folder.getChildFile ("out")), std::set<juce::String>{ "a.wav" }) << c.arguments;
        EXPECT_EQ (folder.getChildFile ("out/a.wav").loadFileAsString(), "keep me") << c.arguments;
    }
}

// For SIGINT and then SIGTERM, signals a two-job export once both outputs are being written. It
// checks that the run ends with 128 + the signal, gives one error line and leaves no output or
// temporary file, while the existing out/a.wav keeps its text.
TEST (BatchRunner, SignalsCancelEveryRunningExportAndLeaveNothingBehind)
{
    for (const int signalNumber : { SIGINT, SIGTERM })
    {
        const auto folder = freshFolder ("cli-batch", "interrupt" + juce::String (signalNumber));
        const juce::StringArray names{ "a.wav", "b.wav", "c.wav" };

        // Sixty-second tracks of 2646000 frames each, resampled to 192000 Hz below, so each export
        // lasts long enough to be caught mid-write.
        for (int i = 0; i < names.size(); ++i)
            ASSERT_TRUE (writeAudioFile (folder.getChildFile (names[i]), makeNoise (2, 60 * 44100, 0.3f, i + 1), 44100.0, 16));

        const auto out = folder.getChildFile ("out");
        ASSERT_TRUE (out.createDirectory());
        // a.wav is also the output name of the first input, so the cancelled run must neither
        // replace it nor delete it.
        ASSERT_TRUE (out.getChildFile ("a.wav").replaceWithText ("keep me"));

        const auto logs = freshFolder ("cli-batch", "interrupt-logs");
        const auto errFile = logs.getChildFile ("err");
        // spawnCli rather than runCli, because the process must be signalled while it runs. Its
        // logs go to a folder other than out, so they do not count as entries there.
        const auto pid =
            clitest::spawnCli (folder, args ("export -j 2 --rate 192000 --out-dir out " + names.joinIntoString (" ")),
                               logs.getChildFile ("out"), errFile);
        ASSERT_GT (pid, 0);

        // Interrupt once both running exports are writing their temporary files.
        const auto hiddenFiles = [&]
        {
            // Counts the entries of out whose names start with a dot, the exports' temporary
            // files.
            const auto entries = folderEntries (out);
            return std::count_if (entries.begin(), entries.end(),
                                  [] (const juce::String& name) { return name.startsWithChar ('.'); });
        };

        // Polls up to 10000 times with a 1 ms sleep each, about ten seconds or more, until two
        // such files exist, one per job.
        for (int i = 0; i < 10000 && hiddenFiles() < 2; ++i)
            juce::Thread::sleep (1);

        // EXPECT rather than ASSERT, so the signal is still sent and the child still ends even if
        // fewer than two appeared.
        EXPECT_EQ (hiddenFiles(), 2);
        ASSERT_EQ (kill (pid, signalNumber), 0);

        // waitForExit gives 128 + n both for a program that exits with that code and for one the
        // signal ended outright, so either passes. After the timeout it gives hung, and the case
        // fails.
        EXPECT_EQ (clitest::waitForExit (pid), 128 + signalNumber);

        const auto err = errFile.loadFileAsString();
        EXPECT_TRUE (err.startsWith ("Error: ")) << err;
        EXPECT_EQ (linesOf (err).size(), 1) << err;
        // Only a.wav remains: the temporary files of both running exports are gone.
        EXPECT_EQ (folderEntries (out), std::set<juce::String>{ "a.wav" });
        EXPECT_EQ (out.getChildFile ("a.wav").loadFileAsString(), "keep me");
    }
}

} // namespace
} // namespace vellicor
