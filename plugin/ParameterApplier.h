// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/MasteringChain.h"
#include "params/ParameterSet.h"

namespace vellicor
{

/** Keeps a running chain in line with a parameter set that may change
    between any two blocks, through the same live setters and with the same
    arguments as the main screen's handlers.

    apply() compares the wanted values with the last ones applied and calls
    only the setters of what changed; it allocates nothing and takes no lock
    beyond the filter sections' own, so it runs on the audio thread just
    before each block. */
class ParameterApplier
{
public:
    explicit ParameterApplier (MasteringChain& chainToUse) : chain (chainToUse) {}

    /** Prepares the chain for a rate with these values. Allocates; must not
        overlap apply() or the chain's processing. */
    void prepare (double sampleRate, int maxBlockSize, const ParameterSet& parameters);

    /** A filter section keeps its coefficients for at least this many
        samples. A host that automates in blocks of a few samples would
        otherwise retune the recursive filters (highpass, equaliser,
        crossovers, sub-bass) every sample, and a recursive filter retuned
        that fast can run away however stable each of its settings is. A
        change that comes sooner waits, as the newest wanted value, until
        the time is up. */
    static constexpr int filterDwellSamples = 32;

    /** Brings the chain in line with `wanted` before a block of blockLength
        samples; the filter sections only once they have kept their
        coefficients for filterDwellSamples. An EQ frequency above half the
        prepared rate is applied at half the rate, as the screen lowers it.
        Restarts the loudness meter when anything changed; returns whether
        anything did. */
    bool apply (const ParameterSet& wanted, int blockLength) noexcept;

    /** The values the chain runs with (EQ frequencies as given to apply()). */
    const ParameterSet& getApplied() const noexcept { return applied; }

private:
    double eqHzAtRate (double hz) const noexcept;
    void sendEqBand (int band, const ParameterSet& values) noexcept;
    void applyFilters (const ParameterSet& wanted) noexcept;
    static bool sameFilters (const ParameterSet& a, const ParameterSet& b) noexcept;
    static void copyFilters (const ParameterSet& from, ParameterSet& to) noexcept;

    MasteringChain& chain;
    ParameterSet applied;
    double sampleRate = 44100.0;
    int samplesSinceFilterChange = filterDwellSamples;
};

} // namespace vellicor
