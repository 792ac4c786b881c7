// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "EncoderSettings.h"

#include <juce_audio_formats/juce_audio_formats.h>

struct OggOpusEnc;

namespace vellicor
{

/** Writes Opus in Ogg through libopusenc at a target bitrate. Opus is always
    encoded at 48 kHz: the audio must arrive at that rate (the caller converts
    it), so the encoder's own resampler never runs. The header carries the
    encoder's pre-skip and the last page's granule position the end, so a
    decoder gives exactly the samples written, at the same positions. Tags:
    a title and the encoder. The stream's serial number is derived from the
    title, so that equal exports are equal files.

    Takes floats (usesFloatingPointData): write() is handed float arrays as
    int pointers, as JUCE's writeFromFloatArrays() does for a float writer. */
class OpusFileWriter : public juce::AudioFormatWriter
{
public:
    static constexpr double sampleRate48k = 48000.0;

    /** Takes ownership of the stream; check isOpen() before writing. */
    OpusFileWriter (juce::OutputStream* destination, unsigned int numChannels, const EncoderSettings& settings);
    ~OpusFileWriter() override;

    /** False when the encoder refused the settings or the stream failed. */
    bool isOpen() const noexcept { return encoder != nullptr && ! writeFailed; }

    bool write (const int** samplesToWrite, int numSamples) override;

private:
    static int writeCallback (void* user, const unsigned char* data, int numBytes);
    static int closeCallback (void* user);

    OggOpusEnc* encoder = nullptr;
    std::vector<float> interleaved;
    bool writeFailed = false;

    JUCE_DECLARE_NON_COPYABLE (OpusFileWriter)
};

} // namespace vellicor
