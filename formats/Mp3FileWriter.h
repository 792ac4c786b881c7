// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "EncoderSettings.h"

#include <juce_audio_formats/juce_audio_formats.h>

struct lame_global_struct;

namespace vellicor
{

/** Writes MP3 through libmp3lame: constant bitrate, or variable bitrate at a
    quality level (V0 to V9); 32, 44.1 or 48 kHz, which is written as it is (LAME's own
    rate conversion never runs). The file is an ID3v2 tag (the title and the
    encoder), then the audio, whose first frame is the LAME/Info frame with
    the encoder delay and padding, so that a gap-free decoder gives exactly
    the samples written, at the same positions. That frame is known only at
    the end: it is written over its place when the writer is destroyed, so
    the stream must be seekable.

    Takes floats (usesFloatingPointData): write() is handed float arrays as
    int pointers, as JUCE's writeFromFloatArrays() does for a float writer. */
class Mp3FileWriter : public juce::AudioFormatWriter
{
public:
    /** Takes ownership of the stream; check isOpen() before writing. */
    Mp3FileWriter (juce::OutputStream* destination, double sampleRate, unsigned int numChannels, const EncoderSettings& settings);
    ~Mp3FileWriter() override;

    /** The sample rates MP3 is written at. */
    static bool supportsSampleRate (double sampleRate) noexcept;

    /** False when the encoder refused the settings or the stream failed at once. */
    bool isOpen() const noexcept { return encoder != nullptr && ! writeFailed; }

    bool write (const int** samplesToWrite, int numSamples) override;

private:
    bool writeEncoded (int numBytes);

    lame_global_struct* encoder = nullptr;
    juce::HeapBlock<unsigned char> encoded;
    int encodedCapacity = 0;
    juce::int64 infoFramePosition = 0;
    bool writeFailed = false;

    JUCE_DECLARE_NON_COPYABLE (Mp3FileWriter)
};

} // namespace vellicor
