#include "ValueEntry.h"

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

/** Tens of hertz below 1000 Hz, hundreds from there on. */
double frequencyGrid (double hz) noexcept
{
    return hz < 1000.0 ? 10.0 : 100.0;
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
    switch (kind)
    {
        case Kind::highpassHz:           return { 20.0, 125.0 };
        case Kind::subBassHz:            return { 20.0, 100.0 };
        case Kind::eqGainDb:             return { -12.0, 12.0 };
        case Kind::eqQ:                  return { 0.1, 3.0 };
        case Kind::eqHz:                 return { 20.0, sampleRate / 2.0 };
        case Kind::lowMidCrossoverHz:    return { 50.0, 500.0 };
        case Kind::midTrebleCrossoverHz: return { 800.0, 3500.0 };
        case Kind::trebleAirCrossoverHz: return { 6000.0, 16000.0 };
    }

    jassertfalse;
    return { 0.0, 0.0 };
}

double ValueEntry::roundToGrid (Kind kind, double value)
{
    if (isTenths (kind))
        return std::floor (value * 10.0 + 0.5) / 10.0;

    if (isGridFrequency (kind))
    {
        const auto grid = frequencyGrid (value);
        return std::floor (value / grid + 0.5) * grid;
    }

    return std::floor (value + 0.5);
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

    if (isTenths (kind))
    {
        const auto step = atLeast (deltaY, deltaY, 0.1);
        return clampToRange (kind, std::floor ((value + step) * 10.0 + 0.5) / 10.0, sampleRate);
    }

    if (isGridFrequency (kind))
    {
        // The grid and the speed come from the value before the step.
        const auto grid = frequencyGrid (value);
        const auto step = atLeast (deltaY * (value < 1000.0 ? 100.0 : 1000.0), deltaY, grid);
        return clampToRange (kind, std::floor ((value + step) / grid + 0.5) * grid, sampleRate);
    }

    const auto step = atLeast (10.0 * deltaY, deltaY, 1.0);
    return clampToRange (kind, std::floor (value + step + 0.5), sampleRate);
}

} // namespace vellicor
