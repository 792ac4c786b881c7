#include "BandSplitter.h"

#include "EnginePrimitives.h"

namespace vellicor
{

void BandSplitter::ChannelSections::reset() noexcept
{
    for (auto* section : { &lowPassL1, &lowPassL2, &lowPassM1, &lowPassM2, &lowPassH1, &lowPassH2,
                           &highPassL1, &highPassL2, &highPassM1, &highPassM2, &highPassH1, &highPassH2,
                           &allPassL, &allPassH })
        section->reset();
}

void BandSplitter::setCrossoverSections (ChannelSections& s, int index, double frequencyHz, double sampleRate)
{
    const double hz = safeFilterFrequency (frequencyHz, sampleRate);
    const auto lowPass = FilterCoefficients::makeLowPass (sampleRate, hz);
    const auto highPass = FilterCoefficients::makeHighPass (sampleRate, hz);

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

    const bool inputClear = input.hasBeenCleared();
    const int numChannels = juce::jmin (input.getNumChannels(), maxChannels);

    for (int c = 0; c < numChannels; ++c)
    {
        auto& bands = bandBuffers[(size_t) c];
        auto& s = sections[(size_t) c];

        auto* low = bands.getWritePointer (0);
        auto* mid = bands.getWritePointer (1);
        auto* treble = bands.getWritePointer (2);
        auto* air = bands.getWritePointer (3);

        if (inputClear)
        {
            juce::FloatVectorOperations::clear (low, n);
            juce::FloatVectorOperations::clear (treble, n);
        }
        else
        {
            juce::FloatVectorOperations::copy (low, input.getReadPointer (c), n);
            juce::FloatVectorOperations::copy (treble, input.getReadPointer (c), n);
        }

        // The low/mid path (LPm, LPm, APh) and the treble/air path (HPm, HPm,
        // APl) are independent, and so are the four final crossovers: each
        // pair runs side by side. The result is the same as running the
        // sections one after another.
        FilterSection::processPair (s.lowPassM1, low, s.highPassM1, treble, n);
        FilterSection::processPair (s.lowPassM2, low, s.highPassM2, treble, n);
        FilterSection::processPair (s.allPassH, low, s.allPassL, treble, n);

        juce::FloatVectorOperations::copy (mid, low, n);
        juce::FloatVectorOperations::copy (air, treble, n);

        FilterSection::processPair (s.lowPassL1, low, s.highPassL1, mid, n);
        FilterSection::processPair (s.lowPassL2, low, s.highPassL2, mid, n);
        FilterSection::processPair (s.lowPassH1, treble, s.highPassH1, air, n);
        FilterSection::processPair (s.lowPassH2, treble, s.highPassH2, air, n);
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
