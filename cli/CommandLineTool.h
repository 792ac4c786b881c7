// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

namespace vellicor
{

struct ExportRequest;

/** vellicor-cli: analysis, export and parameter files for batch and
    scripted use, on the same offline cores as the program's overlays.

    Results go to stdout, errors to stderr as one line each, progress to
    stderr only when it is a terminal. */
class CommandLineTool
{
public:
    enum ExitCode
    {
        success = 0,
        usageError = 1,
        inputError = 2,
        outputError = 3,
        targetUnreachable = 4, // --target-lufs outside what the master volume's range reaches
        cancelled = 130 // Ctrl-C; any signal ends a command with 128 + its number (see Interruption)
    };

    /** Runs one command; arguments exclude the program name. */
    int run (const juce::StringArray& arguments);

private:
    int runAnalyze (const juce::StringArray& arguments);
    int runExport (const juce::StringArray& arguments);
    int exportOne (const ExportRequest& request, bool json);
    int runParams (const juce::StringArray& arguments);
};

} // namespace vellicor
