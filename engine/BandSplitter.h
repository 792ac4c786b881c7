// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FilterSection.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace vellicor
{

/** Four-band Linkwitz-Riley crossover tree (low, mid, treble, air).

    Every band also passes an all-pass matching the crossover it did not go
    through, so the four bands sum to APl * APm * APh: with unity band gains
    split-then-sum has a flat magnitude response. */
class BandSplitter
{
public:
    static constexpr int numBands = 4;
    static constexpr int maxChannels = 2;

    BandSplitter() = default;

    /** Gives every section its coefficients, then clears all filter state. */
    void prepare (double lowHz, double midHz, double highHz, double sampleRate);

    /** New coefficients for crossover 0 (low), 1 (mid) or 2 (high) on both
        channels. The filter state is left as it is, so a change while playing
        does not click. */
    void setCrossover (int index, double frequencyHz, double sampleRate);

    /** Clears every section's filter state, keeping the coefficients. */
    void clearState() noexcept;

    /** Sizes the band buffers for the longest block so that split() does not
        allocate while the block length stays at or below it. */
    void reserve (int maxBlockSize);

    /** Fills the band buffers from the block. */
    void split (const juce::AudioSourceChannelInfo& block);

    /** Multiplies each band by its linear gain (low, mid, treble, air). */
    void applyBandGains (const std::array<double, numBands>& gains);

    /** Clears the whole block buffer and writes the sum of the bands into it. */
    void sumBands (const juce::AudioSourceChannelInfo& block);

    juce::AudioBuffer<float>& getBandBuffer (int channel) noexcept { return bandBuffers[(size_t) channel]; }
    const juce::AudioBuffer<float>& getBandBuffer (int channel) const noexcept { return bandBuffers[(size_t) channel]; }

    /** The low-pass coefficients of crossover 0, 1 or 2 on a channel. */
    FilterCoefficients getCrossoverLowPass (int index, int channel) const noexcept
    {
        const auto& s = sections[(size_t) channel];
        return (index == 0 ? s.lowPassL1 : index == 1 ? s.lowPassM1 : s.lowPassH1).getCoefficients();
    }

private:
    struct ChannelSections
    {
        FilterSection lowPassL1, lowPassL2;
        FilterSection lowPassM1, lowPassM2;
        FilterSection lowPassH1, lowPassH2;
        FilterSection highPassL1, highPassL2;
        FilterSection highPassM1, highPassM2;
        FilterSection highPassH1, highPassH2;
        FilterSection allPassL, allPassH;

        void reset() noexcept;
    };

    void setCrossoverSections (ChannelSections& sections, int index, double frequencyHz, double sampleRate);

    std::array<juce::AudioBuffer<float>, maxChannels> bandBuffers;
    std::array<ChannelSections, maxChannels> sections;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandSplitter)
};

} // namespace vellicor
