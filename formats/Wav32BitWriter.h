// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace vellicor
{

/** Writes 32-bit integer PCM WAV. JUCE's WAV writer always marks 32-bit data
    as floating point, so 32-bit integer codes need a writer of their own: a
    RIFF WAVE file with a WAVE_FORMAT_EXTENSIBLE fmt chunk (PCM sub-format,
    all 32 bits valid, the mono or stereo speaker mask) and one data chunk of
    little-endian samples. The header is written when the writer is created
    and rewritten with the final size when it is destroyed, so the stream must
    be seekable. A file too large for RIFF's 32-bit sizes becomes RF64: the
    JUNK chunk reserved after the RIFF header turns into the ds64 chunk that
    holds the 64-bit sizes. */
class Wav32BitWriter : public juce::AudioFormatWriter
{
public:
    /** Takes ownership of the stream. A RIFF size field above
        largestRiffSize makes the file RF64. */
    Wav32BitWriter (juce::OutputStream* destination, double sampleRate, unsigned int numChannels,
                    juce::uint64 largestRiffSize = 0xffffffffull);
    ~Wav32BitWriter() override;

    /** Takes 32-bit codes, one array per channel; the list may end early
        with a null pointer (the channels after it are silent). */
    bool write (const int** samplesToWrite, int numSamples) override;

private:
    void writeHeader();

    juce::MemoryBlock scratch;
    juce::uint64 largestRiffSize;
    juce::int64 headerPosition = 0;
    juce::uint64 framesWritten = 0;
    bool writeFailed = false;

    JUCE_DECLARE_NON_COPYABLE (Wav32BitWriter)
};

} // namespace vellicor
