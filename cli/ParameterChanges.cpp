// SPDX-License-Identifier: GPL-3.0-or-later
#include "ParameterChanges.h"

#include "ParameterText.h"
#include "params/ParameterFile.h"

#include <cmath>
#include <map>

namespace vellicor
{

namespace
{
using Row = ParameterTable::Row;

/** Why the limits changed a value, from the value as given. */
juce::String reasonFor (const Row& row, double given)
{
    using Kind = ParameterTable::Kind;

    // Checked in order: the parameter's kind, then non-finite input, then range, and otherwise the
    // value must only have missed the knob's step.
    if (row.kind == Kind::onOff)
        return "is not 0 (on) or 1 (off)";

    if (row.kind == Kind::modeList)
        return "is not one of its modes (0 to " + juce::String (row.getNumChoices() - 1) + ")";

    if (! std::isfinite (given))
        return "is not a finite number";

    // The range at the highest sample rate, the same rate apply limits values with.
    const auto range = row.rangeAt (ParameterFile::highestSampleRate);

    if (given < range.minimum || given > range.maximum)
        return "is outside its range (" + ParameterText::formatNumber (range.minimum) + " to " +
               ParameterText::formatNumber (range.maximum) + ")";

    // The step is read at the given value, so it can differ across the range.
    return "is not on the knob's step of " + ParameterText::formatNumber (row.stepAt (given));
}

// Relative tolerance of 1e-9, never tighter than 1e-9 absolute. For example, at 20000 any
// difference up to 2e-5 counts as equal. A NaN never matches, so a NaN given always warns.
bool sameValue (double a, double b)
{
    if (std::isnan (a) || std::isnan (b))
        return false;

    return std::abs (a - b) <= 1.0e-9 * juce::jmax (1.0, std::abs (a));
}
} // namespace

// Accepts "--set=name=value" and "--set name=value". Everything from "--" on, "--" included, is
// kept untouched. The arguments are replaced only on success, but changes may already hold entries
// when an error returns.
bool ParameterChanges::takeSetOptions (juce::StringArray& arguments, juce::StringArray& changes, juce::String& error)
{
    juce::StringArray kept;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        if (argument == "--")
        {
            for (int k = i; k < arguments.size(); ++k)
                kept.add (arguments[k]);

            break;
        }

        if (argument.startsWith ("--set="))
        {
            changes.add (argument.fromFirstOccurrenceOf ("=", false, false));
            continue;
        }

        if (argument == "--set")
        {
            if (i + 1 >= arguments.size() || ! arguments[i + 1].containsChar ('='))
            {
                error = "--set needs a name=value after it";
                return false;
            }

            changes.add (arguments[++i]);
            continue;
        }

        kept.add (argument);
    }

    // Catches the "--set=name" form, which the loop above does not check.
    for (const auto& change : changes)
    {
        if (! change.containsChar ('='))
        {
            error = "--set needs a name=value, not \"" + change + "\"";
            return false;
        }
    }

    arguments = kept;
    return true;
}

bool ParameterChanges::apply (ParameterSet& parameters, const juce::StringArray& changes, juce::StringArray& warnings,
                              juce::String& error)
{
    // Works on a copy, so any failed change leaves parameters exactly as they were.
    auto changed = parameters;
    std::map<const Row*, juce::String> lastChange; // the text of each field's last change
    std::vector<const Row*> order;

    for (const auto& change : changes)
    {
        if (! ParameterText::assign (changed, change, error))
            return false;

        // Assumes assign succeeded, so the name before "=" names a known row.
        const auto* row = ParameterTable::findByCliName (change.upToFirstOccurrenceOf ("=", false, false).trim());
        jassert (row != nullptr);

        // A repeated parameter keeps its first position in order, while its last text wins,
        // matching assign, where later changes overwrite earlier ones.
        if (lastChange.count (row) == 0)
            order.push_back (row);

        lastChange[row] = change.trim();
    }

    // Limits are applied once, after all changes, so a warning compares the final given value with
    // the value actually used.
    const auto limited = ParameterFile::limitToRanges (changed, ParameterFile::highestSampleRate);

    for (const auto* row : order)
    {
        const double given = row->getValue (changed);
        const double used = row->getValue (limited);

        // For example, "gain = 99" can produce "gain=99 is outside its range (...); ... is used",
        // with spaces removed from the change text.
        if (! sameValue (given, used))
            warnings.add (lastChange[row].removeCharacters (" ") + " " + reasonFor (*row, given) + "; " +
                          ParameterText::describeValue (*row, used) + " is used");
    }

    parameters = limited;
    return true;
}

} // namespace vellicor
