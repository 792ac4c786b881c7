// SPDX-License-Identifier: GPL-3.0-or-later
#include "SourceLength.h"
#include "WavStreamReader.h"

#include <FLAC/stream_decoder.h>

#include <memory>

namespace vellicor
{

namespace
{
/** The frames of an uncompressed data chunk that lie within the file. The
    mapped section of a memory-mapped reader is the part of the data chunk
    the file's size allows, in whole frames. */
juce::int64 framesWithinFile (std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped, juce::int64 claimed)
{
    if (mapped == nullptr || mapped->lengthInSamples != claimed)
        return claimed;

    if (mapped->mapEntireFile())
        return juce::jlimit ((juce::int64) 0, claimed, mapped->getMappedSection().getEnd());

    // Not even the first frame lies within the file. (When it does, the whole
    // could not be mapped at once, which says nothing about the length.)
    return mapped->mapSectionOfFile ({ 0, 1 }) ? claimed : 0;
}

/** Seeks a FLAC stream with libFLAC: a seek succeeds only when the frame
    holding the target sample decodes, its checksum included. */
class FlacSeeker
{
public:
    explicit FlacSeeker (const juce::File& file)
    {
        if (decoder == nullptr)
            return;

        opened = FLAC__stream_decoder_init_file (decoder, file.getFullPathName().toRawUTF8(), onWrite, nullptr, onError, this) ==
                     FLAC__STREAM_DECODER_INIT_STATUS_OK &&
                 FLAC__stream_decoder_process_until_end_of_metadata (decoder);
    }

    ~FlacSeeker()
    {
        if (decoder != nullptr)
            FLAC__stream_decoder_delete (decoder);
    }

    bool isOpen() const noexcept { return opened; }

    /** The end of the frame that holds this sample, or -1 when it does not decode. */
    juce::int64 frameEndAt (juce::int64 sample)
    {
        frameEnd = -1;

        if (! FLAC__stream_decoder_seek_absolute (decoder, (FLAC__uint64) sample))
        {
            FLAC__stream_decoder_flush (decoder);
            return -1;
        }

        return frameEnd;
    }

private:
    static FLAC__StreamDecoderWriteStatus onWrite (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                   const FLAC__int32* const[], void* clientData)
    {
        // The decoder hands frames with their first sample's number.
        static_cast<FlacSeeker*> (clientData)->frameEnd =
            (juce::int64) frame->header.number.sample_number + frame->header.blocksize;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void onError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    bool opened = false;
    juce::int64 frameEnd = -1;

    JUCE_DECLARE_NON_COPYABLE (FlacSeeker)
};

/** The end of the last FLAC frame that decodes. A stream cut short loses its
    tail: the frames up to some point decode and none after it, so the end is
    found by bisection, each step one seek. */
juce::int64 decodableFlacFrames (const juce::File& file, juce::int64 claimed)
{
    if (claimed <= 0)
        return claimed;

    FlacSeeker seeker (file);

    if (! seeker.isOpen())
        return claimed; // JUCE's reader opened it; leave the judgement to reading

    if (seeker.frameEndAt (claimed - 1) >= claimed)
        return claimed;

    juce::int64 available = 0, low = 0, high = claimed - 1;

    while (low <= high)
    {
        const auto middle = low + (high - low) / 2;
        const auto end = seeker.frameEndAt (middle);

        if (end > middle)
        {
            available = juce::jmax (available, end);
            low = end;
        }
        else
        {
            high = middle - 1;
        }
    }

    return juce::jmin (available, claimed);
}

juce::String formatSeconds (juce::int64 frames, double sampleRate)
{
    return juce::String ((double) frames / sampleRate, 3) + " s";
}
} // namespace

juce::int64 SourceLength::findAvailableFrames (const juce::File& file, const juce::AudioFormatReader& reader)
{
    const auto claimed = reader.lengthInSamples;
    const auto name = reader.getFormatName();

    // A header that leaves the size open is read to the end of the file; a
    // 64-bit float file's definite size is checked against the file here.
    if (const auto* streamReader = dynamic_cast<const WavStreamReader*> (&reader))
        return juce::jmin (claimed, streamReader->getFramesInStream());

    if (name == juce::WavAudioFormat().getFormatName())
        return framesWithinFile (
            std::unique_ptr<juce::MemoryMappedAudioFormatReader> (juce::WavAudioFormat().createMemoryMappedReader (file)),
            claimed);

    if (name == juce::AiffAudioFormat().getFormatName())
        return framesWithinFile (
            std::unique_ptr<juce::MemoryMappedAudioFormatReader> (juce::AiffAudioFormat().createMemoryMappedReader (file)),
            claimed);

    if (name == juce::FlacAudioFormat().getFormatName())
        return decodableFlacFrames (file, claimed);

    return claimed;
}

juce::String SourceLength::describeShortfall (const juce::File& file, juce::int64 availableFrames, juce::int64 claimedFrames,
                                              double sampleRate)
{
    return "Input is cut short: its audio ends at " + formatSeconds (availableFrames, sampleRate) + " (frame " +
           juce::String (availableFrames) + ") but its header claims " + formatSeconds (claimedFrames, sampleRate) + " (" +
           juce::String (claimedFrames) + " frames): " + file.getFullPathName();
}

} // namespace vellicor
