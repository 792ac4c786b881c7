// SPDX-License-Identifier: GPL-3.0-or-later
#include "Aiff32BitWriter.h"

#include <cmath>

namespace vellicor
{

namespace
{
// The header is 12 bytes for FORM, 26 for COMM (8 header plus 18 body) and 16 for the SSND header,
// giving 54 in all.
constexpr int headerSize = 54; // FORM header 12, COMM chunk 26, SSND chunk header 16
// A write that would bring the data to this size or beyond fails, which keeps the byte counts
// within 32 bits.
constexpr juce::uint64 largestDataSize = 0xfff00000;

void writeChunkName (juce::OutputStream& out, const char* name)
{
    out.write (name, 4);
}

/** A sample rate as the 80-bit IEEE extended number of the COMM chunk. */
void writeExtendedRate (juce::OutputStream& out, double rate)
{
    // The rate is rounded to a whole number of at least 1. Its highest set bit is moved to bit 63,
    // the explicit integer bit. For 44100, the highest bit is 15, the biased exponent is 16398
    // (bytes 0x40 0x0E), and the mantissa is 44100 << 48.
    juce::uint8 bytes[10] = {};
    const auto whole = (juce::uint64) std::llround (juce::jmax (1.0, rate));
    int exponent = 63;

    while (exponent > 0 && (whole & (1ull << exponent)) == 0)
        --exponent;

    const juce::uint64 mantissa = whole << (63 - exponent);
    const int biased = 16383 + exponent;
    bytes[0] = (juce::uint8) (biased >> 8);
    bytes[1] = (juce::uint8) biased;

    for (int i = 0; i < 8; ++i)
        bytes[2 + i] = (juce::uint8) (mantissa >> (56 - 8 * i));

    out.write (bytes, sizeof (bytes));
}
} // namespace

Aiff32BitWriter::Aiff32BitWriter (juce::OutputStream* destination, double rate, unsigned int channels)
    : juce::AudioFormatWriter (destination, "AIFF file", rate, channels, 32)
{
    // The header is rewritten at this position, which need not be the start of the stream.
    headerPosition = output->getPosition();
    writeHeader();
}

Aiff32BitWriter::~Aiff32BitWriter()
{
    // This rewrites the header with the final frame count. If the seek fails, the header written
    // at construction, with zero frames, remains.
    writeHeader();
    output->flush();
}

void Aiff32BitWriter::writeHeader()
{
    const auto dataBytes = (juce::uint32) (framesWritten * numChannels * 4);

    if (! output->setPosition (headerPosition))
        return;

    writeChunkName (*output, "FORM");
    // FORM's size leaves out its own 8-byte name and size field.
    output->writeIntBigEndian ((int) (headerSize - 8 + dataBytes));
    writeChunkName (*output, "AIFF");

    writeChunkName (*output, "COMM");
    // The COMM body is 18 bytes: 2 for channels, 4 for frames, 2 for bits and 10 for the rate.
    output->writeIntBigEndian (18);
    output->writeShortBigEndian ((short) numChannels);
    output->writeIntBigEndian ((int) (juce::uint32) framesWritten);
    output->writeShortBigEndian (32);
    writeExtendedRate (*output, sampleRate);

    writeChunkName (*output, "SSND");
    // SSND's size counts its offset and block-size fields as well as the data.
    output->writeIntBigEndian ((int) (8 + dataBytes));
    output->writeIntBigEndian (0); // offset
    output->writeIntBigEndian (0); // block size

    // The stream is left at the end of the data, so later writes append; at construction that is
    // headerPosition + 54.
    output->setPosition (headerPosition + headerSize + (juce::int64) dataBytes);
}

bool Aiff32BitWriter::write (const int** samplesToWrite, int numSamples)
{
    jassert (numSamples >= 0);

    // Once a write has failed, every later write returns false.
    if (writeFailed)
        return false;

    const auto frameBytes = (size_t) numChannels * 4;
    const auto bytes = frameBytes * (size_t) numSamples;

    if ((framesWritten + (juce::uint64) numSamples) * frameBytes >= largestDataSize)
    {
        writeFailed = true;
        return false;
    }

    // The channel list may end early with a null pointer: those channels are silent.
    channelPointers.clearQuick();
    bool listEnded = false;

    for (unsigned int c = 0; c < numChannels; ++c)
    {
        // From the first null pointer on, every remaining channel is treated as null.
        listEnded = listEnded || samplesToWrite[c] == nullptr;
        channelPointers.add (listEnded ? nullptr : samplesToWrite[c]);
    }

    scratch.ensureSize (bytes, false);
    auto* dest = static_cast<juce::uint8*> (scratch.getData());

    for (int i = 0; i < numSamples; ++i)
    {
        for (auto* channel : channelPointers)
        {
            // Samples are interleaved frame by frame in channel order, with each int's bits
            // written big-endian, most significant byte first.
            const auto value = (juce::uint32) (channel != nullptr ? channel[i] : 0);
            dest[0] = (juce::uint8) (value >> 24);
            dest[1] = (juce::uint8) (value >> 16);
            dest[2] = (juce::uint8) (value >> 8);
            dest[3] = (juce::uint8) value;
            dest += 4;
        }
    }

    if (! output->write (scratch.getData(), bytes))
    {
        writeFailed = true;
        return false;
    }

    // The frame count grows only after a successful write, so the header counts only frames whose
    // write succeeded.
    framesWritten += (juce::uint64) numSamples;
    return true;
}

} // namespace vellicor
