// SPDX-License-Identifier: GPL-3.0-or-later
#include "LoudnessMeter.h"

#include "EnginePrimitives.h"

#include <cmath>
#include <limits>

namespace vellicor
{

namespace
{
/** BS.1770 loudness of a mean-square energy. Zero energy (digital silence)
    maps to minus infinity, which every gate and floor below rejects. */
double energyToLufs (double energy) noexcept
{
    if (energy <= 0.0)
        return -std::numeric_limits<double>::infinity();

    return 10.0 * std::log10 (energy) - 0.691;
}

/** Histogram bin of a loudness: bin k stands for -k/10 LUFS. */
int loudnessToBin (double lufs) noexcept
{
    return (int) std::floor (-lufs * 10.0 + 0.5);
}
} // namespace

LoudnessMeter::LoudnessMeter()
{
    for (int k = 0; k < numHistogramBins; ++k)
        energyTable[(size_t) k] = std::pow (10.0, (-k / 10.0 + 0.691) / 10.0);
}

void LoudnessMeter::getWeightingCoefficients (double sampleRate, FilterCoefficients& stage1, FilterCoefficients& stage2)
{
    // K-weighting: the BS.1770 coefficient sets at the two common rates,
    // designed shelf (+4 dB above about 1.5 kHz) and highpass elsewhere.
    if (sampleRate == 48000.0)
    {
        stage1 = FilterCoefficients::fromRaw (1.5351249, -2.6916962, 1.1983929, 1.0, -1.6906593, 0.73248076);
        stage2 = FilterCoefficients::fromRaw (1.0, -2.0, 1.0, 1.0, -1.9900475, 0.99007225);
    }
    else if (sampleRate == 44100.0)
    {
        stage1 = FilterCoefficients::fromRaw (1.5308412, -2.65098, 1.1690791, 1.0, -1.6636552, 0.7125954);
        stage2 = FilterCoefficients::fromRaw (0.99956006, -1.9991201, 0.99956006, 1.0, -1.9891697, 0.98919904);
    }
    else
    {
        stage1 = FilterCoefficients::makeHighShelf (sampleRate, safeFilterFrequency (1500.0, sampleRate),
                                                    1.0 / std::sqrt (2.0), decibelsToGain (4.0f));
        stage2 = FilterCoefficients::makeHighPass (sampleRate, safeFilterFrequency (37.5, sampleRate), 0.5);
    }
}

void LoudnessMeter::prepare (int maxBlockSize, double sampleRate)
{
    bufferCapacity = juce::jmax (1, maxBlockSize);
    oversampler.prepare (maxChannels, bufferCapacity);

    // Both working copies always keep two channels at full length, so that
    // process() never reallocates and a one-channel block can still feed the
    // two-channel oversampler (with a silent second channel).
    peakCopy.setSize (maxChannels, bufferCapacity);
    weightedCopy.setSize (maxChannels, bufferCapacity);
    peakCopy.clear();
    weightedCopy.clear();

    FilterCoefficients stage1, stage2;
    getWeightingCoefficients (sampleRate, stage1, stage2);

    for (int channel = 0; channel < maxChannels; ++channel)
    {
        weightingStage1[(size_t) channel].setCoefficients (stage1);
        weightingStage2[(size_t) channel].setCoefficients (stage2);
    }

    stepSamples = juce::jmax (1, (int) (sampleRate * stepSeconds));
    momentaryWindowSamples = juce::jmax (1, (int) (sampleRate * momentarySeconds));
    shortTermWindowSamples = juce::jmax (1, (int) (sampleRate * shortTermSeconds));

    reset();
}

void LoudnessMeter::reset()
{
    oversampler.reset();

    for (int channel = 0; channel < maxChannels; ++channel)
    {
        weightingStage1[(size_t) channel].reset();
        weightingStage2[(size_t) channel].reset();
    }

    stepCounter = 0;
    stepSum.fill (0.0);

    for (auto& history : stepHistory)
        history.fill (0.0);

    historyPosition = 0;
    resetPending.store (true, std::memory_order_relaxed);
}

void LoudnessMeter::clearResults() noexcept
{
    maxTruePeakDb.store (silenceLufs, std::memory_order_relaxed);
    momentaryLufs.store (silenceLufs, std::memory_order_relaxed);
    maxMomentaryLufs.store (silenceLufs, std::memory_order_relaxed);
    shortTermLufs.store (silenceLufs, std::memory_order_relaxed);
    maxShortTermLufs.store (silenceLufs, std::memory_order_relaxed);
    integratedLufs.store (silenceLufs, std::memory_order_relaxed);
    samplesMeasured.store (0.0, std::memory_order_relaxed);

    histogram.fill (0);
    gatedBlockCount = 0.0;
    gatedEnergySum = 0.0;
}

void LoudnessMeter::process (const juce::AudioSourceChannelInfo& block)
{
    // Only the results restart here: the step sums, the step history and the
    // filter state carry on, so the first windows after a reset still contain
    // the signal from before it.
    if (resetPending.exchange (false, std::memory_order_relaxed))
        clearResults();

    if (block.buffer == nullptr || block.numSamples <= 0 || bufferCapacity == 0)
        return;

    const int numChannels = juce::jmin (maxChannels, block.buffer->getNumChannels());

    // The chain never sends more than the prepared maximum; should a longer
    // block arrive anyway, it is measured in prepared-size pieces rather than
    // overrunning the working copies and the oversampler.
    jassert (block.numSamples <= bufferCapacity);

    for (int done = 0; done < block.numSamples;)
    {
        const int chunk = juce::jmin (bufferCapacity, block.numSamples - done);
        processChunk (*block.buffer, block.startSample + done, chunk, numChannels);
        done += chunk;
    }
}

void LoudnessMeter::processChunk (const juce::AudioBuffer<float>& source, int startSample,
                                  int numSamples, int numChannels) noexcept
{
    // copyFrom writes zeros for a source flagged as clear.
    for (int channel = 0; channel < maxChannels; ++channel)
    {
        if (channel < numChannels)
        {
            peakCopy.copyFrom (channel, 0, source, channel, startSample, numSamples);
            weightedCopy.copyFrom (channel, 0, source, channel, startSample, numSamples);
        }
        else
        {
            peakCopy.clear (channel, 0, numSamples);
        }
    }

    measureTruePeak (numSamples, numChannels);

    if (numChannels == 2)
    {
        // The two channels' weighting filters are independent recursions: run them side by side.
        auto* left = weightedCopy.getWritePointer (0);
        auto* right = weightedCopy.getWritePointer (1);
        FilterSection* const lefts[] = { &weightingStage1[0], &weightingStage2[0] };
        FilterSection* const rights[] = { &weightingStage1[1], &weightingStage2[1] };
        FilterSection::processPairCascade (lefts, left, rights, right, 2, numSamples);
    }
    else
    {
        for (int channel = 0; channel < numChannels; ++channel)
        {
            auto* samples = weightedCopy.getWritePointer (channel);
            weightingStage1[(size_t) channel].processSamples (samples, numSamples);
            weightingStage2[(size_t) channel].processSamples (samples, numSamples);
        }
    }

    // The samples are summed step by step: each run ends at the next 100 ms
    // boundary or at the end of the chunk. Within a run the squares are added
    // in sample order, exactly as a per-sample loop would.
    double measured = samplesMeasured.load (std::memory_order_relaxed);

    for (int index = 0; index < numSamples;)
    {
        const int run = juce::jmin (numSamples - index, stepSamples - stepCounter);

        for (int channel = 0; channel < numChannels; ++channel)
        {
            const float* weighted = weightedCopy.getReadPointer (channel, index);
            double sum = stepSum[(size_t) channel];

            for (int i = 0; i < run; ++i)
            {
                const double w = (double) weighted[i];
                sum += w * w;
            }

            stepSum[(size_t) channel] = sum;
        }

        stepCounter += run;

        // The count of measured samples does not yet include the step's last sample.
        if (stepCounter == stepSamples)
            completeStep (measured + (double) (run - 1));

        measured += (double) run;
        index += run;
    }

    samplesMeasured.store (measured, std::memory_order_relaxed);
}

void LoudnessMeter::measureTruePeak (int numSamples, int numChannels) noexcept
{
    oversampler.process (peakCopy.getArrayOfReadPointers(), maxChannels, numSamples);
    const int numUpsampled = numSamples * HalfBandUpsampler::factor;

    // Only the channels present in the block count; a padded second channel is silent anyway.
    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (oversampler.getOutput (channel),
                                                                       numUpsampled);
        const float peak = juce::jmax (-range.getStart(), range.getEnd());
        const double peakDb = (double) gainToDecibels (peak);

        if (peakDb > maxTruePeakDb.load (std::memory_order_relaxed))
            maxTruePeakDb.store (peakDb, std::memory_order_relaxed);
    }
}

