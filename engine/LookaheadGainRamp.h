// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vellicor
{

/** Turns a sequence of gains that may step from one sample to the next into
    one that moves in straight ramps, never above the gain it was asked for
    around each sample.

    Each gain asked for is held as a minimum over a window of holdLength
    samples on either side of it, then averaged over rampLength samples. The
    result for a sample is therefore at most the smallest gain asked for
    within holdLength samples of it, and it reaches that gain by a linear ramp
    of rampLength samples that starts before the window. A gain that steps
    inside the few samples around a peak makes inter-sample peaks of its own
    when the signal is interpolated; a ramp does not.

    The result lags the gains asked for by getDelay() samples: the value
    process() returns belongs to the gain asked for getDelay() calls before.
    Where every gain within reach is exactly 1, the result is exactly 1.

    prepare() allocates; reset() and process() do not. */
class LookaheadGainRamp
{
public:
    void prepare (int rampLength, int holdLength);

    /** As if every gain so far had been 1. */
    void reset() noexcept;

    /** Takes the next gain asked for (at most 1) and returns the smoothed
        gain of the sample getDelay() calls back. */
    double process (double gain) noexcept
    {
        // Nothing below 1 within reach: the common case, kept short.
        if (gain >= 1.0 && count == 0 && belowOne == 0)
        {
            ++index;
            averagePosition = averagePosition + 1 == rampLength ? 0 : averagePosition + 1;
            return 1.0;
        }

        return processReduced (gain);
    }

    int getDelay() const noexcept { return rampLength - 1 + holdLength; }

private:
    double processReduced (double gain) noexcept;

    int rampLength = 1;
    int holdLength = 0;
    int windowLength = 1; // the minimum's window: rampLength + 2 holdLength

    // The moving minimum keeps the gains that can still be a window's
    // minimum, rising from front to back, in a ring of windowLength entries.
    std::vector<double> minimumValues;
    std::vector<juce::int64> minimumIndices;
    int front = 0;
    int count = 0;
    juce::int64 index = 0;

    // The moving average of the minima, with the number of them below 1 so
    // that a window of ones gives exactly 1.
    std::vector<double> averaged;
    int averagePosition = 0;
    int belowOne = 0;
    double sum = 0.0;
};

} // namespace vellicor
