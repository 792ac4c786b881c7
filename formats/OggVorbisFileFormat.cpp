// SPDX-License-Identifier: GPL-3.0-or-later
#include "OggVorbisFileFormat.h"

#include "CallbackStreamReader.h"

#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <memory>

namespace vellicor
{

namespace
{
/** Decodes through libvorbisfile, which reads the reader's input stream through callbacks. */
class VorbisReader : public CallbackStreamReader
{
public:
    // The format name is taken from JUCE's Vorbis format so that readers from both report the same
    // name.
    explicit VorbisReader (juce::InputStream* source)
        : CallbackStreamReader (source, juce::OggVorbisAudioFormat().getFormatName())
    {
    }

    // ov_clear is only valid after ov_open_callbacks succeeded, which is what opened records.
    ~VorbisReader() override
    {
        if (opened)
            ov_clear (&file);
    }

    bool open()
    {
        // The close callback is null, so libvorbisfile never closes the stream.
        const ov_callbacks callbacks{ readCallback, seekCallback, nullptr, tellCallback };
        rewind();
        opened = ov_open_callbacks (this, &file, nullptr, 0, callbacks) == 0;

        // An unseekable stream is refused: readSamples relies on ov_pcm_seek, and ov_pcm_total
        // gives no length without seeking.
        if (! opened || ov_seekable (&file) == 0)
            return false;

        // Link -1 asks for the current link's info, while ov_pcm_total(-1) totals the samples over
        // all links.
        const auto* info = ov_info (&file, -1);
        const auto total = ov_pcm_total (&file, -1);

        if (info == nullptr || info->channels < 1 || total < 0)
            return false;

        sampleRate = (double) info->rate;
        numChannels = (unsigned int) info->channels;
        bitsPerSample = 16;
        usesFloatingPointData = true;
        lengthInSamples = total;

        if (auto* comment = ov_comment (&file, -1))
        {
            // Only the first value of each tag is taken, decoded as UTF-8. A tag that is absent
            // leaves its metadata key unset.
            addMetadataItem (comment, "ENCODER", juce::OggVorbisAudioFormat::encoderName);
            addMetadataItem (comment, "TITLE", juce::OggVorbisAudioFormat::id3title);
            addMetadataItem (comment, "ARTIST", juce::OggVorbisAudioFormat::id3artist);
            addMetadataItem (comment, "ALBUM", juce::OggVorbisAudioFormat::id3album);
        }

        return true;
    }

    bool readSamples (int* const* destChannels, int numDestChannels, int offset, juce::int64 start, int numSamples) override
    {
        // This zeroes any part of the request past lengthInSamples and shortens numSamples to
        // match, so a request lying wholly past the end returns here as success.
        clearSamplesBeyondAvailableLength (destChannels, numDestChannels, offset, start, numSamples, lengthInSamples);

        if (numSamples <= 0)
            return true;

        // The decoder seeks only when the request does not continue where the last read stopped. A
        // failed seek or read leaves nextSample at -1, so the next call always seeks.
        if (start != nextSample)
        {
            if (ov_pcm_seek (&file, start) != 0)
            {
                clear (destChannels, numDestChannels, offset, numSamples);
                nextSample = -1;
                return false;
            }

            nextSample = start;
        }

        while (numSamples > 0)
        {
            float** pcm = nullptr;
            int section = 0;
            // Returns at most numSamples per channel, often fewer. pcm points into libvorbis's own
            // buffers and stays valid only until the next call, so it is copied out at once.
            const auto got = ov_read_float (&file, &pcm, numSamples, &section);

            // 0 means the stream ended before lengthInSamples was reached, and a negative result
            // is a decode error. Either way the rest of the request is zeroed.
            if (got <= 0)
            {
                clear (destChannels, numDestChannels, offset, numSamples);
                nextSample = -1;
                return false;
            }

            for (int c = 0; c < numDestChannels; ++c)
                if (destChannels[c] != nullptr)
                {
                    auto* dest = reinterpret_cast<float*> (destChannels[c]) + offset;

                    // Destination channels beyond the file's channel count get silence.
                    if (c < (int) numChannels)
                        std::copy (pcm[c], pcm[c] + got, dest);
                    else
                        std::fill_n (dest, got, 0.0f);
                }

            offset += (int) got;
            numSamples -= (int) got;
            nextSample += got;
        }

        return true;
    }

private:
    void addMetadataItem (vorbis_comment* comment, const char* name, const char* metadataName)
    {
        if (const auto* value = vorbis_comment_query (comment, name, 0))
            metadataValues.set (metadataName, juce::String (juce::CharPointer_UTF8 (value)));
    }

    static size_t readCallback (void* buffer, size_t size, size_t count, void* stream)
    {
        // This behaves like fread: it returns whole elements, so 4096 bytes read for size 1 give
        // 4096. A size of 0 returns 0 rather than dividing by zero.
        return size > 0 ? (size_t) static_cast<VorbisReader*> (stream)->readBytes (buffer, (juce::int64) (size * count)) / size : 0;
    }

    static int seekCallback (void* stream, ogg_int64_t offset, int whence)
    {
        return static_cast<VorbisReader*> (stream)->seekTo (offset, whence);
    }

    static long tellCallback (void* stream) { return (long) static_cast<VorbisReader*> (stream)->tell(); }

    OggVorbis_File file{};
    bool opened = false;
    juce::int64 nextSample = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorbisReader)
};
} // namespace

juce::AudioFormatReader* OggVorbisFileFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    if (sourceStream == nullptr)
        return nullptr;

    auto reader = std::make_unique<VorbisReader> (sourceStream);
    const bool opened = reader->open();
    return CallbackStreamReader::keepIfOpened (std::move (reader), opened, deleteStreamIfOpeningFails);
}

} // namespace vellicor
