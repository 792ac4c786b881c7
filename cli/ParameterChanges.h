// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "params/ParameterSet.h"

#include <juce_core/juce_core.h>

namespace vellicor
{

/** The name=value changes of the command line: the arguments of params and
    the --set options of analyze and export. They are applied in order to a
    set (a file's or the defaults), then the set is limited to its ranges as
    a loaded file is; every change whose value was not used as given (clamped,
    rounded to a knob's step, or replaced by a default) is described in a
    warning that names the value used. */
class ParameterChanges
{
public:
    /** Takes every "--set name=value" and "--set=name=value" out of the
        arguments (those before a "--"), keeping their order. False, with
        error set, for a --set without a name=value after it. */
    static bool takeSetOptions (juce::StringArray& arguments, juce::StringArray& changes, juce::String& error);

    /** Applies the changes and limits the set to its ranges. False, with
        error set and the set unchanged, for an unknown name or a value that
        is not a number of the field's kind. Adds one warning text per field
        whose last change was not used as given. */
    static bool apply (ParameterSet& parameters, const juce::StringArray& changes, juce::StringArray& warnings,
                       juce::String& error);
};

} // namespace vellicor
