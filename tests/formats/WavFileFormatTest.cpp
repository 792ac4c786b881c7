// SPDX-License-Identifier: GPL-3.0-or-later
// WAV files as streaming writers and recorders leave them (sizes left open,
// made by piping ffmpeg; a data size of 0 with the audio after it) and 64-bit
// float WAV, each read against the same audio in an ordinary WAV file; files
// that really are cut short stay refused.

#include "Mp3TestSupport.h"

#include <algorithm>

#include "formats/AudioFormatRegistry.h"
#include "formats/SourceFile.h"

using namespace vellicor;
using namespace vellicor::test;

namespace
{
constexpr double rate = 44100.0;
constexpr int numFrames = 44100 * 2 + 123;

juce::File wavFolder()
{
    static const auto folder = freshMp3Folder ("wav");
    return folder;
}

/** The reference: 16-bit stereo music as JUCE writes a finished WAV. */
juce::File normalWav()
{
    const auto file = wavFolder().getChildFile ("normal.wav");

    if (! file.existsAsFile())
        EXPECT_TRUE (writeAudioFile (file, makeMusicLikeSignal (2, numFrames, rate), rate, 16));

    return file;
}

/** ffmpeg's output for the reference, written to a pipe (and so with its sizes left open) or to the file. */
juce::File viaFfmpeg (const juce::String& name, const juce::String& options, bool toPipe)
{
    const auto file = wavFolder().getChildFile (name);
    const auto command = "ffmpeg -nostdin -v error -y -i '" + normalWav().getFullPathName() + "' " + options + " -f wav " +
                         (toPipe ? "- | cat > '" + file.getFullPathName() + "'" : "'" + file.getFullPathName() + "'");
    EXPECT_TRUE (runProgram ({ "bash", "-c", command }));
    return file;
}

void patchLittleEndian32 (const juce::File& file, juce::int64 position, juce::uint32 value)
{
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (out.setPosition (position));
    out.writeInt ((int) value);
}

/** Where a chunk's size field is in a RIFF file (-1 when there is no such chunk). */
juce::int64 chunkSizePosition (const juce::File& file, const char* id)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    const auto* begin = static_cast<const char*> (bytes.getData());
    const auto* end = begin + bytes.getSize();
    const auto* found = std::search (begin, end, id, id + 4);
    return found == end ? -1 : (juce::int64) (found - begin) + 4;
}

/** A recording that was stopped before its sizes were filled in: both 0. */
juce::File unclosedWav()
{
    const auto file = wavFolder().getChildFile ("unclosed.wav");
    normalWav().copyFileTo (file);
    patchLittleEndian32 (file, 4, 0);
    patchLittleEndian32 (file, chunkSizePosition (file, "data"), 0);
    return file;
}

struct WavCase
{
    const char* name;
    std::function<juce::File()> make;
    bool noticed; // the unclosed recording's warning
};

const WavCase wavCases[] = {
    { "streamed_riff", [] { return viaFfmpeg ("streamed.wav", "-c:a pcm_s16le", true); }, false },
    { "streamed_rf64", [] { return viaFfmpeg ("streamed_rf64.wav", "-c:a pcm_s16le -rf64 always", true); }, false },
    { "unclosed", [] { return unclosedWav(); }, true },
    { "float64", [] { return viaFfmpeg ("float64.wav", "-c:a pcm_f64le", false); }, false },
    { "float64_streamed", [] { return viaFfmpeg ("float64_streamed.wav", "-c:a pcm_f64le", true); }, false },
};
} // namespace

TEST (WavInput, OpenEndedAndSixtyFourBitFilesReadAsTheSameAudioInAnOrdinaryWav)
{
    juce::String error;
    auto reference = SourceFile::open (normalWav(), error);
    ASSERT_NE (reference, nullptr) << error;
    const auto expected = readAll (*reference);

    for (const auto& c : wavCases)
    {
        SCOPED_TRACE (c.name);
        const auto file = c.make();
        auto reader = SourceFile::open (file, error);
        ASSERT_NE (reader, nullptr) << error;

        EXPECT_EQ (reader->lengthInSamples, numFrames);
        EXPECT_EQ (reader->sampleRate, rate);
        EXPECT_EQ (SourceFile::describeMissingAudio (file, *reader), "");
        const auto notice = SourceFile::describeNotice (file, *reader);
        EXPECT_EQ (notice.isNotEmpty(), c.noticed) << notice;

        bool allRead = false;
        const auto got = readAll (*reader, &allRead);
        EXPECT_TRUE (allRead);
        ASSERT_EQ (got.frames(), expected.frames());
        EXPECT_EQ (maxDifference (got, expected, got.frames()), 0.0f);

        // Reads from inside the file give the same samples.
        juce::AudioBuffer<float> part (2, 1000);
        ASSERT_TRUE (reader->read (&part, 0, 1000, 40000, true, true));
        EXPECT_EQ (part.getSample (1, 999), expected.at (40999, 1));
    }
}

TEST (WavInput, AStreamedFileCutInsideAFrameEndsWithTheLastWholeFrame)
{
    const auto file = viaFfmpeg ("streamed_cut.wav", "-c:a pcm_s16le", true);
    const auto dataStart = chunkSizePosition (file, "data") + 4;
    ASSERT_TRUE (cutFile (file, dataStart + 1000 * 4 + 3));

    juce::String error;
    auto reader = SourceFile::open (file, error);
    ASSERT_NE (reader, nullptr) << error;
    EXPECT_EQ (reader->lengthInSamples, 1000);
    EXPECT_EQ (SourceFile::describeMissingAudio (file, *reader), "");
}

TEST (WavInput, AHeaderThatClaimsMoreThanTheFileHoldsIsStillCutShort)
{
    for (const auto* name : { "normal", "float64" })
    {
        SCOPED_TRACE (name);
        const auto file = wavFolder().getChildFile (juce::String ("cut_") + name + ".wav");
        (juce::String (name) == "normal" ? normalWav() : viaFfmpeg ("float64.wav", "-c:a pcm_f64le", false)).copyFileTo (file);
        ASSERT_TRUE (cutFile (file, file.getSize() / 2));

        juce::String error;
        auto reader = SourceFile::open (file, error);
        ASSERT_NE (reader, nullptr) << error;
        EXPECT_EQ (reader->lengthInSamples, numFrames);
        EXPECT_TRUE (SourceFile::describeMissingAudio (file, *reader).startsWith ("Input is cut short"));
    }
}
