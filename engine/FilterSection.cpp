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

void FilterSection::storeState (double s1, double s2) noexcept
{
    constexpr double flushLevel = 1.0e-8;
    state1 = std::abs (s1) > flushLevel ? s1 : 0.0;
    state2 = std::abs (s2) > flushLevel ? s2 : 0.0;
}

void FilterSection::processUnlocked (float* samples, int numSamples) noexcept
{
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

    storeState (s1, s2);
}

void FilterSection::processSamples (float* samples, int numSamples) noexcept
{
    const juce::SpinLock::ScopedLockType sl (lock);
    processUnlocked (samples, numSamples);
}

void FilterSection::processPair (FilterSection& first, float* x, FilterSection& second, float* y, int numSamples) noexcept
{
    const juce::SpinLock::ScopedLockType firstLock (first.lock);
    const juce::SpinLock::ScopedLockType secondLock (second.lock);

    if (! (first.active && second.active))
    {
        first.processUnlocked (x, numSamples);
        second.processUnlocked (y, numSamples);
        return;
    }

    const auto& c = first.coefficients;
    const auto& d = second.coefficients;
    double s1 = first.state1, s2 = first.state2;
    double t1 = second.state1, t2 = second.state2;

    for (int i = 0; i < numSamples; ++i)
    {
        const double inX = x[i];
        const double inY = y[i];
        const double outX = c.b0 * inX + s1;
        const double outY = d.b0 * inY + t1;
        s1 = c.b1 * inX - c.a1 * outX + s2;
        t1 = d.b1 * inY - d.a1 * outY + t2;
        s2 = c.b2 * inX - c.a2 * outX;
        t2 = d.b2 * inY - d.a2 * outY;
        x[i] = (float) outX;
        y[i] = (float) outY;
    }

    first.storeState (s1, s2);
    second.storeState (t1, t2);
}

} // namespace vellicor
