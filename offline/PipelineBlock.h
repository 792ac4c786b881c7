// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vellicor
{

/** One block of audio travelling through an OfflinePipeline, with where it
    lies in the source and what it carries. The pipeline allocates all of
    them before a run; the stages only fill and pass them on. */
struct PipelineBlock
{
    enum class Kind
    {
        audio,      // numFrames frames of audio
        endOfInput, // no more audio: the source has delivered everything
        failed      // the source could not deliver the block at position
    };

    juce::AudioBuffer<float> audio;
    int numFrames = 0;
    juce::int64 position = 0; // the first frame's place in the stream
    Kind kind = Kind::audio;

    juce::AudioSourceChannelInfo getChannelInfo() noexcept { return juce::AudioSourceChannelInfo (&audio, 0, numFrames); }
};

} // namespace vellicor