void LoudnessMeter::completeStep (double samplesMeasuredBefore) noexcept
{
    const int newest = historyPosition;

    for (int channel = 0; channel < maxChannels; ++channel)
        stepHistory[(size_t) channel][(size_t) newest] = stepSum[(size_t) channel];

    historyPosition = (historyPosition + 1) % stepsPerShortTerm;

    double momentarySum = 0.0;
    double shortTermSum = 0.0;

    for (const auto& history : stepHistory)
    {
        for (int back = 0; back < stepsPerMomentary; ++back)
            momentarySum += history[(size_t) ((newest - back + stepsPerShortTerm) % stepsPerShortTerm)];

        for (const double stepEnergy : history)
            shortTermSum += stepEnergy;
    }

    const double momentaryEnergy = momentarySum / (double) momentaryWindowSamples;
    const double momentary = energyToLufs (momentaryEnergy);

    if (momentary > maxMomentaryLufs.load (std::memory_order_relaxed))
        maxMomentaryLufs.store (momentary, std::memory_order_relaxed);

    // A block counts towards the integrated loudness only once its whole
    // 400 ms window lies after the reset: the step history is kept across a
    // reset, so earlier windows still hold signal measured before it.
    if (momentary > -70.0 && samplesMeasuredBefore > (double) momentaryWindowSamples)
        addToIntegrated (momentary, momentaryEnergy);

    momentaryLufs.store (juce::jmax (momentary, silenceLufs), std::memory_order_relaxed);

    const double shortTerm = juce::jmax (energyToLufs (shortTermSum / (double) shortTermWindowSamples), silenceLufs);
    shortTermLufs.store (shortTerm, std::memory_order_relaxed);

    if (shortTerm > maxShortTermLufs.load (std::memory_order_relaxed))
        maxShortTermLufs.store (shortTerm, std::memory_order_relaxed);

    stepSum.fill (0.0);
    stepCounter = 0;
}

