// SPDX-License-Identifier: GPL-3.0-or-later
#include "Wav32BitWriter.h"

#include <cmath>

namespace vellicor
{

namespace
{
// The sum of 12 + 36 + 48 + 8: the JUNK chunk and the ds64 chunk that replaces it are the same
// size, so the data always starts 104 bytes after headerPosition, whichever kind of header is
// written.
constexpr int headerSize = 104; // RIFF header 12, JUNK or ds64 chunk 8 + 28, fmt chunk 8 + 40, data chunk header 8

void writeChunkName (juce::OutputStream& out, const char* name)
{
    out.write (name, 4);
}
} // namespace

// The stream need not stand at 0: every header rewrite seeks back to where the writer found it.
Wav32BitWriter::Wav32BitWriter (juce::OutputStream* destination, double rate, unsigned int channels, juce::uint64 largestRiff)
    : juce::AudioFormatWriter (destination, "WAV file", rate, channels, 32),
      largestRiffSize (largestRiff)
{
    headerPosition = output->getPosition();
    // Writes a header with zero frames and leaves the stream at the start of the data chunk.
    writeHeader();
}

Wav32BitWriter::~Wav32BitWriter()
{
    // Runs again with the final framesWritten; if the seek back fails, the file keeps the header
    // written at construction.
    writeHeader();
    output->flush();
}

void Wav32BitWriter::writeHeader()
{
    const auto frameBytes = (juce::uint32) numChannels * 4;
    const auto dataBytes = framesWritten * frameBytes;
    // The RIFF size counts everything after its own field, 96 bytes of header plus the data.
    // Example: stereo, 1000 frames gives frameBytes 8, dataBytes 8000 and riffSize 8096, far below
    // the default largestRiffSize, so the file stays RIFF.
    const auto riffSize = (juce::uint64) (headerSize - 8) + dataBytes;
    const bool isRF64 = riffSize > largestRiffSize;

    if (! output->setPosition (headerPosition))
        return;

    writeChunkName (*output, isRF64 ? "RF64" : "RIFF");
    // In RF64 the field holds -1, which is 0xFFFFFFFF, and the real size goes into ds64.
    output->writeInt (isRF64 ? -1 : (int) (juce::uint32) riffSize);
    writeChunkName (*output, "WAVE");

    // Reserved room that becomes the 64-bit sizes once they are needed.
    writeChunkName (*output, isRF64 ? "ds64" : "JUNK");
    // The body is 28 bytes: three 64-bit sizes and a 4-byte table count. As JUNK it is zero
    // padding of the same length.
    output->writeInt (28);

    if (isRF64)
    {
        output->writeInt64 ((juce::int64) riffSize);
        output->writeInt64 ((juce::int64) dataBytes);
        output->writeInt64 ((juce::int64) framesWritten);
        output->writeInt (0); // no table
    }
    else
    {
        output->writeRepeatedByte (0, 28);
    }

    writeChunkName (*output, "fmt ");
    output->writeInt (40);
    output->writeShort ((short) (juce::uint16) 0xfffe); // WAVE_FORMAT_EXTENSIBLE
    output->writeShort ((short) numChannels);
    // The rate is rounded to whole hertz. The bytes-per-second field below uses the same rounding,
    // for example 8 × 48000 = 384000 for stereo.
    output->writeInt ((int) std::lround (sampleRate));
    output->writeInt ((int) (frameBytes * (juce::uint32) std::lround (sampleRate)));
    output->writeShort ((short) frameBytes);
    output->writeShort (32);
    output->writeShort (22);                         // size of the extension
    output->writeShort (32);                         // valid bits per sample
    output->writeInt (numChannels == 1 ? 0x4 : 0x3); // front centre; front left and right
    // This and the next four writes form the 16-byte sub-format GUID.
    output->writeInt (1);                            // KSDATAFORMAT_SUBTYPE_PCM
    output->writeShort (0x0000);
    output->writeShort (0x0010);
    const juce::uint8 guidTail[] = { 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
    output->write (guidTail, sizeof (guidTail));

    writeChunkName (*output, "data");
    // Like the RIFF size, this is -1 in RF64, where the real data size sits in ds64.
    output->writeInt (isRF64 ? -1 : (int) (juce::uint32) dataBytes);

    // Leaves the stream at the end of the written data, so later writes append after what is
    // already there.
    output->setPosition (headerPosition + headerSize + (juce::int64) dataBytes);
}

bool Wav32BitWriter::write (const int** samplesToWrite, int numSamples)
{
    jassert (numSamples >= 0);

    // After one failed write every later block is refused, so framesWritten counts only data that
    // reached the stream.
    if (writeFailed)
        return false;

    const auto frameBytes = (size_t) numChannels * 4;
    const auto bytes = frameBytes * (size_t) numSamples;
    // The buffer only grows and is not cleared: every byte of the block is overwritten below.
    scratch.ensureSize (bytes, false);
    auto* dest = static_cast<juce::uint8*> (scratch.getData());
    bool listEnded = false;

    for (unsigned int c = 0; c < numChannels; ++c)
    {
        // Once a null pointer appears, it and every later channel are written as zeros. For
        // example, {left, nullptr} in a stereo file writes left and a silent right.
        listEnded = listEnded || samplesToWrite[c] == nullptr;
        const int* channel = listEnded ? nullptr : samplesToWrite[c];
        // The samples are interleaved: channel c takes bytes c*4 to c*4+3 of each frame, and out
        // steps a whole frame at a time.
        auto* out = dest + c * 4;

        for (int i = 0; i < numSamples; ++i, out += frameBytes)
        {
            // The bytes are stored low first, so the file is little-endian whatever the host's
            // byte order.
            const auto value = (juce::uint32) (channel != nullptr ? channel[i] : 0);
            out[0] = (juce::uint8) value;
            out[1] = (juce::uint8) (value >> 8);
            out[2] = (juce::uint8) (value >> 16);
            out[3] = (juce::uint8) (value >> 24);
        }
    }

    if (! output->write (scratch.getData(), bytes))
    {
        writeFailed = true;
        return false;
    }

    // This is counted only after a successful write; the destructor's sizes come from it.
    framesWritten += (juce::uint64) numSamples;
    return true;
}

} // namespace vellicor
