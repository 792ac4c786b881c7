// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainscreen/InterfaceTicks.h"
#include "mainscreen/MeterGeometry.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace vellicor
{
namespace
{

using Rect = juce::Rectangle<int>;

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

TEST (MeterGeometryTest, ReadingsToPixels)
{
    struct Case
    {
        const char* what;
        // Every formula under test has the same int (double) signature, so one table can hold all
        // four of them.
        int (*formula) (double);
        double decibels;
        int pixels;
    };

    // Cases that are not a number or out of range check that each result stays within the 0 to 300
    // pixel travel.
    const Case cases[] = {
        { "level at 0 dB", MeterGeometry::levelPixels, 0.0, 0 },
        { "level at -0.5 dB", MeterGeometry::levelPixels, -0.5, 3 },
        { "level truncates toward zero", MeterGeometry::levelPixels, -4.33, 25 },
        { "level at -50 dB", MeterGeometry::levelPixels, -50.0, 300 },
        { "silence", MeterGeometry::levelPixels, -100.0, 300 },
        { "level above 0 dB stays at the top", MeterGeometry::levelPixels, 3.0, 0 },
        { "level that is not a number", MeterGeometry::levelPixels, notANumber, 300 },
        { "held reduction of none", MeterGeometry::heldReductionPixels, 0.0, 0 },
        { "held reduction truncates", MeterGeometry::heldReductionPixels, 0.1, 0 },
        { "held reduction of 1.5 dB", MeterGeometry::heldReductionPixels, 1.5, 9 },
        { "held reduction beyond the range", MeterGeometry::heldReductionPixels, 60.0, 300 },
        { "reduction of none keeps 2 pixels", MeterGeometry::reductionPixels, 0.0, 2 },
        { "small reduction keeps 2 pixels", MeterGeometry::reductionPixels, 0.2, 2 },
        { "reduction of 0.5 dB", MeterGeometry::reductionPixels, 0.5, 3 },
        { "reduction of 10 dB", MeterGeometry::reductionPixels, 10.0, 60 },
        { "reduction of 100 dB (gain 0)", MeterGeometry::reductionPixels, 100.0, 300 },
        { "soft threshold -4 dB", MeterGeometry::thresholdOffset, -4.0, 24 },
        { "soft threshold -8 dB", MeterGeometry::thresholdOffset, -8.0, 48 },
        { "hard limit -1.05 dB truncates", MeterGeometry::thresholdOffset, -1.05, 6 },
        { "threshold -0.1 dB truncates to 0", MeterGeometry::thresholdOffset, -0.1, 0 },
        { "threshold at 0 dB", MeterGeometry::thresholdOffset, 0.0, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.formula (c.decibels), c.pixels) << c.what;
}

/** Readings of both channels at one level, with no reduction. */
MeterState::Readings levels (double peakHoldDb, double peakDb, double rmsDb)
{
    // Only the three level fields are set on each channel, so the reduction readings keep their
    // default values.
    MeterState::Readings readings;

    for (auto& reading : readings)
    {
        reading.peakHoldDb = peakHoldDb;
        reading.peakDb = peakDb;
        reading.rmsDb = rmsDb;
    }

    return readings;
}

// The repaint areas are copied into a vector so that EXPECT_EQ can compare them in order and print
// them on failure.
std::vector<Rect> areasOf (const MeterGeometry::RepaintAreas& areas)
{
    return { areas.begin(), areas.end() };
}

// These four rectangles come after the level strips in every repaint list, even when no level
// moved. The two 302-pixel columns start at y 239, and the two 2-pixel strips at y 235 sit just
// above the level columns.
const std::vector<Rect> fixedAreas { { 874, 239, 18, 302 }, { 936, 239, 18, 302 }, { 894, 235, 18, 2 }, { 916, 235, 18, 2 } };

// The order matters because the comparison is between vectors: level strips first, then the fixed
// areas.
std::vector<Rect> withFixedAreas (std::vector<Rect> strips)
{
    strips.insert (strips.end(), fixedAreas.begin(), fixedAreas.end());
    return strips;
}

// A bar position y lies 239 + pixels down the column. A level strip reaches from the highest to
// the lowest of the old and new hold and RMS positions, plus 2 pixels, so 0 to 300 spans 239 to
// 541 (height 302).
TEST (MeterGeometryTest, SilenceRepaintsOnlyTheReductionColumnsAndLamps)
{
    MeterGeometry geometry;
    const auto silence = levels (-100.0, -100.0, -100.0);

    // The first tick moves the bars from their initial 0 to silence.
    geometry.update (silence, -4.0, -1.0);
    EXPECT_EQ (geometry.channel (0).peakHold, 300);
    EXPECT_EQ (geometry.channel (1).rms, 300);
    EXPECT_EQ (areasOf (geometry.takeRepaintAreas()), withFixedAreas ({ { 894, 239, 18, 302 }, { 916, 239, 18, 302 } }));

    geometry.update (silence, -4.0, -1.0);
    // Nothing moved on the second tick, so no level strip is listed at all.
    EXPECT_EQ (areasOf (geometry.takeRepaintAreas()), fixedAreas);
}

TEST (MeterGeometryTest, LevelStripsSpanTheOldAndNewHoldLineAndRmsTop)
{
    MeterGeometry geometry;
    // Silence is reached first and its areas are discarded, so the checks below see only the
    // changes that follow.
    geometry.update (levels (-100.0, -100.0, -100.0), 0.0, 0.0);
    geometry.takeRepaintAreas();

    // Left rises (hold at 60 pixels, RMS at 120); right stays silent, but
    // since one channel moved both strips are repainted.
    auto readings = levels (-100.0, -100.0, -100.0);
    // The hold is -10 dB, which gives 60 pixels, so the strip runs from y 299 down to the old
    // silent line at 539, plus 2, which is height 242. The right channel's positions all stay at
    // 300, which gives a 2-pixel strip at y 539.
    readings[0] = { -10.0, -12.0, -20.0 };
    geometry.update (readings, 0.0, 0.0);
    EXPECT_EQ (areasOf (geometry.takeRepaintAreas()), withFixedAreas ({ { 894, 299, 18, 242 }, { 916, 539, 18, 2 } }));

    // The RMS falls to 180 pixels while the hold stays.
    readings[0].rmsDb = -30.0;
    geometry.update (readings, 0.0, 0.0);
    // The strip runs from the hold line at 299 down to the lower of the old and new RMS tops, 239
    // + 180 + 2 = 421, so its height is 122.
    EXPECT_EQ (areasOf (geometry.takeRepaintAreas()), withFixedAreas ({ { 894, 299, 18, 122 }, { 916, 539, 18, 2 } }));

    // Back to silence: the strip reaches from the old hold line to the bottom.
    geometry.update (levels (-100.0, -100.0, -100.0), 0.0, 0.0);
    // The hold goes from 60 back to 300, so the strip once more runs from 299 to 541.
    EXPECT_EQ (areasOf (geometry.takeRepaintAreas()), withFixedAreas ({ { 894, 299, 18, 242 }, { 916, 539, 18, 2 } }));
}

TEST (MeterGeometryTest, ReductionsAndThresholdMarks)
{
    MeterGeometry geometry;
    auto readings = levels (-100.0, -100.0, -100.0);
    // At 6 pixels per dB, 3 dB gives 18, 5 dB gives 30, and 2 dB gives 12. A hard reduction of 0.1
    // dB gives 0.6, which is lifted to the 2-pixel minimum.
    readings[0].softReductionDb = 3.0;
    readings[0].heldSoftReductionDb = 5.0;
    readings[0].hardReductionDb = 0.1;
    readings[0].heldHardReductionDb = 2.0;
    geometry.update (readings, -4.0, -1.0);

    EXPECT_EQ (geometry.channel (0).softReduction, 18);
    EXPECT_EQ (geometry.channel (0).heldSoftReduction, 30);
    EXPECT_EQ (geometry.channel (0).hardReduction, 2);
    EXPECT_EQ (geometry.channel (0).heldHardReduction, 12);
    // Channel 1 has no reduction, so its live soft bar keeps the 2-pixel minimum, while the held
    // bar shows 0.
    EXPECT_EQ (geometry.channel (1).softReduction, 2);
    EXPECT_EQ (geometry.channel (1).heldSoftReduction, 0);
    EXPECT_EQ (geometry.getSoftThresholdOffset(), 24); // the soft bars hang from y = 263
    EXPECT_EQ (geometry.getHardLimitOffset(), 6);
}

TEST (MeterGeometryTest, ColumnAreaHoldsEveryBarAndLamp)
{
    // The column spans x 874 to 954 and y 235 to 541, which covers the two outer columns and the
    // lamp strips.
    const auto column = MeterGeometry::columnArea();
    EXPECT_EQ (column, Rect (874, 235, 80, 306));

    for (const auto& area : fixedAreas)
        EXPECT_TRUE (column.contains (area)) << area.toString();
}

// Each counter starts at 0, counts up by one on every advance and wraps at its period. 180 ticks
// cover three full cycles of the 60-tick device poll, so the jobs run at ticks 0, period, 2 ×
// period, and so on.
TEST (InterfaceTicksTest, EachJobRunsOnItsOwnTicks)
{
    struct Job
    {
        const char* what;
        // A pointer to member lets one loop read whichever counter the job names.
        int InterfaceTicks::*counter;
        int period;
    };

    const Job jobs[] = {
        { "position display", &InterfaceTicks::positionTick, 3 },
        { "loudness readouts", &InterfaceTicks::readoutTick, 6 },
        { "help line", &InterfaceTicks::helpLineTick, 6 },
        { "device poll", &InterfaceTicks::deviceTick, 60 },
    };

    for (const auto& job : jobs)
    {
        // A fresh InterfaceTicks is made for each job, so every counter starts at 0 and its first
        // run falls on tick 0.
        InterfaceTicks ticks;
        std::vector<int> runs;

        for (int tick = 0; tick < 180; ++tick)
        {
            // The counter is read before advance, so the check sees the value the current tick
            // acts on.
            const int counter = ticks.*job.counter;
            ASSERT_GE (counter, 0) << job.what;
            ASSERT_LT (counter, job.period) << job.what;

            if (counter == 0)
                runs.push_back (tick);

            ticks.advance();
        }

        std::vector<int> expected;

        for (int tick = 0; tick < 180; tick += job.period)
            expected.push_back (tick);

        EXPECT_EQ (runs, expected) << job.what;
    }
}

} // namespace
} // namespace vellicor
