// SPDX-License-Identifier: GPL-3.0-or-later
#include "TargetExportJob.h"

#include "CommandLineTool.h"
#include "Interruption.h"
#include "offline/ExportRun.h"

namespace vellicor
{

TargetExportJob::TargetExportJob()
    : OfflineJob ("Target Export Thread")
{
}

TargetExportJob::~TargetExportJob()
{
    // The worker is stopped before target and result, which it reads and writes, are destroyed.
    stopRun();
}

bool TargetExportJob::start (const ExportRequest& request, const TargetVolume::Target& targetToReach)
{
    // Any previous run is stopped first, so target and result are never replaced while a worker is
    // still using them.
    stopRun();
    target = targetToReach;

    {
        // result is shared with the worker and with getResult callers, so every access goes
        // through resultLock.
        const juce::ScopedLock sl (resultLock);
        result = {};
        result.request = request;
    }

    if (beginRun())
        return true;

    const juce::ScopedLock sl (resultLock);
    // When the thread cannot start, the result reports an output error instead of staying at the
    // reset values.
    result.exitCode = CommandLineTool::outputError;
    result.message = "Cannot start the export thread";
    return false;
}

TargetExportJob::Result TargetExportJob::getResult() const
{
    const juce::ScopedLock sl (resultLock);
    return result;
}

void TargetExportJob::finishWith (State state, int exitCode, const juce::String& message)
{
    {
        const juce::ScopedLock sl (resultLock);
        result.exitCode = exitCode;
        result.message = message;
    }

    finishRun (state);
}

void TargetExportJob::runWorker()
{
    // The worker works on its own copy of the request, which prepare and apply change. It is
    // stored back into result only after the export.
    auto request = getResult().request;

    // The search takes the first half of the progress, the export the second.
    const auto searchRequest =
        TargetVolume::prepare (request, { request.sourceFile }, request.targetFile.getParentDirectory(), target);
    MasterVolumeSearch search;
    // The search's progress is halved, so 60 % into the search shows as 30 %.
    const auto found = search.run (
        searchRequest, [this] { return isCancelRequested(); }, [this] (double percent) { setProgress (percent / 2.0); });

    {
        const juce::ScopedLock sl (resultLock);
        result.found = found;
    }

    // Cancellation is handled before exitCodeFor, so it finishes as cancelled with no failure
    // message.
    if (found.outcome == MasterVolumeSearchResult::Outcome::cancelled)
        return finishWith (State::cancelled, Interruption::getExitCode(), {});

    if (const int code = TargetVolume::exitCodeFor (found); code != CommandLineTool::success)
        return finishWith (State::failed, code, TargetVolume::describeFailure (searchRequest, found));

    TargetVolume::apply (request, found);
    ExportRun exporter;
    const bool started = exporter.start (request);

    // The export is polled every 50 ms. Each poll forwards a cancel request and maps the export's
    // progress onto the second half, so 40 % shows as 70 %. If the export did not start, the loop
    // is skipped and the state checks below decide the outcome.
    while (started && ! exporter.waitUntilFinished (50))
    {
        if (isCancelRequested())
            exporter.cancel();

        setProgress (50.0 + exporter.getProgress() / 2.0);
    }

    const auto exported = exporter.getResult();

    {
        const juce::ScopedLock sl (resultLock);
        result.request = request;
        result.exported = exported;
    }

    if (exporter.getState() == State::cancelled)
        return finishWith (State::cancelled, Interruption::getExitCode(), {});

    // An export that failed on its input gives inputError. Any other failure gives outputError.
    if (exporter.getState() != State::complete)
        return finishWith (State::failed,
                           exported.failure == ExportResult::Failure::input ? CommandLineTool::inputError
                                                                            : CommandLineTool::outputError,
                           exported.message);

    setProgress (100.0);
    // finishWith stores the result before finishRun, so the result is final by the time the job
    // stops running.
    finishWith (State::complete, CommandLineTool::success, {});
}

} // namespace vellicor
