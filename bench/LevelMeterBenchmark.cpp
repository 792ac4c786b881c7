// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/MeterState.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace vellicor;

namespace
{
/** measureBlock on one stereo device block: the level meters' whole cost per
    audio callback. The block size is the argument. */
void measureBlock (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::Random random (7);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            block.setSample (c, i, (float) (0.5 * std::sin (0.03 * i * (c + 1)) + 0.1 * (random.nextDouble() - 0.5)));

    MeterState meters;
    meters.updateMeterCoefficients (48000.0);
    MeterState::LimiterGains gains;
    gains.soft = { 0.8, 0.9 };
    gains.hard = { 0.95, 1.0 };

    for (auto _ : state)
    {
        meters.measureBlock (juce::AudioSourceChannelInfo (&block, 0, blockSize), gains);
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}
} // namespace

BENCHMARK (measureBlock)->Arg (64)->Arg (512)->Arg (4096);

BENCHMARK_MAIN();
