// SPDX-License-Identifier: GPL-3.0-or-later
#include "ParameterApplier.h"

#include "params/ParameterTable.h"

#include <array>

namespace vellicor
{

void ParameterApplier::prepare (double newSampleRate, int maxBlockSize, const ParameterSet& parameters)
{
    // The stored values keep the EQ frequencies as given. Setting the counter full lets the first
    // filter change after prepare apply at once.
    sampleRate = newSampleRate;
    applied = parameters;
    samplesSinceFilterChange = filterDwellSamples;

    // Only the copy given to the chain has its EQ frequencies limited to the rate.
    auto atRate = parameters;

    for (auto& hz : atRate.eqHz)
        hz = eqHzAtRate (hz);

    chain.prepare (sampleRate, maxBlockSize, atRate);
    chain.setCompressorMode (parameters.compressorMode);
}

double ParameterApplier::eqHzAtRate (double hz) const noexcept
{
    // Limits to between 20 Hz and half the rate: at 44100 Hz, 30000 becomes 22050. The jmax keeps
    // the range from inverting when the rate is below 40 Hz.
    return juce::jlimit (20.0, juce::jmax (20.0, sampleRate / 2.0), hz);
}

void ParameterApplier::sendEqBand (int band, const ParameterSet& values) noexcept
{
    const auto b = (size_t) band;

    // An eqOff of 0 means the band is on.
    if (values.eqOff[b] == 0)
        chain.toneFilters.setEqBand (band, values.eqGainDb[b], eqHzAtRate (values.eqHz[b]), values.eqQ[b], sampleRate);
    else
        chain.toneFilters.disableEqBand (band);
}

namespace
{
// The rows whose values become filter coefficients.
constexpr std::array<ParameterTable::Field, 15> filterFields{
    ParameterTable::highpassOff,  ParameterTable::highpassHz,    ParameterTable::eqOff0,       ParameterTable::eqOff1,
    ParameterTable::eqGainDb0,    ParameterTable::eqGainDb1,     ParameterTable::eqHz0,        ParameterTable::eqHz1,
    ParameterTable::eqQ0,         ParameterTable::eqQ1,          ParameterTable::crossoverHz0, ParameterTable::crossoverHz1,
    ParameterTable::crossoverHz2, ParameterTable::subBassGainDb, ParameterTable::subBassHz
};
} // namespace

bool ParameterApplier::sameFilters (const ParameterSet& a, const ParameterSet& b) noexcept
{
    // Compares through the table rows, so any difference in one of the 15 filter fields counts.
    for (const auto field : filterFields)
        if (ParameterTable::getRow (field).getValue (a) != ParameterTable::getRow (field).getValue (b))
            return false;

    return true;
}

void ParameterApplier::copyFilters (const ParameterSet& from, ParameterSet& to) noexcept
{
    for (const auto field : filterFields)
        ParameterTable::getRow (field).setValue (to, ParameterTable::getRow (field).getValue (from));
}

bool ParameterApplier::apply (const ParameterSet& wanted, int blockLength) noexcept
{
    // The filters may change only once they have kept their coefficients long
    // enough; until then the values they run with stay what is wanted of them.
    auto next = wanted;
    // With blocks of 8 samples, a filter change at block 0 sets the counter to 8. Changes in
    // blocks 1 to 3 wait while it climbs through 16 and 24 to 32, and a change at block 4 applies,
    // 32 samples later.
    const bool filtersWait = ! sameFilters (wanted, applied) && samplesSinceFilterChange < filterDwellSamples;

    // Only the filter fields are held back; every other changed value still applies in this block.
    if (filtersWait)
        copyFilters (applied, next);

    // The counter stops at the dwell length, so it cannot overflow however long nothing changes.
    samplesSinceFilterChange = juce::jmin (filterDwellSamples, samplesSinceFilterChange + juce::jmax (0, blockLength));

    // Nothing to send, so no setter is called and the loudness meter keeps running.
    if (next == applied)
        return false;

    const auto& old = applied;

    // The mode buttons: the compressor keeps its tables while it is off.
    if (next.compressorMode != old.compressorMode)
    {
        // Switching the compressor off skips setMode, so its tables stay as they were; the chain's
        // mode is always updated.
        if (next.compressorMode != compressorOff)
            chain.compressor.setMode (next.compressorMode);

        chain.setCompressorMode (next.compressorMode);
    }

    if (next.attackMode != old.attackMode)
        chain.compressor.setAttack (next.attackMode, sampleRate);

    if (next.releaseMode != old.releaseMode)
        chain.compressor.setRelease (next.releaseMode, sampleRate);

    // The limiter's mode and both thresholds go in one call.
    if (next.limiterMode != old.limiterMode || next.softThresholdDb != old.softThresholdDb || next.hardLimitDb != old.hardLimitDb)
        chain.limiter.setMode (next.limiterMode, next.softThresholdDb, next.hardLimitDb);

    // The knob listener's calls.
    if (next.limiterReleaseIndex != old.limiterReleaseIndex)
        chain.limiter.setRelease (next.limiterReleaseIndex, sampleRate);

    if (next.masterVolumeDb != old.masterVolumeDb)
        chain.limiter.setMasterVolume (next.masterVolumeDb);

    for (int band = 0; band < (int) next.bandGainDb.size(); ++band)
        if (next.bandGainDb[(size_t) band] != old.bandGainDb[(size_t) band])
            chain.setBandGain (band, next.bandGainDb[(size_t) band]);

    // The new coefficients run for this block, so the counter restarts at this block's length
    // rather than at 0.
    if (! sameFilters (next, old))
    {
        applyFilters (next);
        samplesSinceFilterChange = juce::jmin (filterDwellSamples, juce::jmax (0, blockLength));
    }

    if (next.stereoWidth != old.stereoWidth)
        chain.toneFilters.setWidth (next.stereoWidth);

    // This must come after applyFilters, which compares against the values applied until now
    // through the reference old.
    applied = next;
    // Any change restarts the loudness measurement, since the earlier measurement was taken with
    // other settings.
    chain.loudnessMeter.requestReset();
    return true;
}

void ParameterApplier::applyFilters (const ParameterSet& wanted) noexcept
{
    const auto& old = applied;

    // The filter sections: a switch or any of its values.
    if (wanted.highpassOff != old.highpassOff || wanted.highpassHz != old.highpassHz)
    {
        if (wanted.highpassOff == 0)
            chain.toneFilters.setHighpass (wanted.highpassHz, sampleRate);
        else
            chain.toneFilters.disableHighpass();
    }

    for (int band = 0; band < 2; ++band)
    {
        const auto b = (size_t) band;

        // A band is resent, on or off, when any of its four values changes.
        if (wanted.eqOff[b] != old.eqOff[b] || wanted.eqGainDb[b] != old.eqGainDb[b] || wanted.eqHz[b] != old.eqHz[b]
            || wanted.eqQ[b] != old.eqQ[b])
            sendEqBand (band, wanted);
    }

    for (int index = 0; index < (int) wanted.crossoverHz.size(); ++index)
        if (wanted.crossoverHz[(size_t) index] != old.crossoverHz[(size_t) index])
            chain.bandSplitter.setCrossover (index, wanted.crossoverHz[(size_t) index], sampleRate);

    // Sub-bass gain and frequency go in one call, so a change in either resends both.
    if (wanted.subBassGainDb != old.subBassGainDb || wanted.subBassHz != old.subBassHz)
        chain.toneFilters.setSubBass (wanted.subBassGainDb, wanted.subBassHz, sampleRate);
}

} // namespace vellicor
