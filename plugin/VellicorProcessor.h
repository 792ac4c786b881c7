// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "HostParameters.h"
#include "LatencyDelay.h"
#include "ParameterApplier.h"
#include "StateHandoff.h"
#include "engine/MasteringChain.h"
#include "playback/MeterState.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vellicor
{

/** Vellicor in a plugin host: one mastering chain, driven by the 28 host
    parameters, with the state of a parameter file.

    The chain's output always carries the limiter's look-ahead, also while
    the hard stage is off and while the host bypasses the plugin, so the
    latency reported to the host depends on the sample rate alone.

    A host's bypass is seamless: the chain and a delay line of its latency
    both run on every block, bypassed or not, and the output fades between
    the processed signal and the delayed input over bypassFadeMs (linearly,
    so that it never passes the larger of the two). The chain's filters
    therefore hold the recent input whenever they come back.

    processBlock() allocates nothing and takes no lock beyond the chain's
    filter sections' own: it reads the parameters, hands what changed to the
    chain, and runs the chain over slices of at most the prepared length.
    Until the plugin is prepared it outputs silence. */
class VellicorProcessor : public juce::AudioProcessor
{
public:
    VellicorProcessor();
    ~VellicorProcessor() override;

    //==========================================================================
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    //==========================================================================
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    const juce::String getName() const override { return JucePlugin_Name; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    /** The state is the 196 bytes of a parameter file, so that a host's preset,
        a .mem file of the application and the command line's output can
        stand in for each other. */
    void getStateInformation (juce::MemoryBlock& destData) override;

    /** Reads any bytes as a parameter file is read: what is missing keeps its
        default and every value is limited to its range. */
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==========================================================================
    /** The latency at a sample rate: the limiter's look-ahead there. */
    static int latencyAtRate (double sampleRate);

    /** How long the output takes to fade to the bypass and back. */
    static constexpr double bypassFadeMs = 5.0;

    /** The values the chain runs with (the audio thread, or while it is idle). */
    const ParameterSet& getAppliedParameters() const noexcept { return applier.getApplied(); }

    HostParameters& getHostParameters() noexcept { return hostParameters; }
    const MasteringChain& getChain() const noexcept { return chain; }
    MasteringChain& getChain() noexcept { return chain; }
    MeterState& getMeters() noexcept { return meters; }

private:
    void process (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept;
    void processSlice (float* const* channels, int numChannels, int numSamples, bool bypassed) noexcept;

    MasteringChain chain { ChainOwner::plugin };
    ParameterApplier applier { chain };
    HostParameters hostParameters { *this };
    StateHandoff stateHandoff;
    LatencyDelay dryDelay;
    juce::AudioBuffer<float> dry; // the input of a slice, then delayed by the latency
    MeterState meters;
    float dryMix = 0.0f;     // 0: the processed signal, 1: the delayed input
    float dryMixStep = 1.0f; // per sample, while fading
    bool prepared = false;
    bool firstBlock = true; // since prepared: it starts with its own signal, both paths being silent until then

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VellicorProcessor)
};

} // namespace vellicor
