// SPDX-License-Identifier: GPL-3.0-or-later
// vellicor-cli exporting MP3, Ogg Vorbis and Opus: the format from the
// extension, the encoder check's report, and an album that keeps one trim
// for all its files.

#include "CliProcess.h"
#include "formats/Mp3TestSupport.h"

#include <gtest/gtest.h>

namespace vellicor
{
namespace
{
using namespace clitest;
using test::freshFolder;

/** The trim a success line reports ("... after a 0.4 dB trim"); 0 without one. */
double reportedTrim (const juce::String& line)
{
    return line.fromFirstOccurrenceOf ("after a ", false, false).upToFirstOccurrenceOf (" dB trim", false, false).getDoubleValue();
}

TEST (LossyExportCli, TheFormatComesFromTheExtensionAndTheLineTellsTheEncodedTruePeak)
{
    const auto folder = freshFolder ("cli", "lossy-export");
    ASSERT_TRUE (test::writeAudioFile (folder.getChildFile ("in.wav"), test::makeMusicLikeSignal (2, 3 * 44100, 44100.0), 44100.0, 24));
    ASSERT_EQ (runCli (folder, args ("params --write hot.mem masterVolumeDb=12 limiterMode=2 hardLimitDb=-1")).exitCode, 0);

    const struct
    {
        const char* line;
        const char* coding;
    } cases[] = {
        { "export in.wav out.mp3 --params hot.mem", "MP3, 320 kbit/s, 44100 Hz" },
        { "export in.wav out.mp3 --params hot.mem --quality V4", "MP3, VBR V4, 44100 Hz" },
        { "export in.wav out.ogg --params hot.mem", "Ogg Vorbis, quality 6, 44100 Hz" },
        { "export in.wav out.opus --params hot.mem --bitrate 96", "Opus, 96 kbit/s, 48000 Hz" },
        { "export in.wav out.bin --params hot.mem --format opus", "Opus, 160 kbit/s, 48000 Hz" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        const auto run = runCli (folder, args (c.line));
        ASSERT_EQ (run.exitCode, 0) << run.err;
        EXPECT_TRUE (run.err.isEmpty()) << run.err;
        EXPECT_TRUE (run.out.contains (c.coding)) << run.out;
        EXPECT_TRUE (run.out.contains (" frames, encoded true peak ")) << run.out;
        const auto peak = run.out.fromFirstOccurrenceOf ("encoded true peak ", false, false).getDoubleValue();
        EXPECT_LE (peak, -1.0) << run.out;
    }

    // Without the check, or without the hard stage, the file is encoded once
    // and its true peak, as decoded, is given as it is.
    for (const auto* line : { "export in.wav plain.mp3 --params hot.mem --no-encoder-check --json", "export in.wav plain.mp3 --json" })
    {
        SCOPED_TRACE (line);
        const auto run = runCli (folder, args (line));
        ASSERT_EQ (run.exitCode, 0) << run.err;
        const auto json = juce::JSON::parse (run.out);
        EXPECT_EQ ((int) json["encodings"], 1) << run.out;
        EXPECT_EQ ((double) json["encoderTrimDb"], 0.0) << run.out;
        EXPECT_EQ (json["encoding"].toString(), "320 kbit/s") << run.out;
        EXPECT_TRUE (json["bits"].isVoid()) << run.out;
        EXPECT_GT ((double) json["truePeakDb"], -20.0) << run.out;
    }
}

TEST (LossyExportCli, AnAlbumTakesTheLargestTrimForAllItsFiles)
{
    const auto folder = freshFolder ("cli", "lossy-album");
    const auto out = folder.getChildFile ("out");
    ASSERT_TRUE (out.createDirectory());

    // A dense track and a sparse one: the encoder lifts the dense one's peaks more.
    auto dense = test::makeMusicLikeSignal (2, 4 * 44100, 44100.0);
    auto sparse = test::makeTone (2, 4 * 44100, 220.0, 44100.0, 0.3);
    ASSERT_TRUE (test::writeAudioFile (folder.getChildFile ("dense.wav"), dense, 44100.0, 24));
    ASSERT_TRUE (test::writeAudioFile (folder.getChildFile ("sparse.wav"), sparse, 44100.0, 24));

    const auto run = runCli (folder, args ("export --album --target-lufs -7 --ceiling -1 --out-dir out dense.wav sparse.wav "
                                           "--format opus --bitrate 64"));
    ASSERT_EQ (run.exitCode, 0) << run.err;

    juce::StringArray lines;
    lines.addLines (run.out);
    juce::Array<double> trims;

    for (const auto& line : lines)
        if (line.startsWith ("Exported "))
        {
            EXPECT_TRUE (line.contains ("encoded true peak")) << line;
            trims.add (reportedTrim (line));
        }

    ASSERT_EQ (trims.size(), 2) << run.out;
    EXPECT_GT (trims[0], 0.0) << run.out;
    EXPECT_EQ (trims[0], trims[1]) << run.out;

    // The title tag is the file's own name, not that of the temporary file it was written to.
    juce::ChildProcess probe;
    probe.start ({ "ffprobe", "-v", "error", "-show_entries", "stream_tags=title", "-of", "default=nw=1:nk=1",
                   out.getChildFile ("dense.opus").getFullPathName() });
    EXPECT_EQ (probe.readAllProcessOutput().trim(), "dense");
}
} // namespace
} // namespace vellicor
