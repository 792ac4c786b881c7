// SPDX-License-Identifier: GPL-3.0-or-later
#include "ParameterOptions.h"

#include "CommandLineTool.h"
#include "ConsoleOutput.h"
#include "Interruption.h"
#include "ParameterChanges.h"
#include "formats/OutputTarget.h"
#include "params/ParameterFile.h"

namespace vellicor
{

// The reader gets ParameterFile::highestSampleRate and a pointer to error, which it fills when it
// returns no set.
std::optional<ParameterSet> ParameterOptions::readFile (const juce::File& file, juce::String& error)
{
    auto loaded = ParameterFile::read (file, ParameterFile::highestSampleRate, &error);

    // The size warning is printed only after a successful read. A file shorter than fileSize gets
    // the defaults wording and a longer one gets the ignored-bytes wording. Either way the loaded
    // set is still returned.
    if (loaded && file.getSize() != (juce::int64) ParameterFile::fileSize)
        ConsoleOutput::warn (file.getFullPathName() + " is " + juce::String (file.getSize()) + " bytes, not the " +
                             juce::String ((int) ParameterFile::fileSize) + " of a parameter file; " +
                             (file.getSize() < (juce::int64) ParameterFile::fileSize
                                  ? "the fields it lacks keep their defaults"
                                  : "the bytes after the first 196 are ignored"));

    return loaded;
}

bool ParameterOptions::load (const std::optional<juce::File>& file, const juce::StringArray& changes, ParameterSet& parameters,
                             int& exitCode)
{
    // Without a file, parameters keep whatever the caller passed in, so the caller's defaults are
    // what the changes apply to.
    if (file.has_value())
    {
        juce::String error;
        const auto loaded = readFile (*file, error);

        if (! loaded)
        {
            // A file that cannot be read is an input error, while a bad name=value change is
            // reported as a usage error.
            exitCode = ConsoleOutput::report (CommandLineTool::inputError, error);
            return false;
        }

        parameters = *loaded;
    }

    // When there are no changes, ParameterChanges::apply is never called, so nothing is limited
    // here and no warnings are printed.
    return changes.isEmpty() || applyChanges (parameters, changes, exitCode);
}

bool ParameterOptions::applyChanges (ParameterSet& parameters, const juce::StringArray& changes, int& exitCode)
{
    juce::StringArray warnings;
    juce::String error;

    // On failure, apply leaves the set unchanged, so the caller's parameters stay as they were
    // loaded.
    if (! ParameterChanges::apply (parameters, changes, warnings, error))
    {
        exitCode = ConsoleOutput::report (CommandLineTool::usageError, error);
        return false;
    }

    // Warnings go out only once every change has been accepted, each on its own line.
    for (const auto& warning : warnings)
        ConsoleOutput::warn (warning);

    return true;
}

bool ParameterOptions::checkTarget (const juce::File& file, int& exitCode)
{
    // This is the same check that write makes, so a target refused here would also be refused at
    // write time, before any other work is done.
    if (const auto target = OutputTarget::check (file); target.result.failed())
    {
        exitCode = ConsoleOutput::report (CommandLineTool::outputError, target.result.getErrorMessage());
        return false;
    }

    return true;
}

int ParameterOptions::write (const juce::File& file, const ParameterSet& parameters, const juce::File& input)
{
    const auto target = OutputTarget::check (file);

    if (target.result.failed())
        return ConsoleOutput::report (CommandLineTool::outputError, target.result.getErrorMessage());

    // The default juce::File() means there is no input file to protect. The comparison uses
    // fileToReplace, which is the file the check resolved and not necessarily the path as given.
    if (input != juce::File() && OutputTarget::isSameFile (target.fileToReplace, input))
        return ConsoleOutput::report (CommandLineTool::outputError,
                                      "Output would replace the input file: " + target.fileToReplace.getFullPathName());

    // This is declared before the write, so it stays in scope across ParameterFile::write and the
    // interruption check below until the function returns.
    const Interruption::Deferral cleanUpBeforeExit; // the write's temporary file is removed or moved into place
    const auto written = ParameterFile::write (target.fileToReplace, parameters);

    if (written.failed())
        return ConsoleOutput::report (CommandLineTool::outputError, written.getErrorMessage());

    // A stop requested during the write still changes the exit code to the interruption's, even
    // though the file was written, and the message names that file.
    if (Interruption::isRequested())
        return ConsoleOutput::report (Interruption::getExitCode(), "Stopped by " + juce::String (Interruption::getSignalName()) +
                                                                       " after writing " +
                                                                       target.fileToReplace.getFullPathName());

    return CommandLineTool::success;
}

} // namespace vellicor
