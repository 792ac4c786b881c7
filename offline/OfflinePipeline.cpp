// SPDX-License-Identifier: GPL-3.0-or-later
#include "OfflinePipeline.h"

#include <system_error>
#include <thread>

namespace vellicor
{

OfflinePipeline::OfflinePipeline (int numChannels, int blockSizeToUse, int numStagesToUse, int numBlocks)
    : blockSize (blockSizeToUse),
      numStages (juce::jmax (0, numStagesToUse))
{
    // At least one block is always made, since runOnOneThread() uses blocks.front().
    numBlocks = juce::jmax (1, numBlocks);

    for (int i = 0; i < numBlocks; ++i)
    {
        auto block = std::make_unique<PipelineBlock>();
        // Each block's audio is allocated and cleared once here; runs only reuse it.
        block->audio.setSize (numChannels, blockSize, false, true, false);
        blocks.push_back (std::move (block));
    }

    // Every queue can hold every block, so a push never finds its queue full.
    for (int i = 0; i < numStages + 2; ++i)
        queues.push_back (std::make_unique<BlockQueue> (numBlocks));
}

OfflinePipeline::~OfflinePipeline() = default;

void OfflinePipeline::resetQueues() noexcept
{
    // A stopped run can leave blocks sitting in any queue; clearing them lets the next run hand
    // out every block again.
    for (auto& queue : queues)
        queue->clear();
}

OfflinePipeline::Outcome OfflinePipeline::finishWith (const PipelineBlock& block) noexcept
{
    if (block.kind == PipelineBlock::Kind::failed)
    {
        failedPosition = block.position;
        return Outcome::sourceFailed;
    }

    return Outcome::complete;
}

OfflinePipeline::Outcome OfflinePipeline::run (const Source& source, const std::vector<Stage>& stages, const Sink& sink,
                                               const StopCheck& shouldStop)
{
    jassert ((int) stages.size() == numStages);
    // Cleared so that a position from an earlier failure is not reported after a successful run.
    failedPosition = 0;

    // The threaded loops index a queue per stage, so a stage count that differs from the
    // constructor's falls back to running every given stage in turn on one thread.
    if (threaded && (int) stages.size() == numStages)
        return runThreaded (source, stages, sink, shouldStop);

    return runOnOneThread (source, stages, sink, shouldStop);
}

OfflinePipeline::Outcome OfflinePipeline::runOnOneThread (const Source& source, const std::vector<Stage>& stages,
                                                          const Sink& sink, const StopCheck& shouldStop)
{
    auto& block = *blocks.front();

    for (;;)
    {
        if (shouldStop())
            return Outcome::stopped;

        // Each block is reset to audio with no frames before the source is called, so a source
        // only has to mark the end or a failure.
        block.kind = PipelineBlock::Kind::audio;
        block.numFrames = 0;
        source (block);

        if (block.kind != PipelineBlock::Kind::audio)
            return finishWith (block);

        for (const auto& stage : stages)
            stage (block);

        if (! sink (block))
            return Outcome::sinkStopped;
    }
}

OfflinePipeline::Outcome OfflinePipeline::runThreaded (const Source& source, const std::vector<Stage>& stages,
                                                       const Sink& sink, const StopCheck& shouldStop)
{
    resetQueues();
    // endThreads() sets this flag and wakes every queue, so that threads waiting in popWaiting can
    // leave their loops and be joined.
    std::atomic<bool> abandon { false };
    std::vector<std::thread> threads;

    auto sourceLoop = [this, &source, &abandon]
    {
        juce::Thread::setCurrentThreadName ("Offline Source");

        while (auto* block = queues[0]->popWaiting (abandon))
        {
            block->kind = PipelineBlock::Kind::audio;
            block->numFrames = 0;
            source (*block);
            queues[1]->push (block);

            // The end or failure marker is passed on before the source thread ends, and each stage
            // forwards it the same way until it reaches the sink.
            if (block->kind != PipelineBlock::Kind::audio)
                return;
        }
    };

    auto stageLoop = [this, &stages, &abandon] (size_t index)
    {
        juce::Thread::setCurrentThreadName ("Offline Stage " + juce::String ((int) index + 1));
        auto& input = *queues[index + 1];
        auto& output = *queues[index + 2];

        while (auto* block = input.popWaiting (abandon))
        {
            const bool isAudio = block->kind == PipelineBlock::Kind::audio;

            // A marker block passes through a stage untouched; the stage still forwards it, then
            // its thread ends.
            if (isAudio)
                stages[index] (*block);

            output.push (block);

            if (! isAudio)
                return;
        }
    };

    auto endThreads = [this, &abandon, &threads]
    {
        abandon.store (true, std::memory_order_release);

        for (auto& queue : queues)
            queue->wake();

        for (auto& thread : threads)
            thread.join();
    };

    try
    {
        // The lambdas capture source, stages and abandon by reference; that is sound because every
        // thread is joined before this function returns.
        threads.emplace_back (sourceLoop);

        for (size_t i = 0; i < stages.size(); ++i)
            threads.emplace_back (stageLoop, i);
    }
    catch (const std::system_error&)
    {
        // No more threads to be had: the run goes on one thread instead. No
        // block was handed out yet, so the source has not been called.
        endThreads();
        return runOnOneThread (source, stages, sink, shouldStop);
    }

    auto& finished = *queues.back();
    auto& free = *queues.front();

    // The sink's thread is the free queue's one producer, from here on too.
    for (auto& block : blocks)
        free.push (block.get());
    Outcome outcome = Outcome::complete;

    for (;;)
    {
        if (shouldStop())
        {
            outcome = Outcome::stopped;
            break;
        }

        auto* block = finished.popWaiting (abandon);

        // Each queue keeps its order, so the marker reaches the sink only after every audio block
        // the source filled before it.
        if (block->kind != PipelineBlock::Kind::audio)
        {
            outcome = finishWith (*block);
            break;
        }

        const bool taken = sink (*block);
        // The block goes back to the free queue only after the sink has finished with it, so the
        // source cannot refill it while it is being read.
        free.push (block);

        if (! taken)
        {
            outcome = Outcome::sinkStopped;
            break;
        }
    }

    // Runs on every exit, stop included, so no thread of the run outlives this call; blocks left
    // in the queues are cleared when the next run starts.
    endThreads();
    return outcome;
}

} // namespace vellicor
