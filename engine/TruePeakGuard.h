// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TruePeakLimiter.h"

namespace vellicor
{

/** The last stage before a signal is written: keeps its true peak at or
    below a limit at the rate it is written at, after any sample-rate
    conversion, which rebuilds inter-sample peaks that the chain's limiter
    had kept down at the source's rate.

    It is the limiter's hard stage alone, at unity volume: an 8x true-peak
    estimate, a look-ahead gain that ramps instead of stepping, the chain's
    release, and the signal delayed by getLatencySamples(). It aims marginDb
    below the limit, so that the last bit of overshoot its ramps can leave
    and the rounding to integer codes (with dither) stay under the limit too;
    that is half the limiter's own margin, so a signal the chain's limiter
    kept at the limit at this rate passes untouched. Where the signal's true
    peak stays below the aim, the output is the input delayed, bit for bit:
    nothing clips, nothing else changes. */
class TruePeakGuard
{
public:
    static constexpr double marginDb = 0.5 * TruePeakLimiter::hardLimitMarginDb;

    /** Allocates; limitDb is the true-peak level to keep (dBTP). */
    void prepare (double limitDb, double limiterReleaseIndex, double sampleRate, int maxBlockSize);

    void reset() { limiter.reset(); }

    /** Processes numSamples (at most the prepared block size) of up to two channels in place. */
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

    int getLatencySamples() const noexcept { return limiter.getLatencySamples(); }

    /** The smallest gain of the last block, over its channels. */
    double getSmallestGain() const noexcept;

private:
    TruePeakLimiter limiter;
};

} // namespace vellicor
