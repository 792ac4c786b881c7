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

// On processors with AVX2 the four recursions fit one vector register; the
// loader picks that version at start-up. No fused multiply-add is enabled, so
// both versions give the same samples. Two builds keep the default version
// only: clang 14 names the dispatcher of a member function's clones apart from
// the symbol its callers use (the link fails), and under ThreadSanitizer the
// instrumented dispatcher runs during relocation, before the sanitizer's
// runtime is set up, and crashes the program at load.
#if defined(__GNUC__) && ! defined(__clang__) && ! defined(__SANITIZE_THREAD__)
__attribute__ ((target_clones ("avx2", "default")))
#endif
void FilterSection::processFour (FilterSection* const* sections, float* const* samples, int numSamples) noexcept
{
    const juce::SpinLock::ScopedLockType lock0 (sections[0]->lock);
    const juce::SpinLock::ScopedLockType lock1 (sections[1]->lock);
    const juce::SpinLock::ScopedLockType lock2 (sections[2]->lock);
    const juce::SpinLock::ScopedLockType lock3 (sections[3]->lock);

    if (! (sections[0]->active && sections[1]->active && sections[2]->active && sections[3]->active))
    {
        for (int k = 0; k < 4; ++k)
            sections[k]->processUnlocked (samples[k], numSamples);

        return;
    }

    double b0[4], b1[4], b2[4], a1[4], a2[4], s1[4], s2[4];

    for (int k = 0; k < 4; ++k)
    {
        const auto& c = sections[k]->coefficients;
        b0[k] = c.b0; b1[k] = c.b1; b2[k] = c.b2; a1[k] = c.a1; a2[k] = c.a2;
        s1[k] = sections[k]->state1;
        s2[k] = sections[k]->state2;
    }

    float* x0 = samples[0];
    float* x1 = samples[1];
    float* x2 = samples[2];
    float* x3 = samples[3];

    for (int i = 0; i < numSamples; ++i)
    {
        const double in[4] = { x0[i], x1[i], x2[i], x3[i] };
        double out[4];

        for (int k = 0; k < 4; ++k)
        {
            out[k] = b0[k] * in[k] + s1[k];
            s1[k] = b1[k] * in[k] - a1[k] * out[k] + s2[k];
            s2[k] = b2[k] * in[k] - a2[k] * out[k];
        }

        x0[i] = (float) out[0];
        x1[i] = (float) out[1];
        x2[i] = (float) out[2];
        x3[i] = (float) out[3];
    }

    for (int k = 0; k < 4; ++k)
        sections[k]->storeState (s1[k], s2[k]);
}

} // namespace vellicor
