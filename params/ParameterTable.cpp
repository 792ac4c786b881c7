// SPDX-License-Identifier: GPL-3.0-or-later
#include "ParameterTable.h"

#include "ParameterSet.h"
#include "ValueFormat.h"

#include <cmath>
#include <limits>

namespace vellicor
{

namespace
{
/** Hands the field of a row, as an int32_t or a double reference, to the
    visitor. Works on const and non-const sets alike. */
template <typename Set, typename Visitor>
void visitField (Set& p, ParameterTable::Field field, Visitor&& visit)
{
    using T = ParameterTable;

    // Each Field names exactly one member. numFields, or a value outside the enum, matches no
    // member and falls through to the assertion, so the visitor is not called.
    switch (field)
    {
        case T::compressorMode:      visit (p.compressorMode); return;
        case T::highpassOff:         visit (p.highpassOff); return;
        case T::highpassHz:          visit (p.highpassHz); return;
        case T::eqOff0:              visit (p.eqOff[0]); return;
        case T::eqOff1:              visit (p.eqOff[1]); return;
        case T::eqGainDb0:           visit (p.eqGainDb[0]); return;
        case T::eqGainDb1:           visit (p.eqGainDb[1]); return;
        case T::eqHz0:               visit (p.eqHz[0]); return;
        case T::eqHz1:               visit (p.eqHz[1]); return;
        case T::eqQ0:                visit (p.eqQ[0]); return;
        case T::eqQ1:                visit (p.eqQ[1]); return;
        case T::attackMode:          visit (p.attackMode); return;
        case T::releaseMode:         visit (p.releaseMode); return;
        case T::masterVolumeDb:      visit (p.masterVolumeDb); return;
        case T::softThresholdDb:     visit (p.softThresholdDb); return;
        case T::limiterReleaseIndex: visit (p.limiterReleaseIndex); return;
        case T::hardLimitDb:         visit (p.hardLimitDb); return;
        case T::subBassGainDb:       visit (p.subBassGainDb); return;
        case T::stereoWidth:         visit (p.stereoWidth); return;
        case T::bandGainDb0:         visit (p.bandGainDb[0]); return;
        case T::bandGainDb1:         visit (p.bandGainDb[1]); return;
        case T::bandGainDb2:         visit (p.bandGainDb[2]); return;
        case T::bandGainDb3:         visit (p.bandGainDb[3]); return;
        case T::crossoverHz0:        visit (p.crossoverHz[0]); return;
        case T::crossoverHz1:        visit (p.crossoverHz[1]); return;
        case T::crossoverHz2:        visit (p.crossoverHz[2]); return;
        case T::subBassHz:           visit (p.subBassHz); return;
        case T::limiterMode:         visit (p.limiterMode); return;
        case T::numFields:           break;
    }

    jassertfalse;
}

/** The nearest whole number that an int32_t holds. */
int32_t nearestInt32 (double value) noexcept
{
    // Rounding comes before the clamp, so -2.5 gives -3 and 3e10 gives 2147483647; the clamp keeps
    // the cast within int32_t.
    constexpr auto lowest = (double) std::numeric_limits<int32_t>::min();
    constexpr auto highest = (double) std::numeric_limits<int32_t>::max();
    return (int32_t) juce::jlimit (lowest, highest, std::round (value));
}
} // namespace

//==============================================================================
double ParameterTable::Row::getValue (const ParameterSet& parameters) const noexcept
{
    double value = 0.0;
    visitField (parameters, field, [&value] (const auto& stored) { value = (double) stored; });
    return value;
}

void ParameterTable::Row::setValue (ParameterSet& parameters, double value) const noexcept
{
    visitField (parameters, field,
                [value] (auto& stored)
                {
                    // The branch is chosen per member type at compile time. A double member takes
                    // the value unclamped and unrounded, so ParameterFile::limitToRanges does the
                    // limiting; an int32_t member takes 2.6 as 3.
                    if constexpr (std::is_same_v<std::decay_t<decltype (stored)>, int32_t>)
                    {
                        if (! std::isnan (value))
                            stored = nearestInt32 (value);
                    }
                    else
                    {
                        stored = value;
                    }
                });
}

ParameterTable::Range ParameterTable::Row::rangeAt (double sampleRate) const noexcept
{
    // At 44100 Hz this gives 20 to 22050. Below 40 Hz the upper end falls under the minimum, and
    // ParameterFile::limitToRanges raises it back to the minimum.
    if (rangeFollowsSampleRate)
        return { minimum, sampleRate / 2.0 };

    return { minimum, maximum };
}

double ParameterTable::Row::stepAt (double value) const noexcept
{
    // The switch is at exactly 1000: eqHz rounds 990 on a grid of 10 and 1000 on a grid of 100.
    return value < 1000.0 ? step : stepFromKilohertz;
}

double ParameterTable::Row::roundToStep (double value) const noexcept
{
    const auto grid = stepAt (value);

    // A step below 1 is divided into its whole reciprocal (0.1 into 10), so
    // that tenths come out as the nearest doubles to tenths.
    if (grid < 1.0)
    {
        // For a step of 0.1 this is 10, so -2.46 becomes round (-24.6) / 10 = -2.5.
        const auto perUnit = std::round (1.0 / grid);
        return std::round (value * perUnit) / perUnit;
    }

    // With a step of 100, 8549 gives round (85.49) * 100 = 8500. The step is taken at the
    // unrounded value, so 999 rounds on a grid of 10 to 1000.
    return std::round (value / grid) * grid;
}

int ParameterTable::Row::getNumChoices() const noexcept
{
    int count = 0;

    // Stops at the first nullptr or after four entries: 3 for attackMode, 0 for rows using
    // noChoices.
    while (count < (int) choices.size() && choices[(size_t) count] != nullptr)
        ++count;

    return count;
}

juce::String ParameterTable::Row::toText (double value) const
{
    switch (kind)
    {
        case Kind::knob:
            return ValueFormat::fixed (value, step < 1.0 ? 1 : 0);

        case Kind::valueField:
            // Each valueField row in the table sets entryKind, so the dereference finds a value.
            return ValueEntry::format (*entryKind, value);

        case Kind::modeList:
        case Kind::onOff:
        {
            // A value with no choice is shown as its whole number, so 7 becomes "7"; a switch
            // shows "On" for 0 and "Off" for 1.
            const auto index = nearestInt32 (value);
            return index >= 0 && index < getNumChoices() ? juce::String (choices[(size_t) index]) : juce::String (index);
        }
    }

    jassertfalse;
    return {};
}

std::optional<double> ParameterTable::Row::fromText (const juce::String& text, double sampleRate) const
{
    if (kind == Kind::valueField)
        return ValueEntry::parseTypedValue (*entryKind, text, sampleRate);

    const auto trimmed = text.trim();

    if (isWholeNumber())
    {
        // A choice matches after trimming and ignoring case, so " dual " gives 3 for limiterMode.
        for (int i = 0; i < getNumChoices(); ++i)
            if (trimmed.equalsIgnoreCase (choices[(size_t) i]))
                return (double) i;

        // Only digits pass, so "-1", "+1" and "1.0" give nothing. Every whole-number row has a
        // minimum of 0, so no lower check is needed.
        if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789"))
            return std::nullopt;

        const auto number = trimmed.getDoubleValue();
        // A number above the maximum gives nothing instead of being clamped: "4" for
        // compressorMode fails.
        return number <= maximum ? std::optional<double> (number) : std::nullopt;
    }

    // Only knobs reach here. The leading run of number characters is read, so "3.5 dB" gives 3.5.
    // A second dot, or a sign past the first character, gives nothing.
    const auto number = trimmed.initialSectionContainingOnly ("+-.0123456789");

    if (number.isEmpty() || number.indexOfChar ('.') != number.lastIndexOfChar ('.')
        || number.lastIndexOfChar ('-') > 0 || number.lastIndexOfChar ('+') > 0)
        return std::nullopt;

    const auto range = rangeAt (sampleRate);
    // Rounds before clamping: "-3.14" gives -3.1, and "25" for masterVolumeDb gives 18.
    return juce::jlimit (range.minimum, range.maximum, roundToStep (number.getDoubleValue()));
}

//==============================================================================
const ParameterTable::Row& ParameterTable::getRow (int field) noexcept
{
    jassert (field >= 0 && field < numFields);
    // In a release build an out-of-range index is clamped, so -1 gives the compressorMode row and
    // 40 gives the limiterMode row.
    return rows[(size_t) juce::jlimit (0, numFields - 1, field)];
}

const ParameterTable::Row* ParameterTable::findById (juce::StringRef id) noexcept
{
    // A linear scan with an exact comparison. The ids in the table are distinct, so the first
    // match is the only one.
    for (auto& row : rows)
        if (id == juce::StringRef (row.id))
            return &row;

    return nullptr;
}

const ParameterTable::Row* ParameterTable::findByCliName (juce::StringRef cliName) noexcept
{
    for (auto& row : rows)
        if (cliName == juce::StringRef (row.cliName))
            return &row;

    return nullptr;
}

} // namespace vellicor
