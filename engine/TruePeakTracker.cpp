// SPDX-License-Identifier: GPL-3.0-or-later
#include "TruePeakTracker.h"

#include "EnginePrimitives.h"
#include "TruePeakLimiter.h"

namespace vellicor
{

void TruePeakTracker::prepare (int numChannels, int maxBlockSize)
{
    // Each channel gets its own mono upsampler, so filter state never mixes between channels; a
    // negative count gives none.
    upsamplers = std::vector<HalfBandUpsampler> ((size_t) juce::jmax (0, numChannels));

    for (auto& upsampler : upsamplers)
        upsampler.prepare (1, maxBlockSize);

    // The scratch holds at least one value: a size of 0 would make the chunk loop in
    // processChannel() advance by 0 and never end.
    peaks.assign ((size_t) juce::jmax (1, maxBlockSize), 0.0f);
    reset();
}

void TruePeakTracker::reset() noexcept
{
    for (auto& upsampler : upsamplers)
        upsampler.reset();

    maxTruePeak = 0.0f;
}

void TruePeakTracker::process (const float* const* channels, int numChannels, int numSamples) noexcept
{
    for (int c = 0; c < numChannels; ++c)
        processChannel (c, channels[c], numSamples);
}

void TruePeakTracker::processChannel (int channel, const float* samples, int numSamples) noexcept
{
    // Channels outside the prepared count are ignored.
    if (! juce::isPositiveAndBelow (channel, (int) upsamplers.size()))
        return;

    const int maxBlock = (int) peaks.size();

    for (int start = 0; start < numSamples; start += maxBlock)
    {
        const int n = juce::jmin (maxBlock, numSamples - start);
        TruePeakLimiter::measureTruePeaks (upsamplers[(size_t) channel], samples + start, peaks.data(), n);
        // The maximum runs across all calls and channels until reset().
        maxTruePeak = juce::jmax (maxTruePeak, juce::FloatVectorOperations::findMaximum (peaks.data(), n));
    }
}

double TruePeakTracker::getMaxTruePeakDb() const noexcept
{
    return (double) gainToDecibels (maxTruePeak);
}

} // namespace vellicor
