// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "params/ParameterTable.h"

#include <array>
#include <cstdint>

namespace vellicor
{

// Its values index the compressorMode row's choices (Off, Low, Med and High), and the row's
// default of 0 makes compressorOff the factory setting.
enum CompressorMode : int32_t
{
    compressorOff = 0,
    compressorLow = 1,
    compressorMed = 2,
    compressorHigh = 3
};

// Its values index the attackMode row's choices; the row's default of 1 makes attackDefault the
// factory setting. ParameterFile::limitToRanges turns any number outside 0 to 2 back into it.
enum AttackMode : int32_t
{
    attackTight = 0,
    attackDefault = 1,
    attackTransparent = 2
};

// Laid out like AttackMode, against the releaseMode row: 0 to 2, with releaseDefault as the
// default.
enum ReleaseMode : int32_t
{
    releaseFast = 0,
    releaseDefault = 1,
    releaseSlow = 2
};

// Its values index the limiterMode row's choices. A default-constructed set, or one read from a
// file too short to reach this field, holds limiterOff.
enum LimiterMode : int32_t
{
    limiterOff = 0,
    limiterSoft = 1,
    limiterHard = 2,
    limiterDual = 3
};

/** The 28 values of one memory. A plain record copied by value; a
    default-constructed set holds the factory defaults of ParameterTable. The
    on/off fields are 1 for off and 0 for on. */
struct ParameterSet
{
    using T = ParameterTable;

    // Member order follows ParameterTable::Field. The file's byte layout is set separately, by
    // offsets in ParameterFile, where compressorMode sits at byte 68.
    int32_t compressorMode = T::wholeDefaultOf (T::compressorMode);
    // wholeDefaultOf casts the row's double default to int32_t; the default of 1 means the
    // highpass starts off.
    int32_t highpassOff = T::wholeDefaultOf (T::highpassOff);
    double highpassHz = T::defaultOf (T::highpassHz);
    std::array<int32_t, 2> eqOff { T::wholeDefaultOf (T::eqOff0), T::wholeDefaultOf (T::eqOff1) };
    std::array<double, 2> eqGainDb { T::defaultOf (T::eqGainDb0), T::defaultOf (T::eqGainDb1) };
    std::array<double, 2> eqHz { T::defaultOf (T::eqHz0), T::defaultOf (T::eqHz1) };
    std::array<double, 2> eqQ { T::defaultOf (T::eqQ0), T::defaultOf (T::eqQ1) };
    int32_t attackMode = T::wholeDefaultOf (T::attackMode);
    int32_t releaseMode = T::wholeDefaultOf (T::releaseMode);
    double masterVolumeDb = T::defaultOf (T::masterVolumeDb);
    double softThresholdDb = T::defaultOf (T::softThresholdDb);
    double limiterReleaseIndex = T::defaultOf (T::limiterReleaseIndex);
    double hardLimitDb = T::defaultOf (T::hardLimitDb);
    double subBassGainDb = T::defaultOf (T::subBassGainDb);
    double stereoWidth = T::defaultOf (T::stereoWidth);
    std::array<double, 4> bandGainDb { T::defaultOf (T::bandGainDb0), T::defaultOf (T::bandGainDb1),
                                       T::defaultOf (T::bandGainDb2), T::defaultOf (T::bandGainDb3) };
    std::array<double, 3> crossoverHz { T::defaultOf (T::crossoverHz0), T::defaultOf (T::crossoverHz1),
                                        T::defaultOf (T::crossoverHz2) };
    double subBassHz = T::defaultOf (T::subBassHz);
    int32_t limiterMode = T::wholeDefaultOf (T::limiterMode);

    // Compares every field with ==, so 0.0 and -0.0 count as equal, while a NaN field makes a set
    // unequal even to a copy of itself.
    bool operator== (const ParameterSet& other) const noexcept
    {
        return compressorMode == other.compressorMode && highpassOff == other.highpassOff
            && highpassHz == other.highpassHz && eqOff == other.eqOff && eqGainDb == other.eqGainDb
            && eqHz == other.eqHz && eqQ == other.eqQ && attackMode == other.attackMode
            && releaseMode == other.releaseMode && masterVolumeDb == other.masterVolumeDb
            && softThresholdDb == other.softThresholdDb && limiterReleaseIndex == other.limiterReleaseIndex
            && hardLimitDb == other.hardLimitDb && subBassGainDb == other.subBassGainDb
            && stereoWidth == other.stereoWidth && bandGainDb == other.bandGainDb
            && crossoverHz == other.crossoverHz && subBassHz == other.subBassHz
            && limiterMode == other.limiterMode;
    }

    bool operator!= (const ParameterSet& other) const noexcept { return ! (*this == other); }
};

} // namespace vellicor
