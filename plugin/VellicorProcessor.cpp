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
    applier.prepare (sampleRate, maxBlock, hostParameters.read());
    bypassDelay.prepare (chain.getLatencySamples());
    meters.updateMeterCoefficients (sampleRate);
    setLatencySamples (chain.getLatencySamples());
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
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const int numChannels = juce::jmin (buffer.getNumChannels(), getMainBusNumOutputChannels(), 2);

    if (wasBypassed)
    {
        // The chain's filters and delay line still hold the audio before the
        // bypass; it starts again from silence, as the bypass delay did.
        chain.limiter.reset();
        wasBypassed = false;
    }

    applier.apply (hostParameters.read(), numSamples);
    processSlices (buffer, numChannels, numSamples);
}

void VellicorProcessor::processSlices (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    const int maxBlock = chain.getMaxBlockSize();
    float* channels[2] {};

    // A host may hand over more than it announced: the chain runs over
    // slices of at most the prepared length, each a view of the host buffer.
    for (int done = 0; done < numSamples;)
    {
        const int length = juce::jmin (maxBlock, numSamples - done);

        for (int c = 0; c < numChannels; ++c)
            channels[c] = buffer.getWritePointer (c, done);

        juce::AudioBuffer<float> slice (channels, numChannels, length);
        const juce::AudioSourceChannelInfo block (&slice, 0, length);
        chain.processModules (block);

        MeterState::LimiterGains gains;

        for (int c = 0; c < MeterState::numChannels; ++c)
        {
            gains.soft[(size_t) c] = chain.limiter.getSoftGain (c);
            gains.hard[(size_t) c] = chain.limiter.getHardGain (c);
        }

        meters.measureBlock (block, gains);
        chain.processLoudnessMeter (block);
        done += length;
    }
}

void VellicorProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int numSamples = buffer.getNumSamples();

    if (! wasBypassed)
    {
        bypassDelay.reset();
        wasBypassed = true;
    }

    // Non-finite input is made safe as the chain does it, also in its own
    // bypass; then the same delay as the chain's, so the host's compensation holds.
    for (int c = 0; c < juce::jmin (buffer.getNumChannels(), 2); ++c)
        MasteringChain::limitToFinite (buffer.getWritePointer (c), numSamples);

    bypassDelay.process (buffer, numSamples);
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
    hostParameters.write (values);
}

} // namespace vellicor

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new vellicor::VellicorProcessor();
}
