// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace vellicor
{

/** Delays up to two channels by a fixed number of samples: what the host's
    bypass runs, so that a bypassed plugin keeps the latency it reports. */
class LatencyDelay
{
public:
    static constexpr int maxChannels = 2;

    LatencyDelay() = default;

    /** Sets the delay and clears the line. Allocates. */
    void prepare (int delaySamples);

    /** Clears the line. */
    void reset() noexcept;

    /** Delays the first numSamples of each channel in place. No allocation. */
    void process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    int getDelaySamples() const noexcept { return delay; }

private:
    int delay = 0;
    std::array<std::vector<float>, maxChannels> lines;
    int position = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LatencyDelay)
};

} // namespace vellicor
