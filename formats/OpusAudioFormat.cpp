// SPDX-License-Identifier: GPL-3.0-or-later
#include "OpusAudioFormat.h"
#include "CallbackStreamReader.h"
#include "OggPageCheck.h"

#include <opusfile.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace vellicor
{

namespace
{
// Lets the unique_ptr release an OggOpusFile through op_free, both when the reader is destroyed
// and when open() replaces the file.
struct OpusFileDeleter
{
    void operator() (OggOpusFile* file) const { op_free (file); }
};

/** Decodes through libopusfile, which reads the reader's input stream through callbacks. */
class OpusReader : public CallbackStreamReader
{
public:
    explicit OpusReader (juce::InputStream* source) : CallbackStreamReader (source, OpusAudioFormat::formatName) {}

    bool open()
    {
        // The table holds no state of its own, since each callback receives this reader as its
        // data pointer, so one static table serves every reader. The close callback is null, so
        // libopusfile never closes the stream.
        static const OpusFileCallbacks callbacks{ readCallback, seekCallback, tellCallback, nullptr };
        rewind();
        int error = 0;
        file.reset (op_open_callbacks (this, &callbacks, nullptr, 0, &error));

        // A stream that cannot seek is refused, because reads at arbitrary positions rely on
        // op_pcm_seek and op_pcm_total over the whole stream (link -1).
        if (file == nullptr || ! op_seekable (file.get()))
            return false;

        // Negative totals are error codes from libopusfile, which the check below rejects.
        const auto total = op_pcm_total (file.get(), -1);
        const auto channels = op_channel_count (file.get(), -1);

        if (total < 0 || channels < 1)
            return false;

        // Every link of a chained stream must have the first link's channels.
        for (int link = 1; link < op_link_count (file.get()); ++link)
            if (op_channel_count (file.get(), link) != channels)
                return false;

        // Opus always decodes at 48 kHz whatever rate the header records, and samples are
        // delivered as floats, so bitsPerSample is 32.
        sampleRate = 48000.0;
        numChannels = (unsigned int) channels;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        lengthInSamples = total;
        return true;
    }

    // A read whose start is the next undelivered sample continues from the buffered packet; any
    // other start drops the buffer and seeks. For example, reading 0–999 and then 1000–1999
    // decodes straight through, while a later read at 500 seeks.
    bool readSamples (int* const* destChannels, int numDestChannels, int offset, juce::int64 start, int numSamples) override
    {
        clearSamplesBeyondAvailableLength (destChannels, numDestChannels, offset, start, numSamples, lengthInSamples);

        if (numSamples <= 0)
            return true;

        if (start != nextSample)
        {
            bufferedFrames = usedFrames = 0;

            // op_pcm_seek returns 0 on success. Because start is never negative, the -1 set on
            // failure can never match a later start, so the next read seeks again.
            if (op_pcm_seek (file.get(), start) != 0)
            {
                clear (destChannels, numDestChannels, offset, numSamples);
                nextSample = -1;
                return false;
            }

            nextSample = start;
        }

        bool ok = true;
        const int channels = (int) numChannels;
        // Sized for one packet of the longest duration, 5760 frames per channel, which is 11520
        // floats for stereo.
        decoded.resize ((size_t) (5760 * channels)); // 120 ms at 48 kHz, the longest packet

        while (numSamples > 0)
        {
            if (usedFrames == bufferedFrames)
            {
                // op_read_float returns frames per channel, written interleaved. It returns 0 at
                // the end of the stream and a negative code on error, and both end this read.
                const auto got = op_read_float (file.get(), decoded.data(), (int) decoded.size(), nullptr);

                if (got <= 0)
                {
                    // A hole in the data or a packet that does not decode: what
                    // is missing stays silent, and the position is no longer known.
                    clear (destChannels, numDestChannels, offset, numSamples);
                    bufferedFrames = usedFrames = 0;
                    nextSample = -1;
                    ok = false;
                    break;
                }

                bufferedFrames = got;
                usedFrames = 0;
            }

            // For example, with 960 frames buffered, 900 used and 200 wanted, n is 60, and the
            // remaining 140 come from the next packet.
            const int n = juce::jmin (bufferedFrames - usedFrames, numSamples);

            for (int c = 0; c < numDestChannels; ++c)
                if (destChannels[c] != nullptr)
                {
                    // Float readers are handed float buffers through int pointers, which is why
                    // usesFloatingPointData is set in open().
                    auto* dest = reinterpret_cast<float*> (destChannels[c]) + offset;

                    // Destination channels beyond the stream's channel count are filled with
                    // silence.
                    if (c >= channels)
                    {
                        std::fill_n (dest, n, 0.0f);
                        continue;
                    }

                    // In the interleaved buffer, frame f of channel c sits at f * channels + c.
                    const auto* from = decoded.data() + (size_t) (usedFrames * channels + c);

                    for (int i = 0; i < n; ++i)
                        dest[i] = from[(size_t) (i * channels)];
                }

            usedFrames += n;
            offset += n;
            numSamples -= n;
            nextSample += n;
        }

        return ok;
    }

private:
    // Each callback forwards libopusfile's request to the stream methods of the reader that was
    // passed as the data pointer to op_open_callbacks.
    static int readCallback (void* stream, unsigned char* buffer, int numBytes)
    {
        return static_cast<OpusReader*> (stream)->readBytes (buffer, numBytes);
    }

    static int seekCallback (void* stream, opus_int64 offset, int whence)
    {
        return static_cast<OpusReader*> (stream)->seekTo (offset, whence);
    }

    static opus_int64 tellCallback (void* stream) { return static_cast<OpusReader*> (stream)->tell(); }

    std::unique_ptr<OggOpusFile, OpusFileDeleter> file;
    std::vector<float> decoded;
    int bufferedFrames = 0, usedFrames = 0; // decoded frames held, and how many of them were delivered
    juce::int64 nextSample = 0;             // of the first frame not yet delivered; -1 when unknown

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OpusReader)
};
} // namespace

OpusAudioFormat::OpusAudioFormat()
    : juce::AudioFormat (formatName, ".opus")
{
}

OpusAudioFormat::~OpusAudioFormat() = default;

juce::AudioFormatReader* OpusAudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    if (sourceStream == nullptr)
        return nullptr;

    // The page check consumes the stream, so the original position is restored before libopusfile
    // starts reading from the same place.
    const auto origin = sourceStream->getPosition();
    const auto pages = OggPageCheck::check (*sourceStream);
    sourceStream->setPosition (origin);
    auto reader = std::make_unique<OpusReader> (sourceStream);
    const bool opened = reader->open();

    // Damage is recorded only on a reader that opened, since a reader that failed to open is not
    // kept.
    if (const auto damage = OggPageCheck::describe (pages, "Opus"); opened && damage.isNotEmpty())
        reader->metadataValues.set (damageMetadataKey, damage);

    return CallbackStreamReader::keepIfOpened (std::move (reader), opened, deleteStreamIfOpeningFails);
}

} // namespace vellicor
