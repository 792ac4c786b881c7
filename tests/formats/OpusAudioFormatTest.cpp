// SPDX-License-Identifier: GPL-3.0-or-later
// Opus files made at test time by ffmpeg's libopus encoder from a known
// signal, read through the program's formats and compared with ffmpeg's
// libopus decode of the same files; cut and damaged copies refused.

#include "Mp3TestSupport.h"

#include "formats/AudioFormatRegistry.h"
#include "formats/OpusAudioFormat.h"
#include "formats/SourceFile.h"

using namespace vellicor;
using namespace vellicor::test;

namespace
{
struct OpusCase
{
    const char* name;
    int numChannels;
    double sourceRate; // ffmpeg converts anything else to 48 kHz before encoding
    const char* bitrate;
};

const OpusCase opusCases[] = {
    { "stereo96", 2, 48000.0, "96k" },
    { "mono64", 1, 48000.0, "64k" },
    { "stereo160_from44", 2, 44100.0, "160k" },
};

constexpr int sourceSeconds = 3;

juce::File opusFolder()
{
    static const auto folder = freshMp3Folder ("opus");
    return folder;
}

juce::File makeOpus (const OpusCase& c)
{
    const auto file = opusFolder().getChildFile (juce::String (c.name) + ".opus");

    if (! file.existsAsFile())
    {
        const auto source = opusFolder().getChildFile (juce::String (c.name) + ".wav");
        EXPECT_TRUE (writeAudioFile (
            source, makeMusicLikeSignal (c.numChannels, (int) c.sourceRate * sourceSeconds, c.sourceRate), c.sourceRate, 24));
        EXPECT_TRUE (runProgram ({ "ffmpeg", "-nostdin", "-v", "error", "-y", "-i", source.getFullPathName(), "-c:a", "libopus",
                                   "-b:a", c.bitrate, file.getFullPathName() }));
    }

    return file;
}

} // namespace

class OpusInput : public ::testing::TestWithParam<OpusCase>
{
};

TEST_P (OpusInput, ReadsTheEncodedLengthAsLibopusDecodesIt)
{
    const auto& c = GetParam();
    const auto file = makeOpus (c);
    juce::String error;
    auto reader = SourceFile::open (file, error);
    ASSERT_NE (reader, nullptr) << error;

    EXPECT_EQ (reader->getFormatName(), OpusAudioFormat::formatName);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_EQ ((int) reader->numChannels, c.numChannels);
    EXPECT_EQ (SourceFile::describeMissingAudio (file, *reader), "");

    // The pre-skip and the end trimming are honoured: the source's length at 48 kHz.
    EXPECT_EQ (reader->lengthInSamples, (juce::int64) 48000 * sourceSeconds);

    bool allRead = false;
    const auto ours = readAll (*reader, &allRead);
    EXPECT_TRUE (allRead);
    const auto reference = decodeWithFfmpeg (file, c.numChannels, "libopus");
    ASSERT_EQ (ours.frames(), reference.frames());
    EXPECT_EQ (lagBetween (reference, ours), 0);
    EXPECT_LT (maxDifference (ours, reference, ours.frames()), 1.0e-4f);
}

TEST_P (OpusInput, ReadsInBlocksAndFromAnyPositionWhatADecodeFromTheStartGives)
{
    const auto& c = GetParam();
    const auto file = makeOpus (c);
    juce::String error;
    auto reader = SourceFile::open (file, error);
    ASSERT_NE (reader, nullptr) << error;
    const auto whole = readAll (*reader);
    juce::AudioBuffer<float> block ((int) reader->numChannels, 1500);

    // Blocks that are no multiple of a packet, read in order: the same samples.
    for (juce::int64 position = 0; position + 1500 <= reader->lengthInSamples; position += 1500)
    {
        ASSERT_TRUE (reader->read (&block, 0, 1500, position, true, true));

        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            for (int i = 0; i < 1500; ++i)
                ASSERT_EQ (block.getSample (ch, i), whole.at (position + i, ch)) << "frame " << position + i;
    }

    // Jumps back and forth: a seek decodes from shortly before the target (the
    // decoder's pre-roll) with the decoder's noise filling in another state,
    // so the samples match those of a decode from the start closely but not
    // bit for bit; the same block one frame early or late matches far worse.
    juce::Random random (3);

    auto snrAgainstWhole = [&] (juce::int64 position, int lag)
    {
        double signal = 0.0, difference = 0.0;

        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            for (int i = 1; i < 1499; ++i)
            {
                const double expected = whole.at (position + i + lag, ch);
                const double d = block.getSample (ch, i) - expected;
                signal += expected * expected;
                difference += d * d;
            }

        return 10.0 * std::log10 (signal / juce::jmax (difference, 1.0e-30));
    };

    for (int round = 0; round < 20; ++round)
    {
        const auto position = (juce::int64) random.nextInt ((int) reader->lengthInSamples - 1500);
        ASSERT_TRUE (reader->read (&block, 0, 1500, position, true, true));
        const auto aligned = snrAgainstWhole (position, 0);
        EXPECT_GT (aligned, 15.0) << "at frame " << position;
        EXPECT_GT (aligned, snrAgainstWhole (position, -1) + 6.0) << "at frame " << position;
        EXPECT_GT (aligned, snrAgainstWhole (position, 1) + 6.0) << "at frame " << position;
    }
}

