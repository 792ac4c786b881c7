// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

namespace vellicor
{

/** What the desktop program does with its command line: print its help or
    version and stop before any window exists, refuse an option it does not
    know, or start, handing any files named to the main screen exactly as if
    they had been dropped on it (so the drop's checks and messages apply).
    Without arguments the program starts as it always does. */
class StartupArguments
{
public:
    enum class Action
    {
        openWindow,
        printHelp,
        printVersion,
        refuse
    };

    Action action = Action::openWindow;

    /** Full paths, in the order given; empty when none was named. */
    juce::StringArray files;

    /** Why the command line was refused, one line. */
    juce::String error;

    /** Reads the arguments after the program name. Relative paths are taken
        from the given working folder. "--" ends the options, so that a file
        whose name starts with a dash can be opened. */
    static StartupArguments parse (const juce::StringArray& arguments, const juce::File& workingDirectory);

    static juce::String getHelpText();
    static juce::String getVersionText();

    static constexpr int refusedExitCode = 1;
};

} // namespace vellicor
