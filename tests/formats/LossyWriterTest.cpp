// SPDX-License-Identifier: GPL-3.0-or-later
// The MP3, Ogg Vorbis and Opus writers on music-like audio: ffmpeg decodes
// what they wrote to exactly the source's length at lag 0, close to the
// source; the program's own readers agree with ffmpeg; the tags are the title
// and the encoder.

#include "Mp3TestSupport.h"

#include "formats/AudioFormatRegistry.h"
#include "formats/Mp3FileWriter.h"
#include "formats/OggVorbisFileWriter.h"
#include "formats/OpusFileWriter.h"
#include "formats/SourceFile.h"

using namespace vellicor;
using namespace vellicor::test;

namespace
{
enum class Codec
{
    mp3,
    vorbis,
    opus
};

// One parameterized case, where minSnrDb and readerAgreement are the pass thresholds; the cases
// whose names give a bitrate put it in the settings' first field, and the others leave it zero and
// set the second.
struct LossyCase
{
    const char* name;
    Codec codec;
    double sampleRate;
    int numChannels;
    EncoderSettings settings;
    double minSnrDb;       // of ffmpeg's decode against the source
    float readerAgreement; // largest difference between our reader's and ffmpeg's decodes
};

// The Opus cases allow a reader difference a hundred times larger than the others, and all of them
// run at 48 kHz because createLossyWriter passes the Opus writer no sample rate.
const LossyCase lossyCases[] = {
    { "mp3_cbr320_44", Codec::mp3, 44100.0, 2, { 320, 0.0, {} }, 20.0, 1.0e-4f },
    { "mp3_cbr128_48", Codec::mp3, 48000.0, 2, { 128, 0.0, {} }, 10.0, 1.0e-4f },
    { "mp3_cbr192_32_mono", Codec::mp3, 32000.0, 1, { 192, 0.0, {} }, 15.0, 1.0e-4f },
    { "mp3_v0_44", Codec::mp3, 44100.0, 2, { 0, 0.0, {} }, 15.0, 1.0e-4f },
    { "mp3_v9_48_mono", Codec::mp3, 48000.0, 1, { 0, 9.0, {} }, 3.0, 1.0e-4f },
    { "vorbis_q6_44", Codec::vorbis, 44100.0, 2, { 0, 6.0, {} }, 15.0, 1.0e-4f },
    { "vorbis_qm1_48_mono", Codec::vorbis, 48000.0, 1, { 0, -1.0, {} }, 3.0, 1.0e-4f },
    { "vorbis_q10_96", Codec::vorbis, 96000.0, 2, { 0, 10.0, {} }, 20.0, 1.0e-4f },
    { "opus_160", Codec::opus, 48000.0, 2, { 160, 0.0, {} }, 15.0, 1.0e-2f },
    { "opus_64_mono", Codec::opus, 48000.0, 1, { 64, 0.0, {} }, 5.0, 1.0e-2f },
    { "opus_256", Codec::opus, 48000.0, 2, { 256, 0.0, {} }, 15.0, 1.0e-2f },
};

const char* extensionFor (Codec codec)
{
    // Any codec that is neither MP3 nor Vorbis gets the Opus extension.
    return codec == Codec::mp3 ? ".mp3" : codec == Codec::vorbis ? ".ogg" : ".opus";
}

// open reports whether the writer came up; callers must check it before writing, because a writer
// is returned either way.
std::unique_ptr<juce::AudioFormatWriter> createLossyWriter (Codec codec, juce::OutputStream* stream, double sampleRate,
                                                            int numChannels, const EncoderSettings& settings, bool& open)
{
    const auto channels = (unsigned int) numChannels;

    switch (codec)
    {
        case Codec::mp3:
        {
            auto writer = std::make_unique<Mp3FileWriter> (stream, sampleRate, channels, settings);
            open = writer->isOpen();
            return writer;
        }
        case Codec::vorbis:
        {
            auto writer = std::make_unique<OggVorbisFileWriter> (stream, sampleRate, channels, settings);
            open = writer->isOpen();
            return writer;
        }
        // Opus leaves the switch so that the construction after it is also the function's final
        // return.
        case Codec::opus: break;
    }

    auto writer = std::make_unique<OpusFileWriter> (stream, channels, settings);
    open = writer->isOpen();
    return writer;
}

/** Writes the buffer through the codec's writer in uneven blocks; false if anything failed. */
bool writeLossy (const juce::File& file, Codec codec, double sampleRate, const EncoderSettings& settings,
                 const juce::AudioBuffer<float>& audio)
{
    // A JUCE FileOutputStream writes after any existing content, so the old file is removed first
    // to start each write fresh.
    file.deleteFile();
    auto* stream = new juce::FileOutputStream (file);
    bool open = false;
    auto writer = createLossyWriter (codec, stream, sampleRate, audio.getNumChannels(), settings, open);

    if (! open)
        return false;

    // Blocks alternate between 700 and 1333 frames (done is 0, 700, 2033, 2733, …), so writes fall
    // across the codecs' frame boundaries, and the last block is cut to what remains.
    for (int done = 0, block = 700; done < audio.getNumSamples(); done += block, block = block == 700 ? 1333 : 700)
    {
        const int n = juce::jmin (block, audio.getNumSamples() - done);
        // Both pointers address channel 0 for mono, and only numChannels of them are passed on, so
        // this handles at most two channels.
        const float* channels[2] = { audio.getReadPointer (0, done), audio.getReadPointer (audio.getNumChannels() - 1, done) };

        if (! writer->writeFromFloatArrays (channels, audio.getNumChannels(), n))
            return false;
    }

    return true;
}

// Interleaves frame by frame with the channels inner, so that an index pairs with the same sample
// in another interleaved Decoded.
Decoded toDecoded (const juce::AudioBuffer<float>& audio)
{
    Decoded decoded;
    decoded.numChannels = audio.getNumChannels();

    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int c = 0; c < audio.getNumChannels(); ++c)
            decoded.samples.push_back (audio.getSample (c, i));

