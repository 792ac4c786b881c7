#include "ParameterApplier.h"

namespace vellicor
{

void ParameterApplier::prepare (double newSampleRate, int maxBlockSize, const ParameterSet& parameters)
{
    sampleRate = newSampleRate;
    applied = parameters;

    auto atRate = parameters;

    for (auto& hz : atRate.eqHz)
        hz = eqHzAtRate (hz);

    chain.prepare (sampleRate, maxBlockSize, atRate);
    chain.setCompressorMode (parameters.compressorMode);
}

double ParameterApplier::eqHzAtRate (double hz) const noexcept
{
    return juce::jlimit (20.0, juce::jmax (20.0, sampleRate / 2.0), hz);
}

void ParameterApplier::sendEqBand (int band, const ParameterSet& values) noexcept
{
    const auto b = (size_t) band;

    if (values.eqOff[b] == 0)
        chain.toneFilters.setEqBand (band, values.eqGainDb[b], eqHzAtRate (values.eqHz[b]), values.eqQ[b], sampleRate);
    else
        chain.toneFilters.disableEqBand (band);
}

bool ParameterApplier::apply (const ParameterSet& wanted) noexcept
{
    if (wanted == applied)
        return false;

    const auto& old = applied;

    // The mode buttons: the compressor keeps its tables while it is off.
    if (wanted.compressorMode != old.compressorMode)
    {
        if (wanted.compressorMode != compressorOff)
            chain.compressor.setMode (wanted.compressorMode);

        chain.setCompressorMode (wanted.compressorMode);
    }

    if (wanted.attackMode != old.attackMode)
        chain.compressor.setAttack (wanted.attackMode, sampleRate);

    if (wanted.releaseMode != old.releaseMode)
        chain.compressor.setRelease (wanted.releaseMode, sampleRate);

    // The limiter's mode and both thresholds go in one call.
    if (wanted.limiterMode != old.limiterMode || wanted.softThresholdDb != old.softThresholdDb
        || wanted.hardLimitDb != old.hardLimitDb)
        chain.limiter.setMode (wanted.limiterMode, wanted.softThresholdDb, wanted.hardLimitDb);

    // The knob listener's calls.
    if (wanted.limiterReleaseIndex != old.limiterReleaseIndex)
        chain.limiter.setRelease (wanted.limiterReleaseIndex, sampleRate);

    if (wanted.masterVolumeDb != old.masterVolumeDb)
        chain.limiter.setMasterVolume (wanted.masterVolumeDb);

    for (int band = 0; band < (int) wanted.bandGainDb.size(); ++band)
        if (wanted.bandGainDb[(size_t) band] != old.bandGainDb[(size_t) band])
            chain.setBandGain (band, wanted.bandGainDb[(size_t) band]);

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

        if (wanted.eqOff[b] != old.eqOff[b] || wanted.eqGainDb[b] != old.eqGainDb[b] || wanted.eqHz[b] != old.eqHz[b]
            || wanted.eqQ[b] != old.eqQ[b])
            sendEqBand (band, wanted);
    }

    for (int index = 0; index < (int) wanted.crossoverHz.size(); ++index)
        if (wanted.crossoverHz[(size_t) index] != old.crossoverHz[(size_t) index])
            chain.bandSplitter.setCrossover (index, wanted.crossoverHz[(size_t) index], sampleRate);

    if (wanted.subBassGainDb != old.subBassGainDb || wanted.subBassHz != old.subBassHz)
        chain.toneFilters.setSubBass (wanted.subBassGainDb, wanted.subBassHz, sampleRate);

    if (wanted.stereoWidth != old.stereoWidth)
        chain.toneFilters.setWidth (wanted.stereoWidth);

    applied = wanted;
    chain.loudnessMeter.requestReset();
    return true;
}

} // namespace vellicor
