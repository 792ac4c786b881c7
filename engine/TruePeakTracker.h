// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "HalfBandUpsampler.h"

#include <vector>

namespace vellicor
{

/** The largest true peak of a stream so far, estimated as the loudness meter
    estimates it (each channel upsampled 8x, the largest magnitude). For
    measuring what a run writes or hands on, block by block.

    prepare() allocates; reset() and process() do not. */
class TruePeakTracker
{
public:
    void prepare (int numChannels, int maxBlockSize);
    void reset() noexcept;

    /** Takes numSamples of each of the first numChannels channels; blocks
        longer than the prepared size are taken in parts. */
    void process (const float* const* channels, int numChannels, int numSamples) noexcept;

    /** The same for one channel's samples. */
    void processChannel (int channel, const float* samples, int numSamples) noexcept;

    /** The largest true peak so far, as a linear magnitude (0 before any audio). */
    float getMaxTruePeak() const noexcept { return maxTruePeak; }

    /** The same in dBTP (-100 for silence). */
    double getMaxTruePeakDb() const noexcept;

private:
    std::vector<HalfBandUpsampler> upsamplers;
    std::vector<float> peaks;
    float maxTruePeak = 0.0f;
};

} // namespace vellicor
