// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "EncoderSettings.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace vellicor
{

/** Writes Ogg Vorbis through libvorbisenc at a quality from -1 to 10
    (variable bitrate), with a title and an encoder comment. The stream's
    granule positions give the exact number of samples written, so a decoder
    gives exactly those. The stream's serial number is derived from the
    title, so that equal exports are equal files.

    Takes floats (usesFloatingPointData): write() is handed float arrays as
    int pointers, as JUCE's writeFromFloatArrays() does for a float writer. */
class OggVorbisFileWriter : public juce::AudioFormatWriter
{
public:
    /** Takes ownership of the stream; check isOpen() before writing. */
    OggVorbisFileWriter (juce::OutputStream* destination, double sampleRate, unsigned int numChannels,
                         const EncoderSettings& settings);
    ~OggVorbisFileWriter() override;

    /** False when the encoder refused the settings or the stream failed at once. */
    bool isOpen() const noexcept;

    bool write (const int** samplesToWrite, int numSamples) override;

private:
    struct Encoder;
    bool writePages (bool flushAll);
    bool encodeBlocks();

    std::unique_ptr<Encoder> encoder;
    bool writeFailed = false;

    JUCE_DECLARE_NON_COPYABLE (OggVorbisFileWriter)
};

} // namespace vellicor
