// SPDX-License-Identifier: GPL-3.0-or-later
#include "BlockQueue.h"

namespace vellicor
{

BlockQueue::BlockQueue (int capacityToUse) : capacity (juce::jmax (1, capacityToUse)), slots ((size_t) capacity + 1, nullptr)
{
}

bool BlockQueue::push (PipelineBlock* block) noexcept
{
    const auto t = tail.load (std::memory_order_relaxed);
    const auto next = t + 1 == slots.size() ? 0 : t + 1;

    if (next == head.load (std::memory_order_acquire))
        return false;

    slots[t] = block;
    tail.store (next, std::memory_order_release); // publishes the slot and the block's contents
    pushed.signal();
    return true;
}

PipelineBlock* BlockQueue::pop() noexcept
{
    const auto h = head.load (std::memory_order_relaxed);

    if (h == tail.load (std::memory_order_acquire))
        return nullptr;

    auto* block = slots[h];
    head.store (h + 1 == slots.size() ? 0 : h + 1, std::memory_order_release);
    return block;
}

void BlockQueue::clear() noexcept
{
    head.store (0, std::memory_order_relaxed);
    tail.store (0, std::memory_order_relaxed);
    pushed.reset();
}

PipelineBlock* BlockQueue::popWaiting (const std::atomic<bool>& abandon)
{
    for (;;)
    {
        if (auto* block = pop())
            return block;

        if (abandon.load (std::memory_order_acquire))
            return nullptr;

        // A push between the failed pop and this wait leaves the event
        // signalled, so the wait returns at once; the timeout only bounds
        // how long a missed wake could cost.
        pushed.wait (20);
    }
}

} // namespace vellicor
