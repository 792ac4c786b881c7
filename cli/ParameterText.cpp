// SPDX-License-Identifier: GPL-3.0-or-later
#include "ParameterText.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace vellicor
{

namespace
{
using Row = ParameterTable::Row;

/** The name of the array a field belongs to: its name without the index. */
juce::String groupOf (const Row& row)
{
    // For example, "eqGainDb[0]" gives "eqGainDb". A name without "[" comes back whole, which is
    // how toJson tells a single field from an array element.
    return juce::String (row.cliName).upToFirstOccurrenceOf ("[", false, false);
}

/** What a whole-number field's value means: its mode, "?" outside the list,
    or for a switch "off" for 1 and "on" for anything else. */
juce::String meaningOf (const Row& row, int value)
{
    // A switch shows choices[1] only for the value 1; 0, 2 or -5 all show choices[0], in lower
    // case.
    if (row.kind == ParameterTable::Kind::onOff)
        return juce::String (row.choices[value == 1 ? 1 : 0]).toLowerCase();

    // A value outside the list, such as -1 or 7 in a list of four, reads as "?" instead of
    // indexing past the choices.
    return value >= 0 && value < row.getNumChoices() ? juce::String (row.choices[(size_t) value]) : juce::String ("?");
}
} // namespace

juce::String ParameterText::formatNumber (double value)
{
    // NaN and infinities are spelled out here, so to_chars only ever sees finite values.
    if (std::isnan (value))
        return "nan";

    if (std::isinf (value))
        return value > 0 ? "inf" : "-inf";

    char text[64] = {};
    // With no precision argument, to_chars writes the shortest text that parses back to the same
    // double, for example 0.1 gives "0.1". The result is not null-terminated, so the length comes
    // from end.ptr.
    const auto end = std::to_chars (text, text + sizeof (text) - 1, value);
    return juce::String (text, (size_t) (end.ptr - text));
}

juce::StringArray ParameterText::getFieldNames()
{
    juce::StringArray names;

    for (auto& row : ParameterTable::getRows())
        names.add (row.cliName);

    return names;
}

juce::String ParameterText::describeValue (const Row& row, double value)
{
    if (! row.isWholeNumber())
        return formatNumber (value);

    // The cast truncates toward zero, so 2.9 is shown as 2 with the meaning of 2.
    const auto whole = (int) value;
    return juce::String (whole) + " (" + meaningOf (row, whole) + ")";
}

juce::String ParameterText::toText (const ParameterSet& parameters)
{
    juce::String text;

    for (auto& row : ParameterTable::getRows())
    {
        text << row.cliName << " = " << describeValue (row, row.getValue (parameters)) << "\n";
    }

    return text;
}

juce::String ParameterText::toJson (const ParameterSet& parameters)
{
    const auto& rows = ParameterTable::getRows();

    auto valueText = [&parameters] (const Row& row)
    {
        const auto value = row.getValue (parameters);

        if (row.isWholeNumber())
            return juce::String ((int) value);

        // JSON has no NaN or infinity; the record never holds them after loading.
        return std::isfinite (value) ? formatNumber (value) : juce::String ("null");
    };

    juce::String json ("{");

    // Rows of one array must be next to each other; each pass gathers the run that shares a group.
    // Since rows[i] always matches its own group, end moves past i and the loop always advances.
    for (size_t i = 0; i < rows.size();)
    {
        const auto group = groupOf (rows[i]);
        size_t end = i;

        while (end < rows.size() && groupOf (rows[end]) == group)
            ++end;

        if (i > 0)
            json << ", ";

        json << "\"" << group << "\": ";

        // The group equals the full name only when there was no "[", so a plain field becomes a
        // single member and an element run becomes a JSON array, for example "eqGainDb": [0, 1.5,
        // -3].
        if (group == rows[i].cliName)
        {
            json << valueText (rows[i]);
        }
        else
        {
            json << "[";

            for (size_t k = i; k < end; ++k)
                json << (k > i ? ", " : "") << valueText (rows[k]);

            json << "]";
        }

        i = end;
    }

    return json + "}";
}

bool ParameterText::assign (ParameterSet& parameters, const juce::String& assignment, juce::String& errorMessage)
{
    // The text is split at the first "=", so "a=b=c" gives the value "b=c". Without "=", the whole
    // text is the name and the value is empty, which is rejected below if the name is known.
    const auto name = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto value = assignment.fromFirstOccurrenceOf ("=", false, false).trim();
    const auto* row = ParameterTable::findByCliName (name);

    if (row == nullptr)
    {
        errorMessage = "Unknown parameter \"" + name + "\" (\"vellicor-cli params\" lists the names)";
        return false;
    }

    const auto raw = value.toStdString();
    const char* begin = raw.c_str();
    char* end = nullptr;

    if (row->isWholeNumber())
    {
        errno = 0;
        // Base 10 and the full-text check reject "3.5", "0x10" and "12abc". A leading sign is
        // accepted.
        const long long number = std::strtoll (begin, &end, 10);

        if (raw.empty() || *end != '\0')
        {
            errorMessage = name + " takes a whole number, not \"" + value + "\"";
            return false;
        }

        // Beyond 32 bits is as far out of every list as it gets.
        const bool fits = errno == 0 && number >= std::numeric_limits<int32_t>::min()
                          && number <= std::numeric_limits<int32_t>::max();
        // A number that overflows long long or lies outside 32 bits is stored as the int32
        // minimum. For example, 5000000000 becomes -2147483648, which the caller's range limiting
        // then handles.
        row->setValue (parameters, fits ? (double) number : (double) std::numeric_limits<int32_t>::min());
        return true;
    }

    // strtod also accepts forms such as "1e3" (1000), "inf" and "nan". These are stored as given
    // and left to the caller's limiting.
    const double number = std::strtod (begin, &end);

    if (raw.empty() || *end != '\0')
    {
        errorMessage = name + " takes a number, not \"" + value + "\"";
        return false;
    }

    row->setValue (parameters, number);
    return true;
}

} // namespace vellicor