void LoudnessMeter::addToIntegrated (double momentaryLoudness, double momentaryEnergy) noexcept
{
    // Bin k stands for -k/10 LUFS. A block louder than 0 LUFS (only a very
    // loud, bright signal near or above full scale gets there) is counted in
    // bin 0 rather than outside the histogram.
    const int bin = juce::jlimit (0, numHistogramBins - 1, loudnessToBin (momentaryLoudness));
    ++histogram[(size_t) bin];

    gatedEnergySum += momentaryEnergy;
    gatedBlockCount += 1.0;

    const double relativeGate = energyToLufs (gatedEnergySum / gatedBlockCount) - 10.0;

    // Bins 0 .. gateBin - 1 are louder than the relative gate. A gate above
    // 0 LUFS is treated as a gate at 0 (gateBin 0).
    const int gateBin = juce::jmax (0, loudnessToBin (relativeGate));

    if (gateBin > numHistogramBins - 1)
    {
        integratedLufs.store (-70.0, std::memory_order_relaxed);
        return;
    }

    double energySum = 0.0;
    double blockCount = 0.0;

    for (int k = 0; k < gateBin; ++k)
    {
        const double count = (double) histogram[(size_t) k];
        energySum += count * energyTable[(size_t) k];
        blockCount += count;
    }

    // No bin above the gate (a gate within 0.05 LU of 0 LUFS or above it)
    // would divide 0 by 0: the integrated loudness then keeps its last value.
    if (blockCount > 0.0)
        integratedLufs.store (energyToLufs (energySum / blockCount), std::memory_order_relaxed);
}

} // namespace vellicor
