// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace vellicor
{

/** 8x upsampler made of three 2x half-band equiripple FIR stages.

    Its output matches juce::dsp::Oversampling<float>::processSamplesUp for an
    oversampler built as (numChannels, 3, filterHalfBandFIREquiripple,
    isMaxQuality = false, useIntegerLatency = false): same filters, same
    arithmetic per output sample, in the same order. It differs only in how it
    gets there: each stage keeps a linear history of its input (the previous
    block's tail followed by the current block), so nothing is shifted per
    sample; only the non-zero taps are visited, symmetric pairs are summed
    before the multiply, and the even outputs are computed a tile at a time so
    that the compiler can vectorise across output samples.

    prepare() allocates; reset() and process() do not. */
class HalfBandUpsampler
{
public:
    static constexpr int numStages = 3;
    static constexpr int factor = 1 << numStages;

    HalfBandUpsampler();

    /** Sizes the histories and the output for up to maxBlockSize input samples
        per channel, then clears the state. */
    void prepare (int numChannels, int maxBlockSize);

    /** Clears the filter histories, as if the input had always been silent. */
    void reset() noexcept;

    /** Upsamples numSamples (at most the prepared block size) of each of the
        first numChannels (at most the prepared count) channels, writing
        factor * numSamples samples per channel to getOutput(). */
    void process (const float* const* input, int numChannels, int numSamples) noexcept;

    /** The last block's upsampled samples for a channel. */
    const float* getOutput (int channel) const noexcept { return channels[(size_t) channel].output.data(); }

    int getNumChannels() const noexcept { return (int) channels.size(); }
    int getMaxBlockSize() const noexcept { return maxBlockSize; }

    /** Delay at the input rate, computed as JUCE's oversampler reports it:
        each stage's up and down filter orders, halved, scaled to the input rate.
        The down filters are never run here but are part of that figure. */
    static float getLatencyInSamples();

    /** The delay of the upsampled signal itself, at the input rate: input
        sample n lies at upsampled position factor * (n + this delay). The
        filters are symmetric, so every frequency is delayed alike. */
    static double getUpsamplingDelayInSamples();

    /** The vector kernels of the filter stages: the portable one (SSE2 on
        x86-64), AVX2 and AVX-512. All give the same samples, bit for bit. */
    enum class Kernel
    {
        portable,
        avx2,
        avx512
    };

    /** The kernel in use: the widest this processor runs, unless setKernel()
        chose another. */
    static Kernel getKernel() noexcept;

    /** Makes every upsampler use this kernel (tests and benchmarks compare
        them); false, with nothing changed, when the processor cannot run it.
        Not while any upsampler processes. */
    static bool setKernel (Kernel kernel) noexcept;

private:
    /** One 2x stage's filter, reduced to the taps that are used. */
    struct StageFilter
    {
        std::vector<float> pairCoefficients; // applied to sums of two history samples
        float centreCoefficient = 0.0f;      // forms the odd output on its own
        int historyLength = 0;               // input samples kept from the previous block
        int centreOffset = 0;                // history position read by the odd output
    };

    struct Design
    {
        std::array<StageFilter, numStages> stages;
        float latency = 0.0f;
        double upsamplingDelay = 0.0;
    };

    struct ChannelState
    {
        // Per stage: historyLength old samples, then the current block's input.
        std::array<std::vector<float>, numStages> history;
        std::vector<float> output;
    };

    static const Design& getDesign();
    static void processStage (const StageFilter& filter, float* history, int numInput, float* output) noexcept;

    const Design& design;
    std::vector<ChannelState> channels;
    int maxBlockSize = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalfBandUpsampler)
};

} // namespace vellicor
