// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace vellicor
{

/** One second-order section's coefficients, normalised by a0, in double
    precision: b0, b1, b2 (feed-forward) and a1, a2 (feedback).

    The designs are the bilinear-transform forms of JUCE's IIRCoefficients
    (Butterworth Q 1/sqrt 2 by default), computed and kept in double precision:
    rounded to single precision, the poles of a 50 Hz section at 96 kHz move
    enough to tilt a crossover's summed response by a tenth of a decibel. */
struct FilterCoefficients
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;

    static constexpr double butterworthQ = 0.70710678118654752440;

    /** From raw coefficients, normalised by a0. */
    static FilterCoefficients fromRaw (double b0, double b1, double b2, double a0, double a1, double a2) noexcept;

    static FilterCoefficients makeLowPass (double sampleRate, double frequency, double q = butterworthQ) noexcept;
    static FilterCoefficients makeHighPass (double sampleRate, double frequency, double q = butterworthQ) noexcept;
    static FilterCoefficients makeAllPass (double sampleRate, double frequency, double q = butterworthQ) noexcept;

    /** Peak (bell) filter; gainFactor is the linear gain at the centre. */
    static FilterCoefficients makePeakFilter (double sampleRate, double frequency, double q, float gainFactor) noexcept;

    /** High shelf; gainFactor is the linear gain of the shelf. */
    static FilterCoefficients makeHighShelf (double sampleRate, double frequency, double q, float gainFactor) noexcept;
};

} // namespace vellicor
