// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

namespace vellicor
{

/** How vellicor-cli talks to its caller: results on stdout, errors and
    warnings on stderr as one line each, whatever line breaks a message
    carries. Every command of the tool writes through these. */
class ConsoleOutput
{
public:
    /** Writes a result to stdout as it stands. */
    static void printOut (const juce::String& text);

    /** Writes "Error: MESSAGE" as one line to stderr and returns the exit code. */
    static int report (int code, const juce::String& message);

    /** Writes "Warning: MESSAGE" as one line to stderr. */
    static void warn (const juce::String& message);

    /** Writes "Note: MESSAGE" as one line to stderr: how a result was
        obtained, where it may not be what the caller assumes. */
    static void note (const juce::String& message);
};

} // namespace vellicor
