// SPDX-License-Identifier: GPL-3.0-or-later
#include "params/ValueEntry.h"

#include <gtest/gtest.h>

#include <optional>

namespace vellicor
{
namespace
{

using Kind = ValueEntry::Kind;

// Cases without their own rate use this one, which gives eqHz a maximum of 22050.
constexpr double defaultRate = 44100.0;

// Loops over this array stand for every kind, so a new Kind needs an entry here and a case in
// nameOf.
const Kind allKinds[] = { Kind::highpassHz, Kind::subBassHz, Kind::eqGainDb, Kind::eqHz, Kind::eqQ,
                          Kind::lowMidCrossoverHz, Kind::midTrebleCrossoverHz, Kind::trebleAirCrossoverHz };

// Labels used only in failure messages.
const char* nameOf (Kind kind)
{
    switch (kind)
    {
        case Kind::highpassHz:           return "highpass";
        case Kind::subBassHz:            return "sub-bass frequency";
        case Kind::eqGainDb:             return "EQ gain";
        case Kind::eqHz:                 return "EQ frequency";
        case Kind::eqQ:                  return "EQ Q";
        case Kind::lowMidCrossoverHz:    return "crossover low/mid";
        case Kind::midTrebleCrossoverHz: return "crossover mid/treble";
        case Kind::trebleAirCrossoverHz: return "crossover treble/air";
    }

    // Reached only for a value outside the listed enumerators. The switch has no default, so a
    // compiler can warn about an unhandled kind.
    return "?";
}

// The first three members are given in each case. value, when present, must be matched exactly,
// and its formatted text must equal shown.
struct TypedCase
{
    Kind kind;
    const char* typed;
    std::optional<double> value; // nothing: refused
    const char* shown = "";      // the field text of the value, when accepted
    // Only eqHz depends on the rate, and cases that vary it pass it last.
    double sampleRate = defaultRate;
};

void checkTyped (const TypedCase& c)
{
    const auto result = ValueEntry::parseTypedValue (c.kind, c.typed, c.sampleRate);
    const auto where = juce::String (nameOf (c.kind)) + " typed \"" + c.typed + "\" at " + juce::String (c.sampleRate);

    // An ASSERT here returns from checkTyped only, so the calling loop still runs the remaining
    // cases.
    ASSERT_EQ (result.has_value(), c.value.has_value()) << where;

    if (result.has_value())
    {
        EXPECT_DOUBLE_EQ (*result, *c.value) << where;
        // Formats the parsed result, so the test covers what the field would display after a
        // commit.
        EXPECT_EQ (ValueEntry::format (c.kind, *result), juce::String (c.shown)) << where;
    }
}

TEST (ValueEntryTest, TypedEntryExamples)
{
    // A comma is not a decimal point: "2,5 kHz" is cut at the comma to 2, then "k" makes it 2000.
    // "+3.25" rounds half-way up to 3.3, and the sub-bass entries clamp to 20 to 100.
    const TypedCase cases[] = {
        { Kind::midTrebleCrossoverHz, "1.2k", 1200.0, "1.2 kHz" },
        { Kind::midTrebleCrossoverHz, "2,5 kHz", 2000.0, "2.0 kHz" },
        { Kind::trebleAirCrossoverHz, "8.5 kHz", 8500.0, "8.5 kHz" },
        { Kind::eqGainDb, "+3.25", 3.3, "3.3 dB" },
        { Kind::eqGainDb, "--3", std::nullopt },
        { Kind::highpassHz, "80 Hz", 80.0, "80 Hz" },
        { Kind::subBassHz, "0.05k", 50.0, "50 Hz" },
        { Kind::subBassHz, "200", 100.0, "100 Hz" },
        { Kind::subBassHz, "15", 20.0, "20 Hz" },
        { Kind::eqQ, "-3", 0.1, "0.1" },
    };

    for (const auto& c : cases)
        checkTyped (c);
}

TEST (ValueEntryTest, TextsRefusedByEveryField)
{
    // Nothing left after the cut ("abc", "k5", ""), two points, a sign
    // anywhere but first.
    for (const auto* typed : { "abc", "k5", "1.5.0", "3-", "", "   ", "+-3", "-+3", "1+", "12-5", "..", "Hz 80" })
        for (auto kind : allKinds)
            checkTyped ({ kind, typed, std::nullopt });
}

TEST (ValueEntryTest, TypedEntryCutsRoundsAndClamps)
{
    // Each entry goes through the whole path: cut the text, scale by k for frequencies, round to
    // the kind's grid, then clamp. For example, "1049" on eqHz is on the hundreds grid and gives
    // 1000, while "995" rounds on the tens grid up to 1000.
    const TypedCase cases[] = {
        // White space, units and trailing words.
        { Kind::highpassHz, "  80  ", 80.0, "80 Hz" },
        { Kind::highpassHz, "80Hz", 80.0, "80 Hz" },
        { Kind::eqGainDb, "  -2.5 dB", -2.5, "-2.5 dB" },
        { Kind::eqGainDb, "4.5 6", 4.5, "4.5 dB" },           // cut at the space
        { Kind::eqQ, "1.2.", std::nullopt },

        // A sign or a point alone reads as zero, then clamps.
        { Kind::eqGainDb, "-", 0.0, "0.0 dB" },
        { Kind::eqGainDb, "+", 0.0, "0.0 dB" },
        { Kind::eqGainDb, ".", 0.0, "0.0 dB" },
        { Kind::eqGainDb, "-.5", -0.5, "-0.5 dB" },
        { Kind::eqQ, ".", 0.1, "0.1" },
        { Kind::highpassHz, "-", 20.0, "20 Hz" },

        // "k" or "K" anywhere multiplies a frequency by 1000; gain and Q ignore it.
        { Kind::midTrebleCrossoverHz, "1.2K", 1200.0, "1.2 kHz" },
        { Kind::midTrebleCrossoverHz, "3 thousand k", 3000.0, "3.0 kHz" },
        { Kind::lowMidCrossoverHz, "0.3k", 300.0, "300 Hz" },
        { Kind::eqHz, "2k", 2000.0, "2.0 kHz" },
        { Kind::highpassHz, "0.1k", 100.0, "100 Hz" },
        { Kind::eqGainDb, "3k", 3.0, "3.0 dB" },
        { Kind::eqQ, "1 k", 1.0, "1.0" },

        // Whole hertz, half-way up.
        { Kind::highpassHz, "20.4", 20.0, "20 Hz" },
        { Kind::highpassHz, "20.5", 21.0, "21 Hz" },
        { Kind::highpassHz, "124.5", 125.0, "125 Hz" },
        { Kind::highpassHz, "126", 125.0, "125 Hz" },
        { Kind::highpassHz, "19", 20.0, "20 Hz" },
        { Kind::subBassHz, "99.5", 100.0, "100 Hz" },
        { Kind::subBassHz, "-40", 20.0, "20 Hz" },

        // Tenths.
        { Kind::eqGainDb, "3.24", 3.2, "3.2 dB" },
        { Kind::eqGainDb, "-3.26", -3.3, "-3.3 dB" },
        { Kind::eqGainDb, "-3.25", -3.2, "-3.2 dB" }, // half-way goes up, also below zero
        { Kind::eqGainDb, "-12.04", -12.0, "-12.0 dB" },
        { Kind::eqGainDb, "-13", -12.0, "-12.0 dB" },
        { Kind::eqGainDb, "99", 12.0, "12.0 dB" },
        { Kind::eqQ, "0.04", 0.1, "0.1" },
        { Kind::eqQ, "0.26", 0.3, "0.3" },
        { Kind::eqQ, "3.04", 3.0, "3.0" },
        { Kind::eqQ, "7", 3.0, "3.0" },

        // Tens of hertz below 1000, hundreds from 1000 on.
        { Kind::eqHz, "154", 150.0, "150 Hz" },
        { Kind::eqHz, "155", 160.0, "160 Hz" },
        { Kind::eqHz, "994", 990.0, "990 Hz" },
        { Kind::eqHz, "995", 1000.0, "1.0 kHz" },
        { Kind::eqHz, "1049", 1000.0, "1.0 kHz" },
        { Kind::eqHz, "1050", 1100.0, "1.1 kHz" },
        { Kind::eqHz, "5", 20.0, "20 Hz" },
        { Kind::eqHz, "-1k", 20.0, "20 Hz" },
        { Kind::lowMidCrossoverHz, "40", 50.0, "50 Hz" },
        { Kind::lowMidCrossoverHz, "123", 120.0, "120 Hz" },
        { Kind::lowMidCrossoverHz, "1k", 500.0, "500 Hz" },
        { Kind::midTrebleCrossoverHz, "794", 800.0, "800 Hz" },
        { Kind::midTrebleCrossoverHz, "996", 1000.0, "1.0 kHz" },
        { Kind::midTrebleCrossoverHz, "4k", 3500.0, "3.5 kHz" },
        { Kind::trebleAirCrossoverHz, "5k", 6000.0, "6.0 kHz" },
        { Kind::trebleAirCrossoverHz, "8549", 8500.0, "8.5 kHz" },
        { Kind::trebleAirCrossoverHz, "20k", 16000.0, "16.0 kHz" },
    };

    for (const auto& c : cases)
        checkTyped (c);
}

TEST (ValueEntryTest, EqFrequencyStopsAtHalfThePlaybackRate)
{
    // The rate is the last member here. At rate 30, "100" is first raised to at least 20, then
    // capped at 15, and the cap wins.
    const TypedCase cases[] = {
        { Kind::eqHz, "99k", 22050.0, "22.1 kHz", 44100.0 },
        { Kind::eqHz, "99k", 24000.0, "24.0 kHz", 48000.0 },
        { Kind::eqHz, "99k", 48000.0, "48.0 kHz", 96000.0 },
        { Kind::eqHz, "16k", 11025.0, "11.0 kHz", 22050.0 },
        { Kind::eqHz, "11k", 11000.0, "11.0 kHz", 22050.0 },
        { Kind::eqHz, "16k", 16000.0, "16.0 kHz", 48000.0 },
        // At least 20 Hz first, then at most half the rate: the rate wins.
        { Kind::eqHz, "100", 15.0, "15 Hz", 30.0 },
        // The crossovers keep their own ranges whatever the rate.
        { Kind::trebleAirCrossoverHz, "16k", 16000.0, "16.0 kHz", 22050.0 },
    };

    for (const auto& c : cases)
        checkTyped (c);
}

TEST (ValueEntryTest, EveryShownTextReadsBackAsItsValue)
{
    // The text a field shows can be committed again unchanged: every value on
    // a field's grid survives format and typed entry.
    struct Grid
    {
        Kind kind;
        double from, to, step;
    };

    const Grid grids[] = {
        { Kind::highpassHz, 20.0, 125.0, 1.0 },
        { Kind::subBassHz, 20.0, 100.0, 1.0 },
        { Kind::eqGainDb, -12.0, 12.0, 0.1 },
        { Kind::eqQ, 0.1, 3.0, 0.1 },
        { Kind::eqHz, 20.0, 990.0, 10.0 },
        { Kind::eqHz, 1000.0, 22000.0, 100.0 },
        { Kind::lowMidCrossoverHz, 50.0, 500.0, 10.0 },
        { Kind::midTrebleCrossoverHz, 800.0, 990.0, 10.0 },
        { Kind::midTrebleCrossoverHz, 1000.0, 3500.0, 100.0 },
        { Kind::trebleAirCrossoverHz, 6000.0, 16000.0, 100.0 },
    };

    for (const auto& grid : grids)
    {
        // lround, not truncation: (3.0 - 0.1) / 0.1 comes out just under 29 in doubles, and
        // truncation would skip the grid's last point.
        const auto count = (int) std::lround ((grid.to - grid.from) / grid.step);

        for (int i = 0; i <= count; ++i)
        {
            // Grid values as a typed entry would round them.
            const auto value = ValueEntry::roundToGrid (grid.kind, grid.from + i * grid.step);
            const auto text = ValueEntry::format (grid.kind, value);
            // defaultRate caps eqHz at 22050, above the grid's top value of 22000, so no value is
            // clamped.
            const auto read = ValueEntry::parseTypedValue (grid.kind, text, defaultRate);

            ASSERT_TRUE (read.has_value()) << nameOf (grid.kind) << " " << text;
            // Exact comparison: the parsed text must give the very same double, not a neighbour.
            EXPECT_EQ (*read, value) << nameOf (grid.kind) << " " << text;
        }
    }
}

struct WheelCase
{
    Kind kind;
    double value, deltaY, expected;
    // Defaults to defaultRate, and only eqHz cases pass another rate.
    double sampleRate = defaultRate;
};

TEST (ValueEntryTest, WheelStepsOnEachFieldsGrid)
{
    // A delta of 0.234375 moves two steps on the grid of the starting value. So 990 on the tens
    // grid goes to 1010, 1010 on the hundreds grid goes to 1200, and 1000 going down uses hundreds
    // and reaches 800.
    const WheelCase cases[] = {
        // The grid comes from the value before the step.
        { Kind::eqHz, 990.0, 0.234375, 1010.0 },
        { Kind::eqHz, 1010.0, 0.234375, 1200.0 },
        { Kind::eqHz, 1000.0, -0.234375, 800.0 },
        { Kind::eqHz, 160.0, -0.234375, 140.0 },
        // At least one grid step.
        { Kind::eqHz, 160.0, 0.01, 170.0 },
        { Kind::eqHz, 160.0, -0.01, 150.0 },
        { Kind::eqHz, 1000.0, -0.01, 900.0 },
        { Kind::eqHz, 8500.0, 0.01, 8600.0 },
        // Bounds: 20 Hz, then half the playback rate.
        { Kind::eqHz, 20.0, -1.0, 20.0 },
        { Kind::eqHz, 22000.0, 0.234375, 22050.0 },
        { Kind::eqHz, 11000.0, 0.5, 11025.0, 22050.0 },
        { Kind::eqHz, 23900.0, 0.01, 24000.0, 48000.0 },

        // Highpass and sub-bass: ten hertz per unit, at least one.
        { Kind::highpassHz, 125.0, 0.234375, 125.0 },
        { Kind::highpassHz, 20.0, 0.01, 21.0 },
        { Kind::highpassHz, 80.0, -0.01, 79.0 },
        { Kind::highpassHz, 80.0, 0.234375, 82.0 },
        { Kind::highpassHz, 80.0, -0.234375, 78.0 },
        { Kind::highpassHz, 80.0, 0.5, 85.0 },
        { Kind::highpassHz, 20.0, -0.5, 20.0 },
        { Kind::subBassHz, 50.0, 2.0, 70.0 },
        { Kind::subBassHz, 100.0, 0.01, 100.0 },
        { Kind::subBassHz, 21.0, -0.234375, 20.0 },

        // Gain and Q: one unit per unit, at least a tenth.
        { Kind::eqGainDb, -2.5, 0.01, -2.4 },
        { Kind::eqGainDb, -2.5, -0.01, -2.6 },
        { Kind::eqGainDb, 0.0, 0.234375, 0.2 },
        { Kind::eqGainDb, 0.0, -0.234375, -0.2 },
        { Kind::eqGainDb, 11.9, 1.0, 12.0 },
        { Kind::eqGainDb, -12.0, -0.01, -12.0 },
        { Kind::eqQ, 1.2, 0.05, 1.3 },
        { Kind::eqQ, 0.1, -0.5, 0.1 },
        { Kind::eqQ, 3.0, 0.234375, 3.0 },

        // Crossovers: the same grids, each within its range.
        { Kind::lowMidCrossoverHz, 120.0, 0.01, 130.0 },
        { Kind::lowMidCrossoverHz, 500.0, 0.1, 500.0 },
        { Kind::lowMidCrossoverHz, 50.0, -0.234375, 50.0 },
        { Kind::midTrebleCrossoverHz, 800.0, -0.1, 800.0 },
        { Kind::midTrebleCrossoverHz, 990.0, 0.234375, 1010.0 },
        { Kind::midTrebleCrossoverHz, 2500.0, 0.234375, 2700.0 },
        { Kind::midTrebleCrossoverHz, 3500.0, 0.01, 3500.0 },
        { Kind::trebleAirCrossoverHz, 8500.0, -0.01, 8400.0 },
        { Kind::trebleAirCrossoverHz, 6000.0, -0.01, 6000.0 },
        { Kind::trebleAirCrossoverHz, 16000.0, 1.0, 16000.0 },

        // A purely sideways movement changes nothing, even off the grid.
        { Kind::eqHz, 11025.0, 0.0, 11025.0, 22050.0 },
        { Kind::highpassHz, 80.0, 0.0, 80.0 },
        { Kind::eqGainDb, -2.5, 0.0, -2.5 },
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (ValueEntry::wheelValue (c.kind, c.value, c.deltaY, c.sampleRate), c.expected)
            << nameOf (c.kind) << " at " << c.value << " by " << c.deltaY << " at rate " << c.sampleRate;
}

TEST (ValueEntryTest, WheelTwiceFrom990Hz)
{
    // The second call starts from the stored 1010, not the displayed "1.0 kHz", yet still lands on
    // 1200 on the hundreds grid.
    const auto once = ValueEntry::wheelValue (Kind::eqHz, 990.0, 0.234375, defaultRate);
    const auto twice = ValueEntry::wheelValue (Kind::eqHz, once, 0.234375, defaultRate);

    EXPECT_EQ (ValueEntry::format (Kind::eqHz, once), "1.0 kHz"); // 1010 Hz shown with one decimal
    EXPECT_DOUBLE_EQ (once, 1010.0);
    EXPECT_DOUBLE_EQ (twice, 1200.0);
    EXPECT_EQ (ValueEntry::format (Kind::eqHz, twice), "1.2 kHz");
}

TEST (ValueEntryTest, KindsAndRanges)
{
    // Index 0 to 2 picks the crossover kinds in the order of crossoverHz[0] to crossoverHz[2].
    EXPECT_EQ (ValueEntry::crossoverKind (0), Kind::lowMidCrossoverHz);
    EXPECT_EQ (ValueEntry::crossoverKind (1), Kind::midTrebleCrossoverHz);
    EXPECT_EQ (ValueEntry::crossoverKind (2), Kind::trebleAirCrossoverHz);

    for (auto kind : allKinds)
        EXPECT_EQ (ValueEntry::isFrequency (kind), kind != Kind::eqGainDb && kind != Kind::eqQ) << nameOf (kind);

    struct RangeCase
    {
        Kind kind;
        double sampleRate, minimum, maximum;
    };

    const RangeCase ranges[] = {
        { Kind::highpassHz, defaultRate, 20.0, 125.0 },
        { Kind::subBassHz, defaultRate, 20.0, 100.0 },
        { Kind::eqGainDb, defaultRate, -12.0, 12.0 },
        { Kind::eqQ, defaultRate, 0.1, 3.0 },
        { Kind::eqHz, defaultRate, 20.0, 22050.0 },
        { Kind::eqHz, 192000.0, 20.0, 96000.0 },
        { Kind::lowMidCrossoverHz, defaultRate, 50.0, 500.0 },
        { Kind::midTrebleCrossoverHz, defaultRate, 800.0, 3500.0 },
        { Kind::trebleAirCrossoverHz, 22050.0, 6000.0, 16000.0 },
    };

    for (const auto& r : ranges)
    {
        const auto range = ValueEntry::rangeOf (r.kind, r.sampleRate);
        EXPECT_EQ (range.minimum, r.minimum) << nameOf (r.kind);
        EXPECT_EQ (range.maximum, r.maximum) << nameOf (r.kind);
    }
}

} // namespace
} // namespace vellicor
