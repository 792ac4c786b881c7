// SPDX-License-Identifier: GPL-3.0-or-later
#include "StartupArguments.h"

#include "common/VersionNotice.h"
#include "settings/Version.h"

namespace vellicor
{

StartupArguments StartupArguments::parse (const juce::StringArray& arguments, const juce::File& workingDirectory)
{
    StartupArguments result;
    // After "--", every argument, even one starting with a dash, is taken as a file name.
    bool optionsEnded = false;

    for (const auto& argument : arguments)
    {
        // A lone "-" is not treated as an option; it falls through and is kept as a file name.
        if (! optionsEnded && argument.startsWith ("-") && argument != "-")
        {
            if (argument == "--")
            {
                optionsEnded = true;
                continue;
            }

            // The first of help or version wins; the rest of the line is not read.
            if (argument == "--help" || argument == "-h")
                return { Action::printHelp, {}, {} };

            if (argument == "--version" || argument == "-v")
                return { Action::printVersion, {}, {} };

            // An unknown option does not stop the loop: a later help or version option still wins,
            // so "-x --help" prints the help. Among several unknown options, the message names the
            // last one.
            result.action = Action::refuse;
            result.error = "unknown option " + argument + " (\"vellicor --help\" lists the options)";
            continue;
        }

        // Empty arguments are skipped. getChildFile resolves relative names against the working
        // folder and keeps absolute ones as they are.
        if (argument.isNotEmpty())
            result.files.add (workingDirectory.getChildFile (argument).getFullPathName());
    }

    // A refused command line opens nothing, so files collected before or after the bad option are
    // dropped.
    if (result.action == Action::refuse)
        result.files.clear();

    return result;
}

juce::String StartupArguments::getHelpText()
{
    return "Usage: vellicor [FILE]\n"
           "\n"
           "Vellicor masters one audio track at a time: play it through the mastering\n"
           "chain, adjust the parameters, compare memories, analyse and export it.\n"
           "\n"
           "FILE (.wav, .aiff, .flac, .mp3, .ogg or .opus) is opened at start-up as if it\n"
           "had been dropped on the window; the file line of the window says why a file\n"
           "is refused.\n"
           "\n"
           "Options:\n"
           "  -h, --help     show this help and exit\n"
           "  -v, --version  show the version and exit\n"
           "  --             end of options (for a file name that starts with a dash)\n"
           "\n"
           "vellicor-cli analyses and exports tracks without a window.\n";
}

juce::String StartupArguments::getVersionText()
{
    // The text is built from the program name and applicationVersion.
    return versionNotice ("vellicor", applicationVersion);
}

} // namespace vellicor
