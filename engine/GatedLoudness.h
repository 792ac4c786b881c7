// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vellicor
{

/** Gated integrated loudness (ITU-R BS.1770) from momentary blocks, kept
    exactly rather than in bins, so that several programmes can be pooled with
    add() and gated as if they were one stream (an album's loudness).

    Blocks at or below -70 LUFS are dropped; the relative gate lies 10 LU below
    the mean energy of the rest. Keeps every block that passed the absolute
    gate (ten per second of audio); not for the audio thread. */
class GatedLoudness
{
public:
    static constexpr double absoluteGateLufs = -70.0;
    static constexpr double relativeGateLu = -10.0;
    static constexpr double silenceLufs = -80.0;

    void addMomentary (double momentaryLufs);

    /** Pools another measurement's blocks into this one. */
    void add (const GatedLoudness& other);

    void clear() noexcept { energies.clear(); }

    /** The integrated loudness; -80 (silence) when no block passed the absolute gate. */
    double getIntegratedLufs() const;

    int getNumBlocks() const noexcept { return (int) energies.size(); }

private:
    std::vector<double> energies;

    JUCE_LEAK_DETECTOR (GatedLoudness)
};

} // namespace vellicor
