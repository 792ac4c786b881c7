// SPDX-License-Identifier: GPL-3.0-or-later
#include "FilterSection.h"

namespace vellicor
{

// Runs a transposed direct form II biquad whose coefficients, active flag and two state values sit
// behind a per-section spin lock. The public calls take that lock, while processUnlocked and
// storeState do the work and expect the caller to hold it already. processPair, processPairCascade
// and processFour lock several sections at once and step their independent recursions together in
// one loop. When the sections involved are not all active, they fall back to processUnlocked for
// each section. Every filtering path ends in storeState, which flushes tiny state values to zero.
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
    // Clearing under the lock keeps the reset from landing in the middle of a block being
    // filtered.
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
    // Flushing happens only at the end of a block. Once silence has let a state value decay to,
    // say, 5e-9, it becomes exactly 0, so the next block computes zeros instead of ever-smaller
    // denormal values.
    state1 = std::abs (s1) > flushLevel ? s1 : 0.0;
    state2 = std::abs (s2) > flushLevel ? s2 : 0.0;
}

void FilterSection::processUnlocked (float* samples, int numSamples) noexcept
{
    // An inactive section leaves the samples untouched and keeps its state.
    if (! active)
        return;

    const double b0 = coefficients.b0, b1 = coefficients.b1, b2 = coefficients.b2;
    const double a1 = coefficients.a1, a2 = coefficients.a2;
    // The state is copied to locals so the loop runs in registers, and it is written back once at
    // the end.
    double s1 = state1, s2 = state2;

    for (int i = 0; i < numSamples; ++i)
    {
        const double in = samples[i];
        // If the input is an impulse of 1 and the state is zero, out = b0, then s1 = b1 - a1 b0
        // and s2 = b2 - a2 b0 carry the rest into the next samples.
        const double out = b0 * in + s1;
        s1 = b1 * in - a1 * out + s2;
        s2 = b2 * in - a2 * out;
        // Only the stored sample is rounded to single precision; the recursion keeps the double
        // value.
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
    // Both locks are held for the whole block, so neither section can change coefficients in the
    // middle of the block.
    const juce::SpinLock::ScopedLockType firstLock (first.lock);
    const juce::SpinLock::ScopedLockType secondLock (second.lock);

    // If either section is inactive, each one takes its own path, and the inactive one passes
    // samples through.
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

    // The two recursions are interleaved statement by statement, but each uses only its own state.
    // The samples therefore equal those of two separate loops.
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

namespace
{
/** K pairs of sections in cascade, sample by sample. Each section sees its
    input rounded to single precision, as it would from the previous
    section's output buffer, and computes exactly what processPair does. */
template <int K>
void runCascade (const FilterCoefficients* const* c, const FilterCoefficients* const* d, double (*state)[4], float* x, float* y,
                 int numSamples) noexcept
{
    // K is a template constant, so these arrays have a fixed size and the inner loop over sections
    // can unroll.
    double s1[K], s2[K], t1[K], t2[K];

    for (int k = 0; k < K; ++k)
    {
        s1[k] = state[k][0];
        s2[k] = state[k][1];
        t1[k] = state[k][2];
        t2[k] = state[k][3];
    }

    for (int i = 0; i < numSamples; ++i)
    {
        // Kept as float so each section sees the previous section's output rounded to single
        // precision at 511, exactly as processPair running over the buffer once per pair would;
        // this is what makes the result bit-identical.
        float inX = x[i];
        float inY = y[i];

        for (int k = 0; k < K; ++k)
        {
            const auto& e = *c[k];
            const auto& f = *d[k];
            const double outX = e.b0 * (double) inX + s1[k];
            const double outY = f.b0 * (double) inY + t1[k];
            s1[k] = e.b1 * (double) inX - e.a1 * outX + s2[k];
            t1[k] = f.b1 * (double) inY - f.a1 * outY + t2[k];
            s2[k] = e.b2 * (double) inX - e.a2 * outX;
            t2[k] = f.b2 * (double) inY - f.a2 * outY;
            inX = (float) outX;
            inY = (float) outY;
        }

        x[i] = inX;
        y[i] = inY;
    }

    // The state goes back into the caller's array, not into the sections; processPairCascade then
    // stores it through storeState with the usual flush.
    for (int k = 0; k < K; ++k)
    {
        state[k][0] = s1[k];
        state[k][1] = s2[k];
        state[k][2] = t1[k];
        state[k][3] = t2[k];
    }
}
} // namespace

void FilterSection::processPairCascade (FilterSection* const* firsts, float* x, FilterSection* const* seconds, float* y,
                                        int numSections, int numSamples) noexcept
{
    jassert (numSections >= 0 && numSections <= maxCascade);
    // Release builds, where jassert does nothing, still stay within the fixed arrays of maxCascade
    // entries.
    numSections = juce::jlimit (0, maxCascade, numSections);

    // Every section's lock is held for the whole block, as processPair holds its two.
    juce::SpinLock* locks[2 * maxCascade] {};

    for (int k = 0; k < numSections; ++k)
    {
        locks[2 * k] = &firsts[k]->lock;
        locks[2 * k + 1] = &seconds[k]->lock;
    }

    // The locks are entered in the order first 0, second 0, first 1 and so on, and they are
    // released in reverse at the end.
    for (int k = 0; k < 2 * numSections; ++k)
        locks[k]->enter();

    // Inactive pairs pass the samples through; a pair active on one channel
    // only runs section by section.
    const FilterCoefficients* c[maxCascade];
    const FilterCoefficients* d[maxCascade];
    FilterSection* activeFirsts[maxCascade];
    FilterSection* activeSeconds[maxCascade];
    double state[maxCascade][4];
    int numActive = 0;
    bool uniform = true;

    for (int k = 0; k < numSections; ++k)
    {
        auto* first = firsts[k];
        auto* second = seconds[k];
        // uniform stays true only if each pair is both-active or both-inactive. Pairs (on, on),
        // (off, off), (on, on) give uniform with numActive = 2, and the middle pair is skipped,
        // which is the same as passing its samples through.
        uniform = uniform && first->active == second->active;

        if (first->active && second->active)
        {
            c[numActive] = &first->coefficients;
            d[numActive] = &second->coefficients;
            activeFirsts[numActive] = first;
            activeSeconds[numActive] = second;
            state[numActive][0] = first->state1;
            state[numActive][1] = first->state2;
            state[numActive][2] = second->state1;
            state[numActive][3] = second->state2;
            ++numActive;
        }
    }

    if (! uniform)
    {
        // In a mixed case, every section filters the whole buffer in order, and inactive ones
        // leave it unchanged.
        for (int k = 0; k < numSections; ++k)
        {
            firsts[k]->processUnlocked (x, numSamples);
            seconds[k]->processUnlocked (y, numSamples);
        }
    }
    else
    {
        // A numActive of 0 leaves the samples untouched; the clamp above keeps it at 4 or below.
        switch (numActive)
        {
            case 1: runCascade<1> (c, d, state, x, y, numSamples); break;
            case 2: runCascade<2> (c, d, state, x, y, numSamples); break;
            case 3: runCascade<3> (c, d, state, x, y, numSamples); break;
            case 4: runCascade<4> (c, d, state, x, y, numSamples); break;
            default: break;
        }

        // Only active pairs store state, so inactive sections keep theirs, as processUnlocked
        // does.
        for (int k = 0; k < numActive; ++k)
        {
            activeFirsts[k]->storeState (state[k][0], state[k][1]);
            activeSeconds[k]->storeState (state[k][2], state[k][3]);
        }
    }

    for (int k = 2 * numSections; --k >= 0;)
        locks[k]->exit();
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
    // All four locks are taken in array order and held for the whole block.
    const juce::SpinLock::ScopedLockType lock0 (sections[0]->lock);
    const juce::SpinLock::ScopedLockType lock1 (sections[1]->lock);
    const juce::SpinLock::ScopedLockType lock2 (sections[2]->lock);
    const juce::SpinLock::ScopedLockType lock3 (sections[3]->lock);

    // The interleaved path needs all four sections active; otherwise each section runs alone and
    // inactive ones pass samples through.
    if (! (sections[0]->active && sections[1]->active && sections[2]->active && sections[3]->active))
    {
        for (int k = 0; k < 4; ++k)
            sections[k]->processUnlocked (samples[k], numSamples);

        return;
    }

    // Laying the terms out as arrays of four lets each step of the loop over k cover all four
    // recursions at once.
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

        // This is the same arithmetic, in the same order, as processUnlocked, and each k touches
        // only its own values, so the samples equal four separate processSamples calls.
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

    // Each section's state is written back with the same flush that processSamples applies.
    for (int k = 0; k < 4; ++k)
        sections[k]->storeState (s1[k], s2[k]);
}

} // namespace vellicor
