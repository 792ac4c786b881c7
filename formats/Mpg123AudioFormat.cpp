// SPDX-License-Identifier: GPL-3.0-or-later
#include "Mpg123AudioFormat.h"
#include "MpegStreamLayout.h"

#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

namespace vellicor
{

namespace
{
struct HandleDeleter
{
    void operator() (mpg123_handle* handle) const { mpg123_delete (handle); }
};

juce::String describeTime (juce::int64 samples, double sampleRate)
{
    return juce::String ((double) samples / sampleRate, 3) + " s (frame " + juce::String (samples) + ")";
}

/** Decodes the frames that MpegStreamLayout found, and nothing else: libmpg123
    reads them through callbacks over the reader's input stream, as a stream
    of their own that begins with the first frame and ends after the last. */
class Mpg123Reader : public juce::AudioFormatReader
{
public:
    Mpg123Reader (juce::InputStream* source, juce::int64 streamOrigin, const MpegStreamLayout& layoutToRead)
        : juce::AudioFormatReader (source, Mpg123AudioFormat::formatName),
          layout (layoutToRead),
          origin (streamOrigin + layoutToRead.begin),
          size (layoutToRead.end - layoutToRead.begin)
    {
    }

    bool open()
    {
        handle.reset (mpg123_new (nullptr, nullptr));

        if (handle == nullptr)
            return false;

        auto* h = handle.get();

        // No resync: the frames handed over are whole, and anything that breaks
        // the chain is damage, never a place to go looking for more.
        const long flags = MPG123_GAPLESS | MPG123_FORCE_FLOAT | MPG123_QUIET | MPG123_NO_RESYNC | MPG123_NO_FRANKENSTEIN;
        const auto channelFormat = layout.numChannels == 1 ? MPG123_MONO : MPG123_STEREO;

        if (mpg123_param (h, MPG123_FLAGS, flags, 0.0) != MPG123_OK)
            return false;

        // An index entry for every frame: a seek goes straight to its frame.
        if (mpg123_param (h, MPG123_INDEX_SIZE, -1000, 0.0) != MPG123_OK)
            return false;

        // After a seek, enough frames before the target are decoded again to
        // refill the bit reservoir and the filter banks as they are there in
        // a decode from the start.
        if (mpg123_param (h, MPG123_PREFRAMES, preFrames, 0.0) != MPG123_OK)
            return false;

        if (mpg123_format_none (h) != MPG123_OK ||
            mpg123_format (h, layout.sampleRate, channelFormat, MPG123_ENC_FLOAT_32) != MPG123_OK)
            return false;

        if (mpg123_replace_reader_handle (h, readCallback, seekCallback, nullptr) != MPG123_OK ||
            mpg123_open_handle (h, this) != MPG123_OK)
            return false;

        // A scan that finds fewer frames than the Info frame announces makes
        // libmpg123 drop the gapless information altogether, start included.
        // A stream cut short keeps it: its length is counted here instead, and
        // a seek past what has been decoded walks the frames from the last
        // indexed one.
        const bool cutShort = layout.announcedFrames >= 0 && layout.damage != MpegStreamLayout::Damage::none;

        if (! cutShort && mpg123_scan (h) != MPG123_OK)
            return false;

        long rate = 0;
        int channels = 0, encoding = 0;

        if (mpg123_getformat (h, &rate, &channels, &encoding) != MPG123_OK || rate != layout.sampleRate ||
            channels != layout.numChannels || encoding != MPG123_ENC_FLOAT_32)
            return false;

        long encoderDelay = -1;

        if (mpg123_getstate (h, MPG123_ENC_DELAY, &encoderDelay, nullptr) == MPG123_OK && encoderDelay >= 0)
            startOffset = encoderDelay + decoderDelay;

        const auto length = cutShort ? lengthOfCutStream() : (juce::int64) mpg123_length (h);

        if (length < 0)
            return false;

        sampleRate = (double) rate;
        numChannels = (unsigned int) channels;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        lengthInSamples = (juce::int64) length;

        if (layout.damage != MpegStreamLayout::Damage::none)
            metadataValues.set (Mpg123AudioFormat::damageMetadataKey, describeDamage());

        return true;
    }

    /** The audio frames there are, less the encoder's delay and the
        decoder's; the padding at the end is gone with the end. */
    juce::int64 lengthOfCutStream() const
    {
        return juce::jmax ((juce::int64) 0, (layout.numFrames - 1) * layout.samplesPerFrame - startOffset);
    }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile,
                      int numSamples) override
    {
        clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples,
                                           lengthInSamples);

        if (numSamples <= 0)
            return true;

        if (startSampleInFile != nextSample && ! seekTo (startSampleInFile))
        {
            clear (destChannels, numDestChannels, startOffsetInDestBuffer, numSamples);
            return false;
        }

