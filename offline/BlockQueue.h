// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PipelineBlock.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

namespace vellicor
{

/** A fixed-capacity first-in first-out queue of blocks between exactly one
    producing thread and one consuming thread. Pushing and popping never lock
    or allocate; the storage is allocated by the constructor. A consumer that
    finds the queue empty can sleep in popWaiting() until the producer pushes
    or the run is abandoned. */
class BlockQueue
{
public:
    explicit BlockQueue (int capacity);

    int getCapacity() const noexcept { return capacity; }

    /** Producer side: false when the queue is full (nothing is stored then). */
    bool push (PipelineBlock* block) noexcept;

    /** Consumer side: the oldest block, or nullptr when the queue is empty. */
    PipelineBlock* pop() noexcept;

    /** Consumer side: the oldest block, waiting for one while the queue is
        empty; nullptr once abandon is set and the queue is empty. */
    PipelineBlock* popWaiting (const std::atomic<bool>& abandon);

    /** Empties the queue. Only while no other thread uses it. */
    void clear() noexcept;

    /** Wakes a consumer waiting in popWaiting() so it looks at abandon again. */
    void wake() noexcept { pushed.signal(); }

private:
    const int capacity;
    std::vector<PipelineBlock*> slots; // one more than the capacity: a full ring never looks empty
    alignas (64) std::atomic<size_t> head { 0 }; // next slot to pop; written by the consumer
    alignas (64) std::atomic<size_t> tail { 0 }; // next slot to fill; written by the producer
    juce::WaitableEvent pushed;

    JUCE_DECLARE_NON_COPYABLE (BlockQueue)
};

} // namespace vellicor
