// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the parameter file reader, both as a buffer and as
// a file on disk, and checks that what comes out is a set the engine can take.

#include "FuzzSupport.h"
#include "params/ParameterFile.h"

#include <cmath>
#include <cstring>

using namespace vellicor;

namespace
{
bool sameBytes (const ParameterSet& a, const ParameterSet& b)
{
    return ParameterFile::encode (a) == ParameterFile::encode (b);
}

void checkUsable (const ParameterSet& p, double sampleRate)
{
    // Limiting a limited set changes nothing: every field is already in range.
    VELLICOR_FUZZ_CHECK (sameBytes (ParameterFile::limitToRanges (p, sampleRate), p));

    const double doubles[] = { p.highpassHz, p.eqGainDb[0], p.eqGainDb[1], p.eqHz[0], p.eqHz[1], p.eqQ[0], p.eqQ[1],
                               p.masterVolumeDb, p.softThresholdDb, p.limiterReleaseIndex, p.hardLimitDb,
                               p.subBassGainDb, p.stereoWidth, p.subBassHz, p.crossoverHz[0], p.crossoverHz[1],
                               p.crossoverHz[2], p.bandGainDb[0], p.bandGainDb[1], p.bandGainDb[2], p.bandGainDb[3] };

    for (auto v : doubles)
        VELLICOR_FUZZ_CHECK (std::isfinite (v));

    VELLICOR_FUZZ_CHECK (p.eqHz[0] <= sampleRate / 2.0 && p.eqHz[1] <= sampleRate / 2.0);
    VELLICOR_FUZZ_CHECK (p.crossoverHz[0] < p.crossoverHz[1] && p.crossoverHz[1] < p.crossoverHz[2]);
    VELLICOR_FUZZ_CHECK (p.highpassOff == 0 || p.highpassOff == 1);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The rate bounding the EQ frequencies is one of those a device offers.
    constexpr double rates[] = { 44100.0, 48000.0, 8000.0, 192000.0 };
    const double sampleRate = rates[size % 4];

    const auto decoded = ParameterFile::decode (data, size, sampleRate);
    checkUsable (decoded, sampleRate);

    // What is written reads back the same.
    const auto bytes = ParameterFile::encode (decoded);
    VELLICOR_FUZZ_CHECK (sameBytes (ParameterFile::decode (bytes.data(), bytes.size(), sampleRate), decoded));

    // The file reader sees the same bytes through a stream.
    const auto file = fuzz::scratchFolder().getChildFile ("input.mem");
    fuzz::writeBytes (file, data, size);
    juce::String error;
    const auto fromFile = ParameterFile::read (file, sampleRate, &error);
    VELLICOR_FUZZ_CHECK (fromFile.has_value());
    VELLICOR_FUZZ_CHECK (sameBytes (*fromFile, decoded));
    return 0;
}
