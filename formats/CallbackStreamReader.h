// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace vellicor
{

/** The base of a reader whose decoding library (libopusfile, libvorbisfile)
    reads the input stream through callbacks: reads, seeks and positions
    relative to where the stream stood when it was handed over. */
class CallbackStreamReader : public juce::AudioFormatReader
{
public:
    /** The reader if it opened; otherwise nullptr, with the stream deleted,
        or (deleteStreamIfOpeningFails false) left to the caller at the
        position it had. */
    static juce::AudioFormatReader* keepIfOpened (std::unique_ptr<CallbackStreamReader> reader, bool opened,
                                                  bool deleteStreamIfOpeningFails);

protected:
    CallbackStreamReader (juce::InputStream* source, const juce::String& formatName);

    /** Up to numBytes into the buffer; how many were read (0 at the end). */
    int readBytes (void* buffer, juce::int64 numBytes);

    /** Moves to offset from the start (SEEK_SET), the position (SEEK_CUR) or
        the end (SEEK_END): 0 when it could, -1 otherwise. */
    int seekTo (juce::int64 offset, int whence);

    juce::int64 tell();

    /** Back to the start, for opening. */
    void rewind();

    /** Silence in the float channels, for what could not be read. */
    static void clear (int* const* destChannels, int numDestChannels, int offset, int numSamples);

private:
    const juce::int64 origin;
};

} // namespace vellicor
