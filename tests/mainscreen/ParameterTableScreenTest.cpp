// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainScreenTestSupport.h"

#include "mainscreen/ValueField.h"
#include "params/ParameterFile.h"
#include "params/ParameterTable.h"

#include <set>

namespace vellicor
{
namespace
{
using T = ParameterTable;
using Kind = ParameterTable::Kind;

/** The control (or, for a mode list, the first of its buttons without the
    index) that shows each row on the main screen. */
struct ScreenControl
{
    // The row of the parameter table this control shows; T::getRow on it supplies the kind, range,
    // step, default and text formatting that the test compares against.
    T::Field field;
    // Component ID looked up on the screen; for a mode list the choice index is appended, so
    // "attackMode" stands for "attackMode0", "attackMode1" and so on.
    const char* id;
};

// clang-format off
const ScreenControl screenControls[] = {
    { T::compressorMode, "compressorMode" },     { T::highpassOff, "highpassSwitch" },   { T::highpassHz, "highpassHz" },
    { T::eqOff0, "eqSwitch0" },                  { T::eqOff1, "eqSwitch1" },             { T::eqGainDb0, "eqGain0" },
    { T::eqGainDb1, "eqGain1" },                 { T::eqHz0, "eqHz0" },                  { T::eqHz1, "eqHz1" },
    { T::eqQ0, "eqQ0" },                         { T::eqQ1, "eqQ1" },                    { T::attackMode, "attackMode" },
    { T::releaseMode, "releaseMode" },           { T::masterVolumeDb, "masterVolume" },  { T::softThresholdDb, "softThreshold" },
    { T::limiterReleaseIndex, "limiterRelease" },{ T::hardLimitDb, "hardLimit" },        { T::subBassGainDb, "subBass" },
    { T::stereoWidth, "stereoWidth" },           { T::bandGainDb0, "bandGain0" },        { T::bandGainDb1, "bandGain1" },
    { T::bandGainDb2, "bandGain2" },             { T::bandGainDb3, "bandGain3" },        { T::crossoverHz0, "crossoverHz0" },
    { T::crossoverHz1, "crossoverHz1" },         { T::crossoverHz2, "crossoverHz2" },    { T::subBassHz, "subBassHz" },
    { T::limiterMode, "limiterMode" },
};
// clang-format on

class ParameterTableScreenTest : public screentest::MainScreenTest
{
};

TEST_F (ParameterTableScreenTest, EveryControlStartsAtItsRowsDefaultWithItsRangeAndStep)
{
    // Each listed field goes into a set, so a field listed twice counts once. The final size check
    // then fails if any table row has no entry in screenControls.
    std::set<int> covered;

    for (auto& control : screenControls)
    {
        const auto& row = T::getRow (control.field);
        SCOPED_TRACE (row.id);
        covered.insert (control.field);

        switch (row.kind)
        {
            case Kind::knob:
            {
                // dynamic_cast gives null when the component with this ID is not a Slider.
                // ASSERT_NE then ends the test instead of dereferencing it.
                auto* knob = dynamic_cast<juce::Slider*> (&child (control.id));
                ASSERT_NE (knob, nullptr);
                EXPECT_EQ (knob->getMinimum(), row.minimum);
                EXPECT_EQ (knob->getMaximum(), row.maximum);
                EXPECT_EQ (knob->getInterval(), row.step);
                EXPECT_EQ (knob->getValue(), row.defaultValue);
                // The knob's own text for the default must match the row's toText, so the screen
                // and the table format the value alike.
                EXPECT_EQ (knob->getTextFromValue (row.defaultValue), row.toText (row.defaultValue));
                break;
            }

            case Kind::valueField:
            {
                auto* field = dynamic_cast<ValueField*> (&child (control.id));
                ASSERT_NE (field, nullptr);
                EXPECT_EQ (field->getKind(), row.entryKind);
                EXPECT_EQ (field->getText(), row.toText (row.defaultValue));
                break;
            }

            case Kind::onOff:
            {
                auto* button = dynamic_cast<juce::TextButton*> (&child (control.id));
                ASSERT_NE (button, nullptr);
                EXPECT_EQ (button->getButtonText(), row.toText (row.defaultValue));
                // The button is expected to be toggled exactly when the default is zero.
                EXPECT_EQ (button->getToggleState(), row.defaultValue == 0.0);
                break;
            }

            case Kind::modeList:
            {
                // Each choice has its own button with suffix i, labelled with that choice. Only
                // the button whose index equals the default, truncated to int, is toggled.
                for (int i = 0; i < row.getNumChoices(); ++i)
                {
                    auto* button = dynamic_cast<juce::TextButton*> (&child (control.id + juce::String (i)));
                    ASSERT_NE (button, nullptr);
                    EXPECT_EQ (button->getButtonText(), row.choices[(size_t) i]);
                    EXPECT_EQ (button->getToggleState(), i == (int) row.defaultValue);
                }

                // No button may exist past the last choice: a row with three choices must have no
                // ID ending in 3.
                EXPECT_EQ (screen->findChildWithID (control.id + juce::String (row.getNumChoices())), nullptr);
                break;
            }
        }
    }

    // A field that maps to no component never reaches this size check, because child() already
    // fails inside the loop.
    EXPECT_EQ (covered.size(), (size_t) T::numFields);
}

TEST_F (ParameterTableScreenTest, KnobsLimitValuesAsTheFileReaderDoes)
{
    for (auto& control : screenControls)
    {
        const auto& row = T::getRow (control.field);

        if (row.kind != Kind::knob)
            continue;

        SCOPED_TRACE (row.id);
        auto* knob = dynamic_cast<juce::Slider*> (&child (control.id));
        ASSERT_NE (knob, nullptr);

        // A value 2.37 steps above the minimum, off the step grid. For example, minimum 0 and step
        // 0.5 give 1.185, which both the knob and the reader must move onto a grid point.
        const auto between = row.minimum + 2.37 * row.step;

        // One value below the range, one above it and one between grid points, so both clamping
        // and snapping are compared.
        for (double stored : { row.minimum - 10.0, row.maximum + 10.0, between })
        {
            ParameterSet p;
            row.setValue (p, stored);
            // Reference result: the value is stored in a fresh ParameterSet, passed through
            // ParameterFile::limitToRanges and read back for this row.
            const auto limited = row.getValue (ParameterFile::limitToRanges (p));

            knob->setValue (stored, juce::dontSendNotification);

            // The knob counts its steps from its minimum, the reader from zero:
            // the same grid, reached by different arithmetic.
            EXPECT_NEAR (knob->getValue(), limited, 1e-9) << stored;
        }

        // Puts the knob back at its default so the screen is left as the fixture built it.
        knob->setValue (row.defaultValue, juce::dontSendNotification);
    }
}

} // namespace
} // namespace vellicor
