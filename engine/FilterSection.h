// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FilterCoefficients.h"

#include <juce_core/juce_core.h>

namespace vellicor
{

/** One second-order IIR section for one channel (transposed direct form II).

    The message thread may replace the coefficients while another thread
    filters: every operation takes the section's own spin lock, so a block is
    filtered with either the old or the new set, never a mix. Coefficients and
    state are double precision; the samples stay single precision.

    A new section is inactive and passes samples through unchanged. Making it
    inactive or giving it new coefficients keeps its two state values, so a
    section switched off and on again resumes where it was. */
class FilterSection
{
public:
    FilterSection() = default;

    /** Replaces all five coefficients at once and makes the section active. */
    void setCoefficients (const FilterCoefficients& newCoefficients) noexcept;

    /** Stops filtering; the state is kept. */
    void makeInactive() noexcept;

    /** Clears both state values. */
    void reset() noexcept;

    /** Filters the samples in place when active. Afterwards each state value
        whose magnitude is not above 1e-8 becomes 0, which keeps denormals out
        of the recursion when the input falls silent. */
    void processSamples (float* samples, int numSamples) noexcept;

    /** Filters two channels through their own sections in one pass. The two
        recursions are independent, so running them side by side halves the
        time the processor waits on each one's feedback. Same result as two
        processSamples calls. */
    static void processPair (FilterSection& first, float* firstSamples,
                             FilterSection& second, float* secondSamples, int numSamples) noexcept;

    /** Filters two channels through a cascade of numSections (at most
        maxCascade) section pairs: firsts[k] on the first channel, seconds[k]
        on the second, in order. Each sample passes through every section
        before the next sample starts, so the processor overlaps the
        cascade's recursions instead of waiting on one at a time. The samples
        equal those of processPair called once per pair, bit for bit. */
    static void processPairCascade (FilterSection* const* firsts, float* firstSamples, FilterSection* const* seconds,
                                    float* secondSamples, int numSections, int numSamples) noexcept;

    static constexpr int maxCascade = 4;

    /** The same for four independent recursions at once. */
    static void processFour (FilterSection* const* sections, float* const* samples, int numSamples) noexcept;

    bool isActive() const noexcept;
    FilterCoefficients getCoefficients() const noexcept;

private:
    void processUnlocked (float* samples, int numSamples) noexcept;
    void storeState (double s1, double s2) noexcept;

    mutable juce::SpinLock lock;
    FilterCoefficients coefficients;
    double state1 = 0.0, state2 = 0.0;
    bool active = false;

    JUCE_DECLARE_NON_COPYABLE (FilterSection)
};

} // namespace vellicor
