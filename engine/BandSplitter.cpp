// SPDX-License-Identifier: GPL-3.0-or-later
#include "BandSplitter.h"

#include "EnginePrimitives.h"

namespace vellicor
{

void BandSplitter::ChannelSections::reset() noexcept
{
    // Each channel has fourteen sections in total: six low-pass, six high-pass and two all-pass.
    // Each one's state is cleared.
    for (auto* section : { &lowPassL1, &lowPassL2, &lowPassM1, &lowPassM2, &lowPassH1, &lowPassH2,
                           &highPassL1, &highPassL2, &highPassM1, &highPassM2, &highPassH1, &highPassH2,
                           &allPassL, &allPassH })
        section->reset();
}

void BandSplitter::clearState() noexcept
{
    // Every channel's filter history is cleared; the coefficients are not set here.
    for (auto& s : sections)
        s.reset();
}

void BandSplitter::setCrossoverSections (ChannelSections& s, int index, double frequencyHz, double sampleRate)
{
    // The frequency is first passed through safeFilterFrequency. One low-pass and one high-pass
    // design serve both sections of a pair, so each band edge is two identical sections in series.
    const double hz = safeFilterFrequency (frequencyHz, sampleRate);
    const auto lowPass = FilterCoefficients::makeLowPass (sampleRate, hz);
    const auto highPass = FilterCoefficients::makeHighPass (sampleRate, hz);

    // Index 0 is the low crossover, 1 the mid and 2 the high. Only the low and high crossovers
    // have an all-pass, because split runs each on the opposite path. Any other index leaves the
    // sections unchanged.
    switch (index)
    {
        case 0:
            s.lowPassL1.setCoefficients (lowPass);
            s.lowPassL2.setCoefficients (lowPass);
            s.highPassL1.setCoefficients (highPass);
            s.highPassL2.setCoefficients (highPass);
            s.allPassL.setCoefficients (FilterCoefficients::makeAllPass (sampleRate, hz));
            break;

        case 1:
            s.lowPassM1.setCoefficients (lowPass);
            s.lowPassM2.setCoefficients (lowPass);
            s.highPassM1.setCoefficients (highPass);
            s.highPassM2.setCoefficients (highPass);
            break;

        case 2:
            s.lowPassH1.setCoefficients (lowPass);
            s.lowPassH2.setCoefficients (lowPass);
            s.highPassH1.setCoefficients (highPass);
            s.highPassH2.setCoefficients (highPass);
            s.allPassH.setCoefficients (FilterCoefficients::makeAllPass (sampleRate, hz));
            break;

        default:
            break;
    }
}

void BandSplitter::prepare (double lowHz, double midHz, double highHz, double sampleRate)
{
    for (auto& s : sections)
    {
        // prepare sets all three crossovers and then clears state. setCrossover below changes
        // coefficients only and keeps the filter history.
        setCrossoverSections (s, 0, lowHz, sampleRate);
        setCrossoverSections (s, 1, midHz, sampleRate);
        setCrossoverSections (s, 2, highHz, sampleRate);
    }

    for (auto& s : sections)
        s.reset();
}

void BandSplitter::setCrossover (int index, double frequencyHz, double sampleRate)
{
    for (auto& s : sections)
        setCrossoverSections (s, index, frequencyHz, sampleRate);
}

void BandSplitter::reserve (int maxBlockSize)
{
    for (auto& bands : bandBuffers)
    {
        // Sizing ahead with avoidReallocating lets split resize to any block length up to
        // maxBlockSize without allocating. clear() then marks the buffers as silent until split
        // writes them.
        bands.setSize (numBands, maxBlockSize, false, true, true);
        bands.clear();
    }
}

void BandSplitter::split (const juce::AudioSourceChannelInfo& block)
{
    const int n = block.numSamples;
    auto& input = *block.buffer;

    for (auto& bands : bandBuffers)
        if (bands.getNumChannels() != numBands || bands.getNumSamples() != n)
            bands.setSize (numBands, n, false, false, true);

    // A silent input still feeds zeros through every section, so filter state keeps decaying
    // instead of freezing.
    const bool inputClear = input.hasBeenCleared();
    // Input channels beyond maxChannels are not split, and their bands are never written.
    const int numChannels = juce::jmin (input.getNumChannels(), maxChannels);

    // The low/mid path (LPm, LPm, APh) and the treble/air path (HPm, HPm, APl)
    // are independent, and so are the four final crossovers and the two
    // channels: these recursions run side by side. The result is the same as
    // running the sections one after another.
    std::array<float*, maxChannels> low {}, mid {}, treble {}, air {};

    for (int c = 0; c < numChannels; ++c)
    {
        auto& bands = bandBuffers[(size_t) c];
        low[(size_t) c] = bands.getWritePointer (0);
        mid[(size_t) c] = bands.getWritePointer (1);
        treble[(size_t) c] = bands.getWritePointer (2);
        air[(size_t) c] = bands.getWritePointer (3);

        if (inputClear)
        {
            juce::FloatVectorOperations::clear (low[(size_t) c], n);
            juce::FloatVectorOperations::clear (treble[(size_t) c], n);
        }
        else
        {
            juce::FloatVectorOperations::copy (low[(size_t) c], input.getReadPointer (c), n);
            juce::FloatVectorOperations::copy (treble[(size_t) c], input.getReadPointer (c), n);
        }
    }

    auto& s0 = sections[0];
    auto& s1 = sections[1];

    // Each group pairs its four sections with the paths in the same order: channel 0 low, channel
    // 0 treble, channel 1 low, channel 1 treble. The mid crossover runs twice, then the
    // all-passes. The low path gets the high crossover's all-pass and the treble path gets the low
    // crossover's, so each path picks up the phase shift of the split the other path goes through.
    if (numChannels == 2)
    {
        using Four = std::array<FilterSection*, 4>;
        const std::array<float*, 4> paths { low[0], treble[0], low[1], treble[1] };

        for (const auto& group : { Four { &s0.lowPassM1, &s0.highPassM1, &s1.lowPassM1, &s1.highPassM1 },
                                   Four { &s0.lowPassM2, &s0.highPassM2, &s1.lowPassM2, &s1.highPassM2 },
                                   Four { &s0.allPassH, &s0.allPassL, &s1.allPassH, &s1.allPassL } })
            FilterSection::processFour (group.data(), paths.data(), n);
    }
    else if (numChannels == 1)
    {
        FilterSection::processPair (s0.lowPassM1, low[0], s0.highPassM1, treble[0], n);
        FilterSection::processPair (s0.lowPassM2, low[0], s0.highPassM2, treble[0], n);
        FilterSection::processPair (s0.allPassH, low[0], s0.allPassL, treble[0], n);
    }

    for (int c = 0; c < numChannels; ++c)
    {
        auto& s = sections[(size_t) c];
        const auto ch = (size_t) c;
        // mid and air start as copies of the two paths before the in-place filtering below, which
        // would otherwise overwrite the signal they need.
        juce::FloatVectorOperations::copy (mid[ch], low[ch], n);
        juce::FloatVectorOperations::copy (air[ch], treble[ch], n);

        const std::array<float*, 4> bands { low[ch], mid[ch], treble[ch], air[ch] };
        const std::array<FilterSection*, 4> first { &s.lowPassL1, &s.highPassL1, &s.lowPassH1, &s.highPassH1 };
        const std::array<FilterSection*, 4> second { &s.lowPassL2, &s.highPassL2, &s.lowPassH2, &s.highPassH2 };
        // The four band edges are filtered in series, first then second stage, in place: low and
        // mid split at the low crossover, and treble and air split at the high one.
        FilterSection::processFour (first.data(), bands.data(), n);
        FilterSection::processFour (second.data(), bands.data(), n);
    }
}

void BandSplitter::applyBandGains (const std::array<double, numBands>& gains)
{
    for (auto& bands : bandBuffers)
    {
        if (bands.hasBeenCleared())
            continue;

        for (int b = 0; b < numBands; ++b)
        {
            // Gains are compared after conversion to float, so a gain that rounds to exactly 1.0f
            // is skipped and one of exactly 0 clears the band.
            const auto g = (float) gains[(size_t) b];

            if (g == 1.0f)
                continue;

            if (g == 0.0f)
                bands.clear (b, 0, bands.getNumSamples());
            else
                bands.applyGain (b, 0, bands.getNumSamples(), g);
        }
    }
}

void BandSplitter::sumBands (const juce::AudioSourceChannelInfo& block)
{
    auto& output = *block.buffer;
    const int n = block.numSamples;

    // The whole output is cleared first, so channels past maxChannels, or whose bands are marked
    // silent, come out as zeros.
    output.clear();

    const int numChannels = juce::jmin (output.getNumChannels(), maxChannels);

    for (int c = 0; c < numChannels; ++c)
    {
        const auto& bands = bandBuffers[(size_t) c];

        if (n <= 0 || bands.hasBeenCleared())
            continue;

        for (int b = 0; b < numBands; ++b)
            output.addFrom (c, 0, bands, b, 0, n);
    }
}

} // namespace vellicor
