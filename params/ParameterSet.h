#pragma once

#include <array>
#include <cstdint>

namespace vellicor
{

enum CompressorMode : int32_t
{
    compressorOff = 0,
    compressorLow = 1,
    compressorMed = 2,
    compressorHigh = 3
};

enum AttackMode : int32_t
{
    attackTight = 0,
    attackDefault = 1,
    attackTransparent = 2
};

enum ReleaseMode : int32_t
{
    releaseFast = 0,
    releaseDefault = 1,
    releaseSlow = 2
};

enum LimiterMode : int32_t
{
    limiterOff = 0,
    limiterSoft = 1,
    limiterHard = 2,
    limiterDual = 3
};

/** The 28 values of one memory. A plain record copied by value; a
    default-constructed set holds the factory defaults. The on/off fields are
    1 for off and 0 for on. */
struct ParameterSet
{
    int32_t compressorMode = compressorOff;
    int32_t highpassOff = 1;
    double highpassHz = 20.0;
    std::array<int32_t, 2> eqOff { 1, 1 };
    std::array<double, 2> eqGainDb { -2.5, 2.5 };
    std::array<double, 2> eqHz { 160.0, 8500.0 };
    std::array<double, 2> eqQ { 1.2, 0.5 };
    int32_t attackMode = attackDefault;
    int32_t releaseMode = releaseDefault;
    double masterVolumeDb = 0.0;
    double softThresholdDb = -4.0;
    double limiterReleaseIndex = 8.0;
    double hardLimitDb = -1.0;
    double subBassGainDb = 0.0;
    double stereoWidth = 0.0;
    std::array<double, 4> bandGainDb { 0.0, 0.0, 0.0, 0.0 };
    std::array<double, 3> crossoverHz { 120.0, 2500.0, 8500.0 };
    double subBassHz = 50.0;
    int32_t limiterMode = limiterOff;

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
