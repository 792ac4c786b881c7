// SPDX-License-Identifier: GPL-3.0-or-later
#include "WavStreamReader.h"

#include <cstring>

namespace vellicor
{

WavStreamReader::WavStreamReader (juce::InputStream* source, juce::int64 origin, const WavLayout& layoutToRead)
    : juce::AudioFormatReader (source, juce::WavAudioFormat().getFormatName()),
      layout (layoutToRead),
      dataStart (origin + layoutToRead.dataStart)
{
    sampleRate = layout.sampleRate;
    numChannels = (unsigned int) layout.numChannels;
    bitsPerSample = (unsigned int) layout.bitsPerSample;
    usesFloatingPointData = layout.isFloat;
    // For a streamed or unclosed size, declaredFrames equals framesInStream, so the length ends
    // where the file does.
    lengthInSamples = layout.declaredFrames;
    // This holds one chunk of framesPerChunk frames; readSamples reads in pieces of that size.
    scratch.malloc ((size_t) (framesPerChunk * layout.bytesPerFrame));
}

void WavStreamReader::convert (const juce::uint8* frames, int numFrames, int* const* destChannels, int numDestChannels,
                               int offset) const
{
    const int bytesPerSample = layout.bitsPerSample / 8;

    for (int c = 0; c < numDestChannels; ++c)
    {
        if (destChannels[c] == nullptr)
            continue;

        auto* dest = destChannels[c] + offset;

        // Destination channels beyond the file's own channels get zeros.
        if (c >= layout.numChannels)
        {
            std::fill_n (dest, numFrames, 0);
            continue;
        }

        const auto* in = frames + c * bytesPerSample;

        for (int i = 0; i < numFrames; ++i, in += layout.bytesPerFrame)
        {
            // A 64-bit double is narrowed to float and its bits are stored in the int slot, since
            // usesFloatingPointData tells callers the buffer holds floats.
            if (layout.isFloat && bytesPerSample == 8)
            {
                double value;
                const auto bits = juce::ByteOrder::littleEndianInt64 (in);
                std::memcpy (&value, &bits, sizeof (value));
                const auto single = (float) value;
                std::memcpy (dest + i, &single, sizeof (single));
            }
            else if (bytesPerSample == 4)
            {
                // 32-bit integer or float data is copied bit for bit.
                dest[i] = (int) juce::ByteOrder::littleEndianInt (in);
            }
            else if (bytesPerSample == 3)
            {
                // Samples are moved to the top of the int: a 24-bit 0x123456 becomes 0x12345600,
                // the same scale as 32-bit data.
                dest[i] = (int) ((juce::uint32) juce::ByteOrder::littleEndian24Bit (in) << 8);
            }
            else if (bytesPerSample == 2)
            {
                dest[i] = (int) ((juce::uint32) juce::ByteOrder::littleEndianShort (in) << 16);
            }
            else
            {
                // The byte 0x80, the unsigned midpoint, becomes 0.
                dest[i] = (int) ((juce::uint32) (in[0] ^ 0x80) << 24); // 8-bit WAV is unsigned
            }
        }
    }
}

bool WavStreamReader::readSamples (int* const* destChannels, int numDestChannels, int offset, juce::int64 start, int numSamples)
{
    // The JUCE helper zeroes any part of the request past lengthInSamples and trims numSamples to
    // the part before it.
    clearSamplesBeyondAvailableLength (destChannels, numDestChannels, offset, start, numSamples, lengthInSamples);

    if (numSamples <= 0)
        return true;

    // If the seek fails, no read is attempted and every chunk of the request comes back as zeros.
    bool complete = input->setPosition (dataStart + start * layout.bytesPerFrame);

    while (numSamples > 0)
    {
        const int frames = juce::jmin (numSamples, framesPerChunk);
        const int wanted = frames * layout.bytesPerFrame;
        // Once one read falls short, later chunks skip reading and are filled from zeroed bytes.
        const int got = complete ? juce::jmax (0, input->read (scratch.get(), wanted)) : 0;

        if (got < wanted)
        {
            // The unread bytes are zeroed so that convert never sees bytes left over from an
            // earlier chunk.
            std::memset (scratch.get() + got, 0, (size_t) (wanted - got));
            complete = false;
        }

        convert (scratch.get(), frames, destChannels, numDestChannels, offset);
        offset += frames;
        numSamples -= frames;
    }

    // Returns false when any part of the request could not be read from the stream.
    return complete;
}

} // namespace vellicor
