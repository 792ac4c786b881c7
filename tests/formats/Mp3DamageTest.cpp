// SPDX-License-Identifier: GPL-3.0-or-later
// Damaged MP3 files and files that are not MP3 at all. A damaged file is read
// up to the damage, exactly as the whole file reads there, and says where and
// why it ends; an offline run refuses it with that text. Nothing the decoder
// makes of damaged data reaches the output as sound. Other files are refused
// quietly, after a bounded look at their start.

#include "Mp3TestSupport.h"

#include "formats/MpegStreamLayout.h"
#include "formats/SourceFile.h"

#include <malloc.h>

using namespace vellicor;
using namespace vellicor::test;

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int seconds = 8;
constexpr int samplesPerFrame = 1152;

juce::File folder()
{
    static const auto f = freshMp3Folder ("mp3-damage");
    return f;
}

/** A clean 8 s stereo MP3 at 128 kbit/s, made once per run. */
juce::File cleanFile()
{
    const auto mp3 = folder().getChildFile ("clean.mp3");

    if (! mp3.existsAsFile())
    {
        const auto wav = folder().getChildFile ("clean.wav");
        EXPECT_TRUE (writeAudioFile (wav, makeMusicLikeSignal (2, (int) sampleRate * seconds, sampleRate), sampleRate, 16));
        EXPECT_TRUE (encodeWithLame (wav, mp3, { "-b", "128" }));
    }

    return mp3;
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

juce::File writeBytes (const juce::String& name, const juce::MemoryBlock& bytes)
{
    const auto file = folder().getChildFile (name);
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

juce::MemoryBlock randomBytes (size_t size, juce::int64 seed)
{
    juce::MemoryBlock bytes (size);
    juce::Random random (seed);
    random.fillBitsRandomly (bytes.getData(), bytes.getSize());
    return bytes;
}

/** The bytes with `insert` put in at `at`, replacing `replaced` bytes there. */
juce::MemoryBlock spliced (const juce::MemoryBlock& bytes, size_t at, size_t replaced, const juce::MemoryBlock& insert)
{
    juce::MemoryBlock result (bytes.getData(), at);
    result.append (insert.getData(), insert.getSize());
    result.append (static_cast<const char*> (bytes.getData()) + at + replaced, bytes.getSize() - at - replaced);
    return result;
}

/** Byte offsets of the frames of an MPEG-1 layer III stream without tags, as
    lame writes them (the first is its Info frame). */
std::vector<size_t> frameOffsets (const juce::MemoryBlock& bytes)
{
    static constexpr int kbps[] = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 };
    const auto* b = static_cast<const juce::uint8*> (bytes.getData());
    std::vector<size_t> offsets;

    for (size_t at = 0; at + 4 <= bytes.getSize() && b[at] == 0xff && (b[at + 1] & 0xfe) == 0xfa;)
    {
        offsets.push_back (at);
        at += (size_t) (144 * kbps[b[at + 2] >> 4] * 1000 / 44100 + ((b[at + 2] >> 1) & 1));
    }

    return offsets;
}

struct DamageCase
{
    const char* name;
    std::function<juce::MemoryBlock (const juce::MemoryBlock& clean)> damage;
    const char* message; // the start of the reader's description
};
} // namespace

