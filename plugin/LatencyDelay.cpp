// SPDX-License-Identifier: GPL-3.0-or-later
#include "LatencyDelay.h"

namespace vellicor
{

void LatencyDelay::prepare (int delaySamples)
{
    // A negative delay becomes 0, and process() then leaves the buffer untouched.
    delay = juce::jmax (0, delaySamples);

    for (auto& line : lines)
        line.assign ((size_t) delay, 0.0f);

    position = 0;
}

void LatencyDelay::reset() noexcept
{
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);

    position = 0;
}

void LatencyDelay::process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    if (delay == 0 || numSamples <= 0)
        return;

    const int numChannels = juce::jmin (buffer.getNumChannels(), maxChannels);
    int end = position;

    for (int c = 0; c < numChannels; ++c)
    {
        auto* samples = buffer.getWritePointer (c);
        auto& line = lines[(size_t) c];
        int p = position;

        for (int i = 0; i < numSamples; ++i)
        {
            // The sample read is the one written delay samples earlier. With delay 3, input a, b,
            // c, d comes out as 0, 0, 0, a.
            const float delayed = line[(size_t) p];
            line[(size_t) p] = samples[i];
            samples[i] = delayed;
            p = p + 1 == delay ? 0 : p + 1;
        }

        // Every channel advances by numSamples from the same start, so all of them end at the same
        // p.
        end = p;
    }

    // A mono buffer leaves the second line as it was; both share one position.
    position = end;
}

} // namespace vellicor
