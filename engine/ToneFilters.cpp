// SPDX-License-Identifier: GPL-3.0-or-later
#include "ToneFilters.h"

#include "EnginePrimitives.h"

namespace vellicor
{

// Builds a peak filter at a frequency passed through safeFilterFrequency; the gain goes through
// single precision before becoming linear, so +6 dB becomes a factor of about 1.995.
FilterCoefficients ToneFilters::makeEqCoefficients (double gainDb, double hz, double q, double sampleRate)
{
    return FilterCoefficients::makePeakFilter (sampleRate, safeFilterFrequency (hz, sampleRate), q,
                                                  decibelsToGain ((float) gainDb));
}

void ToneFilters::prepareFilters (int highpassOff, double highpassHz,
                                  const std::array<int32_t, 2>& eqOff, const std::array<double, 2>& eqGainDb,
                                  const std::array<double, 2>& eqHz, const std::array<double, 2>& eqQ,
                                  double sampleRate)
{
    // setHighpass and setEqBand write the sections of every channel at once, so only the off
    // branches need the channel index c.
    for (size_t c = 0; c < (size_t) maxChannels; ++c)
    {
        if (highpassOff == 0)
            setHighpass (highpassHz, sampleRate);
        else
            highpass[c].makeInactive();

        for (int band = 0; band < 2; ++band)
        {
            if (eqOff[(size_t) band] == 0)
                setEqBand (band, eqGainDb[(size_t) band], eqHz[(size_t) band], eqQ[(size_t) band], sampleRate);
            else
                eqSections (band)[c].makeInactive();
        }
    }

    // Starts the highpass and EQ sections from silence once their coefficients are set. The
    // sub-bass sections are left alone here, since prepareSubBass resets them.
    for (auto* sections : { &highpass, &eqA, &eqB })
        for (auto& section : *sections)
            section.reset();
}

void ToneFilters::clearFilterState() noexcept
{
    // Unlike prepareFilters, this also clears the sub-bass sections.
    for (auto* sections : { &highpass, &eqA, &eqB, &subBass })
        for (auto& section : *sections)
            section.reset();
}

void ToneFilters::setHighpass (double highpassHz, double sampleRate)
{
    const auto coefficients = FilterCoefficients::makeHighPass (sampleRate, safeFilterFrequency (highpassHz, sampleRate));

    for (auto& section : highpass)
        section.setCoefficients (coefficients);
}

void ToneFilters::disableHighpass()
{
    for (auto& section : highpass)
        section.makeInactive();
}

void ToneFilters::setEqBand (int index, double gainDb, double hz, double q, double sampleRate)
{
    const auto coefficients = makeEqCoefficients (gainDb, hz, q, sampleRate);

    for (auto& section : eqSections (index))
        section.setCoefficients (coefficients);
}

void ToneFilters::disableEqBand (int index)
{
    for (auto& section : eqSections (index))
        section.makeInactive();
}

void ToneFilters::prepareSubBass (double subBassGainDb, double subBassHz, double sampleRate)
{
    setSubBass (subBassGainDb, subBassHz, sampleRate);

    for (auto& section : subBass)
        section.reset();
}

void ToneFilters::setSubBass (double subBassGainDb, double subBassHz, double sampleRate)
{
    // Clamps to the Nyquist frequency before safeFilterFrequency sees it. At 44100 Hz, a 30000 Hz
    // setting arrives there as 22050 Hz.
    const double hz = safeFilterFrequency (juce::jmin (subBassHz, sampleRate * 0.5), sampleRate);
    const auto coefficients = FilterCoefficients::makePeakFilter (sampleRate, hz, subBassQ,
                                                                     decibelsToGain ((float) subBassGainDb));

    for (auto& section : subBass)
        section.setCoefficients (coefficients);
}

void ToneFilters::setWidth (double stereoWidth) noexcept
{
    // The width is rounded to float first. For example, 9 gives 9 / 2.25 = 4 dB, a gain of about
    // 1.585 and a factor of about 0.792; 0 gives exactly 0.5; -9 gives about 0.315.
    widthFactor.store (0.5 * decibelsToGain ((double) (float) stereoWidth / widthDivisor), std::memory_order_relaxed);
}

void ToneFilters::processFilters (const juce::AudioSourceChannelInfo& block)
{
    auto& buffer = *block.buffer;
    const int n = block.numSamples;
    const int numChannels = juce::jmin (buffer.getNumChannels(), maxChannels);

    // A buffer with more than two channels is clamped to two and takes this path, and its further
    // channels are not filtered. With one channel, the loop below runs the same three sections in
    // the same order.
    if (numChannels == 2)
    {
        auto* left = buffer.getWritePointer (0, block.startSample);
        auto* right = buffer.getWritePointer (1, block.startSample);

        FilterSection* const lefts[] = { &highpass[0], &eqA[0], &eqB[0] };
        FilterSection* const rights[] = { &highpass[1], &eqA[1], &eqB[1] };
        // The 3 is the number of sections in each array. Both channels run through highpass, then
        // EQ A, then EQ B.
        FilterSection::processPairCascade (lefts, left, rights, right, 3, n);

        return;
    }

    for (int c = 0; c < numChannels; ++c)
    {
        auto* samples = buffer.getWritePointer (c, block.startSample);
        highpass[(size_t) c].processSamples (samples, n);
        eqA[(size_t) c].processSamples (samples, n);
        eqB[(size_t) c].processSamples (samples, n);
    }
}

void ToneFilters::processSubBass (const juce::AudioSourceChannelInfo& block)
{
    auto& buffer = *block.buffer;
    const int numChannels = juce::jmin (buffer.getNumChannels(), maxChannels);

    if (numChannels == 2)
    {
        // Stereo blocks run both channels' sub-bass sections in one call; other channel counts
        // fall through to the per-channel loop.
        FilterSection::processPair (subBass[0], buffer.getWritePointer (0, block.startSample),
                                    subBass[1], buffer.getWritePointer (1, block.startSample), block.numSamples);
        return;
    }

    for (int c = 0; c < numChannels; ++c)
        subBass[(size_t) c].processSamples (buffer.getWritePointer (c, block.startSample), block.numSamples);
}

void ToneFilters::processWidth (const juce::AudioSourceChannelInfo& block) noexcept
{
    auto& buffer = *block.buffer;

    // Only exactly two channels are widened. A mono block, or one with more channels, leaves
    // unchanged.
    if (buffer.getNumChannels() != 2)
        return;

    const double factor = widthFactor.load (std::memory_order_relaxed);
    auto* left = buffer.getWritePointer (0, block.startSample);
    auto* right = buffer.getWritePointer (1, block.startSample);

    for (int i = 0; i < block.numSamples; ++i)
    {
        const float l = left[i];
        const float r = right[i];
        // The mid/side arithmetic runs in double. At the default factor 0.5, with l = 1 and r = 0,
        // mid = 0.5 and side = 0.5, so the output is again 1 and 0: width 0 leaves the signal as
        // it was.
        const double side = (double) (l - r) * factor;
        const double mid = (double) (l + r) * 0.5;
        left[i] = (float) (mid + side);
        right[i] = (float) (mid - side);
    }
}

} // namespace vellicor
