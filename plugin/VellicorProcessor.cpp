// SPDX-License-Identifier: GPL-3.0-or-later
#include "VellicorProcessor.h"

#include "VellicorEditor.h"
#include "params/ParameterFile.h"

namespace vellicor
{

VellicorProcessor::VellicorProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    // Until a host prepares the plugin, the latency of the default rate.
    setLatencySamples (latencyAtRate (ParameterFile::defaultSampleRate));
}

VellicorProcessor::~VellicorProcessor() = default;

int VellicorProcessor::latencyAtRate (double sampleRate)
{
    TruePeakLimiter limiter;
    limiter.setAlwaysDelayed (true);
    limiter.prepare (0.0, limiterOff, 8.0, -4.0, -1.0, sampleRate, 1);
    return limiter.getLatencySamples();
}

//==============================================================================
void VellicorProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const int maxBlock = juce::jmax (1, maximumExpectedSamplesPerBlock);
    applier.prepare (sampleRate, maxBlock, stateHandoff.read (hostParameters));
    dryDelay.prepare (chain.getLatencySamples());
    dry.setSize (LatencyDelay::maxChannels, maxBlock);
    dryMixStep = 1.0f / (float) juce::jmax (1, juce::roundToInt (bypassFadeMs * 0.001 * sampleRate));
    meters.updateMeterCoefficients (sampleRate);
    setLatencySamples (chain.getLatencySamples());
    prepared = true;
    firstBlock = true;
}

void VellicorProcessor::releaseResources() {}

bool VellicorProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();

    return input == output && (output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo());
}

//==============================================================================
void VellicorProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // The processed signal; after a bypass it fades back in from the delayed
    // input, with the chain's filters already holding the recent audio.
    process (buffer, false);
}

void VellicorProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // The chain goes on running on the input, so that it holds the recent
    // audio when the bypass ends; the output fades to the delayed input.
    process (buffer, true);
}

void VellicorProcessor::process (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept
{
    juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();

    // A host may call before it prepares the plugin: there is nothing to run yet.
    if (! prepared)
    {
        buffer.clear();
        return;
    }

    if (firstBlock)
    {
        dryMix = bypassed ? 1.0f : 0.0f;
        firstBlock = false;
    }

    const int numChannels = juce::jmin (buffer.getNumChannels(), getMainBusNumOutputChannels(), LatencyDelay::maxChannels);
    applier.apply (stateHandoff.read (hostParameters), numSamples);

    const int maxBlock = chain.getMaxBlockSize();
    float* channels[LatencyDelay::maxChannels] {};

    // A host may hand over more than it announced: the chain runs over
    // slices of at most the prepared length, each a view of the host buffer.
    for (int done = 0; done < numSamples;)
    {
        const int length = juce::jmin (maxBlock, numSamples - done);

        for (int c = 0; c < numChannels; ++c)
            channels[c] = buffer.getWritePointer (c, done);

        processSlice (channels, numChannels, length, bypassed);
        done += length;
    }
}

void VellicorProcessor::processSlice (float* const* channels, int numChannels, int numSamples, bool bypassed) noexcept
{
    // The input, made safe as the chain makes it safe, and delayed as the
    // chain's output is: what the bypass plays.
    for (int c = 0; c < numChannels; ++c)
    {
        dry.copyFrom (c, 0, channels[c], numSamples);
        MasteringChain::limitToFinite (dry.getWritePointer (c), numSamples);
    }

    juce::AudioBuffer<float> delayed (dry.getArrayOfWritePointers(), numChannels, numSamples);
    dryDelay.process (delayed, numSamples);

    juce::AudioBuffer<float> slice (channels, numChannels, numSamples);
    const juce::AudioSourceChannelInfo block (&slice, 0, numSamples);
    chain.processModules (block);

    // Fade towards the delayed input while bypassed, towards the processed
    // signal otherwise; once there, the output is that signal alone.
    const float target = bypassed ? 1.0f : 0.0f;
    float mix = dryMix;

    if (dryMix == target)
    {
        if (bypassed)
            for (int c = 0; c < numChannels; ++c)
                slice.copyFrom (c, 0, delayed, c, 0, numSamples);
    }
    else
    {
        for (int c = 0; c < numChannels; ++c)
        {
            auto* out = channels[c];
            const auto* in = delayed.getReadPointer (c);
            mix = dryMix;

            for (int i = 0; i < numSamples; ++i)
            {
                mix = bypassed ? juce::jmin (1.0f, mix + dryMixStep) : juce::jmax (0.0f, mix - dryMixStep);
                out[i] += (in[i] - out[i]) * mix;
            }
        }
    }

    dryMix = mix;

    // The meters show what the host hears.
    MeterState::LimiterGains gains;

    for (int c = 0; c < MeterState::numChannels; ++c)
    {
        gains.soft[(size_t) c] = chain.limiter.getSoftGain (c);
        gains.hard[(size_t) c] = chain.limiter.getHardGain (c);
    }

    meters.measureBlock (block, gains);
    chain.processLoudnessMeter (block);
}

//==============================================================================
juce::AudioProcessorEditor* VellicorProcessor::createEditor()
{
    return new VellicorEditor (*this);
}

void VellicorProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto bytes = ParameterFile::encode (hostParameters.read());
    destData.replaceAll (bytes.data(), bytes.size());
}

void VellicorProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The EQ frequencies keep what the file holds up to the highest rate;
    // the chain applies them at most at half its own.
    const auto values = ParameterFile::decode (data, (size_t) juce::jmax (0, sizeInBytes), ParameterTable::highestSampleRate);

    // The audio thread runs with the old set until the new one is complete.
    stateHandoff.load (values, hostParameters);
}

} // namespace vellicor

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new vellicor::VellicorProcessor();
}
