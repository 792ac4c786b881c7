// SPDX-License-Identifier: GPL-3.0-or-later
#include "ValueEntry.h"

#include "ParameterTable.h"
#include "ValueFormat.h"

#include <cmath>

namespace vellicor
{

namespace
{
using Kind = ValueEntry::Kind;

bool isGridFrequency (Kind kind) noexcept
{
    return kind == Kind::eqHz || kind == Kind::lowMidCrossoverHz || kind == Kind::midTrebleCrossoverHz
        || kind == Kind::trebleAirCrossoverHz;
}

bool isTenths (Kind kind) noexcept
{
    return kind == Kind::eqGainDb || kind == Kind::eqQ;
}

/** The table row whose range and step a kind has. Both EQ bands share theirs. */
const ParameterTable::Row& rowOf (Kind kind) noexcept
{
    switch (kind)
    {
        case Kind::highpassHz:           return ParameterTable::getRow (ParameterTable::highpassHz);
        case Kind::subBassHz:            return ParameterTable::getRow (ParameterTable::subBassHz);
        case Kind::eqGainDb:             return ParameterTable::getRow (ParameterTable::eqGainDb0);
        case Kind::eqHz:                 return ParameterTable::getRow (ParameterTable::eqHz0);
        case Kind::eqQ:                  return ParameterTable::getRow (ParameterTable::eqQ0);
        case Kind::lowMidCrossoverHz:    return ParameterTable::getRow (ParameterTable::crossoverHz0);
        case Kind::midTrebleCrossoverHz: return ParameterTable::getRow (ParameterTable::crossoverHz1);
        case Kind::trebleAirCrossoverHz: return ParameterTable::getRow (ParameterTable::crossoverHz2);
    }

    jassertfalse;
    return ParameterTable::getRow (ParameterTable::highpassHz);
}

/** The value on a grid, half-way values rounded up: tenths are counted as
    tenths (v x 10), coarser grids as multiples of the grid (v / grid). */
double roundUpOnGrid (double value, double grid) noexcept
{
    if (grid < 1.0)
    {
        const auto perUnit = std::round (1.0 / grid);
        return std::floor (value * perUnit + 0.5) / perUnit;
    }

    return std::floor (value / grid + 0.5) * grid;
}

/** A movement of at least `minimum` in the direction of `delta`. */
double atLeast (double movement, double delta, double minimum) noexcept
{
    if (delta > 0.0)
        return juce::jmax (movement, minimum);

    if (delta < 0.0)
        return juce::jmin (movement, -minimum);

    return 0.0;
}
} // namespace

Kind ValueEntry::crossoverKind (int index) noexcept
{
    jassert (index >= 0 && index < 3);

    if (index <= 0)
        return Kind::lowMidCrossoverHz;

    return index == 1 ? Kind::midTrebleCrossoverHz : Kind::trebleAirCrossoverHz;
}

bool ValueEntry::isFrequency (Kind kind) noexcept
{
    return ! isTenths (kind);
}

juce::String ValueEntry::format (Kind kind, double value)
{
    switch (kind)
    {
        case Kind::highpassHz:
        case Kind::subBassHz:
            return ValueFormat::formatHz (value);
        case Kind::eqGainDb:
            return ValueFormat::formatDb (value);
        case Kind::eqQ:
            return ValueFormat::formatQ (value);
        case Kind::eqHz:
        case Kind::lowMidCrossoverHz:
        case Kind::midTrebleCrossoverHz:
        case Kind::trebleAirCrossoverHz:
            return ValueFormat::formatHzOrKhz (value);
    }

    jassertfalse;
    return {};
}

ValueEntry::Range ValueEntry::rangeOf (Kind kind, double sampleRate) noexcept
{
    const auto range = rowOf (kind).rangeAt (sampleRate);
    return { range.minimum, range.maximum };
}

double ValueEntry::roundToGrid (Kind kind, double value)
{
    return roundUpOnGrid (value, rowOf (kind).stepAt (value));
}

double ValueEntry::clampToRange (Kind kind, double value, double sampleRate)
{
    // The lower end first: an EQ frequency is at least 20 Hz, then at most
    // half the sample rate, whatever the rate.
    const auto range = rangeOf (kind, sampleRate);
    return juce::jmin (juce::jmax (value, range.minimum), range.maximum);
}

std::optional<double> ValueEntry::parseTypedValue (Kind kind, const juce::String& text, double sampleRate)
{
    const bool kilo = isFrequency (kind) && text.containsAnyOf ("kK");
    const auto number = text.trim().initialSectionContainingOnly ("+-.0123456789");

    if (number.isEmpty())
        return std::nullopt;

    if (number.indexOfChar ('.') != number.lastIndexOfChar ('.'))
        return std::nullopt;

    for (auto sign : { '-', '+' })
        if (number.lastIndexOfChar ((juce::juce_wchar) sign) > 0)
            return std::nullopt;

    // Digits, at most one point and a leading sign: a plain decimal number,
    // where "-", "+" and "." alone read as 0.
    auto value = number.getDoubleValue();

    if (kilo)
        value *= 1000.0;

    return clampToRange (kind, roundToGrid (kind, value), sampleRate);
}

double ValueEntry::wheelValue (Kind kind, double value, double deltaY, double sampleRate)
{
    if (deltaY == 0.0)
        return value;

    // The grid and the speed come from the value before the step.
    const auto grid = rowOf (kind).stepAt (value);
    double movement = 10.0 * deltaY;

    if (isTenths (kind))
        movement = deltaY;
    else if (isGridFrequency (kind))
        movement = deltaY * (value < 1000.0 ? 100.0 : 1000.0);

    return clampToRange (kind, roundUpOnGrid (value + atLeast (movement, deltaY, grid), grid), sampleRate);
}

} // namespace vellicor
