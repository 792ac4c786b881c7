// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/HalfBandUpsampler.h"

#include <juce_dsp/juce_dsp.h>

#include <benchmark/benchmark.h>

using namespace vellicor;

namespace
{
constexpr int numChannels = 2;
constexpr int blockSize = 1024;
// 16 source blocks are cycled, so consecutive iterations see different input.
constexpr int numSourceBlocks = 16;

juce::AudioBuffer<float> programme()
{
    // A sine per channel plus noise within ±0.2, from a fixed seed, so both benchmarks read
    // identical samples.
    juce::AudioBuffer<float> buffer (numChannels, blockSize * numSourceBlocks);
    juce::Random random (11);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, (float) (0.5 * std::sin (0.031 * i * (c + 1)) + 0.4 * (random.nextDouble() - 0.5)));

    return buffer;
}

/** juce::dsp::Oversampling<float>, 3 equiripple FIR stages, upsampling only: one stereo block of 1024 per iteration. */
void juceOversamplingUp (benchmark::State& state)
{
    const auto source = programme();
    // A factor of 3 is three 2x stages, 8x in all; the two false flags turn off JUCE's
    // maximum-quality filters and integer latency.
    juce::dsp::Oversampling<float> oversampling (numChannels, 3, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple,
                                                 false, false);
    // Sizes the internal buffers for blocks up to blockSize; it must come before the first
    // processSamplesUp.
    oversampling.initProcessing (blockSize);
    int block = 0;

    for (auto _ : state)
    {
        // Wraps the block-th slice of source, starting at frame block * 1024, without copying it.
        const juce::dsp::AudioBlock<const float> input (source.getArrayOfReadPointers(), numChannels,
                                                        (size_t) (block * blockSize), blockSize);
        // Only the upward path is timed; processSamplesDown is never called.
        auto output = oversampling.processSamplesUp (input);
        benchmark::DoNotOptimize (output.getChannelPointer (0));
        benchmark::ClobberMemory();
        block = (block + 1) % numSourceBlocks;
    }

    // Counts input frames, not upsampled ones, so the two benchmarks report per source sample and
    // compare directly.
    state.SetItemsProcessed (state.iterations() * blockSize);
}

/** HalfBandUpsampler on the same blocks. */
void halfBandUpsampler (benchmark::State& state)
{
    const auto source = programme();
    HalfBandUpsampler upsampler;
    upsampler.prepare (numChannels, blockSize);
    int block = 0;

    for (auto _ : state)
    {
        // One read pointer per channel, both at the same block offset, since process takes an
        // array of channel pointers.
        const float* input[] = { source.getReadPointer (0, block * blockSize), source.getReadPointer (1, block * blockSize) };
        upsampler.process (input, numChannels, blockSize);
        // Reading channel 0 of the upsampled output keeps the call from being optimised away.
        benchmark::DoNotOptimize (upsampler.getOutput (0));
        benchmark::ClobberMemory();
        block = (block + 1) % numSourceBlocks;
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}
} // namespace

BENCHMARK (juceOversamplingUp)->Unit (benchmark::kMicrosecond);
BENCHMARK (halfBandUpsampler)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
