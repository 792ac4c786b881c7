// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ExportRun.h"
#include "TargetVolumeRun.h"

#include <array>
#include <optional>

namespace vellicor
{

/** An export with or without a loudness target, as the export overlay runs
    it: without one, the ExportRun alone; with one, first the master volume
    for the target (TargetVolumeRun over the export's source, beside its
    target file), then the export with that volume.

    The ceiling is the parameters' hard limit when the limiter's hard stage
    is on (Hard or Dual); with it off (Off or Soft) only the volume is set and
    nothing is turned on. GUI-free: the overlay polls update() from its timer,
    a test from its own loop. */
class TargetExport
{
public:
    enum class Phase
    {
        idle,
        searching, // finding the master volume
        exporting, // the ExportRun is writing
        complete,
        failed,    // getMessage() says why; nothing was written
        cancelled
    };

    /** What a target export reached, for the complete face. */
    struct Reached
    {
        double targetLufs = 0.0;
        double lufs = 0.0;          // the loudness our meter measures at the volume found
        double truePeakDb = 0.0;    // the written file's true peak
        double masterVolumeDb = 0.0;
        double hardLimitDb = 0.0;   // the hard limit the export used
        bool hardLimitLowered = false;
        bool truePeakAboveLimit = false;
    };

    /** The targets the export form offers, in LUFS, in its list's order after "Off". */
    static constexpr std::array<int, 5> targetsLufs { -14, -16, -18, -23, -24 };

    explicit TargetExport (ExportRun& exportRun);
    ~TargetExport();

    /** Starts the search (with a target) or the export (without). False when
        the export refuses the request at once; getMessage() says why and
        nothing was written. */
    bool start (const ExportRequest& request, std::optional<double> targetLufs);

    /** Hands a found volume on to the export and follows the runs; call it
        from a timer. Returns the phase after it. */
    Phase update();

    Phase getPhase() const noexcept { return phase; }
    const std::optional<double>& getTarget() const noexcept { return target; }

    /** Percent of the current phase's run. */
    double getProgress() const noexcept;

    /** Asks whichever run is going to stop; returns at once. */
    void cancel() noexcept;

    /** Waits for both workers; true when none is left. */
    bool waitUntilFinished (int timeoutMilliseconds);

    /** Why the run failed. */
    const juce::String& getMessage() const noexcept { return message; }

    /** Filled in once a target export is complete. */
    const std::optional<Reached>& getReached() const noexcept { return reached; }

    TargetVolumeRun& getSearch() noexcept { return search; }

    /** "−14 LUFS" for the list and the exporting face. */
    static juce::String targetName (double targetLufs);

    /** "Finding the volume for −14 LUFS" */
    static juce::String searchHeadline (double targetLufs);

    /** "−14.0 LUFS", "true peak −1.0 dBTP" (+ above 0) and "master volume +4.3 dB": the
        complete face's line, in its three parts. */
    static std::array<juce::String, 3> describe (const Reached& reached);

    /** A level with a typographic minus sign, as the faces show it. */
    static juce::String signedText (double value, int decimals, bool plusSign);

    /** Whether the hard stage of these parameters is on (Hard or Dual). */
    static bool hardStageOn (const ParameterSet& parameters) noexcept;

private:
    void finishExport();

    ExportRun& exportRun;
    TargetVolumeRun search;
    ExportRequest request;
    TargetVolumeRequest searchRequest;
    std::optional<double> target;
    Phase phase = Phase::idle;
    juce::String message;
    std::optional<Reached> reached;
    MasterVolumeSearchResult found;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TargetExport)
};

} // namespace vellicor
