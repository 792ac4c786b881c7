// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FilterSection.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace vellicor
{

/** The tone stages after the band section: highpass, parametric equaliser
    bands A and B, the sub-bass peak filter and the stereo width (mid/side)
    control. They run in that order on the summed signal. */
class ToneFilters
{
public:
    static constexpr int maxChannels = 2;
    static constexpr double widthDivisor = 2.25;
    static constexpr double subBassQ = 1.7;

    ToneFilters() = default;

    /** The off switches are non-zero for off. Clears the state of the six
        highpass and equaliser sections. */
    void prepareFilters (int highpassOff, double highpassHz,
                         const std::array<int32_t, 2>& eqOff, const std::array<double, 2>& eqGainDb,
                         const std::array<double, 2>& eqHz, const std::array<double, 2>& eqQ,
                         double sampleRate);

    void setHighpass (double highpassHz, double sampleRate);
    void disableHighpass();
    void setEqBand (int index, double gainDb, double hz, double q, double sampleRate);
    void disableEqBand (int index);

    void prepareSubBass (double subBassGainDb, double subBassHz, double sampleRate);

    /** Clears the state of every highpass, equaliser and sub-bass section,
        keeping the coefficients. */
    void clearFilterState() noexcept;
    void setSubBass (double subBassGainDb, double subBassHz, double sampleRate);

    /** Width value -9..9 scales the side signal by 10^((value / 2.25) / 20). */
    void setWidth (double stereoWidth) noexcept;
    double getWidthFactor() const noexcept { return widthFactor.load (std::memory_order_relaxed); }

    void processFilters (const juce::AudioSourceChannelInfo& block);
    void processSubBass (const juce::AudioSourceChannelInfo& block);
    void processWidth (const juce::AudioSourceChannelInfo& block) noexcept;

    const FilterSection& getHighpassSection (int channel) const noexcept { return highpass[(size_t) channel]; }
    const FilterSection& getEqSection (int band, int channel) const noexcept { return (band == 0 ? eqA : eqB)[(size_t) channel]; }
    const FilterSection& getSubBassSection (int channel) const noexcept { return subBass[(size_t) channel]; }

private:
    using Sections = std::array<FilterSection, maxChannels>;

    static FilterCoefficients makeEqCoefficients (double gainDb, double hz, double q, double sampleRate);
    Sections& eqSections (int index) noexcept { return index == 0 ? eqA : eqB; }

    Sections highpass, eqA, eqB, subBass;
    std::atomic<double> widthFactor { 0.5 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToneFilters)
};

} // namespace vellicor
