// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TargetVolume.h"
#include "offline/AnalysisRun.h"
#include "offline/ExportRun.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace vellicor
{

/** Several inputs of analyze or export, run side by side: up to a given
    number of files at once, each on its own job, with one result (a text
    block, one JSON line, or one error line) printed per file as it ends.

    A failing file does not stop the others; the exit code is the worst of the
    files' codes. A signal the caller defers (see Interruption) cancels every
    running file, leaves files not started alone, and ends with the signal's
    exit code. */
class BatchRunner
{
public:
    explicit BatchRunner (int maxParallelFiles);

    /** Measures every input with the request's settings. */
    int analyze (const juce::StringArray& inputs, const AnalysisRequest& templateRequest, bool json);

    /** Exports every input into outDir, each named after its input with the
        format's extension. Two inputs that would share an output name are
        refused before anything runs. With a target, each file is brought to
        it on its own (its own master volume), as a single export to a target
        would; with json, each file's result is one JSON line. */
    int exportAll (const juce::StringArray& inputs, const ExportRequest& templateRequest, const juce::File& outDir,
                   bool json = false, const std::optional<TargetVolume::Target>& target = std::nullopt);

    /** The number of files run at once when -j is not given. */
    static int defaultParallelFiles();

    /** Reads -j's value: a whole number of at least 1. */
    static bool parseParallelFiles (const juce::String& text, int& parallelFiles);

    /** What a finished analysis prints, as text lines or one JSON line. */
    static juce::String describeAnalysis (const AnalysisResult& result, const AnalysisRequest& request, bool json);

    /** The line a finished export prints. */
    static juce::String describeExport (const ExportResult& result, const ExportRequest& request, bool json = false,
                                        const juce::String& moreJsonMembers = {});

    /** "true peak -1.0 dBTP": the written file's, for the lines that report an
        export; for MP3, Ogg Vorbis and Opus the decoded file's, "encoded true
        peak -1.0 dBTP after a 0.4 dB trim" when the encoder check trimmed it. */
    static juce::String describeTruePeak (const ExportResult& result);

    /** The "Warning:" lines about a written file that stands: one when it
        holds samples clipped at full scale or its true peak is above 0 dBTP
        (the settings were the user's choice, but an over is never silent),
        one when its folder could not be synced after it was renamed into
        place (a power cut may still undo the change). */
    static void warnAboutWrittenFile (const ExportResult& result, const ExportRequest& request);

    /** "WAV, 24 bit" or "MP3, 320 kbit/s": how the file is coded, for the export lines. */
    static juce::String describeCoding (const ExportResult& result, const ExportRequest& request);

private:
    struct Slot;

    /** Starts up to the limit, collects finished files, draws the progress
        and turns Ctrl-C into a cancel of every running file. */
    int runAll (int numFiles, const std::function<std::unique_ptr<Slot> (int)>& startFile);

    int maxParallelFiles;

    JUCE_DECLARE_NON_COPYABLE (BatchRunner)
};

} // namespace vellicor
