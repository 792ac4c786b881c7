// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace vellicor
{

/** How much audio a file really holds, against what its header claims.

    A file cut short (a copy that stopped, a download that broke off) still
    has a header that claims the whole length, and JUCE's readers fill what
    is missing with silence and report success. This finds where the audio
    really ends:
    - WAV and AIFF: the data chunk's frames that lie within the file's size
      (a WAV header that leaves the size open claims just those);
    - FLAC: the end of the last frame that decodes, found by seeking;
    - other formats: their readers derive the length from the stream itself
      (Ogg from its last page), so the claimed length is taken as it is. */
class SourceLength
{
public:
    /** Frames of audio the file holds, at most reader.lengthInSamples. */
    static juce::int64 findAvailableFrames (const juce::File& file, const juce::AudioFormatReader& reader);

    /** The reason given for a file whose audio ends before its header says. */
    static juce::String describeShortfall (const juce::File& file, juce::int64 availableFrames, juce::int64 claimedFrames,
                                           double sampleRate);
};

} // namespace vellicor
