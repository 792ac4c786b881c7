// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "offline/AnalysisRun.h"
#include "offline/ExportRun.h"

#include <juce_core/juce_core.h>

namespace vellicor
{

/** The loudness side of vellicor-cli: timelines and plots of an analysis,
    album analysis, and exports mastered to a target loudness (one track, or
    an album under one master volume).

    CommandLineTool parses the options and hands over their values by name
    (--timeline, --plot, --target-lufs, --ceiling, --save-params, --out-dir);
    each function returns the process's exit code, having printed the results
    to stdout or one error line to stderr. */
class LoudnessCommands
{
public:
    /** Checks the analyze options that belong here; a usage error's text, or empty. */
    static juce::String checkAnalyzeOptions (const juce::StringPairArray& values, bool album);

    /** Checks the export options that belong here; a usage error's text, or empty. */
    static juce::String checkExportOptions (const juce::StringPairArray& values, bool album, bool bypass);

    /** Writes the timeline and the plot a single-file analysis asked for. */
    static int writeAnalysisOutputs (const AnalysisResult& result, const juce::File& source, const juce::StringPairArray& values);

    /** analyze --album: each file, then the album pooled as one stream. */
    static int analyzeAlbum (const juce::StringArray& inputs, const ParameterSet& parameters, bool processingEnabled, bool json);

    /** export --target-lufs: finds the master volume, then exports with it. */
    static int exportToTarget (ExportRequest request, const juce::StringPairArray& values, bool json);

    /** export --album --target-lufs --out-dir: one master volume for every
        file, for the album as one stream or for its loudest track
        (--album-anchor). */
    static int exportAlbum (ExportRequest templateRequest, const juce::StringArray& inputs, const juce::StringPairArray& values,
                            bool json);
};

} // namespace vellicor