        bool allRead = true;

        for (int done = 0; done < numSamples;)
        {
            if (frameLeft == 0 && ! decodeFrame())
            {
                // The length promised more than the decoder gives.
                clear (destChannels, numDestChannels, startOffsetInDestBuffer + done, numSamples - done);
                return false;
            }

            const int n = juce::jmin (frameLeft, numSamples - done);
            const int stride = (int) numChannels;

            for (int c = 0; c < numDestChannels; ++c)
            {
                if (destChannels[c] == nullptr)
                    continue;

                auto* dest = reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer + done;

                if (frameMuted || c >= stride)
                    std::fill (dest, dest + n, 0.0f);
                else
                    for (int i = 0; i < n; ++i)
                        dest[i] = frameAudio[i * stride + c];
            }

            if (frameMuted)
                allRead = false;
            else
                frameAudio += n * stride;

            frameLeft -= n;
            done += n;
            nextSample += n;
        }

        return allRead;
    }

private:
    static constexpr int preFrames = 16;

    /** The synthesis filter's ring buffer has 16 slots and advances one per
        32 samples: its phase repeats every 8 frames of any layer. */
    static constexpr int phaseCycle = 8;

    /** The delay of layer III's filter banks, which libmpg123 removes from
        the start together with the encoder's delay. */
    static constexpr int decoderDelay = 529;

    static ssize_t readCallback (void* reader, void* buffer, size_t bytes)
    {
        return static_cast<Mpg123Reader*> (reader)->readStream (buffer, bytes);
    }

    static off_t seekCallback (void* reader, off_t offset, int whence)
    {
        return static_cast<Mpg123Reader*> (reader)->seekStream (offset, whence);
    }

    ssize_t readStream (void* buffer, size_t bytes)
    {
        const auto n = (int) juce::jmin ((juce::int64) bytes, size - position, (juce::int64) std::numeric_limits<int>::max());

        if (n <= 0)
            return 0;

        if (! input->setPosition (origin + position))
            return -1;

        const auto got = input->read (buffer, n);

        if (got < 0)
            return -1;

        position += got;
        return got;
    }

    off_t seekStream (off_t offset, int whence)
    {
        const juce::int64 base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? position : whence == SEEK_END ? size : -1;

        if (base < 0 || base + offset < 0 || base + offset > size)
            return -1;

        position = base + offset;
        return (off_t) position;
    }

    /* Seeking. libmpg123 seeks to the frame of a sample and decodes the
       frames before it again to refill the bit reservoir and the filter
       banks, but its synthesis filter keeps the phase of its ring buffer,
       which advances by a frame's length with every frame decoded. Where the
       phase differs from the one a decode from the start has at that frame,
       the same samples come out rounded differently. So a seek starts
       decoding at a frame where the phase is the same, up to phaseCycle
       frames before the target, and decodes on from there; a target a few
       frames ahead is reached by decoding on. */
    bool seekTo (juce::int64 sample)
    {
        if (sample > nextSample && sample - nextSample <= (juce::int64) (preFrames + phaseCycle) * layout.samplesPerFrame)
            return skipTo (sample);

        const auto targetFrame = (sample + startOffset) / layout.samplesPerFrame;
        auto startFrame = phaseAlignedFrame (targetFrame);

        if (startFrame < 0)
        {
            // Only a frame near the start would do, and the phase is wrong
            // for it: go where it is right and decode on until it is right
            // for the start too.
            if (startDecodingAt (phaseAlignedFrame (preFrames + phaseCycle)))
                while ((lastFrame + 1) % phaseCycle != 0)
                    if (! decodeFrame())
                        break;

            startFrame = phaseAlignedFrame (targetFrame);
        }

        if (startFrame >= 0 && startDecodingAt (startFrame))
            return skipTo (sample);

        // A stream too short for that: the right sample, perhaps rounded
        // differently.
        frameLeft = 0;
        const auto reached = mpg123_seek (handle.get(), (off_t) sample, SEEK_SET);
        lastFrame = targetFrame - 1;
        nextSample = reached;
        return reached == (off_t) sample;
    }

    /** The latest frame at or before the target where decoding can start
        with the synthesis filter in the phase it has there in a decode from
        the start, or -1. Frames decoded so far: lastFrame + 1; frames decoded
        again before the one sought: preFrames, or all before it near the
        start. */
    juce::int64 phaseAlignedFrame (juce::int64 targetFrame) const
    {
        for (auto frame = targetFrame; frame >= 0 && frame > targetFrame - phaseCycle; --frame)
        {
            const auto decodedAgain = juce::jmin ((juce::int64) preFrames, frame);

            if ((lastFrame + 1 + decodedAgain - frame) % phaseCycle == 0)
                return frame;
        }

        return -1;
    }

