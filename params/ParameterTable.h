// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "params/ValueEntry.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <optional>

namespace vellicor
{

struct ParameterSet;

/** The one place where the 28 parameters are described: one row per field of
    ParameterSet, in the record's order, with every array element a row of its
    own.

    Everything else reads it: ParameterSet takes its defaults from here, the
    main screen its knob ranges, steps and mode captions, the value fields
    their ranges and grids (through ValueEntry), the parameter file reader its
    limits, the command line its names, and a plugin its host parameters.

    The identifiers are stored by hosts in their sessions and the ranges decide
    how stored parameter files load: neither may change. */
class ParameterTable
{
public:
    /** The rows, in the order of ParameterSet's fields. */
    enum Field : int
    {
        compressorMode,
        highpassOff,
        highpassHz,
        eqOff0,
        eqOff1,
        eqGainDb0,
        eqGainDb1,
        eqHz0,
        eqHz1,
        eqQ0,
        eqQ1,
        attackMode,
        releaseMode,
        masterVolumeDb,
        softThresholdDb,
        limiterReleaseIndex,
        hardLimitDb,
        subBassGainDb,
        stereoWidth,
        bandGainDb0,
        bandGainDb1,
        bandGainDb2,
        bandGainDb3,
        crossoverHz0,
        crossoverHz1,
        crossoverHz2,
        subBassHz,
        limiterMode,
        numFields
    };

    /** How the user sets a parameter. Knobs and value fields hold doubles;
        mode lists and on/off switches hold whole numbers (an int32 field). */
    enum class Kind
    {
        knob,       ///< a rotary Slider; its text is JUCE's default number text
        valueField, ///< a ValueField: text and entry are ValueEntry's rules
        modeList,   ///< a group of mode buttons; the value indexes `choices`
        onOff       ///< an on/off switch: 0 is on, 1 is off (`choices` "On", "Off")
    };

    /** Highest rate the program works at. The EQ frequencies are bounded by
        half the playback rate; where no rate is known (a host's static range)
        half this rate is their upper end. */
    static constexpr double highestSampleRate = 192000.0;

    struct Range
    {
        double minimum, maximum;
    };

    struct Row
    {
        Field field;

        /** Host parameter ID: letters and digits, array elements with their
            index appended ("eqGainDb0"). */
        const char* id;

        /** The command line's name: array elements with their index in
            brackets ("eqGainDb[0]"). */
        const char* cliName;

        /** A short, unique name for a person: "EQ A Gain". */
        const char* label;

        Kind kind;

        /** The range. For a row whose range follows the sample rate, the
            upper end at highestSampleRate; rangeAt() gives it at any rate. */
        double minimum, maximum;

        /** The step below 1000, and from 1000 on (the same but for the
            frequencies that step by tens below 1 kHz and by hundreds above). */
        double step, stepFromKilohertz;

        double defaultValue;

        /** The texts of a mode list's values (and "On", "Off" for a switch),
            indexed by value; nullptr past the last. */
        std::array<const char*, 4> choices;

        /** True for the EQ frequencies: at most half the playback rate. */
        bool rangeFollowsSampleRate;

        /** A value field's text and entry rules. */
        std::optional<ValueEntry::Kind> entryKind;

        //==============================================================================
        /** The row's value in a set. */
        double getValue (const ParameterSet& parameters) const noexcept;

        /** Stores a value in a set as given. A whole-number field takes the
            nearest whole number within 32 bits; NaN leaves it unchanged. */
        void setValue (ParameterSet& parameters, double value) const noexcept;

        /** The range at a playback sample rate: for the EQ frequencies the
            upper end is half the rate, otherwise the rate plays no part. */
        Range rangeAt (double sampleRate) const noexcept;

        /** The step at this value: `step` below 1000, `stepFromKilohertz`
            from there on. */
        double stepAt (double value) const noexcept;

        /** The nearest value on the step of stepAt (value); half-way values
            round away from zero. */
        double roundToStep (double value) const noexcept;

        /** True for mode lists and switches, whose field is an int32. */
        bool isWholeNumber() const noexcept { return kind == Kind::modeList || kind == Kind::onOff; }

