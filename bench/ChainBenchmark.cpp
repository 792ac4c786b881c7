// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/MasteringChain.h"

#include "BenchmarkParameters.h"

#include <benchmark/benchmark.h>

using namespace vellicor;

namespace
{
// The fixed seed 7 gives every run the same samples: a sine per channel, with channel 1 at twice
// channel 0's frequency, plus noise within ±0.1.
juce::AudioBuffer<float> programme (int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    juce::Random random (7);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, (float) (0.3 * std::sin (0.05 * i * (c + 1)) + 0.2 * (random.nextDouble() - 0.5)));

    return buffer;
}

/** Seconds of 44.1 kHz stereo audio processed per second of CPU, blocks of 1024.
    The export chain runs the modules only; the analysis chain also feeds the
    loudness meter. */
void chainRealtimeFactor (benchmark::State& state, ChainOwner owner)
{
    constexpr double rate = 44100.0;
    constexpr int blockSize = 1024;

    MasteringChain chain (owner);
    chain.prepare (rate, blockSize, bench::everyStageOn());

    // 64 blocks of 1024, or 65536 frames, are replayed in a loop, so the input keeps varying
    // without growing memory.
    const auto source = programme (blockSize * 64);
    juce::AudioBuffer<float> block (2, blockSize);
    int position = 0;
    int64_t frames = 0;

    for (auto _ : state)
    {
        // The block is copied fresh each time because process works in place; processing source
        // directly would feed already processed audio back in on the next lap.
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, source, c, position, blockSize);

        chain.process (juce::AudioSourceChannelInfo (&block, 0, blockSize));
        benchmark::DoNotOptimize (block.getReadPointer (0));
        position = (position + blockSize) % source.getNumSamples();
        frames += blockSize;
    }

    // kIsRate divides audio seconds by CPU time, so a value of 100 means 100 seconds of audio per
    // CPU second.
    state.counters["realtime"] = benchmark::Counter ((double) frames / rate, benchmark::Counter::kIsRate);
}
} // namespace

// The two captures differ only in the owner the chain is built with.
BENCHMARK_CAPTURE (chainRealtimeFactor, chainOnly, ChainOwner::exporter)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (chainRealtimeFactor, chainAndMeter, ChainOwner::analysis)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
