#include "FilterSection.h"

namespace vellicor
{

void FilterSection::setCoefficients (const FilterCoefficients& newCoefficients) noexcept
{
    const juce::SpinLock::ScopedLockType sl (lock);
    coefficients = newCoefficients;
    active = true;
}

void FilterSection::makeInactive() noexcept
{
    const juce::SpinLock::ScopedLockType sl (lock);
    active = false;
}

void FilterSection::reset() noexcept
{
    const juce::SpinLock::ScopedLockType sl (lock);
    state1 = state2 = 0.0;
}

bool FilterSection::isActive() const noexcept
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return active;
}

FilterCoefficients FilterSection::getCoefficients() const noexcept
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return coefficients;
}

void FilterSection::processSamples (float* samples, int numSamples) noexcept
{
    const juce::SpinLock::ScopedLockType sl (lock);

    if (! active)
        return;

    const double b0 = coefficients.b0, b1 = coefficients.b1, b2 = coefficients.b2;
    const double a1 = coefficients.a1, a2 = coefficients.a2;
    double s1 = state1, s2 = state2;

    for (int i = 0; i < numSamples; ++i)
    {
        const double in = samples[i];
        const double out = b0 * in + s1;
        s1 = b1 * in - a1 * out + s2;
        s2 = b2 * in - a2 * out;
        samples[i] = (float) out;
    }

    constexpr double flushLevel = 1.0e-8;
    state1 = std::abs (s1) > flushLevel ? s1 : 0.0;
    state2 = std::abs (s2) > flushLevel ? s2 : 0.0;
}

} // namespace vellicor