TEST (Mp3Damage, IsReadUpToTheDamageExactlyAsTheWholeFileReadsAndAnOfflineRunRefusesIt)
{
    const auto clean = bytesOf (cleanFile());
    auto cleanReader = openMp3 (cleanFile());
    ASSERT_NE (cleanReader, nullptr);
    const auto whole = readAll (*cleanReader);
    const auto frames = frameOffsets (clean);
    ASSERT_GT (frames.size(), 300u);
    const auto middle = clean.getSize() * 2 / 5;

    const DamageCase cases[] = {
        { "100 KB of random bytes inserted", [&] (const auto& b) { return spliced (b, middle, 0, randomBytes (100000, 1)); },
          "The MP3 is damaged: its audio breaks off at " },
        { "20 KB overwritten by random bytes", [&] (const auto& b) { return spliced (b, middle, 20000, randomBytes (20000, 2)); },
          "The MP3 is damaged: its audio breaks off at " },
        { "50 KB of zeros inserted",
          [&] (const auto& b)
          {
              juce::MemoryBlock zeros (50000, true);
              return spliced (b, middle, 0, zeros);
          },
          "The MP3 is damaged: its audio breaks off at " },
        // The frame the data cuts into could decode as anything: it goes too.
        { "random bytes inserted inside a frame's side information",
          [&] (const auto& b) { return spliced (b, frames[150] + 6, 0, randomBytes (5000, 6)); },
          "The MP3 is damaged: its audio breaks off at " },
        { "cut inside a frame", [&] (const auto& b) { return juce::MemoryBlock (b.getData(), frames[200] + 100); },
          "The MP3 is cut short: the file ends inside an audio frame" },
        { "cut between two frames", [&] (const auto& b) { return juce::MemoryBlock (b.getData(), frames[200]); },
          "The MP3 is cut short: it holds 199 of the " },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = writeBytes ("damaged.mp3", c.damage (clean));
        auto reader = openMp3 (file);
        ASSERT_NE (reader, nullptr);

        const auto description = reader->metadataValues.getValue (Mpg123AudioFormat::damageMetadataKey, {});
        EXPECT_TRUE (description.startsWith (c.message)) << description;
        EXPECT_TRUE (description.contains ("(frame " + juce::String (reader->lengthInSamples) + ")")) << description;

        // Up to the damage, and there exactly what the whole file gives.
        EXPECT_GT (reader->lengthInSamples, whole.frames() / 4);
        EXPECT_LT (reader->lengthInSamples, whole.frames() * 3 / 4);

        bool allRead = false;
        const auto decoded = readAll (*reader, &allRead);
        EXPECT_TRUE (allRead);
        EXPECT_EQ (maxDifference (decoded, whole, decoded.frames()), 0.0f);

        // Seeks (the frames past the damage were never scanned).
        juce::Random random (3);
        juce::AudioBuffer<float> block (2, 3000);

        for (int read = 0; read < 20; ++read)
        {
            const auto start = random.nextInt ((int) decoded.frames());
            reader->read (&block, 0, block.getNumSamples(), start, true, true);

            for (int i = 0; i < block.getNumSamples() && start + i < decoded.frames(); ++i)
                ASSERT_EQ (block.getSample (1, i), decoded.at (start + i, 1)) << start << " + " << i;
        }

        juce::String error;
        EXPECT_EQ (SourceFile::open (file, error), nullptr);
        EXPECT_EQ (error, description + ": " + file.getFullPathName());
    }
}

/** A stream cut short is not scanned when it opens, so its frames are
    indexed as a seek walks past them; playback seeks and decodes on the audio
    thread, where nothing may take memory, however many frames the stream
    holds. */
TEST (Mp3Damage, ReadingAStreamCutShortTakesNoMemory)
{
    const auto wav = folder().getChildFile ("long.wav");
    const auto mp3 = folder().getChildFile ("long.mp3");
    ASSERT_TRUE (writeAudioFile (wav, makeMusicLikeSignal (1, (int) sampleRate * 40, sampleRate), sampleRate, 16));
    ASSERT_TRUE (encodeWithLame (wav, mp3, { "-b", "32", "--resample", "44.1" }));
    const auto bytes = bytesOf (mp3);
    const auto frames = frameOffsets (bytes);
    ASSERT_GT (frames.size(), 1500u);

    auto reader = openMp3 (writeBytes ("long-cut.mp3", juce::MemoryBlock (bytes.getData(), frames[1400])));
    ASSERT_NE (reader, nullptr);
    ASSERT_GT (reader->lengthInSamples, 1390 * samplesPerFrame);

    juce::AudioBuffer<float> block (1, 4096);
    ASSERT_TRUE (reader->read (&block, 0, block.getNumSamples(), 0, true, true));
    const auto bytesInUse = mallinfo2().uordblks;

    // A seek to the end first (past every frame decoded so far), then back,
    // then through the whole stream.
    const auto lastBlock = reader->lengthInSamples - block.getNumSamples();

    for (const auto start : { lastBlock, lastBlock / 2, (juce::int64) 0 })
        ASSERT_TRUE (reader->read (&block, 0, block.getNumSamples(), start, true, true)) << start;

    for (juce::int64 start = block.getNumSamples(); start < reader->lengthInSamples; start += block.getNumSamples())
        ASSERT_TRUE (reader->read (&block, 0, block.getNumSamples(), start, true, true)) << start;

    EXPECT_EQ (mallinfo2().uordblks, bytesInUse) << "bytes taken while reading";
}

