// SPDX-License-Identifier: GPL-3.0-or-later
// MP3 files made at test time with lame (and ffmpeg's libmp3lame) from a known
// signal, decoded by the program's MP3 format and compared with ffmpeg's
// decode of the same files, which honours the LAME/Xing gapless information.

#include "Mp3TestSupport.h"

#include "formats/AudioFormatRegistry.h"
#include "formats/SourceFile.h"

using namespace vellicor;
using namespace vellicor::test;

namespace
{
// One encoding under test: its name names the files and the trace, the rate and channel count
// shape the generated source, and the options go to lame, or to ffmpeg's libmp3lame when viaFfmpeg
// is set.
struct EncodedCase
{
    const char* name;
    double sampleRate;
    int numChannels;
    // When true the options are ffmpeg arguments such as "-b:a", otherwise lame arguments such as
    // "-V".
    bool viaFfmpeg;
    juce::StringArray options;
};

// The first two tests loop over every case; the registry test uses only the first.
const EncodedCase encodedCases[] = {
    { "cbr44_stereo", 44100.0, 2, false, { "-b", "192" } },
    { "cbr44_mono", 44100.0, 1, false, { "-b", "96" } },
    { "vbr44_stereo", 44100.0, 2, false, { "-V", "2" } },
    { "vbr44_mono", 44100.0, 1, false, { "-V", "4" } },
    { "cbr48_stereo", 48000.0, 2, false, { "-b", "256" } },
    { "cbr48_mono", 48000.0, 1, false, { "-b", "128" } },
    { "vbr48_stereo", 48000.0, 2, false, { "-V", "0" } },
    // A low rate spreads a frame's data over many earlier frames (the bit
    // reservoir): the hardest case for a seek.
    { "cbr48_stereo_64k", 48000.0, 2, false, { "-b", "64", "--resample", "48" } },
    { "vbr48_mono", 48000.0, 1, false, { "-V", "6" } },
    { "ffmpeg_cbr44_stereo", 44100.0, 2, true, { "-b:a", "160k" } },
};

// Three seconds: 132300 source frames at 44100 Hz, 144000 at 48000 Hz, and the decoded length must
// equal these exactly.
constexpr int sourceSeconds = 3;

/** Makes the source WAV and its MP3 once per case and run. */
class Mp3Files
{
public:
    static juce::File folder()
    {
        // A static local, so the folder is made on the first call and every later call in the
        // process reuses it and the MP3s already in it.
        static const auto f = freshMp3Folder ("mp3");
        return f;
    }

    static juce::File source (const EncodedCase& c) { return folder().getChildFile (juce::String (c.name) + ".wav"); }

    static juce::File mp3 (const EncodedCase& c)
    {
        const auto file = folder().getChildFile (juce::String (c.name) + ".mp3");

        // Encodes only when the MP3 is not there yet; the source WAV written beside it stays for
        // readSource.
        if (! file.existsAsFile())
        {
            // The cast binds before the product: (int) 44100.0 * 3 gives 132300 frames.
            const auto signal = makeMusicLikeSignal (c.numChannels, (int) c.sampleRate * sourceSeconds, c.sampleRate);
            // GoogleTest's ASSERT macros need a void function, so failures here are recorded with
            // EXPECT and the path is returned either way.
            EXPECT_TRUE (writeAudioFile (source (c), signal, c.sampleRate, 16));

            if (c.viaFfmpeg)
            {
                juce::StringArray command{ "ffmpeg", "-nostdin",  "-v", "error", "-y", "-i", source (c).getFullPathName(),
                                           "-c:a",   "libmp3lame" };
                command.addArray (c.options);
                command.add (file.getFullPathName());
                EXPECT_TRUE (runProgram (command)) << c.name;
            }
            else
            {
                EXPECT_TRUE (encodeWithLame (source (c), file, c.options)) << c.name;
            }
        }

        return file;
    }
};

// Reads the source WAV and interleaves it frame by frame, the layout Decoded::at indexes, so it
// can meet the decodes through the same helpers.
Decoded readSource (const EncodedCase& c)
{
    auto audio = readAudioFile (Mp3Files::source (c));
    Decoded decoded;
    decoded.numChannels = audio.numChannels;

    for (int i = 0; i < audio.samples.getNumSamples(); ++i)
        for (int ch = 0; ch < audio.numChannels; ++ch)
            decoded.samples.push_back (audio.samples.getSample (ch, i));

    return decoded;
}
} // namespace

TEST (Mpg123AudioFormat, DecodesWithTheLengthAndAlignmentOfFfmpegAndOfTheEncodedSource)
{
    for (const auto& c : encodedCases)
    {
        SCOPED_TRACE (c.name);
        const auto file = Mp3Files::mp3 (c);
        auto reader = openMp3 (file);
        ASSERT_NE (reader, nullptr);

        EXPECT_EQ (reader->getFormatName(), "MP3 file");
        EXPECT_EQ (reader->sampleRate, c.sampleRate);
        EXPECT_EQ ((int) reader->numChannels, c.numChannels);
        EXPECT_TRUE (reader->usesFloatingPointData);
        EXPECT_TRUE (reader->metadataValues.getValue (Mpg123AudioFormat::damageMetadataKey, {}).isEmpty());

        bool allRead = false;
        const auto ours = readAll (*reader, &allRead);
        EXPECT_TRUE (allRead);

        const auto ffmpeg = decodeWithFfmpeg (file, c.numChannels);
        const auto source = readSource (c);

        // A length equal to the source's and a lag of 0 against it mean the encoder's delay and
        // padding were both removed, not only matched to ffmpeg.
        EXPECT_EQ (ours.frames(), ffmpeg.frames());
        EXPECT_EQ (ours.frames(), source.frames());
        EXPECT_EQ (lagBetween (ffmpeg, ours), 0);
        EXPECT_EQ (lagBetween (source, ours), 0);

        // Two decoders, the same frames: they differ only by rounding.
        EXPECT_LT (maxDifference (ours, ffmpeg, juce::jmin (ours.frames(), ffmpeg.frames())), 1.0e-4f);
    }
}

