// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace vellicor
{

/** Reading and stepping the values of the eleven value fields: the highpass
    cutoff, the gain, frequency and Q of both EQ bands, the three crossovers
    and the sub-bass frequency. Pure functions of their arguments; the caller
    stores the result, runs the engine and rewrites the field.

    `sampleRate` is the playback sample rate: an EQ frequency never exceeds
    half of it. The other kinds ignore it. */
class ValueEntry
{
public:
    /** What a field holds. The two EQ bands share their kinds; the three
        crossovers differ in range. */
    enum class Kind
    {
        highpassHz,
        subBassHz,
        eqGainDb,
        eqHz,
        eqQ,
        lowMidCrossoverHz,
        midTrebleCrossoverHz,
        trebleAirCrossoverHz
    };

    /** The kind of crossover field 0, 1 or 2 (low/mid, mid/treble, treble/air). */
    static Kind crossoverKind (int index) noexcept;

    /** True for the kinds measured in hertz, whose typed text may say "k". */
    static bool isFrequency (Kind kind) noexcept;

    /** The field text of a value of this kind. */
    static juce::String format (Kind kind, double value);

    /** Reads the text the user typed into a field. Nothing (the entry is
        refused) when no number is left after cutting the text at its first
        character outside "+-.0123456789", or when it has more than one point
        or a sign after its first character. Otherwise the number, times 1000
        when a frequency's text contains a "k" anywhere, rounded to the kind's
        grid and clamped to its range. */
    static std::optional<double> parseTypedValue (Kind kind, const juce::String& text, double sampleRate);

    /** The value after one wheel movement of deltaY (positive away from the
        user) over its field. Every movement steps at least one grid step in
        its direction; a zero movement leaves the value as it is. */
    static double wheelValue (Kind kind, double value, double deltaY, double sampleRate);

    /** The value on the kind's step in ParameterTable (whole hertz, tenths,
        or for the EQ frequencies tens of hertz below 1000 and hundreds
        above), half-way values rounded up. */
    static double roundToGrid (Kind kind, double value);

    /** The value within the kind's range; for an EQ frequency at least 20 Hz
        and then at most half the sample rate. */
    static double clampToRange (Kind kind, double value, double sampleRate);

    struct Range
    {
        double minimum, maximum;
    };

    /** The kind's range, as ParameterTable gives it. For an EQ frequency the
        upper end is half the sample rate. */
    static Range rangeOf (Kind kind, double sampleRate) noexcept;
};

} // namespace vellicor
