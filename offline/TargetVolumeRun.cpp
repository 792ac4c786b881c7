// SPDX-License-Identifier: GPL-3.0-or-later
#include "TargetVolumeRun.h"

#include "params/ParameterFile.h"

namespace vellicor
{

namespace
{
// Runs MasterVolumeSearch on the job's worker and keeps its result and the export request derived
// from it behind resultLock, which start() and the getters also take. start() stops any earlier
// run, stores the request and presets the outcome before the worker begins. runWorker() builds the
// search request and stores the outcome. When a volume is found, it also stores export parameters
// carrying that volume, then ends the job with the matching state. signedDb gives one decimal and
// puts a plus sign on zero and above.
juce::String signedDb (double value)
{
    return (value >= 0.0 ? "+" : "") + juce::String (value, 1);
}
} // namespace

TargetVolumeRun::TargetVolumeRun() : OfflineJob ("Target Volume Thread")
{
}

TargetVolumeRun::~TargetVolumeRun()
{
    stopRun();
}

bool TargetVolumeRun::start (const TargetVolumeRequest& newRequest)
{
    stopRun();

    {
        const juce::ScopedLock sl (resultLock);
        request = newRequest;
        result = {};
        // Preset to cancelled, so a run stopped before storing its outcome reads as cancelled.
        result.outcome = MasterVolumeSearchResult::Outcome::cancelled;
        exportRequest = request.exportRequest;
    }

    if (beginRun())
        return true;

    const juce::ScopedLock sl (resultLock);
    // A thread that cannot start is reported as outputFailed with its own message.
    result.outcome = MasterVolumeSearchResult::Outcome::outputFailed;
    result.message = "Cannot start the target volume thread";
    return false;
}

void TargetVolumeRun::runWorker()
{
    MasterVolumeSearchRequest searchRequest;
    searchRequest.sourceFiles = request.sourceFiles;
    searchRequest.parameters = request.exportRequest.parameters;
    searchRequest.targetLufs = request.targetLufs;
    searchRequest.workFolder = request.workFolder;
    searchRequest.ceilingDb = request.ceilingDb;
    searchRequest.anchor = request.anchor;

    MasterVolumeSearch search;
    // The search polls the job's cancel flag and reports its percent through the job's progress.
    const auto found = search.run (searchRequest, [this] { return isCancelRequested(); },
                                   [this] (double percent) { setProgress (percent); });

    // Every outcome other than found or cancelled, unreachable included, ends the job as failed.
    auto finalState = State::failed;

    {
        const juce::ScopedLock sl (resultLock);
        result = found;

        if (found.outcome == MasterVolumeSearchResult::Outcome::found)
        {
            // The parameters change under the lock, so getExportRequest() sees either the old
            // request or the complete new one.
            exportRequest.parameters = withVolumeFound (exportRequest.parameters, found);
            finalState = State::complete;
        }
        else if (found.outcome == MasterVolumeSearchResult::Outcome::cancelled)
        {
            finalState = State::cancelled;
        }
    }

    // Progress reaches 100 before finishRun(), so a complete job already shows full progress.
    if (finalState == State::complete)
        setProgress (100.0);

    finishRun (finalState);
}

MasterVolumeSearchResult TargetVolumeRun::getResult() const
{
    const juce::ScopedLock sl (resultLock);
    return result;
}

ExportRequest TargetVolumeRun::getExportRequest() const
{
    const juce::ScopedLock sl (resultLock);
    return exportRequest;
}

ParameterSet TargetVolumeRun::withVolumeFound (ParameterSet parameters, const MasterVolumeSearchResult& result)
{
    parameters.masterVolumeDb = result.masterVolumeDb;
    parameters.hardLimitDb = result.hardLimitDb;
    // Clamping to the ranges at the highest sample rate may move the found values to the nearest
    // allowed ones.
    return ParameterFile::limitToRanges (parameters, ParameterFile::highestSampleRate);
}

juce::String TargetVolumeRun::unreachableReason (double targetLufs, const MasterVolumeSearchResult& result)
{
    // The target is shown with one decimal and the reached loudness with two.
    return "The target " + juce::String (targetLufs, 1) + " LUFS cannot be reached: at master volume "
           + signedDb (result.masterVolumeDb) + " dB the loudness is " + juce::String (result.reachedLufs, 2)
           + " LUFS; nothing was written";
}

} // namespace vellicor
