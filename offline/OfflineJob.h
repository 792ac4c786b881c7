// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace vellicor
{

/** The worker-thread side shared by the track analysis and the track export:
    one run at a time on a named thread, a progress figure, cancel, and a state
    that a GUI can poll from a timer or a command-line tool can block on.

    start() of a derived class prepares everything the worker needs on the
    calling thread (it stops a previous run first), then calls beginRun(). */
class OfflineJob : private juce::Thread
{
public:
    enum class State
    {
        idle,      // never started
        running,   // the worker is processing
        complete,  // the whole file was processed
        cancelled, // cancel() stopped the run; nothing was kept
        failed     // the run could not start or could not finish; see the result's message
    };

    ~OfflineJob() override;

    /** Percent of the source processed so far, 0 to 100. */
    double getProgress() const noexcept { return progressPercent.load (std::memory_order_relaxed); }

    /** Asks the worker to stop after its current block. Returns at once. */
    void cancel() noexcept;

    /** True from a successful start until the worker has settled its result. */
    bool isRunning() const noexcept { return getState() == State::running; }

    State getState() const noexcept { return state.load (std::memory_order_acquire); }

    /** Blocks until the worker has ended (or the timeout, in ms, passes;
        negative waits for ever). Returns true when no worker is left. */
    bool waitUntilFinished (int timeoutMilliseconds = -1);

    using juce::Thread::getThreadName;

    /** Whether the next runs spread their stages (reading, the chain, the
        meter or writer) over threads of their own (the default), or run all
        of them on the worker thread. The results are the same either way. */
    void setUsesStageThreads (bool shouldUseThreads) noexcept { stageThreads = shouldUseThreads; }
    bool usesStageThreads() const noexcept { return stageThreads; }

protected:
    explicit OfflineJob (const juce::String& threadName);

    /** Cancels a run in progress and waits for its worker to end. Derived
        classes call this first in start() and in their destructors. */
    void stopRun();

    /** Marks the job running and starts the worker; false when the thread
        could not be started (the state is then failed). */
    bool beginRun();

    /** Sets the final state of a run that never reached the worker. */
    void refuseRun();

    bool isCancelRequested() const noexcept { return cancelRequested.load (std::memory_order_relaxed); }
    void setProgress (double percent) noexcept { progressPercent.store (percent, std::memory_order_relaxed); }

    /** Called by the worker as its last action; the result must be in place. */
    void finishRun (State finalState) noexcept { state.store (finalState, std::memory_order_release); }

    /** Guards the derived class's result, written by the worker and read by
        any thread. */
    juce::CriticalSection resultLock;

private:
    void run() override { runWorker(); }
    virtual void runWorker() = 0;

    std::atomic<State> state { State::idle };
    std::atomic<double> progressPercent { 0.0 };
    std::atomic<bool> cancelRequested { false };
    bool stageThreads = true;

    JUCE_DECLARE_NON_COPYABLE (OfflineJob)
};

} // namespace vellicor