INSTANTIATE_TEST_SUITE_P (Encoded, OpusInput, ::testing::ValuesIn (opusCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (OpusInputFiles, OpusInOggOpensByItsContentWhateverItsName)
{
    const auto file = makeOpus (opusCases[0]);
    const auto asOgg = opusFolder().getChildFile ("named.ogg");
    const auto unnamed = opusFolder().getChildFile ("named.bin");
    ASSERT_TRUE (file.copyFileTo (asOgg));
    ASSERT_TRUE (file.copyFileTo (unnamed));

    for (const auto& copy : { asOgg, unnamed })
    {
        juce::String error;
        auto reader = SourceFile::open (copy, error);
        ASSERT_NE (reader, nullptr) << error;
        EXPECT_EQ (reader->getFormatName(), OpusAudioFormat::formatName);
        EXPECT_EQ (reader->lengthInSamples, (juce::int64) 48000 * sourceSeconds);
    }
}

TEST (OpusInputFiles, CutAndDamagedFilesAreRefusedWithTheirReason)
{
    const auto original = makeOpus (opusCases[0]);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (original.loadFileAsData (bytes));
    const auto size = (int) bytes.getSize();
    const auto* data = static_cast<const char*> (bytes.getData());

    // The start of the last page: a copy that stops there is cut between pages.
    int lastPage = size - 4;

    while (lastPage > 0 && std::memcmp (data + lastPage, "OggS", 4) != 0)
        --lastPage;

    struct Damage
    {
        const char* name;
        std::function<void (juce::MemoryBlock&)> apply;
        const char* reason;
    };

    const Damage damages[] = {
        { "cut_inside_a_page", [size] (juce::MemoryBlock& b) { b.setSize ((size_t) size * 2 / 3); }, "cut short" },
        { "cut_between_pages", [lastPage] (juce::MemoryBlock& b) { b.setSize ((size_t) lastPage); }, "cut short" },
        { "bytes_changed",
          [size] (juce::MemoryBlock& b)
          {
              juce::Random random (11);

              for (int i = 0; i < 8; ++i)
                  b[(size_t) (size / 2 + random.nextInt (size / 4))] ^= (char) (1 + random.nextInt (255));
          },
          "damaged" },
        { "page_removed",
          [data, size] (juce::MemoryBlock& b)
          {
              // Drops the page that starts after the middle of the file.
              int from = size / 2;

              while (std::memcmp (data + from, "OggS", 4) != 0)
                  ++from;

              int to = from + 4;

              while (std::memcmp (data + to, "OggS", 4) != 0)
                  ++to;

              b.removeSection ((size_t) from, (size_t) (to - from));
          },
          "damaged" },
    };

    for (const auto& damage : damages)
    {
        SCOPED_TRACE (damage.name);
        auto copy = bytes;
        damage.apply (copy);
        const auto file = opusFolder().getChildFile (juce::String (damage.name) + ".opus");
        ASSERT_TRUE (file.replaceWithData (copy.getData(), copy.getSize()));

        juce::String error;
        EXPECT_EQ (SourceFile::open (file, error), nullptr);
        EXPECT_TRUE (error.contains (damage.reason)) << error;
        EXPECT_TRUE (error.contains ("Opus")) << error;
        EXPECT_TRUE (error.endsWith (file.getFullPathName())) << error;
    }
}
