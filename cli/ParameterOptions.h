// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "params/ParameterSet.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace vellicor
{

/** The parameter files and changes of vellicor-cli's commands: the set a
    run uses (a --params file or the defaults, then the name=value changes,
    each limited value warned about) and the parameter files it writes
    (params --write, --save-params). Errors are printed as one line and
    given back as the exit code. */
class ParameterOptions
{
public:
    /** Reads a parameter file, warning on stderr when its size is not that
        of one (it is read all the same: fields it lacks keep their defaults,
        bytes past the record are ignored). */
    static std::optional<ParameterSet> readFile (const juce::File& file, juce::String& error);

    /** The set of the file (the defaults without one) with the changes
        applied; false with the error printed and exitCode set. */
    static bool load (const std::optional<juce::File>& file, const juce::StringArray& changes, ParameterSet& parameters,
                      int& exitCode);

    /** Applies name=value changes, warning on stderr for each value not used
        as given; false with the error printed and exitCode set. */
    static bool applyChanges (ParameterSet& parameters, const juce::StringArray& changes, int& exitCode);

    /** Refuses a parameter file that could not be written there, before any
        work; false with the error printed and exitCode set. */
    static bool checkTarget (const juce::File& file, int& exitCode);

    /** Writes the set in place of the file (only a writable regular file is
        replaced; a symbolic link is followed and kept, and the file the set
        was read from, if given, is refused); an exit code. */
    static int write (const juce::File& file, const ParameterSet& parameters, const juce::File& input = {});
};

} // namespace vellicor
