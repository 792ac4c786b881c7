// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BlockQueue.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace vellicor
{

/** Runs an offline render as a chain of stages, each on a thread of its own,
    joined by BlockQueues: a source that fills blocks (reading and decoding),
    any number of stages that work on a block in place (the mastering chain,
    or parts of it), and a sink that takes the finished blocks (a meter, a
    converter and writer). The sink runs on the thread that calls run().

    Every stage sees every block in the source's order, and each stage's own
    state is only ever touched by its one thread, so the result is the same,
    bit for bit, as calling the stages one after the other on one thread,
    which is what run() does when the pipeline is not threaded.

    All blocks and queues are allocated by the constructor; a run allocates
    nothing for the audio. */
class OfflinePipeline
{
public:
    /** Fills the block's audio (its numFrames and position are set) or marks
        it endOfInput or failed. Called on the source's thread. */
    using Source = std::function<void (PipelineBlock& block)>;

    /** Works on one audio block in place. */
    using Stage = std::function<void (PipelineBlock& block)>;

    /** Takes one audio block; false stops the run (a failed write). */
    using Sink = std::function<bool (PipelineBlock& block)>;

    /** Asked by the sink's thread before every block: true stops the run. */
    using StopCheck = std::function<bool()>;

    enum class Outcome
    {
        complete,     // the source reached its end and the sink took every block
        sourceFailed, // see getFailedPosition()
        sinkStopped,  // the sink returned false
        stopped       // the stop check asked the run to end
    };

    /** numBlocks blocks of numChannels × blockSize travel between the source,
        numStages stages and the sink; more blocks let a stage run ahead over
        a slower neighbour's jitter. */
    OfflinePipeline (int numChannels, int blockSize, int numStages, int numBlocks = defaultNumBlocks);
    ~OfflinePipeline();

    static constexpr int defaultNumBlocks = 8;

    int getBlockSize() const noexcept { return blockSize; }

    /** Threaded (the default) or every stage in turn on the calling thread. */
    void setThreaded (bool shouldUseThreads) noexcept { threaded = shouldUseThreads; }
    bool isThreaded() const noexcept { return threaded; }

    /** Runs the source, the stages (as many as the constructor was told) and
        the sink over the whole stream, or until the sink or the stop check
        ends it, and returns once every thread of the run has ended. */
    Outcome run (const Source& source, const std::vector<Stage>& stages, const Sink& sink, const StopCheck& shouldStop);

    /** The failed block's position after an Outcome::sourceFailed. */
    juce::int64 getFailedPosition() const noexcept { return failedPosition; }

private:
    Outcome runOnOneThread (const Source&, const std::vector<Stage>&, const Sink&, const StopCheck&);
    Outcome runThreaded (const Source&, const std::vector<Stage>&, const Sink&, const StopCheck&);
    Outcome finishWith (const PipelineBlock& block) noexcept;

    void resetQueues() noexcept;

    const int blockSize;
    const int numStages;
    bool threaded = true;
    std::vector<std::unique_ptr<PipelineBlock>> blocks;
    std::vector<std::unique_ptr<BlockQueue>> queues; // queues[0] holds the free blocks; queues[k] feeds stage k - 1, the last the sink
    juce::int64 failedPosition = 0;

    JUCE_DECLARE_NON_COPYABLE (OfflinePipeline)
};

} // namespace vellicor
