// SPDX-License-Identifier: GPL-3.0-or-later
#include "GatedLoudnessMeter.h"

#include "LoudnessMeter.h"

#include <cmath>

namespace vellicor
{

GatedLoudnessMeter::GatedLoudnessMeter() = default;

void GatedLoudnessMeter::prepare (double sampleRate)
{
    FilterCoefficients stage1, stage2;
    // Takes both weighting stages from LoudnessMeter, so this meter weights the signal exactly as
    // the meter does.
    LoudnessMeter::getWeightingCoefficients (sampleRate, stage1, stage2);

    for (int channel = 0; channel < maxChannels; ++channel)
    {
        weightingStage1[(size_t) channel].setCoefficients (stage1);
        weightingStage2[(size_t) channel].setCoefficients (stage2);
        // Clears the filter state, so a meter prepared again starts as if the input had been
        // silent.
        weightingStage1[(size_t) channel].reset();
        weightingStage2[(size_t) channel].reset();
    }

    // The same window lengths as the meter's.
    stepSamples = juce::jmax (1, (int) (sampleRate * 0.1));
    // At 48 kHz, a step is 4800 samples and the window is 19200, which is exactly the
    // stepsPerMomentary = 4 steps the ring holds.
    momentaryWindowSamples = juce::jmax (1, (int) (sampleRate * 0.4));
    stepCounter = 0;
    samplesMeasured = 0;
    stepSum.fill (0.0);
    recentSteps.fill (0.0);
    recentPosition = 0;
    // Drops the blocks of any earlier measurement, so each prepare() starts a new integrated
    // value.
    gated.clear();
}

void GatedLoudnessMeter::process (const juce::AudioSourceChannelInfo& block)
{
    if (block.buffer == nullptr || block.numSamples <= 0)
        return;

    const int numChannels = juce::jmin (maxChannels, block.buffer->getNumChannels());

    for (int done = 0; done < block.numSamples;)
    {
        // Works in pieces of at most chunkSize samples, because the weighted scratch buffers hold
        // no more than that.
        const int chunk = juce::jmin (chunkSize, block.numSamples - done);

        for (int channel = 0; channel < numChannels; ++channel)
            juce::FloatVectorOperations::copy (weighted[(size_t) channel].data(),
                                               block.buffer->getReadPointer (channel, block.startSample + done), chunk);

        if (numChannels == 2)
        {
            FilterSection::processPair (weightingStage1[0], weighted[0].data(), weightingStage1[1], weighted[1].data(), chunk);
            FilterSection::processPair (weightingStage2[0], weighted[0].data(), weightingStage2[1], weighted[1].data(), chunk);
        }
        else
        {
            weightingStage1[0].processSamples (weighted[0].data(), chunk);
            weightingStage2[0].processSamples (weighted[0].data(), chunk);
        }

        for (int index = 0; index < chunk;)
        {
            // A run stops at the step boundary, so a step that ends mid-chunk is closed before the
            // rest of the chunk begins the next one. With stepSamples 4800, stepCounter 4000 and a
            // chunk of 1024, the runs are 800 and then 224.
            const int run = juce::jmin (chunk - index, stepSamples - stepCounter);

            for (int channel = 0; channel < numChannels; ++channel)
            {
                const float* w = weighted[(size_t) channel].data() + index;
                double sum = stepSum[(size_t) channel];

                for (int i = 0; i < run; ++i)
                    sum += (double) w[i] * (double) w[i];

                stepSum[(size_t) channel] = sum;
            }

            stepCounter += run;
            samplesMeasured += run;
            index += run;

            if (stepCounter == stepSamples)
                completeStep();
        }

        done += chunk;
    }
}

void GatedLoudnessMeter::completeStep()
{
    // Both channels' energies are added. For mono, stepSum[1] is only ever zero.
    recentSteps[(size_t) recentPosition] = stepSum[0] + stepSum[1];
    recentPosition = (recentPosition + 1) % stepsPerMomentary;

    double momentarySum = 0.0;

    for (const double stepEnergy : recentSteps)
        momentarySum += stepEnergy;

    // The four step sums make up the whole 400 ms window, so this is its mean square.
    const double energy = momentarySum / (double) momentaryWindowSamples;

    // As the meter: only blocks whose window lies wholly after the start.
    if (energy > 0.0 && samplesMeasured - 1 > (juce::int64) momentaryWindowSamples)
        gated.addMomentary (10.0 * std::log10 (energy) - 0.691);

    stepSum.fill (0.0);
    stepCounter = 0;
}

} // namespace vellicor
