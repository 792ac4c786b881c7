// SPDX-License-Identifier: GPL-3.0-or-later
#include "TruePeakGuard.h"

#include "params/ParameterSet.h"

namespace vellicor
{

void TruePeakGuard::prepare (double limitDb, double limiterReleaseIndex, double sampleRate, int maxBlockSize)
{
    // The hard stage takes its own margin off the limit it is given.
    limiter.prepare (0.0, limiterHard, limiterReleaseIndex, 0.0, limitDb - marginDb + TruePeakLimiter::hardLimitMarginDb,
                     sampleRate, maxBlockSize);
}

void TruePeakGuard::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    juce::AudioBuffer<float> buffer (channels, juce::jmin (numChannels, (int) TruePeakLimiter::maxChannels), numSamples);
    limiter.processHardStageOnly (juce::AudioSourceChannelInfo (&buffer, 0, numSamples));
}

double TruePeakGuard::getSmallestGain() const noexcept
{
    return juce::jmin (limiter.getHardGain (0), limiter.getHardGain (1));
}

} // namespace vellicor
