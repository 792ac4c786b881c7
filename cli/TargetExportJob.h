// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TargetVolume.h"
#include "offline/OfflineJob.h"

namespace vellicor
{

/** One file exported to a target loudness on its own, as a job of a batch:
    the master volume search for the file, then the export with the volume
    found, both on the job's worker thread. The steps and the file written are
    those of export --target-lufs for a single file. */
class TargetExportJob : public OfflineJob
{
public:
    struct Result
    {
        int exitCode = 0;      // CommandLineTool's code for the outcome
        juce::String message;  // why it failed; empty otherwise
        ExportRequest request; // as exported: the volume found in its parameters
        MasterVolumeSearchResult found;
        ExportResult exported;
    };

    TargetExportJob();
    ~TargetExportJob() override;

    /** Starts the worker; false when the thread could not be started. */
    bool start (const ExportRequest& request, const TargetVolume::Target& target);

    /** Final once isRunning() is false. */
    Result getResult() const;

private:
    void runWorker() override;
    void finishWith (State state, int exitCode, const juce::String& message);

    TargetVolume::Target target;
    Result result;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TargetExportJob)
};

} // namespace vellicor
