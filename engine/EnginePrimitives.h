// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace vellicor
{

/** Gain to decibels with JUCE's default floor of -100 dB (silence). */
template <typename FloatType>
inline FloatType gainToDecibels (FloatType gain) noexcept
{
    return juce::Decibels::gainToDecibels (gain);
}

/** Decibels to gain; -100 dB or below is silence (gain 0). */
template <typename FloatType>
inline FloatType decibelsToGain (FloatType decibels) noexcept
{
    return juce::Decibels::decibelsToGain (decibels);
}

/** decibelsToGain through exp() instead of pow(): the same value to within a
    rounding step, at a fraction of the cost, for the per-sample gain curves. */
template <typename FloatType>
inline FloatType decibelsToGainFast (FloatType decibels) noexcept
{
    constexpr auto nepersPerDecibel = (FloatType) 0.11512925464970228420; // ln(10) / 20
    return decibels > (FloatType) -100 ? std::exp (decibels * nepersPerDecibel) : (FloatType) 0;
}

/** One-pole smoothing coefficient for a time constant in seconds.
    A time of 0 gives exactly 1, so the follower jumps to its input. */
inline double smoothingCoefficient (double seconds, double sampleRate) noexcept
{
    return 1.0 - std::exp (-1.0 / (seconds * sampleRate));
}

/** Keeps a filter design frequency strictly inside (0, sampleRate / 2).

    The analysis and export chains run at the file's own rate, so a crossover
    or equaliser frequency chosen for a 48 kHz device can reach or pass half
    the rate of a low-rate file. A biquad designed at or above Nyquist has its
    poles on the unit circle and rings or turns into NaN, so every design goes
    through this first. */
inline double safeFilterFrequency (double frequencyHz, double sampleRate) noexcept
{
    constexpr double lowest = 1.0;
    const double highest = sampleRate * 0.49;

    if (! std::isfinite (frequencyHz))
        return highest;

    return juce::jlimit (lowest, highest, frequencyHz);
}

} // namespace vellicor
