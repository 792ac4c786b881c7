// SPDX-License-Identifier: GPL-3.0-or-later
#include "TargetExport.h"

#include "params/ParameterFile.h"

#include <cmath>

namespace vellicor
{

// Runs an export either on its own or after a master-volume search, as a phase machine advanced by
// polling update(). start() clears the last outcome. It launches the search when a target applies,
// and otherwise the ExportRun directly. update() moves from searching to exporting once the search
// completes, using the search's request with the found volume. When a run ends it records either
// the failure text or the reached figures. cancel() and waitUntilFinished() address both the owned
// search and the borrowed ExportRun together.
TargetExport::TargetExport (ExportRun& run) : exportRun (run)
{
}

TargetExport::~TargetExport() = default;

bool TargetExport::hardStageOn (const ParameterSet& parameters) noexcept
{
    return parameters.limiterMode == limiterHard || parameters.limiterMode == limiterDual;
}

bool TargetExport::start (const ExportRequest& newRequest, std::optional<double> targetLufs)
{
    // Everything from an earlier run is cleared, so getMessage() and getReached() show nothing
    // stale.
    request = newRequest;
    message = {};
    reached.reset();
    found = {};

    // Bypass exports the untouched source: there is no volume to set.
    target = request.processingEnabled ? targetLufs : std::nullopt;

    // With a target, the search comes first.
    searchRequest = {};
    searchRequest.exportRequest = request;
    searchRequest.sourceFiles = { request.sourceFile };
    // Without a target the search is never started, so this placeholder goes unused.
    searchRequest.targetLufs = target.value_or (0.0);
    searchRequest.workFolder = request.targetFile.getParentDirectory();

    // The ceiling is the hard limit as clamped to its range at the highest sample rate. Otherwise
    // ceilingDb stays at its default from the reset above.
    if (hardStageOn (request.parameters))
        searchRequest.ceilingDb = ParameterFile::limitToRanges (request.parameters, ParameterFile::highestSampleRate).hardLimitDb;

    const bool started = target.has_value() ? search.start (searchRequest) : exportRun.start (request);

    if (! started)
    {
        message = target.has_value() ? search.getResult().message : exportRun.getResult().message;
        phase = Phase::failed;
        return false;
    }

    phase = target.has_value() ? Phase::searching : Phase::exporting;
    return true;
}

/** The phase a run's end leads to; none while it runs. */
static std::optional<TargetExport::Phase> endOf (OfflineJob::State state) noexcept
{
    // Idle and running give no end, so update() leaves the phase as it is.
    switch (state)
    {
        case OfflineJob::State::complete:  return TargetExport::Phase::complete;
        case OfflineJob::State::failed:    return TargetExport::Phase::failed;
        case OfflineJob::State::cancelled: return TargetExport::Phase::cancelled;
        case OfflineJob::State::idle:
        case OfflineJob::State::running:   break;
    }

    return std::nullopt;
}

TargetExport::Phase TargetExport::update()
{
    if (phase == Phase::searching)
    {
        if (const auto end = endOf (search.getState()))
        {
            phase = *end;

            if (phase == Phase::complete)
            {
                // The volume is found: the export takes it.
                found = search.getResult();
                // The export is started with the search's request, which carries the found volume,
                // not the original request.
                phase = exportRun.start (search.getExportRequest()) ? Phase::exporting : Phase::failed;

                if (phase == Phase::failed)
                    message = exportRun.getResult().message;
            }
            else if (phase == Phase::failed)
            {
                const auto result = search.getResult();
                // An unreachable target gets a composed explanation; other failures pass on the
                // search's own message.
                message = result.outcome == MasterVolumeSearchResult::Outcome::unreachable
                              ? TargetVolumeRun::unreachableReason (searchRequest.targetLufs, result)
                              : result.message;
            }
        }
    }

    // This is not an else branch, so an export just started in this call is checked at once.
    if (phase == Phase::exporting)
    {
        if (const auto end = endOf (exportRun.getState()))
        {
            phase = *end;

            if (phase == Phase::complete)
                finishExport();
            else if (phase == Phase::failed)
                message = exportRun.getResult().message;
        }
    }

    return phase;
}

void TargetExport::finishExport()
{
    // A bypass or target-less export leaves reached empty.
    if (! target.has_value())
        return;

    const auto limited = ParameterFile::limitToRanges (request.parameters, ParameterFile::highestSampleRate);
    const auto used = search.getExportRequest().parameters;

    Reached r;
    r.targetLufs = *target;
    r.lufs = found.reachedLufs;
    r.truePeakDb = exportRun.getResult().truePeakDb;
    r.masterVolumeDb = used.masterVolumeDb;
    r.hardLimitDb = used.hardLimitDb;
    // The tolerance keeps a rounding difference from clamping from counting as a lowered limit.
    r.hardLimitLowered = used.hardLimitDb < limited.hardLimitDb - 1.0e-9;

    // Above the limit as the face shows it, to a tenth of a dB.
    r.truePeakAboveLimit = std::round (r.truePeakDb * 10.0) > std::round (r.hardLimitDb * 10.0);
    reached = r;
}

double TargetExport::getProgress() const noexcept
{
    // Outside searching, including idle and after the search, the export's progress is reported.
    return phase == Phase::searching ? search.getProgress() : exportRun.getProgress();
}

void TargetExport::cancel() noexcept
{
    search.cancel();
    exportRun.cancel();
}

bool TargetExport::waitUntilFinished (int timeoutMilliseconds)
{
    // Both workers are always waited on, each with the full timeout, so this can take up to twice
    // the timeout.
    const bool searchEnded = search.waitUntilFinished (timeoutMilliseconds);
    return exportRun.waitUntilFinished (timeoutMilliseconds) && searchEnded;
}

//==============================================================================
juce::String TargetExport::signedText (double value, int decimals, bool plusSign)
{
    const auto rounded = juce::String (std::abs (value), decimals);
    // A value that rounds to zero gets no minus sign: −0.04 at one decimal is "0.0".
    const bool negative = value < 0.0 && rounded.getDoubleValue() != 0.0;

    if (negative)
        return juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")) + rounded;

    // With plusSign, zero also gets "+", as in "+0.0".
    return (plusSign ? "+" : "") + rounded;
}

juce::String TargetExport::targetName (double targetLufs)
{
    return signedText (targetLufs, 0, false) + " LUFS";
}

juce::String TargetExport::searchHeadline (double targetLufs)
{
    return "Finding the volume for " + targetName (targetLufs);
}

std::array<juce::String, 3> TargetExport::describe (const Reached& r)
{
    return { signedText (r.lufs, 1, false) + " LUFS",
             "true peak " + signedText (r.truePeakDb, 1, true) + " dBTP",
             "master volume " + signedText (r.masterVolumeDb, 1, true) + " dB" };
}

} // namespace vellicor
