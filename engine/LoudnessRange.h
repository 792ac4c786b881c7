// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vellicor
{

/** Loudness range (LRA, in LU) by EBU Tech 3342, from short-term loudness
    values taken every 100 ms over full 3 s windows.

    Values at or below -70 LUFS are dropped (absolute gate); of the rest, those
    more than 20 LU below their mean energy are dropped too (relative gate).
    The range is the distance between the 10th and the 95th percentile of what
    remains. Ranges of several programmes are pooled with add(), as if the
    programmes had been measured as one.

    Keeps every value that passed the absolute gate (ten per second of audio);
    not for the audio thread. */
class LoudnessRange
{
public:
    static constexpr double absoluteGateLufs = -70.0;
    static constexpr double relativeGateLu = -20.0;
    static constexpr double lowPercentile = 0.10;
    static constexpr double highPercentile = 0.95;

    void addShortTerm (double shortTermLufs);

    /** Pools another measurement's values into this one. */
    void add (const LoudnessRange& other);

    void clear() noexcept { energies.clear(); }

    /** The range in LU; 0 when no value passed the gates. */
    double getRangeLu() const;

    /** Short-term values that passed the absolute gate. */
    int getNumValues() const noexcept { return (int) energies.size(); }

private:
    std::vector<double> energies;

    JUCE_LEAK_DETECTOR (LoudnessRange)
};

} // namespace vellicor
