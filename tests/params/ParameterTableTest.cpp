// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ParameterText.h"
#include "params/ParameterFile.h"
#include "params/ParameterTable.h"
#include "params/ValueEntry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <vector>

namespace vellicor
{
namespace
{
using T = ParameterTable;
using Kind = ParameterTable::Kind;
using Pairs = std::vector<std::pair<double, double>>;

/** What a row must say, written out in full: a changed identifier loses a
    host's saved sessions, a changed range or default changes how stored
    parameter files load. `member` reads the record field the row stands for. */
struct PinnedRow
{
    // Compared by string content with the table's row.id. Every id is letters and digits only, so
    // indexed members drop their brackets, as in "eqOff0".
    const char* id;
    // The command-line name keeps the array index in brackets, as in "eqOff[0]". It is the name
    // ParameterText prints and assigns.
    const char* cliName;
    Kind kind;
    // stepFromKilohertz equals step except on rows whose grid coarsens from 1000 Hz on. For eqHz
    // it goes from 10 to 100, and for crossoverHz1 from 10 to 100.
    double minimum, maximum, step, stepFromKilohertz, defaultValue;
    // Empty for knobs and value fields. For mode lists and on/off rows, choices[i] is the name of
    // value i.
    std::vector<const char*> choices;
    // True only for the two eqHz rows, whose maximum becomes half the sample rate.
    bool followsRate;
    // Reads the ParameterSet member directly without going through the table. A table row that
    // got/set the wrong member would disagree with it.
    std::function<double (const ParameterSet&)> member;
};

// Order matters: entry i must describe the row whose field index is i. The command-line names are
// also expected in this order.
std::vector<PinnedRow> pinnedRows()
{
    const auto knob = Kind::knob;
    const auto field = Kind::valueField;
    const auto modes = Kind::modeList;
    const auto onOff = Kind::onOff;

    // clang-format off
    return {
        { "compressorMode",      "compressorMode",      modes, 0, 3,        1, 1,     0,    { "Off", "Low", "Med", "High" }, false, [] (const ParameterSet& p) { return p.compressorMode; } },
        { "highpassOff",         "highpassOff",         onOff, 0, 1,        1, 1,     1,    { "On", "Off" },                 false, [] (const ParameterSet& p) { return p.highpassOff; } },
        { "highpassHz",          "highpassHz",          field, 20, 125,     1, 1,     20,   {},                              false, [] (const ParameterSet& p) { return p.highpassHz; } },
        { "eqOff0",              "eqOff[0]",            onOff, 0, 1,        1, 1,     1,    { "On", "Off" },                 false, [] (const ParameterSet& p) { return p.eqOff[0]; } },
        { "eqOff1",              "eqOff[1]",            onOff, 0, 1,        1, 1,     1,    { "On", "Off" },                 false, [] (const ParameterSet& p) { return p.eqOff[1]; } },
        { "eqGainDb0",           "eqGainDb[0]",         field, -12, 12,     0.1, 0.1, -2.5, {},                              false, [] (const ParameterSet& p) { return p.eqGainDb[0]; } },
        { "eqGainDb1",           "eqGainDb[1]",         field, -12, 12,     0.1, 0.1, 2.5,  {},                              false, [] (const ParameterSet& p) { return p.eqGainDb[1]; } },
        { "eqHz0",               "eqHz[0]",             field, 20, 96000,   10, 100,  160,  {},                              true,  [] (const ParameterSet& p) { return p.eqHz[0]; } },
        { "eqHz1",               "eqHz[1]",             field, 20, 96000,   10, 100,  8500, {},                              true,  [] (const ParameterSet& p) { return p.eqHz[1]; } },
        { "eqQ0",                "eqQ[0]",              field, 0.1, 3,      0.1, 0.1, 1.2,  {},                              false, [] (const ParameterSet& p) { return p.eqQ[0]; } },
        { "eqQ1",                "eqQ[1]",              field, 0.1, 3,      0.1, 0.1, 0.5,  {},                              false, [] (const ParameterSet& p) { return p.eqQ[1]; } },
        { "attackMode",          "attackMode",          modes, 0, 2,        1, 1,     1,    { "Tight", "Default", "Transparent" }, false, [] (const ParameterSet& p) { return p.attackMode; } },
        { "releaseMode",         "releaseMode",         modes, 0, 2,        1, 1,     1,    { "Fast", "Default", "Slow" },   false, [] (const ParameterSet& p) { return p.releaseMode; } },
        { "masterVolumeDb",      "masterVolumeDb",      knob,  -18, 18,     0.1, 0.1, 0,    {},                              false, [] (const ParameterSet& p) { return p.masterVolumeDb; } },
        { "softThresholdDb",     "softThresholdDb",     knob,  -8, 0,       0.1, 0.1, -4,   {},                              false, [] (const ParameterSet& p) { return p.softThresholdDb; } },
        { "limiterReleaseIndex", "limiterReleaseIndex", knob,  1, 15,       1, 1,     8,    {},                              false, [] (const ParameterSet& p) { return p.limiterReleaseIndex; } },
        { "hardLimitDb",         "hardLimitDb",         knob,  -2, 0,       0.1, 0.1, -1,   {},                              false, [] (const ParameterSet& p) { return p.hardLimitDb; } },
        { "subBassGainDb",       "subBassGainDb",       knob,  -9, 9,       0.1, 0.1, 0,    {},                              false, [] (const ParameterSet& p) { return p.subBassGainDb; } },
        { "stereoWidth",         "stereoWidth",         knob,  -9, 9,       0.1, 0.1, 0,    {},                              false, [] (const ParameterSet& p) { return p.stereoWidth; } },
        { "bandGainDb0",         "bandGainDb[0]",       knob,  -6, 6,       0.1, 0.1, 0,    {},                              false, [] (const ParameterSet& p) { return p.bandGainDb[0]; } },
        { "bandGainDb1",         "bandGainDb[1]",       knob,  -6, 6,       0.1, 0.1, 0,    {},                              false, [] (const ParameterSet& p) { return p.bandGainDb[1]; } },
        { "bandGainDb2",         "bandGainDb[2]",       knob,  -6, 6,       0.1, 0.1, 0,    {},                              false, [] (const ParameterSet& p) { return p.bandGainDb[2]; } },
        { "bandGainDb3",         "bandGainDb[3]",       knob,  -6, 6,       0.1, 0.1, 0,    {},                              false, [] (const ParameterSet& p) { return p.bandGainDb[3]; } },
        { "crossoverHz0",        "crossoverHz[0]",      field, 50, 500,     10, 10,   120,  {},                              false, [] (const ParameterSet& p) { return p.crossoverHz[0]; } },
        { "crossoverHz1",        "crossoverHz[1]",      field, 800, 3500,   10, 100,  2500, {},                              false, [] (const ParameterSet& p) { return p.crossoverHz[1]; } },
        { "crossoverHz2",        "crossoverHz[2]",      field, 6000, 16000, 100, 100, 8500, {},                              false, [] (const ParameterSet& p) { return p.crossoverHz[2]; } },
        { "subBassHz",           "subBassHz",           field, 20, 100,     1, 1,     50,   {},                              false, [] (const ParameterSet& p) { return p.subBassHz; } },
        { "limiterMode",         "limiterMode",         modes, 0, 3,        1, 1,     0,    { "Off", "Soft", "Hard", "Dual" }, false, [] (const ParameterSet& p) { return p.limiterMode; } },
    };
    // clang-format on
}

/** A value of the row other than its default, inside its range. */
double anotherValue (const T::Row& row)
{
    // Moves one step up from the default, or one step down when the default already sits at the
    // maximum. Examples: compressorMode 0 gives 1, highpassOff 1 (its maximum) gives 0, and eqHz0
    // 160 gives 170. It uses the plain step even above 1 kHz, so eqHz1 gives 8510.
    return row.defaultValue < row.maximum ? row.defaultValue + row.step : row.defaultValue - row.step;
}

TEST (ParameterTable, RowsKeepTheirIdentifiersRangesAndDefaults)
{
    const auto pinned = pinnedRows();
    const auto& rows = T::getRows();
    // ASSERT stops the test before the index loop reads past the end of the pinned list.
    ASSERT_EQ (pinned.size(), rows.size());

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        const auto& expected = pinned[i];
        SCOPED_TRACE (expected.id);

        // The Field enumerator of each row equals its position in getRows().
        EXPECT_EQ ((size_t) row.field, i);
        EXPECT_STREQ (row.id, expected.id);
        EXPECT_STREQ (row.cliName, expected.cliName);
        EXPECT_EQ (row.kind, expected.kind);
        EXPECT_DOUBLE_EQ (row.minimum, expected.minimum);
        EXPECT_DOUBLE_EQ (row.maximum, expected.maximum);
        EXPECT_DOUBLE_EQ (row.step, expected.step);
        EXPECT_DOUBLE_EQ (row.stepFromKilohertz, expected.stepFromKilohertz);
        EXPECT_DOUBLE_EQ (row.defaultValue, expected.defaultValue);
        EXPECT_EQ (row.rangeFollowsSampleRate, expected.followsRate);
        // Only valueField rows carry an entryKind, so code may dereference entryKind exactly when
        // kind is valueField.
        EXPECT_EQ (row.entryKind.has_value(), row.kind == Kind::valueField);

        // Stops this row's checks so choices[c] is never read past the row's own count.
        ASSERT_EQ (row.getNumChoices(), (int) expected.choices.size());

        for (size_t c = 0; c < expected.choices.size(); ++c)
            EXPECT_STREQ (row.choices[c], expected.choices[c]);

        // A default-constructed record holds the row's default in the row's field.
        EXPECT_EQ (expected.member (ParameterSet {}), row.defaultValue);
        // Checks both the member and the row's getter against the default, so a row reading the
        // wrong member of a default record is also caught.
        EXPECT_EQ (row.getValue (ParameterSet {}), row.defaultValue);
    }
}

TEST (ParameterTable, IdentifiersNamesAndLabelsAreUniqueAndFindTheirRow)
{
    // A std::set insert returns false in .second for a duplicate, which flags a repeated id,
    // command-line name or label.
    std::set<juce::String> ids, cliNames, labels;

    for (auto& row : T::getRows())
    {
        const juce::String id (row.id);
        // No brackets, dots or spaces are allowed, so a command-line name such as "eqGainDb[0]"
        // can never also be an id.
        EXPECT_TRUE (id.isNotEmpty() && id.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")) << id;
        EXPECT_TRUE (juce::CharacterFunctions::isLetter (id[0])) << id;
        EXPECT_TRUE (ids.insert (id).second) << id;
        EXPECT_TRUE (cliNames.insert (row.cliName).second) << row.cliName;
        EXPECT_TRUE (labels.insert (row.label).second) << row.label;
        // The lookups must return the table's own row object, compared by address.
        EXPECT_EQ (T::findById (row.id), &row);
        EXPECT_EQ (T::findByCliName (row.cliName), &row);
        EXPECT_EQ (&T::getRow (row.field), &row);
    }

    // The two name spaces don't cross, and an array name without its index, "eqOff", matches
    // nothing.
    EXPECT_EQ (T::findById ("eqGainDb[0]"), nullptr);
    EXPECT_EQ (T::findByCliName ("eqGainDb0"), nullptr);
    EXPECT_EQ (T::findByCliName ("eqOff"), nullptr);
}

TEST (ParameterTable, EachRowReadsAndWritesItsOwnField)
{
    const auto pinned = pinnedRows();
    const auto& rows = T::getRows();

    for (size_t i = 0; i < rows.size(); ++i)
    {
        SCOPED_TRACE (rows[i].id);
        // A fresh record each pass keeps every other row at its default, so a single write is the
        // only change.
        ParameterSet p;
        const auto value = anotherValue (rows[i]);
        rows[i].setValue (p, value);

        EXPECT_DOUBLE_EQ (pinned[i].member (p), value);
        EXPECT_DOUBLE_EQ (rows[i].getValue (p), value);

        // No other row sees the change.
        for (size_t k = 0; k < rows.size(); ++k)
            if (k != i)
                EXPECT_EQ (rows[k].getValue (p), rows[k].defaultValue) << rows[k].id;
    }
}

TEST (ParameterTable, WholeNumberFieldsTakeTheNearestInt32)
{
    // compressorMode stands in for the whole-number rows, whose members are int32.
    const auto& mode = T::getRow (T::compressorMode);
    ParameterSet p;

    // Non-integers round to the nearest whole number, and values beyond the int32 range, infinity
    // included, saturate at the limits instead of wrapping.
    const struct
    {
        double value, stored;
    } cases[] = {
        { 2.4, 2 },
        { 2.6, 3 },
        { -7.0, -7 },
        { 1.0e12, std::numeric_limits<int32_t>::max() },
        { -1.0e12, std::numeric_limits<int32_t>::min() },
        { std::numeric_limits<double>::infinity(), std::numeric_limits<int32_t>::max() },
    };

    for (auto& c : cases)
    {
        mode.setValue (p, c.value);
        EXPECT_EQ (p.compressorMode, (int32_t) c.stored) << c.value;
    }

    // Sets a known value first so the NaN write can be seen to leave it untouched.
    mode.setValue (p, 1.0);
    mode.setValue (p, std::nan (""));
    EXPECT_EQ (p.compressorMode, 1);
}

TEST (ParameterTable, OnlyTheEqFrequenciesFollowTheSampleRate)
{
    for (auto& row : T::getRows())
    {
        SCOPED_TRACE (row.id);

        // At 44100 an eqHz row's maximum is 22050. The other rows keep their pinned maximum at
        // every rate.
        for (double rate : { 22050.0, 44100.0, 96000.0 })
        {
            const auto range = row.rangeAt (rate);
            EXPECT_EQ (range.minimum, row.minimum);
            EXPECT_EQ (range.maximum, row.rangeFollowsSampleRate ? rate / 2.0 : row.maximum);
        }

        // Ties the pinned eqHz maximum of 96000 to half of T::highestSampleRate.
        if (row.rangeFollowsSampleRate)
            EXPECT_EQ (row.rangeAt (T::highestSampleRate).maximum, row.maximum);
    }
}

//==============================================================================
TEST (ParameterTable, FileReaderClampsEveryValueToTheRowsRange)
{
    // Two rates give the rate-following rows two different maxima to be clamped to.
    for (double rate : { 44100.0, 96000.0 })
    {
        for (auto& row : T::getRows())
        {
            SCOPED_TRACE (juce::String (row.id) + " at " + juce::String (rate));
            const auto range = row.rangeAt (rate);
            ParameterSet p;

            if (row.kind == Kind::onOff)
            {
                // 1 is off; anything else means on.
                for (auto [stored, limited] : Pairs { { 1.0, 1.0 }, { 0.0, 0.0 }, { 2.0, 0.0 }, { -1.0, 0.0 } })
                {
                    row.setValue (p, stored);
                    EXPECT_EQ (row.getValue (ParameterFile::limitToRanges (p, rate)), limited) << stored;
                }

                // On/off and mode rows skip the numeric clamping below, which does not apply to
                // them.
                continue;
            }

            if (row.kind == Kind::modeList)
            {
                // The ends of the list stay; a step beyond them gives the default.
                for (auto [stored, limited] : Pairs { { row.minimum, row.minimum },
                                                      { row.maximum, row.maximum },
                                                      { row.minimum - 1, row.defaultValue },
                                                      { row.maximum + 1, row.defaultValue } })
                {
                    row.setValue (p, stored);
                    EXPECT_EQ (row.getValue (ParameterFile::limitToRanges (p, rate)), limited) << stored;
                }

                continue;
            }

            // The near-miss values lie more than half a step outside, so rounding to a grid point
            // alone can't return the end. Only clamping does.
            for (auto [stored, limited] : Pairs { { range.minimum, range.minimum },
                                                  { range.maximum, range.maximum },
                                                  { range.minimum - row.step / 2 - 0.01, range.minimum },
                                                  { range.maximum + row.step / 2 + 0.01, range.maximum },
                                                  { -1.0e9, range.minimum },
                                                  { 1.0e9, range.maximum } })
            {
                row.setValue (p, stored);
                EXPECT_EQ (row.getValue (ParameterFile::limitToRanges (p, rate)), limited) << stored;
            }
        }
    }
}

TEST (ParameterTable, FileReaderRoundsKnobsToTheirStepAndLeavesFieldsAlone)
{
    for (auto& row : T::getRows())
    {
        if (row.kind != Kind::knob && row.kind != Kind::valueField)
            continue;

        SCOPED_TRACE (row.id);
        ParameterSet p;
        // stepAt depends on the value, so eqHz1 at 8500 uses 100 and gets 8530, while
        // masterVolumeDb at 0 gets 0.03.
        const auto between = row.defaultValue + 0.3 * row.stepAt (row.defaultValue);
        row.setValue (p, between);
        // highestSampleRate gives eqHz its widest range, so no value here is clamped and only
        // rounding can change it.
        const auto limited = row.getValue (ParameterFile::limitToRanges (p, ParameterFile::highestSampleRate));

        // Knobs snap to their step, so 0.03 dB becomes 0, while value fields keep 8530 as stored.
        EXPECT_DOUBLE_EQ (limited, row.kind == Kind::knob ? row.defaultValue : between);
    }
}

TEST (ParameterTable, ValueEntryUsesTheRangesAndStepsOfTheFieldRows)
{
    for (auto& row : T::getRows())
    {
        if (row.kind != Kind::valueField)
            continue;

        SCOPED_TRACE (row.id);
        // Safe to dereference: valueField rows always have an entryKind, as checked in the first
        // test.
        const auto kind = *row.entryKind;

        for (double rate : { 22050.0, 48000.0, T::highestSampleRate })
        {
            const auto expected = row.rangeAt (rate);
            // The row table and ValueEntry describe each field's range separately, so this check
            // keeps them in agreement.
            const auto range = ValueEntry::rangeOf (kind, rate);
            EXPECT_EQ (range.minimum, expected.minimum);
            EXPECT_EQ (range.maximum, expected.maximum);

            // Typed numbers far outside land on the ends.
            EXPECT_EQ (ValueEntry::parseTypedValue (kind, "-99999999", rate), expected.minimum);
            EXPECT_EQ (ValueEntry::parseTypedValue (kind, "99999999", rate), expected.maximum);
        }

        // A value just past half a step from a grid point moves to the next one.
        const auto value = row.defaultValue;
        const auto step = row.stepAt (value);
        EXPECT_NEAR (ValueEntry::roundToGrid (kind, value + 0.6 * step), value + step, 1e-9);
        EXPECT_NEAR (ValueEntry::roundToGrid (kind, value + 0.4 * step), value, 1e-9);

        // The smallest wheel movement is one step.
        EXPECT_NEAR (ValueEntry::wheelValue (kind, value, 0.001, T::highestSampleRate), value + step, 1e-9);
    }
}

TEST (ParameterTable, TextOfEveryDefaultReadsBackAsTheDefault)
{
    for (auto& row : T::getRows())
    {
        SCOPED_TRACE (row.id);
        // Every default must survive toText then fromText exactly, so a saved default reads back
        // unchanged.
        const auto text = row.toText (row.defaultValue);
        EXPECT_EQ (row.fromText (text, ParameterFile::defaultSampleRate), row.defaultValue) << text;

        // For value fields the row's text and the entry field's text must be the same string.
        if (row.entryKind.has_value())
            EXPECT_EQ (text, ValueEntry::format (*row.entryKind, row.defaultValue));
    }

    const struct
    {
        T::Field field;
        double value;
        const char* text;
    } shown[] = {
        { T::masterVolumeDb, -3.26, "-3.3" },
        { T::limiterReleaseIndex, 8, "8" },
        { T::eqHz1, 8500, "8.5 kHz" },
        { T::attackMode, 2, "Transparent" },
        { T::highpassOff, 0, "On" },
        { T::limiterMode, 7, "7" },
    };

    for (auto& c : shown)
        EXPECT_EQ (T::getRow (c.field).toText (c.value), c.text) << T::getRow (c.field).id;

    const struct
    {
        T::Field field;
        const char* text;
        std::optional<double> value;
    } read[] = {
        { T::masterVolumeDb, "30", 18.0 },
        { T::masterVolumeDb, "-1.26 dB", -1.3 },
        { T::masterVolumeDb, "--1", std::nullopt },
        { T::stereoWidth, "abc", std::nullopt },
        { T::compressorMode, "med", 2.0 },
        { T::compressorMode, "3", 3.0 },
        { T::compressorMode, "4", std::nullopt },
        { T::compressorMode, "Loud", std::nullopt },
        { T::eqOff0, "OFF", 1.0 },
        { T::crossoverHz1, "1.2k", 1200.0 },
        { T::eqHz0, "30k", 22050.0 },
    };

    for (auto& c : read)
        EXPECT_EQ (T::getRow (c.field).fromText (c.text, 44100.0), c.value) << c.text;
}

//==============================================================================
TEST (ParameterTable, CommandLineNamesAreTheRowsNames)
{
    juce::StringArray expected;

    // Expected names in pinned order, which getFieldNames must reproduce exactly.
    for (auto& row : pinnedRows())
        expected.add (row.cliName);

    EXPECT_EQ (ParameterText::getFieldNames(), expected);

    // Every name assigns its own row, and the printed lines follow the rows.
    const auto lines = juce::StringArray::fromLines (ParameterText::toText (ParameterSet {}).trimEnd());
    ASSERT_EQ (lines.size(), (int) T::getRows().size());

    for (auto& row : T::getRows())
    {
        SCOPED_TRACE (row.cliName);
        ParameterSet p;
        juce::String error;
        const auto value = anotherValue (row);
        // assign takes "name=value" text and fills error on failure, which is then printed with
        // the assertion.
        ASSERT_TRUE (ParameterText::assign (p, juce::String (row.cliName) + "=" + ParameterText::formatNumber (value), error))
            << error;
        EXPECT_EQ (row.getValue (p), value);
        // The printed line for a row sits at that row's field index and starts with "name = ".
        EXPECT_TRUE (lines[(int) row.field].startsWith (juce::String (row.cliName) + " = "));
    }
}

} // namespace
} // namespace vellicor
