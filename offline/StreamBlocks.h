// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PipelineBlock.h"

namespace vellicor
{

/** Hands out the blocks of an offline run's stream in order: whole blocks up
    to the source's end, a short one there, then whatever follows the source
    (the silence that releases the limiter's look-ahead) in blocks of its
    own, so that the blocks of the source are the same with or without it. */
class StreamBlocks
{
public:
    StreamBlocks (juce::int64 sourceFrames, juce::int64 streamFrames, int blockSize) noexcept;

    /** Sets the block's position and length; once the stream is used up,
        marks the block as the end instead and returns false. */
    bool next (PipelineBlock& block) noexcept;

private:
    const juce::int64 sourceFrames;
    const juce::int64 streamFrames;
    const int blockSize;
    juce::int64 nextPosition = 0;
};

} // namespace vellicor
