// SPDX-License-Identifier: GPL-3.0-or-later
#include "FilterCoefficients.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace vellicor
{

// Builds normalised biquad coefficients for low-pass, high-pass, all-pass, peak and high-shelf
// designs from a sample rate, frequency and Q. Each maker computes its raw terms and returns b0,
// b1, b2, a1, a2 already divided by a0, so a0 is 1 in the stored form. The low-pass, high-pass and
// all-pass makers fold that division into c1; the peak and shelf makers hand six raw terms to
// fromRaw. No maker holds state, and all assert a frequency strictly below half the sample rate.
FilterCoefficients FilterCoefficients::fromRaw (double b0, double b1, double b2, double a0, double a1, double a2) noexcept
{
    // One reciprocal and five multiplies; a0 is dropped because the stored form takes it as 1.
    const double scale = 1.0 / a0;
    return { b0 * scale, b1 * scale, b2 * scale, a1 * scale, a2 * scale };
}

FilterCoefficients FilterCoefficients::makeLowPass (double sampleRate, double frequency, double q) noexcept
{
    jassert (sampleRate > 0.0 && frequency > 0.0 && frequency < sampleRate * 0.5 && q > 0.0);
    // n is the cotangent of pi f / fs. At f = fs / 4, n = 1, so a1 = 0 and c1 = 1 / (2 + 1.4142) ≈
    // 0.2929 for the Butterworth Q.
    const double n = 1.0 / std::tan (juce::MathConstants<double>::pi * frequency / sampleRate);
    const double nSquared = n * n;
    const double c1 = 1.0 / (1.0 + n / q + nSquared);
    return { c1, c1 * 2.0, c1, c1 * 2.0 * (1.0 - nSquared), c1 * (1.0 - n / q + nSquared) };
}

FilterCoefficients FilterCoefficients::makeHighPass (double sampleRate, double frequency, double q) noexcept
{
    jassert (sampleRate > 0.0 && frequency > 0.0 && frequency < sampleRate * 0.5 && q > 0.0);
    // Here n is the tangent rather than its reciprocal, so the same c1 expression serves; with b1
    // = -2 c1, b0 + b1 + b2 = 0 and DC is removed.
    const double n = std::tan (juce::MathConstants<double>::pi * frequency / sampleRate);
    const double nSquared = n * n;
    const double c1 = 1.0 / (1.0 + n / q + nSquared);
    return { c1, c1 * -2.0, c1, c1 * 2.0 * (nSquared - 1.0), c1 * (1.0 - n / q + nSquared) };
}

FilterCoefficients FilterCoefficients::makeAllPass (double sampleRate, double frequency, double q) noexcept
{
    jassert (sampleRate > 0.0 && frequency > 0.0 && frequency < sampleRate * 0.5 && q > 0.0);
    const double n = 1.0 / std::tan (juce::MathConstants<double>::pi * frequency / sampleRate);
    const double nSquared = n * n;
    const double c1 = 1.0 / (1.0 + n / q + nSquared);
    const double a1 = c1 * 2.0 * (1.0 - nSquared);
    const double a2 = c1 * (1.0 - n / q + nSquared);
    // The numerator is the denominator reversed (a2, a1, 1), so the magnitude is 1 at every
    // frequency and only the phase turns.
    return { a2, a1, 1.0, a1, a2 };
}

FilterCoefficients FilterCoefficients::makePeakFilter (double sampleRate, double frequency, double q, float gainFactor) noexcept
{
    jassert (sampleRate > 0.0 && frequency > 0.0 && frequency < sampleRate * 0.5 && q > 0.0);
    // a is the square root of the linear gain. The centre gain works out to a squared, so a
    // gainFactor of 4 gives a = 2 and a gain of 4 at the centre.
    const double a = juce::jmax (0.0f, std::sqrt (gainFactor));
    // Holding the design frequency at 2 Hz or above keeps omega, and with it alpha, above zero.
    const double omega = juce::MathConstants<double>::twoPi * juce::jmax (frequency, 2.0) / sampleRate;
    const double alpha = 0.5 * std::sin (omega) / q;
    const double c2 = -2.0 * std::cos (omega);
    const double alphaTimesA = alpha * a;
    const double alphaOverA = alpha / a;
    return fromRaw (1.0 + alphaTimesA, c2, 1.0 - alphaTimesA, 1.0 + alphaOverA, c2, 1.0 - alphaOverA);
}

FilterCoefficients FilterCoefficients::makeHighShelf (double sampleRate, double frequency, double q, float gainFactor) noexcept
{
    jassert (sampleRate > 0.0 && frequency > 0.0 && frequency < sampleRate * 0.5 && q > 0.0);
    const double a = juce::jmax (0.0f, std::sqrt (gainFactor));
    const double aMinus1 = a - 1.0;
    const double aPlus1 = a + 1.0;
    const double omega = juce::MathConstants<double>::twoPi * juce::jmax (frequency, 2.0) / sampleRate;
    const double cosOmega = std::cos (omega);
    // beta uses the square root of a, the fourth root of the linear gain, with Q setting the
    // shelf's slope.
    const double beta = std::sin (omega) * std::sqrt (a) / q;
    const double aMinus1TimesCos = aMinus1 * cosOmega;
    // The fourth argument, a + 1 - (a - 1) cos omega + beta, is the a0 that fromRaw divides out.
    return fromRaw (a * (aPlus1 + aMinus1TimesCos + beta),
                    a * -2.0 * (aMinus1 + aPlus1 * cosOmega),
                    a * (aPlus1 + aMinus1TimesCos - beta),
                    aPlus1 - aMinus1TimesCos + beta,
                    2.0 * (aMinus1 - aPlus1 * cosOmega),
                    aPlus1 - aMinus1TimesCos - beta);
}

} // namespace vellicor
