// SPDX-License-Identifier: GPL-3.0-or-later
// The plugin's processor as a host runs it: 48 kHz, stereo, blocks of 64
// frames, every stage on. Reports the share of one core the plugin takes.

#include "params/ParameterFile.h"
#include "plugin/VellicorProcessor.h"

#include "BenchmarkParameters.h"

#include <benchmark/benchmark.h>

using namespace vellicor;

namespace
{
/** Every stage on, and loud enough that both limiter stages work. */
ParameterSet everythingOn()
{
    auto p = bench::everyStageOn();
    p.masterVolumeDb = 4.0;
    return p;
}

void pluginShareOfOneCore (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 64;
    const juce::ScopedJuceInitialiser_GUI juce;

    VellicorProcessor processor;
    const auto bytes = ParameterFile::encode (everythingOn());
    processor.setStateInformation (bytes.data(), (int) bytes.size());
    processor.setPlayConfigDetails (2, 2, rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> source (2, blockSize * 750);
    juce::Random random (5);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < source.getNumSamples(); ++i)
            source.setSample (c, i, (float) (0.3 * std::sin (0.05 * i * (c + 1)) + 0.2 * (random.nextDouble() - 0.5)));

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    int position = 0;
    int64_t frames = 0;

    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, source, c, position, blockSize);

        processor.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        position = (position + blockSize) % source.getNumSamples();
        frames += blockSize;
    }

    // CPU seconds per second of audio: the share of one core.
    state.counters["coreShare"] = benchmark::Counter ((double) frames / rate, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    processor.releaseResources();
}
} // namespace

BENCHMARK (pluginShareOfOneCore)->MinTime (2.0);

BENCHMARK_MAIN();
