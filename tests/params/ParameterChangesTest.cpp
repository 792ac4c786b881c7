// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's name=value changes: taken out of the arguments, applied
// in order, limited as a loaded file is, and every limited value named.

#include "cli/ParameterChanges.h"
#include "params/ParameterFile.h"

#include <gtest/gtest.h>

namespace vellicor
{
namespace
{

// takeSetOptions accepts both "--set name=value" and "--set=name=value". It removes them from the
// arguments and keeps the other arguments in their order, and the changes come out in the order
// given. Everything after "--" is kept unread. Three forms are refused: "--set" at the end,
// "--set" followed by a word with no '=' (such as a file name), and "--set=name" with no value.
TEST (ParameterChanges, SetOptionsLeaveTheirPlaceInTheArguments)
{
    struct Case
    {
        juce::StringArray arguments;
        bool accepted;
        juce::StringArray kept;
        juce::StringArray changes;
    };

    const std::vector<Case> cases{
        { { "export", "a.wav", "--set", "masterVolumeDb=2", "b.wav" },
          true,
          { "export", "a.wav", "b.wav" },
          { "masterVolumeDb=2" } },
        { { "export", "--set=eqGainDb[0]=-1.5", "a.wav", "--set", "compressorMode=3" },
          true,
          { "export", "a.wav" },
          { "eqGainDb[0]=-1.5", "compressorMode=3" } },
        { { "analyze", "--", "--set", "x=1" }, true, { "analyze", "--", "--set", "x=1" }, {} }, // after "--" a file name
        { { "analyze", "a.wav", "--set" }, false, {}, {} },
        { { "analyze", "--set", "a.wav" }, false, {}, {} },
        { { "analyze", "--set=compressorMode" }, false, {}, {} },
    };

    for (const auto& c : cases)
    {
        // takeSetOptions edits the arguments in place, so each case works on its own copy.
        auto arguments = c.arguments;
        juce::StringArray changes;
        juce::String error;
        const bool accepted = ParameterChanges::takeSetOptions (arguments, changes, error);
        EXPECT_EQ (accepted, c.accepted) << c.arguments.joinIntoString (" ");

        // For a refused command line only the error is checked; what was left in the arguments or
        // changes is not compared.
        if (accepted)
        {
            EXPECT_EQ (arguments, c.kept) << c.arguments.joinIntoString (" ");
            EXPECT_EQ (changes, c.changes) << c.arguments.joinIntoString (" ");
        }
        else
        {
            EXPECT_TRUE (error.contains ("--set")) << error;
        }
    }
}

/** Each change gives the value the limits allow; a value changed by them
    gives one warning naming the change and the value used, and only then. */
TEST (ParameterChanges, LimitedValuesAreNamedWithTheValueUsed)
{
    struct Case
    {
        juce::StringArray changes;
        const char* field;
        double used;
        // The expected warning is matched as a prefix (startsWith), so the rest of a message, such
        // as the value used after "outside its range", is not checked for some cases.
        const char* warning; // nullptr: none
    };

    // Worked cases: 30 is clamped to the range's top of 18, and 1.23 snaps to the 0.1 step as 1.2.
    // With "=30" followed by "=2" the last change wins and no warning is given, so only the value
    // finally used is judged. 99999999999 does not fit a 32-bit int and is still reported as
    // outside the modes.
    const std::vector<Case> cases{
        { { "masterVolumeDb=-3.5" }, "masterVolumeDb", -3.5, nullptr },
        { { "masterVolumeDb=30" }, "masterVolumeDb", 18.0, "masterVolumeDb=30 is outside its range (-18 to 18); 18 is used" },
        { { "masterVolumeDb=1.23" }, "masterVolumeDb", 1.2, "masterVolumeDb=1.23 is not on the knob's step of 0.1; 1.2 is used" },
        { { "masterVolumeDb=nan" }, "masterVolumeDb", 0.0, "masterVolumeDb=nan is not a finite number; 0 is used" },
        { { "compressorMode=7" }, "compressorMode", 0.0, "compressorMode=7 is not one of its modes (0 to 3); 0 (Off) is used" },
        { { "compressorMode=3" }, "compressorMode", 3.0, nullptr },
        { { "highpassOff=5" }, "highpassOff", 0.0, "highpassOff=5 is not 0 (on) or 1 (off); 0 (on) is used" },
        { { "eqGainDb[1]=-40" }, "eqGainDb[1]", -12.0, "eqGainDb[1]=-40 is outside its range" },
        { { "masterVolumeDb=30", "masterVolumeDb=2" }, "masterVolumeDb", 2.0, nullptr }, // the last change counts
        { { "limiterMode=99999999999" }, "limiterMode", 0.0, "limiterMode=99999999999 is not one of its modes (0 to 3)" },
    };

    for (const auto& c : cases)
    {
        const auto text = c.changes.joinIntoString (" ");
        ParameterSet parameters;
        juce::StringArray warnings;
        juce::String error;
        ASSERT_TRUE (ParameterChanges::apply (parameters, c.changes, warnings, error)) << text << ": " << error;

        // The row is found by its command-line name, and getValue reads that field from the set as
        // a double, including the integer modes and flags.
        const auto* row = ParameterTable::findByCliName (c.field);
        ASSERT_NE (row, nullptr);
        EXPECT_NEAR (row->getValue (parameters), c.used, 1.0e-9) << text;

        if (c.warning == nullptr)
        {
            EXPECT_TRUE (warnings.isEmpty()) << text << ": " << warnings.joinIntoString ("|");
        }
        else
        {
            ASSERT_EQ (warnings.size(), 1) << text << ": " << warnings.joinIntoString ("|");
            EXPECT_TRUE (warnings[0].startsWith (c.warning)) << warnings[0];
        }

        // The set is what a loaded file holds: limiting it again changes nothing.
        EXPECT_EQ (ParameterFile::encode (ParameterFile::limitToRanges (parameters, ParameterFile::highestSampleRate)),
                   ParameterFile::encode (parameters))
            << text;
    }
}

// None of these lists changes the set, even when a valid change comes first: "masterVolumeDb=3"
// before an unknown name leaves every field at its default. eqGainDb[2] is an unknown name, since
// only indices 0 and 1 exist.
TEST (ParameterChanges, UnknownNamesAndNonNumbersLeaveTheSetAlone)
{
    for (const juce::StringArray changes : { juce::StringArray{ "masterVolumeDb=3", "loudness=3" },
                                             juce::StringArray{ "compressorMode=high" }, juce::StringArray{ "eqGainDb[2]=1" } })
    {
        ParameterSet parameters;
        juce::StringArray warnings;
        juce::String error;
        EXPECT_FALSE (ParameterChanges::apply (parameters, changes, warnings, error)) << changes.joinIntoString (" ");
        EXPECT_FALSE (error.isEmpty());
        EXPECT_EQ (ParameterFile::encode (parameters), ParameterFile::encode (ParameterSet{})) << changes.joinIntoString (" ");
    }
}

} // namespace
} // namespace vellicor