    bool startDecodingAt (juce::int64 frame)
    {
        frameLeft = 0;
        nextSample = -1;
        const auto start = juce::jmax ((juce::int64) 0, frame * layout.samplesPerFrame - startOffset);
        const auto reached = mpg123_seek (handle.get(), (off_t) start, SEEK_SET);

        if (reached != (off_t) start)
            return false;

        // The frames before this one are decoded again in the seek.
        lastFrame = frame - 1;
        nextSample = start;
        return true;
    }

    bool skipTo (juce::int64 sample)
    {
        while (nextSample < sample)
        {
            if (frameLeft == 0 && ! decodeFrame())
                return false;

            const auto n = (int) juce::jmin ((juce::int64) frameLeft, sample - nextSample);
            frameLeft -= n;
            nextSample += n;

            if (! frameMuted)
                frameAudio += n * (int) numChannels;
        }

        return nextSample == sample;
    }

    bool decodeFrame()
    {
        for (;;)
        {
            off_t frameNumber = 0;
            unsigned char* audio = nullptr;
            size_t bytes = 0;
            const auto result = mpg123_decode_frame (handle.get(), &frameNumber, &audio, &bytes);

            if (result == MPG123_NEW_FORMAT)
                continue;

            if (result != MPG123_OK)
                return false;

            lastFrame = (juce::int64) frameNumber;

            const auto numValues = bytes / sizeof (float);

            if (numValues == 0)
                continue;

            frameAudio = reinterpret_cast<const float*> (audio);
            frameLeft = (int) (numValues / numChannels);
            frameMuted = false;

            for (size_t i = 0; i < numValues; ++i)
                if (! (std::abs (frameAudio[i]) <= Mpg123AudioFormat::maxSampleMagnitude))
                    frameMuted = true;

            return true;
        }
    }

    static void clear (int* const* destChannels, int numDestChannels, int offset, int numSamples)
    {
        for (int c = 0; c < numDestChannels; ++c)
            if (destChannels[c] != nullptr)
                std::fill_n (reinterpret_cast<float*> (destChannels[c]) + offset, numSamples, 0.0f);
    }

    juce::String describeDamage() const
    {
        const auto end = describeTime (lengthInSamples, sampleRate);

        switch (layout.damage)
        {
            case MpegStreamLayout::Damage::dataInside:
                return "The MP3 is damaged: its audio breaks off at " + end + ", where " +
                       juce::String (layout.resumesAt - layout.damageStart) + " bytes of other data interrupt it";

            case MpegStreamLayout::Damage::cutInsideFrame:
                return "The MP3 is cut short: the file ends inside an audio frame; its audio ends at " + end;

            case MpegStreamLayout::Damage::fewerFramesThanAnnounced:
                return "The MP3 is cut short: it holds " + juce::String (layout.numFrames - 1) + " of the " +
                       juce::String (layout.announcedFrames) + " audio frames its header announces; its audio ends at " + end;

            case MpegStreamLayout::Damage::none: break;
        }

        return {};
    }

    const MpegStreamLayout layout;
    const juce::int64 origin;
    const juce::int64 size;
    juce::int64 position = 0;

    std::unique_ptr<mpg123_handle, HandleDeleter> handle;

    juce::int64 nextSample = 0;

    /** The last frame decoded, and the samples that the gapless start
        removes from the front of the first frames. */
    juce::int64 lastFrame = -1;
    juce::int64 startOffset = 0;
    const float* frameAudio = nullptr;
    int frameLeft = 0;
    bool frameMuted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Mpg123Reader)
};
} // namespace

Mpg123AudioFormat::Mpg123AudioFormat()
    : juce::AudioFormat (formatName, ".mp3")
{
    // Needed once per process by libmpg123 releases before 1.27, harmless after.
    [[maybe_unused]] static const int initialised = mpg123_init();
}

Mpg123AudioFormat::~Mpg123AudioFormat() = default;

juce::Array<int> Mpg123AudioFormat::getPossibleSampleRates()
{
    return { 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000 };
}

juce::Array<int> Mpg123AudioFormat::getPossibleBitDepths()
{
    return { 32 };
}

juce::AudioFormatReader* Mpg123AudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    if (sourceStream == nullptr)
        return nullptr;

    const auto origin = sourceStream->getPosition();

    if (const auto layout = MpegStreamLayout::find (*sourceStream))
    {
        auto reader = std::make_unique<Mpg123Reader> (sourceStream, origin, *layout);

        if (reader->open())
            return reader.release();

        if (! deleteStreamIfOpeningFails)
            reader->input = nullptr;
    }
    else if (deleteStreamIfOpeningFails)
    {
        delete sourceStream;
    }

    return nullptr;
}

juce::AudioFormatWriter* Mpg123AudioFormat::createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                                             const juce::StringPairArray&, int)
{
    return nullptr;
}

} // namespace vellicor