TEST (Mp3Damage, TagsAndTrailingDataAroundTheFramesAreNoDamage)
{
    const auto clean = bytesOf (cleanFile());
    auto cleanReader = openMp3 (cleanFile());
    ASSERT_NE (cleanReader, nullptr);
    const auto whole = readAll (*cleanReader);

    juce::MemoryBlock id3v2 ("ID3\x04\x00\x00", 6);
    const juce::uint8 size[] = { 0x00, 0x09, 0x00, 0x00 }; // 147,456 bytes, larger than the search for a first frame
    id3v2.append (size, 4);
    id3v2.append (randomBytes (147456, 3).getData(), 147456);

    juce::MemoryBlock id3v1 ("TAG", 3);
    id3v1.append (juce::MemoryBlock (125, true).getData(), 125);

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "a large ID3v2 tag first", spliced (clean, 0, 0, id3v2) },
        { "an ID3v1 tag last", spliced (clean, clean.getSize(), 0, id3v1) },
        { "3 KB of random bytes last", spliced (clean, clean.getSize(), 0, randomBytes (3000, 4)) },
    };

    for (const auto& [name, bytes] : cases)
    {
        SCOPED_TRACE (name);
        auto reader = openMp3 (writeBytes ("tagged.mp3", bytes));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->metadataValues.getValue (Mpg123AudioFormat::damageMetadataKey, {}), "");
        ASSERT_EQ (reader->lengthInSamples, whole.frames());
        EXPECT_EQ (maxDifference (readAll (*reader), whole, whole.frames()), 0.0f);
    }
}

TEST (Mp3Damage, AFrameThatDecodesFarBeyondFullScaleIsSilencedAndItsReadFails)
{
    auto bytes = bytesOf (cleanFile());
    auto cleanReader = openMp3 (cleanFile());
    ASSERT_NE (cleanReader, nullptr);
    const auto whole = readAll (*cleanReader);

    // Frame 150's first granule, first channel, gets the largest global gain
    // (bits 41 to 48 of the side information after the 4-byte header): the
    // header stays valid and the frame decodes thousands of times too loud.
    const auto frames = frameOffsets (bytes);
    ASSERT_GT (frames.size(), 300u);
    constexpr int damagedFrame = 150;
    auto* sideInfo = static_cast<juce::uint8*> (bytes.getData()) + frames[damagedFrame] + 4;

    for (int bit = 41; bit < 49; ++bit)
        sideInfo[bit / 8] |= (juce::uint8) (0x80 >> (bit % 8));

    auto reader = openMp3 (writeBytes ("loud.mp3", bytes));
    ASSERT_NE (reader, nullptr);
    ASSERT_EQ (reader->lengthInSamples, whole.frames());

    bool allRead = true;
    const auto decoded = readAll (*reader, &allRead);
    EXPECT_FALSE (allRead);
    EXPECT_LE (peakOf (decoded), Mpg123AudioFormat::maxSampleMagnitude);

    // Audio frame n (after the Info frame) ends up at n * 1152 less lame's and
    // the decoder's delays; away from the damaged frame and the two whose
    // overlap it reaches, everything is as in the clean file.
    const juce::int64 damageStart = (damagedFrame - 2) * samplesPerFrame;
    const juce::int64 damageEnd = (damagedFrame + 2) * samplesPerFrame;
    bool silenced = false;

    for (juce::int64 i = 0; i < decoded.frames(); ++i)
        for (int ch = 0; ch < 2; ++ch)
        {
            if (i < damageStart || i >= damageEnd)
                ASSERT_EQ (decoded.at (i, ch), whole.at (i, ch)) << i;
            else if (decoded.at (i, ch) == 0.0f && whole.at (i, ch) != 0.0f)
                silenced = true;
        }

    EXPECT_TRUE (silenced);
}

