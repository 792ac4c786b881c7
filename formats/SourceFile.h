// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace vellicor
{

/** Opens the track that playback and the offline runs read.

    Only regular files are opened: a FIFO, device or socket would block the
    opening thread (or never end), so it is refused before anything opens it.
    A file whose first bytes name a container (RIFF/WAVE, FORM/AIFF, fLaC,
    OggS) is read by that container's format or by none, so that a damaged
    WAV is never handed to the MP3 reader's frame search; an Ogg stream that
    is neither Vorbis nor Opus is refused as not supported. */
class SourceFile
{
public:
    /** A reader for an offline run, or nullptr with errorMessage set. Beyond
        opening, the file must not be one its format reader found damaged (an
        MP3 stream), and must have one or two channels and a usable sample
        rate. Whether all the audio the header claims is there is left to
        describeMissingAudio(), which the runs call on their worker threads. */
    static std::unique_ptr<juce::AudioFormatReader> open (const juce::File& file, juce::String& errorMessage);

    /** A reader for playback that ends where the file's audio really ends,
        however long the header says it is; nullptr with errorMessage set
        when the file cannot be opened. Channels and rate are not checked. */
    static std::unique_ptr<juce::AudioFormatReader> openAvailable (const juce::File& file, juce::String& errorMessage);

    /** Empty when the file holds all the frames its header claims; otherwise
        says where its audio ends against the claim. */
    static juce::String describeMissingAudio (const juce::File& file, const juce::AudioFormatReader& reader);

    /** Empty for a source that opened as it should; otherwise one line that
        the caller shows as a warning: a WAV recording that was not closed,
        whose audio is read to the end of the file. */
    static juce::String describeNotice (const juce::File& file, const juce::AudioFormatReader& reader);

private:
    static std::unique_ptr<juce::AudioFormatReader> createReader (const juce::File& file, juce::String& errorMessage);
};

} // namespace vellicor
