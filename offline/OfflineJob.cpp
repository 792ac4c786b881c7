// SPDX-License-Identifier: GPL-3.0-or-later
#include "OfflineJob.h"

namespace vellicor
{

OfflineJob::OfflineJob (const juce::String& threadName) : juce::Thread (threadName)
{
}

OfflineJob::~OfflineJob()
{
    // Derived classes stop their worker in their own destructor, while the
    // members it uses still exist.
    jassert (! isThreadRunning());
}

void OfflineJob::cancel() noexcept
{
    // signalThreadShouldExit also sets the thread's own exit flag, so a worker that checks either
    // flag sees the request.
    cancelRequested.store (true, std::memory_order_relaxed);
    signalThreadShouldExit();
}

bool OfflineJob::waitUntilFinished (int timeoutMilliseconds)
{
    return waitForThreadToExit (timeoutMilliseconds);
}

void OfflineJob::stopRun()
{
    if (isThreadRunning())
    {
        cancel();
        // The wait has no timeout, so start() never prepares members while an old worker still
        // uses them.
        waitForThreadToExit (-1);
    }
}

bool OfflineJob::beginRun()
{
    jassert (! isThreadRunning());
    // These are reset before the thread starts, so a new worker never sees the previous run's
    // cancel or progress, and a poller never sees its old final state.
    cancelRequested.store (false, std::memory_order_relaxed);
    progressPercent.store (0.0, std::memory_order_relaxed);
    state.store (State::running, std::memory_order_release);

    if (startThread())
        return true;

    // No worker exists to call finishRun(), so the failure is recorded here.
    state.store (State::failed, std::memory_order_release);
    return false;
}

void OfflineJob::refuseRun()
{
    progressPercent.store (0.0, std::memory_order_relaxed);
    state.store (State::failed, std::memory_order_release);
}

} // namespace vellicor
