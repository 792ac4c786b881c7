// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace vellicor
{

/** WAV as the program reads it: JUCE's reader for a finished file of a
    coding it reads, WavStreamReader for a file whose data size the header
    leaves open and for 64-bit float data. Writing is JUCE's. */
class WavFileFormat : public juce::WavAudioFormat
{
public:
    /** The key of a note in the reader's metadata, set for a file whose
        recording was not closed (a data size of 0 with audio after it). */
    static constexpr const char* unclosedMetadataKey = "unclosed recording";

    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;
};

} // namespace vellicor
