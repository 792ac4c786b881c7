// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace vellicor
{

/** Ogg Vorbis as the program reads it: through libvorbisfile, like JUCE's
    reader, but with the comments taken as the UTF-8 they are (JUCE's reader
    takes them as ASCII and trips an assertion on any accented title).
    Reads in float, exactly the samples the stream's granule positions say,
    from any position the samples a decode from the start gives there. The
    length of a file cut short is that of its last whole page, so nothing is
    made up. Writing is JUCE's. */
class OggVorbisFileFormat : public juce::OggVorbisAudioFormat
{
public:
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;
};

} // namespace vellicor
