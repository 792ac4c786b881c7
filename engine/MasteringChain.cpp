// SPDX-License-Identifier: GPL-3.0-or-later
#include "MasteringChain.h"

#include "EnginePrimitives.h"

#include <cstdint>
#include <cstring>

namespace vellicor
{

MasteringChain::MasteringChain (ChainOwner ownerToUse) : owner (ownerToUse)
{
    limiter.setAlwaysDelayed (owner == ChainOwner::plugin);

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
    processModules (block);
    processLoudnessMeter (block);
}

void MasteringChain::limitToFinite (float* samples, int numSamples) noexcept
{
    // Works on the bits, so that every step is an integer select (which
    // vectorises without relaxed floating-point rules): a magnitude with all
    // exponent bits set is NaN or infinite and becomes +0; a larger magnitude
    // than the limit's becomes the limit with the sample's sign.
    constexpr uint32_t exponentBits = 0x7f800000u;
    constexpr uint32_t signBit = 0x80000000u;
    uint32_t limitBits;
    std::memcpy (&limitBits, &largestInputSample, sizeof (limitBits));

    auto limitOne = [limitBits] (float* sample) noexcept
    {
        uint32_t bits;
        std::memcpy (&bits, sample, sizeof (bits));
        const uint32_t magnitude = bits & ~signBit;
        const uint32_t clipped = magnitude > limitBits ? (bits & signBit) | limitBits : bits;
        const uint32_t result = magnitude >= exponentBits ? 0u : clipped;
        std::memcpy (sample, &result, sizeof (result));
    };

    // Chunks of a fixed length, which the compiler vectorises at -O2 too.
    constexpr int chunk = 16;
    int i = 0;

    for (; i + chunk <= numSamples; i += chunk)
        for (int j = 0; j < chunk; ++j)
            limitOne (samples + i + j);

    for (; i < numSamples; ++i)
        limitOne (samples + i);
}

void MasteringChain::processModules (const juce::AudioSourceChannelInfo& block)
{
    makeFinite (block);

    // One look at the switch for the whole block: a Bypass toggled meanwhile
    // never leaves the limiter out of a processed block.
    if (processingEnabled.load (std::memory_order_relaxed))
    {
        runModulesBeforeLimiter (block);
        runLimiter (block);
    }
}

void MasteringChain::processModulesBeforeLimiter (const juce::AudioSourceChannelInfo& block)
{
    makeFinite (block);

    if (processingEnabled.load (std::memory_order_relaxed))
        runModulesBeforeLimiter (block);
}

void MasteringChain::makeFinite (const juce::AudioSourceChannelInfo& block) noexcept
{
    jassert (block.startSample == 0);
    jassert (block.buffer->getNumChannels() <= 2);
    jassert (block.numSamples <= currentMaxBlockSize);

    for (int channel = 0; channel < block.buffer->getNumChannels(); ++channel)
        limitToFinite (block.buffer->getWritePointer (channel, block.startSample), block.numSamples);
}

void MasteringChain::processLimiter (const juce::AudioSourceChannelInfo& block)
{
    if (processingEnabled.load (std::memory_order_relaxed))
        runLimiter (block);
}

void MasteringChain::runLimiter (const juce::AudioSourceChannelInfo& block)
{
    if (limiterRestartRequested.exchange (false, std::memory_order_acq_rel))
        limiter.reset();

    limiter.process (block);
}

bool MasteringChain::hasRunaway (const juce::AudioSourceChannelInfo& block) noexcept
{
    // On the bits, as in limitToFinite: with the sign cleared, a larger
    // magnitude has larger bits, and NaN and the infinities the largest of all.
    constexpr uint32_t signBit = 0x80000000u;
    uint32_t limitBits;
    std::memcpy (&limitBits, &runawayLevel, sizeof (limitBits));
    uint32_t largest = 0;

    for (int channel = 0; channel < block.buffer->getNumChannels(); ++channel)
    {
        const auto* samples = block.buffer->getReadPointer (channel, block.startSample);

        for (int i = 0; i < block.numSamples; ++i)
        {
            uint32_t bits;
            std::memcpy (&bits, samples + i, sizeof (bits));
            largest = juce::jmax (largest, bits & ~signBit);
        }
    }

    return largest > limitBits;
}

void MasteringChain::processLoudnessMeter (const juce::AudioSourceChannelInfo& block)
{
    // The export chain owns a meter but never feeds it.
    if (owner != ChainOwner::exporter)
        loudnessMeter.process (block);
}

void MasteringChain::runModulesBeforeLimiter (const juce::AudioSourceChannelInfo& block)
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

    if (hasRunaway (block))
    {
        block.clearActiveBufferRegion();
        bandSplitter.clearState();
        compressor.clearState();
        toneFilters.clearFilterState();
        limiterRestartRequested.store (true, std::memory_order_release);
    }
}

} // namespace vellicor