        /** The number of entries in `choices` (0 for knobs and fields). */
        int getNumChoices() const noexcept;

        /** The value as the program shows it: a knob's number with one
            decimal for a step of 0.1 and none for a whole step, a field's
            text, or a mode or switch's choice. */
        juce::String toText (double value) const;

        /** Reads a value from text as the row's control would: a field by
            ValueEntry's typed-entry rule; a knob's number rounded to its
            step and clamped to its range; a mode or switch by its choice
            (any case) or its number. Nothing for text that names no value. */
        std::optional<double> fromText (const juce::String& text, double sampleRate) const;
    };

    /** All rows, in record order. */
    static const std::array<Row, numFields>& getRows() noexcept { return rows; }

    static const Row& getRow (int field) noexcept;

    /** The row with this host ID or command-line name; nullptr if none. */
    static const Row* findById (juce::StringRef id) noexcept;
    static const Row* findByCliName (juce::StringRef cliName) noexcept;

    /** A field's default, for ParameterSet's own initialisers. */
    static constexpr double defaultOf (Field field) noexcept { return rows[(size_t) field].defaultValue; }
    static constexpr int32_t wholeDefaultOf (Field field) noexcept { return (int32_t) rows[(size_t) field].defaultValue; }

private:
    using K = Kind;
    using E = ValueEntry::Kind;
    static constexpr std::array<const char*, 4> onOffChoices { "On", "Off", nullptr, nullptr };
    static constexpr std::array<const char*, 4> noChoices {};
    static constexpr double highestEqHz = highestSampleRate / 2.0;