    return decoded;
}

// Loops over the reference's length, so test must hold at least as many samples; the floor on
// error keeps a perfect match finite, and signal power 1 with error 0.01 gives 20 dB.
double snrDb (const Decoded& reference, const Decoded& test)
{
    double signal = 0.0, error = 0.0;

    for (size_t i = 0; i < reference.samples.size(); ++i)
    {
        signal += (double) reference.samples[i] * reference.samples[i];
        const double d = (double) test.samples[i] - reference.samples[i];
        error += d * d;
    }

    return 10.0 * std::log10 (signal / juce::jmax (error, 1.0e-30));
}

juce::String probeTags (const juce::File& file)
{
    juce::ChildProcess probe;
    // Both format and stream tags are requested, so the title is found at whichever level the
    // container keeps it.
    probe.start ({ "ffprobe", "-v", "error", "-show_entries", "format_tags:stream_tags", "-of", "default=noprint_wrappers=1",
                   file.getFullPathName() });
    return probe.readAllProcessOutput();
}
} // namespace

class LossyWriter : public ::testing::TestWithParam<LossyCase>
{
};

TEST_P (LossyWriter, DecodesToTheSourcesLengthAtLagZeroAndOurReadersAgree)
{
    const auto& c = GetParam();
    const auto folder = freshMp3Folder ("lossy");
    const auto file = folder.getChildFile (juce::String (c.name) + extensionFor (c.codec));
    // Two seconds plus 777 frames, 88977 at 44.1 kHz, so the length is not a whole number of codec
    // frames and padding must be trimmed to match.
    const auto frames = (int) c.sampleRate * 2 + 777;
    const auto source = makeMusicLikeSignal (c.numChannels, frames, c.sampleRate);
    auto settings = c.settings;
    // The title carries UTF-8 accented letters so that non-ASCII text has to survive the tag path;
    // it is later compared in lowercase.
    settings.title = juce::String (c.name) + " \xc3\xa9t\xc3\xa9";
    ASSERT_TRUE (writeLossy (file, c.codec, c.sampleRate, settings, source));

    const auto reference = toDecoded (source);
    const auto ffmpeg = decodeWithFfmpeg (file, c.numChannels);
    ASSERT_EQ (ffmpeg.frames(), frames);
    // A lag of zero means the encoder's start delay was removed rather than left in front of the
    // audio.
    EXPECT_EQ (lagBetween (reference, ffmpeg), 0);
    const auto snr = snrDb (reference, ffmpeg);
    EXPECT_GE (snr, c.minSnrDb);

    juce::String error;
    auto reader = SourceFile::open (file, error);
    ASSERT_NE (reader, nullptr) << error;
    EXPECT_EQ (reader->sampleRate, c.sampleRate);
    const auto ours = readAll (*reader);
    ASSERT_EQ (ours.frames(), frames);
    EXPECT_LT (maxDifference (ours, ffmpeg, frames), c.readerAgreement);

    const auto tags = probeTags (file).toLowerCase();
    EXPECT_TRUE (tags.contains (settings.title.toLowerCase())) << tags;
    // The encoder tag is expected to name the program.
    EXPECT_TRUE (tags.contains ("vellicor")) << tags;
    std::cout << c.name << ": SNR " << snr << " dB, " << file.getSize() << " bytes\n";
}

INSTANTIATE_TEST_SUITE_P (Codecs, LossyWriter, ::testing::ValuesIn (lossyCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (LossyWriters, SettingsTheEncodersCannotMakeAreRefusedAtOnce)
{
    const auto folder = freshMp3Folder ("lossy-refused");
    juce::AudioBuffer<float> silence (2, 100);
    silence.clear();

    struct Refusal
    {
        const char* name;
        Codec codec;
        double sampleRate;
        EncoderSettings settings;
    };

    const Refusal refusals[] = {
        { "mp3_at_96k", Codec::mp3, 96000.0, { 320, 0.0, {} } },
        { "mp3_at_22k", Codec::mp3, 22050.0, { 128, 0.0, {} } },
        { "opus_without_bitrate", Codec::opus, 48000.0, { 0, 5.0, {} } },
        { "vorbis_quality_11", Codec::vorbis, 44100.0, { 0, 11.0, {} } },
    };

    for (const auto& r : refusals)
    {
        SCOPED_TRACE (r.name);
        // Either the writer fails to open or the first write fails; writeLossy returns false in
        // both cases, so the test does not say which one happened.
        EXPECT_FALSE (writeLossy (folder.getChildFile (r.name), r.codec, r.sampleRate, r.settings, silence));
    }
}
