// SPDX-License-Identifier: GPL-3.0-or-later
#include "WavLayout.h"

#include <cstring>

namespace vellicor
{

namespace
{
bool isChunk (const char* id, const char* name)
{
    return std::memcmp (id, name, 4) == 0;
}

bool readId (juce::InputStream& stream, char* id)
{
    return stream.read (id, 4) == 4;
}
} // namespace

std::optional<WavLayout> WavLayout::read (juce::InputStream& stream)
{
    // The origin is kept so that dataStart comes out relative to where the stream stood.
    const auto origin = stream.getPosition();
    const auto total = stream.getTotalLength();
    char id[4]{};

    if (! readId (stream, id))
        return {};

    // Only these two headers take their sizes from a ds64 chunk.
    const bool is64 = isChunk (id, "RF64") || isChunk (id, "BW64");

    if (! is64 && ! isChunk (id, "RIFF"))
        return {};

    stream.readInt(); // the RIFF size: the data chunk's own size says all that matters

    if (! readId (stream, id) || ! isChunk (id, "WAVE"))
        return {};

    juce::int64 dataSize64 = -1;
    bool haveFormat = false;
    WavLayout layout;
    int formatTag = 0;

    while (readId (stream, id))
    {
        // Read unsigned, so 0xFFFFFFFF stays a size marker and never becomes -1.
        const auto size = (juce::uint32) stream.readInt();
        const auto chunkStart = stream.getPosition();

        if (isChunk (id, "ds64") && size >= 28)
        {
            stream.readInt64(); // RIFF size
            // Used only if ds64 comes before the data chunk; otherwise dataSize64 stays -1 and an
            // RF64 size of 0xFFFFFFFF counts as streamed.
            dataSize64 = stream.readInt64();
        }
        else if (isChunk (id, "fmt ") && size >= 16)
        {
            formatTag = (juce::uint16) stream.readShort();
            layout.numChannels = (juce::uint16) stream.readShort();
            // Read unsigned, so a rate above 2^31 stays positive here.
            layout.sampleRate = (double) (juce::uint32) stream.readInt();
            stream.readInt(); // bytes per second
            layout.bytesPerFrame = (juce::uint16) stream.readShort();
            layout.bitsPerSample = (juce::uint16) stream.readShort();

            // WAVE_FORMAT_EXTENSIBLE: the coding is the sub-format GUID's first two bytes.
            if (formatTag == 0xfffe && size >= 40)
            {
                stream.skipNextBytes (8); // extension size, valid bits, channel mask
                // For example, an extensible header with the PCM sub-format yields formatTag 1,
                // just like a plain PCM header.
                formatTag = (juce::uint16) stream.readShort();
            }

            haveFormat = true;
        }
        else if (isChunk (id, "data"))
        {
            if (! haveFormat)
                return {};

            layout.dataStart = chunkStart - origin;
            // These are the bytes from the data's start to the stream's end, clamped to 0 when the
            // stream ends earlier.
            const auto available = juce::jmax ((juce::int64) 0, total - chunkStart);
            juce::int64 bytes = size;

            if (is64 && size == 0xffffffffu)
            {
                // The 64-bit size stands in for the 32-bit marker. A zero or missing ds64 size
                // means the writer never filled it in.
                bytes = dataSize64;

                if (dataSize64 == 0 || dataSize64 == -1)
                    layout.dataSize = DataSize::streamed;
            }
            else if (! is64 && size == 0xffffffffu)
            {
                layout.dataSize = DataSize::streamed;
            }
            else if (size == 0 && available > 0)
            {
                // A size of 0 with bytes after it marks an unclosed recording; with no bytes after
                // it, the data really is empty.
                layout.dataSize = DataSize::unclosed;
            }

            layout.isFloat = formatTag == 3;
            const bool integerPcm = formatTag == 1 && (layout.bitsPerSample == 8 || layout.bitsPerSample == 16 ||
                                                       layout.bitsPerSample == 24 || layout.bitsPerSample == 32);
            const bool floatPcm = layout.isFloat && (layout.bitsPerSample == 32 || layout.bitsPerSample == 64);

            // The frame size must match exactly. For example, stereo 24-bit needs 2 × 24 / 8 = 6
            // bytes per frame; anything else is rejected.
            if (! (integerPcm || floatPcm) || layout.numChannels < 1 ||
                layout.bytesPerFrame != layout.numChannels * layout.bitsPerSample / 8)
                return {};

            // Whole frames only: 1000 bytes at 6 bytes per frame gives 166, and the trailing
            // partial frame is dropped.
            layout.framesInStream = available / layout.bytesPerFrame;

            if (layout.dataSize == DataSize::unclosed && layout.framesInStream == 0)
                layout.dataSize = DataSize::definite; // less than a frame: an empty file
            // A definite size gives bytes / bytesPerFrame, with a negative ds64 size clamped to 0.
            // An open size uses what the stream holds.
            layout.declaredFrames = layout.dataSize == DataSize::definite
                                        ? juce::jmax ((juce::int64) 0, bytes) / layout.bytesPerFrame
                                        : layout.framesInStream;
            return layout;
        }

        // Chunks are padded to an even length, so a 17-byte chunk advances 18 bytes. A failed seek
        // ends the search.
        if (! stream.setPosition (chunkStart + size + (size & 1)))
            return {};
    }

    // The stream ran out before a data chunk was found.
    return {};
}

} // namespace vellicor