    // clang-format off
    static constexpr std::array<Row, numFields> rows { {
        // field               id                     cliName                label                 kind             min      max          step  from 1k  default   choices                                        rate   entry
        { compressorMode,      "compressorMode",      "compressorMode",      "Compressor Mode",    K::modeList,     0.0,     3.0,         1.0,  1.0,     0.0,      { "Off", "Low", "Med", "High" },               false, std::nullopt },
        { highpassOff,         "highpassOff",         "highpassOff",         "Highpass",           K::onOff,        0.0,     1.0,         1.0,  1.0,     1.0,      onOffChoices,                                  false, std::nullopt },
        { highpassHz,          "highpassHz",          "highpassHz",          "Highpass Frequency", K::valueField,   20.0,    125.0,       1.0,  1.0,     20.0,     noChoices,                                     false, E::highpassHz },
        { eqOff0,              "eqOff0",              "eqOff[0]",            "EQ A",               K::onOff,        0.0,     1.0,         1.0,  1.0,     1.0,      onOffChoices,                                  false, std::nullopt },
        { eqOff1,              "eqOff1",              "eqOff[1]",            "EQ B",               K::onOff,        0.0,     1.0,         1.0,  1.0,     1.0,      onOffChoices,                                  false, std::nullopt },
        { eqGainDb0,           "eqGainDb0",           "eqGainDb[0]",         "EQ A Gain",          K::valueField,   -12.0,   12.0,        0.1,  0.1,     -2.5,     noChoices,                                     false, E::eqGainDb },
        { eqGainDb1,           "eqGainDb1",           "eqGainDb[1]",         "EQ B Gain",          K::valueField,   -12.0,   12.0,        0.1,  0.1,     2.5,      noChoices,                                     false, E::eqGainDb },
        { eqHz0,               "eqHz0",               "eqHz[0]",             "EQ A Frequency",     K::valueField,   20.0,    highestEqHz, 10.0, 100.0,   160.0,    noChoices,                                     true,  E::eqHz },
        { eqHz1,               "eqHz1",               "eqHz[1]",             "EQ B Frequency",     K::valueField,   20.0,    highestEqHz, 10.0, 100.0,   8500.0,   noChoices,                                     true,  E::eqHz },
        { eqQ0,                "eqQ0",                "eqQ[0]",              "EQ A Q",             K::valueField,   0.1,     3.0,         0.1,  0.1,     1.2,      noChoices,                                     false, E::eqQ },
        { eqQ1,                "eqQ1",                "eqQ[1]",              "EQ B Q",             K::valueField,   0.1,     3.0,         0.1,  0.1,     0.5,      noChoices,                                     false, E::eqQ },
        { attackMode,          "attackMode",          "attackMode",          "Attack Mode",        K::modeList,     0.0,     2.0,         1.0,  1.0,     1.0,      { "Tight", "Default", "Transparent", nullptr }, false, std::nullopt },
        { releaseMode,         "releaseMode",         "releaseMode",         "Release Mode",       K::modeList,     0.0,     2.0,         1.0,  1.0,     1.0,      { "Fast", "Default", "Slow", nullptr },        false, std::nullopt },
        { masterVolumeDb,      "masterVolumeDb",      "masterVolumeDb",      "Master Volume",      K::knob,         -18.0,   18.0,        0.1,  0.1,     0.0,      noChoices,                                     false, std::nullopt },
        { softThresholdDb,     "softThresholdDb",     "softThresholdDb",     "Soft Threshold",     K::knob,         -8.0,    0.0,         0.1,  0.1,     -4.0,     noChoices,                                     false, std::nullopt },
        { limiterReleaseIndex, "limiterReleaseIndex", "limiterReleaseIndex", "Limiter Release",    K::knob,         1.0,     15.0,        1.0,  1.0,     8.0,      noChoices,                                     false, std::nullopt },
        { hardLimitDb,         "hardLimitDb",         "hardLimitDb",         "Hard Limit",         K::knob,         -2.0,    0.0,         0.1,  0.1,     -1.0,     noChoices,                                     false, std::nullopt },
        { subBassGainDb,       "subBassGainDb",       "subBassGainDb",       "Sub-Bass",           K::knob,         -9.0,    9.0,         0.1,  0.1,     0.0,      noChoices,                                     false, std::nullopt },
        { stereoWidth,         "stereoWidth",         "stereoWidth",         "Stereo Width",       K::knob,         -9.0,    9.0,         0.1,  0.1,     0.0,      noChoices,                                     false, std::nullopt },
        { bandGainDb0,         "bandGainDb0",         "bandGainDb[0]",       "Low Gain",           K::knob,         -6.0,    6.0,         0.1,  0.1,     0.0,      noChoices,                                     false, std::nullopt },
        { bandGainDb1,         "bandGainDb1",         "bandGainDb[1]",       "Mid Gain",           K::knob,         -6.0,    6.0,         0.1,  0.1,     0.0,      noChoices,                                     false, std::nullopt },
        { bandGainDb2,         "bandGainDb2",         "bandGainDb[2]",       "High Gain",          K::knob,         -6.0,    6.0,         0.1,  0.1,     0.0,      noChoices,                                     false, std::nullopt },
        { bandGainDb3,         "bandGainDb3",         "bandGainDb[3]",       "Air Gain",           K::knob,         -6.0,    6.0,         0.1,  0.1,     0.0,      noChoices,                                     false, std::nullopt },
        { crossoverHz0,        "crossoverHz0",        "crossoverHz[0]",      "Low/Mid Crossover",  K::valueField,   50.0,    500.0,       10.0, 10.0,    120.0,    noChoices,                                     false, E::lowMidCrossoverHz },
        { crossoverHz1,        "crossoverHz1",        "crossoverHz[1]",      "Mid/High Crossover", K::valueField,   800.0,   3500.0,      10.0, 100.0,   2500.0,   noChoices,                                     false, E::midTrebleCrossoverHz },
        { crossoverHz2,        "crossoverHz2",        "crossoverHz[2]",      "High/Air Crossover", K::valueField,   6000.0,  16000.0,     100.0, 100.0,  8500.0,   noChoices,                                     false, E::trebleAirCrossoverHz },
        { subBassHz,           "subBassHz",           "subBassHz",           "Sub-Bass Frequency", K::valueField,   20.0,    100.0,       1.0,  1.0,     50.0,     noChoices,                                     false, E::subBassHz },
        { limiterMode,         "limiterMode",         "limiterMode",         "Limiter Mode",       K::modeList,     0.0,     3.0,         1.0,  1.0,     0.0,      { "Off", "Soft", "Hard", "Dual" },             false, std::nullopt },
    } };
    // clang-format on
};

} // namespace vellicor
