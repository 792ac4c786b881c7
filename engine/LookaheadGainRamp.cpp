// SPDX-License-Identifier: GPL-3.0-or-later
#include "LookaheadGainRamp.h"

namespace vellicor
{

void LookaheadGainRamp::prepare (int newRampLength, int newHoldLength)
{
    rampLength = juce::jmax (1, newRampLength);
    holdLength = juce::jmax (0, newHoldLength);
    windowLength = rampLength + 2 * holdLength;
    minimumValues.assign ((size_t) windowLength, 1.0);
    minimumIndices.assign ((size_t) windowLength, 0);
    averaged.assign ((size_t) rampLength, 1.0);
    reset();
}

void LookaheadGainRamp::reset() noexcept
{
    front = 0;
    count = 0;
    index = 0;
    std::fill (averaged.begin(), averaged.end(), 1.0);
    averagePosition = 0;
    belowOne = 0;
    sum = (double) rampLength;
}

double LookaheadGainRamp::processReduced (double gain) noexcept
{
    // Moving minimum over the last windowLength gains. Gains of 1 are never
    // stored: an empty ring means every gain in the window was 1.
    const int capacity = windowLength;

    // The gain that leaves the window goes first, so the ring never holds
    // more than the window.
    if (count > 0 && minimumIndices[(size_t) front] <= index - capacity)
    {
        front = front + 1 == capacity ? 0 : front + 1;
        --count;
    }

    while (count > 0 && minimumValues[(size_t) ((front + count - 1) % capacity)] >= gain)
        --count;

    if (gain < 1.0)
    {
        const int back = (front + count) % capacity;
        minimumValues[(size_t) back] = gain;
        minimumIndices[(size_t) back] = index;
        ++count;
    }

    ++index;
    const double minimum = count > 0 ? minimumValues[(size_t) front] : 1.0;

    // Moving average of the minima over rampLength samples.
    auto& oldest = averaged[(size_t) averagePosition];
    belowOne += (minimum < 1.0 ? 1 : 0) - (oldest < 1.0 ? 1 : 0);
    sum += minimum - oldest;
    oldest = minimum;
    averagePosition = averagePosition + 1 == rampLength ? 0 : averagePosition + 1;

    if (belowOne == 0)
    {
        sum = (double) rampLength; // a window of ones: exact again, whatever rounding came before
        return 1.0;
    }

    return juce::jmin (1.0, sum / (double) rampLength);
}

} // namespace vellicor
