// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "params/ParameterSet.h"

#include <juce_core/juce_core.h>

namespace vellicor
{

/** A parameter set as text for the command line: fields named by their
    ParameterTable command-line names (as in ParameterSet, array elements as
    eqGainDb[0]), printed as name = value lines or as one JSON object, and set
    from name=value arguments. */
class ParameterText
{
public:
    /** One "name = value" line per field, in record order; modes and on/off
        switches carry their meaning in brackets. */
    static juce::String toText (const ParameterSet& parameters);

    /** One JSON object; array fields are JSON arrays. */
    static juce::String toJson (const ParameterSet& parameters);

    /** Sets one field from "name=value". The value is stored as given (the
        caller limits the set afterwards); false with errorMessage set for an
        unknown name or a value that is not a number of the field's kind. */
    static bool assign (ParameterSet& parameters, const juce::String& assignment, juce::String& errorMessage);

    /** A field's value as toText shows it: a whole number with its meaning
        in brackets ("3 (High)"), any other number in its shortest form. */
    static juce::String describeValue (const ParameterTable::Row& row, double value);

    /** All field names, in record order. */
    static juce::StringArray getFieldNames();

    /** Shortest text that reads back as the same double. */
    static juce::String formatNumber (double value);
};

} // namespace vellicor
