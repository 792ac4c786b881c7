// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace vellicor
{

/** A peak follower with separate attack and release coefficients and an
    optional hold after every rise. All arithmetic is double precision.

    The fields are set one by one by the module that owns the follower. */
struct EnvelopeFollower
{
    double value = 0.0;
    double attack = 0.0;
    double release = 0.0;
    double holdSamples = 0.0;
    double holdCounter = 0.0;

    /** Advances the follower by one input sample and returns the new value. */
    inline double step (double input) noexcept
    {
        const double difference = input - value;

        if (difference > 0.0)
        {
            value += difference * attack;
            holdCounter = holdSamples;
        }
        else if (holdCounter > 0.0)
        {
            holdCounter -= 1.0;
        }
        else
        {
            value += difference * release;
        }

        return value;
    }

    /** Restarts the follower at a given value with a full hold pending. */
    void reset (double startValue) noexcept
    {
        value = startValue;
        holdCounter = holdSamples;
    }
};

} // namespace vellicor
