// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace vellicor
{

/** Writes 32-bit integer PCM AIFF, which JUCE's AIFF writer refuses: a FORM
    AIFF file with a COMM chunk and one SSND chunk of big-endian samples.
    The header is written when the writer is created and rewritten with the
    final frame count when it is destroyed, so the stream must be seekable. */
class Aiff32BitWriter : public juce::AudioFormatWriter
{
public:
    /** Takes ownership of the stream. */
    Aiff32BitWriter (juce::OutputStream* destination, double sampleRate, unsigned int numChannels);
    ~Aiff32BitWriter() override;

    bool write (const int** samplesToWrite, int numSamples) override;

private:
    void writeHeader();

    juce::MemoryBlock scratch;
    juce::Array<const int*> channelPointers;
    juce::int64 headerPosition = 0;
    juce::uint64 framesWritten = 0;
    bool writeFailed = false;

    JUCE_DECLARE_NON_COPYABLE (Aiff32BitWriter)
};

} // namespace vellicor
