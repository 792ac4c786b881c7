// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ExportRun.h"
#include "MasterVolumeSearch.h"
#include "OfflineJob.h"

#include <optional>

namespace vellicor
{

/** What a search for an export's master volume is given. */
struct TargetVolumeRequest
{
    ExportRequest exportRequest;          // the export the volume is for: its parameters and rate
    juce::Array<juce::File> sourceFiles;  // the export's source, or every track of an album
    double targetLufs = -14.0;
    std::optional<double> ceilingDb;      // a true-peak level the export must keep (see MasterVolumeSearchRequest)
    AlbumAnchor anchor = AlbumAnchor::whole; // with several files, what reaches targetLufs
    juce::File workFolder;                // where the search's intermediate files go: beside the output
};

/** Finds the master volume that brings an export to a target loudness, on
    the "Target Volume Thread", and the export request that uses it.

    The export overlay's step between a target and its export: the search is
    MasterVolumeSearch over the export's parameters and rate; once found,
    the request's master volume (and hard limit, when a ceiling lowered it)
    are the ones found. The command line runs the same search on its own
    thread and takes the volume and its refusal text from here too. The
    intermediate files are gone once the worker has ended, however it ended. */
class TargetVolumeRun : public OfflineJob
{
public:
    TargetVolumeRun();
    ~TargetVolumeRun() override;

    /** Stops any previous run and starts the worker; false (the state is
        then failed) when the thread could not be started. */
    bool start (const TargetVolumeRequest& request);

    /** The search's outcome; final once isRunning() is false. */
    MasterVolumeSearchResult getResult() const;

    /** The export request with the volume (and hard limit) found; only
        meaningful once the search has found them. */
    ExportRequest getExportRequest() const;

    /** The reason a search that ended as unreachable gives for writing
        nothing, as the command line prints it. */
    static juce::String unreachableReason (double targetLufs, const MasterVolumeSearchResult& result);

    /** The parameters with the master volume and hard limit of a search's
        result, within their ranges. */
    static ParameterSet withVolumeFound (ParameterSet parameters, const MasterVolumeSearchResult& result);

private:
    void runWorker() override;

    TargetVolumeRequest request;
    MasterVolumeSearchResult result;
    ExportRequest exportRequest;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TargetVolumeRun)
};

} // namespace vellicor