TEST (Mpg123AudioFormat, ReadsAtAnyPositionWhatALinearDecodeGivesThere)
{
    for (const auto& c : encodedCases)
    {
        SCOPED_TRACE (c.name);
        auto reader = openMp3 (Mp3Files::mp3 (c));
        ASSERT_NE (reader, nullptr);
        // The reference: each random read below must give these samples bit for bit, since
        // ASSERT_EQ compares floats with no tolerance.
        const auto linear = readAll (*reader);
        const auto length = reader->lengthInSamples;
        // The sample count of an MPEG-1 Layer III frame, used to scale the offsets below in
        // frames.
        constexpr int samplesPerFrame = 1152;

        // A fixed seed makes the 120 positions the same on every run.
        juce::Random random (7);
        juce::AudioBuffer<float> block (c.numChannels, 6000);
        juce::int64 previousStart = 0, previousEnd = 0;

        for (int read = 0; read < 120; ++read)
        {
            // Anywhere; into the first frames (the playback's return to the
            // start); a little before the previous read; after a gap of up to
            // 30 frames behind it; past the end.
            juce::int64 start = 0;

            // read % 5 cycles the five kinds, 24 reads each; case 1 starts 1 to 3 samples before
            // the previous start, clamped at 0, and case 3 starts up to 3999 samples before the
            // end so a long read runs past it.
            switch (read % 5)
            {
                case 0: start = random.nextInt (3 * samplesPerFrame); break;
                case 1: start = juce::jmax ((juce::int64) 0, previousStart - 1 - random.nextInt (3)); break;
                case 2: start = previousEnd + random.nextInt (30 * samplesPerFrame); break;
                case 3: start = length - random.nextInt (4000); break;
                default: start = std::abs (random.nextInt64()) % length; break;
            }

            // Between 1 and 5999 samples, never the whole block.
            const int numSamples = 1 + random.nextInt (block.getNumSamples() - 1);
            block.clear();
            reader->read (&block, 0, numSamples, start, true, true);

            for (int i = 0; i < numSamples; ++i)
                for (int ch = 0; ch < c.numChannels; ++ch)
                {
                    // Samples at or past lengthInSamples must come back as 0, so a read beyond the
                    // end has to leave silence in the cleared block.
                    const auto expected = start + i < length ? linear.at (start + i, ch) : 0.0f;
                    ASSERT_EQ (block.getSample (ch, i), expected) << "read " << read << " from " << start << ", sample " << i;
                }

            // Cases 1 and 2 of the next read place themselves against this one.
            previousStart = start;
            previousEnd = start + numSamples;
        }
    }
}

TEST (Mpg123AudioFormat, EveryFormatManagerReadsMp3GapFree)
{
    const auto& c = encodedCases[0];
    const auto file = Mp3Files::mp3 (c);
    auto direct = openMp3 (file);
    ASSERT_NE (direct, nullptr);

    // The registry that playback, the offline runs and the CLI fill.
    juce::AudioFormatManager manager;
    // Both the manager and SourceFile::open must report the length of the format opened directly,
    // which they do only when they decode through it.
    AudioFormatRegistry::registerFormats (manager);
    std::unique_ptr<juce::AudioFormatReader> viaManager (manager.createReaderFor (file));
    ASSERT_NE (viaManager, nullptr);
    EXPECT_EQ (viaManager->getFormatName(), "MP3 file");
    EXPECT_EQ (viaManager->lengthInSamples, direct->lengthInSamples);

    juce::String error;
    auto viaSource = SourceFile::open (file, error);
    ASSERT_NE (viaSource, nullptr) << error;
    EXPECT_EQ (viaSource->lengthInSamples, direct->lengthInSamples);

    // The other formats stay: WAV (the default), AIFF, FLAC and Ogg Vorbis.
    EXPECT_EQ (manager.getDefaultFormat()->getFormatName(), juce::WavAudioFormat().getFormatName());

    for (const auto* extension : { ".wav", ".aiff", ".flac", ".ogg", ".mp3" })
        EXPECT_NE (manager.findFormatForFileExtension (extension), nullptr) << extension;

    // The .mp3 extension must resolve to Mpg123AudioFormat, and the loop below checks that no
    // registered format is JUCE's own MP3AudioFormat.
    EXPECT_NE (dynamic_cast<Mpg123AudioFormat*> (manager.findFormatForFileExtension (".mp3")), nullptr);

    for (int i = 0; i < manager.getNumKnownFormats(); ++i)
        EXPECT_EQ (dynamic_cast<juce::MP3AudioFormat*> (manager.getKnownFormat (i)), nullptr);
}
