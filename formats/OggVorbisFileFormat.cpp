// SPDX-License-Identifier: GPL-3.0-or-later
#include "OggVorbisFileFormat.h"

#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <memory>

namespace vellicor
{

namespace
{
/** Decodes through libvorbisfile, which reads the reader's input stream through
    callbacks, positions relative to where the stream stood when it was handed over. */
class VorbisReader : public juce::AudioFormatReader
{
public:
    VorbisReader (juce::InputStream* source, juce::int64 streamOrigin)
        : juce::AudioFormatReader (source, juce::OggVorbisAudioFormat().getFormatName()),
          origin (streamOrigin)
    {
    }

    ~VorbisReader() override
    {
        if (opened)
            ov_clear (&file);
    }

    bool open()
    {
        const ov_callbacks callbacks{ readCallback, seekCallback, nullptr, tellCallback };
        input->setPosition (origin);
        opened = ov_open_callbacks (this, &file, nullptr, 0, callbacks) == 0;

        if (! opened || ov_seekable (&file) == 0)
            return false;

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
            addMetadataItem (comment, "ENCODER", juce::OggVorbisAudioFormat::encoderName);
            addMetadataItem (comment, "TITLE", juce::OggVorbisAudioFormat::id3title);
            addMetadataItem (comment, "ARTIST", juce::OggVorbisAudioFormat::id3artist);
            addMetadataItem (comment, "ALBUM", juce::OggVorbisAudioFormat::id3album);
        }

        return true;
    }

    bool readSamples (int* const* destChannels, int numDestChannels, int offset, juce::int64 start, int numSamples) override
    {
        clearSamplesBeyondAvailableLength (destChannels, numDestChannels, offset, start, numSamples, lengthInSamples);

        if (numSamples <= 0)
            return true;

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
            const auto got = ov_read_float (&file, &pcm, numSamples, &section);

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

    static void clear (int* const* destChannels, int numDestChannels, int offset, int numSamples)
    {
        for (int c = 0; c < numDestChannels; ++c)
            if (destChannels[c] != nullptr)
                std::fill_n (reinterpret_cast<float*> (destChannels[c]) + offset, numSamples, 0.0f);
    }

    static size_t readCallback (void* buffer, size_t size, size_t count, void* stream)
    {
        auto& self = *static_cast<VorbisReader*> (stream);
        const auto got = self.input->read (buffer, (int) juce::jmin (size * count, (size_t) 1 << 30));
        return size > 0 ? (size_t) juce::jmax (0, got) / size : 0;
    }

    static int seekCallback (void* stream, ogg_int64_t offset, int whence)
    {
        auto& self = *static_cast<VorbisReader*> (stream);
        auto& in = *self.input;
        juce::int64 target = offset;

        if (whence == SEEK_CUR)
            target += in.getPosition() - self.origin;
        else if (whence == SEEK_END)
            target += in.getTotalLength() - self.origin;

        if (target < 0)
            return -1;

        return in.setPosition (self.origin + target) ? 0 : -1;
    }

    static long tellCallback (void* stream)
    {
        auto& self = *static_cast<VorbisReader*> (stream);
        return (long) (self.input->getPosition() - self.origin);
    }

    const juce::int64 origin;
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

    const auto origin = sourceStream->getPosition();
    auto reader = std::make_unique<VorbisReader> (sourceStream, origin);

    if (reader->open())
        return reader.release();

    if (! deleteStreamIfOpeningFails)
    {
        reader->input = nullptr;
        sourceStream->setPosition (origin);
    }

    return nullptr;
}

} // namespace vellicor
