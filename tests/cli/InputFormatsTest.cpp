// SPDX-License-Identifier: GPL-3.0-or-later
// vellicor-cli on the inputs that streaming writers, recorders and Opus
// encoders leave: analysed as the same audio in an ordinary file, with one
// warning for a recording that was not closed, and refused when cut short.

#include "CliProcess.h"
#include "offline/AudioFixtures.h"

#include <gtest/gtest.h>

namespace vellicor
{
namespace
{
using namespace clitest;
using test::freshFolder;
using test::makeNoise;
using test::writeAudioFile;

// Returns true only if bash started the command, the command finished within 120000 ms, and it
// exited with 0; ffmpeg fixtures are made through this.
bool runShell (const juce::String& command)
{
    juce::ChildProcess process;
    return process.start (juce::StringArray{ "bash", "-c", command }) && process.waitForProcessToFinish (120000) &&
           process.getExitCode() == 0;
}

/** The measurements of an analysis, without the file name and the timing. */
juce::String measurements (const juce::String& jsonLine)
{
    const auto json = juce::JSON::parse (jsonLine);
    juce::String text;

    // The keys go out in a fixed order as "key=value " pairs, so two analyses compare as one
    // string and a failure shows every figure.
    for (const auto* key : { "sampleRate", "lengthInSamples", "maxTruePeakDb", "integratedLufs", "maxMomentaryLufs",
                             "maxShortTermLufs", "loudnessRangeLu" })
        text << key << "=" << json[key].toString() << " ";

    return text;
}

TEST (InputFormats, OpenEndedAndSixtyFourBitWavAnalyseAsTheOrdinaryFile)
{
    const auto folder = freshFolder ("cli", "open-ended-wav");
    const auto normal = folder.getChildFile ("normal.wav");
    // The reference is 3 * 44100 + 17 = 132317 frames of stereo noise, written as 16-bit samples.
    ASSERT_TRUE (writeAudioFile (normal, makeNoise (2, 3 * 44100 + 17, 0.5f), 44100.0, 16));

    const auto ffmpeg = "ffmpeg -nostdin -v error -y -i normal.wav ";
    const auto cd = "cd '" + folder.getFullPathName() + "' && ";
    // ffmpeg writes to its standard output through cat, a pipe it cannot seek, so it cannot go
    // back and fill in the header sizes the way it can in an ordinary file.
    ASSERT_TRUE (runShell (cd + ffmpeg + "-f wav - | cat > streamed.wav"));
    // -rf64 always gives the same piped output an RF64 header in place of RIFF.
    ASSERT_TRUE (runShell (cd + ffmpeg + "-rf64 always -f wav - | cat > streamed64.wav"));
    // A seekable file with 64-bit float samples, so the header is complete but the sample format
    // differs.
    ASSERT_TRUE (runShell (cd + ffmpeg + "-c:a pcm_f64le float64.wav"));

    // A recorder stopped before it wrote the sizes: RIFF and data sizes of 0.
    const auto unclosed = folder.getChildFile ("unclosed.wav");
    ASSERT_TRUE (normal.copyFileTo (unclosed));
    {
        juce::MemoryBlock bytes;
        unclosed.loadFileAsData (bytes);
        auto* data = static_cast<char*> (bytes.getData());
        // Offset of the first "data" marker in the file; its size field is the next 4 bytes, and
        // bytes 4 to 7 of the file hold the RIFF size.
        const auto dataChunk = std::search (data, data + bytes.getSize(), "data", "data" + 4) - data;
        std::memset (data + 4, 0, 4);
        std::memset (data + dataChunk + 4, 0, 4);
        ASSERT_TRUE (unclosed.replaceWithData (bytes.getData(), bytes.getSize()));
    }

    // All four variants are compared with this run of the ordinary file.
    const auto reference = runCli (folder, args ("analyze normal.wav --bypass --json"));
    ASSERT_EQ (reference.exitCode, 0) << reference.err;

    for (const auto* name : { "streamed.wav", "streamed64.wav", "float64.wav", "unclosed.wav" })
    {
        SCOPED_TRACE (name);
        const auto run = runCli (folder, args ("analyze " + juce::String (name) + " --bypass --json"));
        ASSERT_EQ (run.exitCode, 0) << run.err;
        EXPECT_EQ (measurements (run.out), measurements (reference.out));

        // Only the unclosed file may warn, with one "Warning: " line; the other files must leave
        // stderr empty.
        if (juce::String (name) == "unclosed.wav")
        {
            EXPECT_TRUE (run.err.startsWith ("Warning: ")) << run.err;
            EXPECT_TRUE (run.err.contains ("not closed")) << run.err;
            // After trimming the end, a newline anywhere would mean more than one line of output.
            EXPECT_EQ (run.err.trimEnd().indexOfChar ('\n'), -1) << run.err;
        }
        else
        {
            EXPECT_TRUE (run.err.isEmpty()) << run.err;
        }
    }

    // The same warning comes once with an export.
    const auto exported = runCli (folder, args ("export unclosed.wav out.wav --bypass"));
    ASSERT_EQ (exported.exitCode, 0) << exported.err;
    EXPECT_EQ (exported.err.trimEnd().indexOfChar ('\n'), -1) << exported.err;
    // Export must give the same single warning, and its text is checked from the start of the
    // line.
    EXPECT_TRUE (exported.err.startsWith ("Warning: Input is a recording that was not closed")) << exported.err;
}

TEST (InputFormats, OpusIsAnalysedAndExportedAndACutOneRefused)
{
    const auto folder = freshFolder ("cli", "opus-input");
    ASSERT_TRUE (writeAudioFile (folder.getChildFile ("source.wav"), makeNoise (2, 3 * 48000, 0.3f), 48000.0, 16));
    const auto cd = "cd '" + folder.getFullPathName() + "' && ";
    ASSERT_TRUE (runShell (cd + "ffmpeg -nostdin -v error -y -i source.wav -c:a libopus -b:a 128k in.opus"));

    const auto analysis = runCli (folder, args ("analyze in.opus --json"));
    ASSERT_EQ (analysis.exitCode, 0) << analysis.err;
    const auto json = juce::JSON::parse (analysis.out);
    // The decoded length must be exactly the source's 3 * 48000 = 144000 samples at 48 kHz.
    EXPECT_EQ ((int) json["lengthInSamples"], 3 * 48000);
    EXPECT_EQ ((double) json["sampleRate"], 48000.0);

    const auto exported = runCli (folder, args ("export in.opus out.wav --bypass"));
    ASSERT_EQ (exported.exitCode, 0) << exported.err;
    EXPECT_TRUE (folder.getChildFile ("out.wav").existsAsFile());

    const auto cut = folder.getChildFile ("cut.opus");
    juce::MemoryBlock bytes;
    folder.getChildFile ("in.opus").loadFileAsData (bytes);
    // Keeping two thirds of the bytes ends the file partway through the stream.
    ASSERT_TRUE (cut.replaceWithData (bytes.getData(), bytes.getSize() * 2 / 3));

    for (const auto* command : { "analyze cut.opus", "export cut.opus cut.wav" })
    {
        SCOPED_TRACE (command);
        const auto run = runCli (folder, args (command));
        // Both commands must exit with 2 and the Opus error, and no cut.wav may exist after either
        // run.
        EXPECT_EQ (run.exitCode, 2);
        EXPECT_TRUE (run.err.startsWith ("Error: The Opus file is cut short")) << run.err;
        EXPECT_FALSE (folder.getChildFile ("cut.wav").exists());
    }
}
} // namespace
} // namespace vellicor
