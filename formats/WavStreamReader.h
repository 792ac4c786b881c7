// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "WavLayout.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace vellicor
{

/** Reads the WAV files that JUCE's reader does not: those whose header leaves
    the data size open (streamed or unclosed, see WavLayout), which are read
    in whole frames to the end of the file, and 64-bit float data, which
    becomes 32-bit float as any float source does (values beyond the float
    range become infinite, to be handled as other non-finite input is).

    Integer data is given as JUCE's readers give it (left-justified 32-bit
    codes), so that a 16-bit file read here is the same source as one read by
    JUCE. A read beyond the end of the file gives silence and reports failure. */
class WavStreamReader : public juce::AudioFormatReader
{
public:
    /** Takes ownership of the stream; origin is where the WAV data begins in it. */
    WavStreamReader (juce::InputStream* source, juce::int64 origin, const WavLayout& layout);

    /** The whole frames of audio between the data's start and the end of the stream. */
    juce::int64 getFramesInStream() const noexcept { return layout.framesInStream; }

    const WavLayout& getLayout() const noexcept { return layout; }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile,
                      int numSamples) override;

private:
    void convert (const juce::uint8* frames, int numFrames, int* const* destChannels, int numDestChannels, int offset) const;

    const WavLayout layout;
    const juce::int64 dataStart;
    juce::HeapBlock<juce::uint8> scratch;
    static constexpr int framesPerChunk = 4096;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WavStreamReader)
};

} // namespace vellicor
