// SPDX-License-Identifier: GPL-3.0-or-later
#include "StreamBlocks.h"

namespace vellicor
{

// Splits an offline run's stream into consecutive blocks by advancing one position with each
// next() call.
StreamBlocks::StreamBlocks (juce::int64 sourceFramesToUse, juce::int64 streamFramesToUse, int blockSizeToUse) noexcept
    : sourceFrames (sourceFramesToUse),
      streamFrames (streamFramesToUse),
      blockSize (blockSizeToUse)
{
}

bool StreamBlocks::next (PipelineBlock& block) noexcept
{
    if (nextPosition >= streamFrames)
    {
        block.kind = PipelineBlock::Kind::endOfInput;
        return false;
    }

    // While inside the source, blocks stop at its end. With 1000 source frames and blocks of 512:
    // 0–512, 512–1000, then 1000 onward.
    const auto end = nextPosition < sourceFrames ? sourceFrames : streamFrames;
    block.position = nextPosition;
    block.numFrames = (int) juce::jmin ((juce::int64) blockSize, end - nextPosition);
    nextPosition += block.numFrames;
    return true;
}

} // namespace vellicor
