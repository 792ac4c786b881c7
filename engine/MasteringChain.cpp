#include "MasteringChain.h"

#include "EnginePrimitives.h"

namespace vellicor
{

MasteringChain::MasteringChain (ChainOwner ownerToUse) : owner (ownerToUse)
{
    for (auto& gain : bandGains)
        gain.store (1.0, std::memory_order_relaxed);
}

void MasteringChain::prepare (double sampleRate, int maxBlockSize, const ParameterSet& parameters)
{
    currentSampleRate = sampleRate;
    currentMaxBlockSize = maxBlockSize;

    // Playback prepares the meter first, the offline owners last; the
    // position has no audible effect.
    if (owner == ChainOwner::playback)
        loudnessMeter.prepare (maxBlockSize, sampleRate);

    bandSplitter.prepare (parameters.crossoverHz[0], parameters.crossoverHz[1], parameters.crossoverHz[2], sampleRate);
    bandSplitter.reserve (maxBlockSize);
    compressor.prepare (parameters.compressorMode, parameters.attackMode, parameters.releaseMode, sampleRate);
    compressor.reserve (maxBlockSize);
    compressorMode.store (parameters.compressorMode, std::memory_order_relaxed);

    for (int band = 0; band < BandSplitter::numBands; ++band)
        setBandGain (band, parameters.bandGainDb[(size_t) band]);

    toneFilters.prepareFilters (parameters.highpassOff, parameters.highpassHz, parameters.eqOff, parameters.eqGainDb,
                                parameters.eqHz, parameters.eqQ, sampleRate);
    toneFilters.prepareSubBass (parameters.subBassGainDb, parameters.subBassHz, sampleRate);
    toneFilters.setWidth (parameters.stereoWidth);
    limiter.prepare (parameters.masterVolumeDb, parameters.limiterMode, parameters.limiterReleaseIndex,
                     parameters.softThresholdDb, parameters.hardLimitDb, sampleRate, maxBlockSize);

    if (owner != ChainOwner::playback)
        loudnessMeter.prepare (maxBlockSize, sampleRate);
}

void MasteringChain::setBandGain (int index, double gainDb) noexcept
{
    if (index < 0 || index >= BandSplitter::numBands)
        return;

    bandGains[(size_t) index].store (decibelsToGain ((float) gainDb), std::memory_order_relaxed);
}

void MasteringChain::process (const juce::AudioSourceChannelInfo& block)
{
    jassert (block.startSample == 0);
    jassert (block.buffer->getNumChannels() <= 2);
    jassert (block.numSamples <= currentMaxBlockSize);

    if (processingEnabled.load (std::memory_order_relaxed))
        processModules (block);

    // The export chain owns a meter but never feeds it.
    if (owner != ChainOwner::exporter)
        loudnessMeter.process (block);
}

void MasteringChain::processModules (const juce::AudioSourceChannelInfo& block)
{
    bandSplitter.split (block);

    if (compressorMode.load (std::memory_order_relaxed) != compressorOff)
        compressor.process (bandSplitter);

    std::array<double, BandSplitter::numBands> gains;
    for (size_t band = 0; band < gains.size(); ++band)
        gains[band] = bandGains[band].load (std::memory_order_relaxed);

    bandSplitter.applyBandGains (gains);
    bandSplitter.sumBands (block);
    toneFilters.processFilters (block);
    toneFilters.processSubBass (block);
    toneFilters.processWidth (block);
    limiter.process (block);
}

} // namespace vellicor
