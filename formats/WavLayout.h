// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace vellicor
{

/** Where a WAV file's audio lies and how it is coded, read from the RIFF,
    RF64 or BW64 header up to the start of the data chunk.

    Besides the definite sizes of a finished file, it tells the sizes a
    finished file never has: a streaming writer (ffmpeg to a pipe, a recorder
    writing to stdout) cannot go back to fill them in and leaves 0xFFFFFFFF
    (RIFF), or 0xFFFFFFFF with zero 64-bit sizes (RF64); a recorder that
    stopped before closing its file leaves a data size of 0 with its audio
    after it. */
class WavLayout
{
public:
    enum class DataSize
    {
        definite, // the header's size holds
        streamed, // the header says the size is unknown
        unclosed  // the header says 0, but audio follows it
    };

    /** Reads from the stream's current position; nothing when the bytes are
        no WAV header this reads (no fmt chunk before the data chunk, a
        coding other than integer PCM or IEEE float, a frame size that does
        not match it). */
    static std::optional<WavLayout> read (juce::InputStream& stream);

    int numChannels = 0;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    bool isFloat = false;
    int bytesPerFrame = 0;
    juce::int64 dataStart = 0;      // relative to where the stream stood
    juce::int64 declaredFrames = 0; // the header's frames (for a definite size)
    juce::int64 framesInStream = 0; // whole frames between the data's start and the stream's end
    DataSize dataSize = DataSize::definite;
};

} // namespace vellicor
