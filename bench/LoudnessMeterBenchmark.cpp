// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/LoudnessMeter.h"

#include <benchmark/benchmark.h>

using namespace vellicor;

namespace
{
// The same test signal as the chain benchmark, but with seed 11.
juce::AudioBuffer<float> programme (int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    juce::Random random (11);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, (float) (0.3 * std::sin (0.05 * i * (c + 1)) + 0.2 * (random.nextDouble() - 0.5)));

    return buffer;
}

/** Seconds of 44.1 kHz stereo audio the meter alone measures per second of CPU, blocks of 1024. */
void meterRealtimeFactor (benchmark::State& state)
{
    constexpr double rate = 44100.0;
    constexpr int blockSize = 1024;

    LoudnessMeter meter;
    meter.prepare (blockSize, rate);

    auto source = programme (blockSize * 64);
    int position = 0;
    int64_t frames = 0;

    for (auto _ : state)
    {
        // The meter reads straight from source at the current offset, so, unlike the chain
        // benchmark, no block is copied per iteration.
        meter.process (juce::AudioSourceChannelInfo (&source, position, blockSize));
        // Reading a result keeps the meter's work from being optimised away.
        benchmark::DoNotOptimize (meter.getMaxTruePeakDb());
        // The position wraps after the 64th block, back to frame 0.
        position = (position + blockSize) % source.getNumSamples();
        frames += blockSize;
    }

    // Audio seconds per CPU second: 100 means the meter keeps up with 100 streams of real time.
    state.counters["realtime"] = benchmark::Counter ((double) frames / rate, benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (meterRealtimeFactor)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