TEST (Mp3Damage, RandomDamageNeverGivesMoreThanBoundedFiniteSamples)
{
    const auto clean = bytesOf (cleanFile());
    juce::Random random (99);

    for (int trial = 0; trial < 60; ++trial)
    {
        auto bytes = clean;
        auto* b = static_cast<juce::uint8*> (bytes.getData());

        for (int flip = random.nextInt (40); flip >= 0; --flip)
            b[random.nextInt ((int) bytes.getSize())] = (juce::uint8) random.nextInt (256);

        if (trial % 3 == 0)
            bytes.setSize ((size_t) random.nextInt ((int) bytes.getSize()));

        const auto file = writeBytes ("flipped.mp3", bytes);
        auto reader = openMp3 (file);

        if (reader == nullptr)
            continue;

        SCOPED_TRACE (trial);
        EXPECT_LE (reader->lengthInSamples, (juce::int64) (sampleRate * seconds));
        EXPECT_LE (peakOf (readAll (*reader)), Mpg123AudioFormat::maxSampleMagnitude);
    }
}

namespace
{
/** Counts the bytes a reader takes from a stream. */
class CountingStream : public juce::MemoryInputStream
{
public:
    explicit CountingStream (const juce::MemoryBlock& bytes)
        : juce::MemoryInputStream (bytes, false)
    {
    }

    int read (void* dest, int numBytes) override
    {
        const auto n = juce::MemoryInputStream::read (dest, numBytes);
        bytesRead += juce::jmax (0, n);
        return n;
    }

    juce::int64 bytesRead = 0;
};
} // namespace

TEST (Mp3Damage, FilesOfOtherKindsAreRefusedQuietlyAfterALookAtTheirStart)
{
    const auto signal = makeMusicLikeSignal (2, 44100, 44100.0);
    const auto wav = folder().getChildFile ("other.wav");
    const auto flac = folder().getChildFile ("other.flac");
    const auto aiff = folder().getChildFile ("other.aiff");
    const auto opus = folder().getChildFile ("other.opus");
    ASSERT_TRUE (writeAudioFile (wav, signal, 44100.0, 16));
    ASSERT_TRUE (writeAudioFile (flac, signal, 44100.0, 24));
    ASSERT_TRUE (writeAudioFile (aiff, signal, 44100.0, 16));
    ASSERT_TRUE (runProgram (
        { "ffmpeg", "-nostdin", "-v", "error", "-y", "-i", wav.getFullPathName(), "-c:a", "libopus", opus.getFullPathName() }));

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "WAV", bytesOf (wav) },
        { "FLAC", bytesOf (flac) },
        { "AIFF", bytesOf (aiff) },
        { "Opus", bytesOf (opus) },
        { "empty", {} },
        { "text", juce::MemoryBlock ("not audio at all\n", 17) },
        { "16 MB of random bytes", randomBytes (16 * 1024 * 1024, 5) },
    };

    for (const auto& [name, bytes] : cases)
    {
        SCOPED_TRACE (name);
        Mpg123AudioFormat format;
        auto* stream = new CountingStream (bytes);
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (stream, false));
        EXPECT_EQ (reader, nullptr);

        // A first frame is looked for only near the start.
        EXPECT_LT (stream->bytesRead, 4 * MpegStreamLayout::maxBytesBeforeFirstFrame);
        delete stream;
    }

    // Named .mp3, a WAV file still opens for an offline run, as WAV.
    const auto misnamed = folder().getChildFile ("wave.mp3");
    ASSERT_TRUE (wav.copyFileTo (misnamed));
    juce::String error;
    auto reader = SourceFile::open (misnamed, error);
    ASSERT_NE (reader, nullptr) << error;
    EXPECT_EQ (reader->getFormatName(), juce::WavAudioFormat().getFormatName());
    EXPECT_EQ (reader->lengthInSamples, 44100);
}
