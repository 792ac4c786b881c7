// SPDX-License-Identifier: GPL-3.0-or-later
#include "LoudnessHistory.h"

#include "EnginePrimitives.h"

namespace vellicor
{

// Copies the meter's step and window lengths, so the meter must be prepared first; it also
// restarts the counters and empties the timeline, the range and the gated values. The step length
// is held at least 1, so the loop in process() always moves forward.
void LoudnessHistory::prepare (const LoudnessMeter& meter, double sampleRate, int maxBlockSize, bool recordSteps)
{
    recording = recordSteps;
    stepSamples = juce::jmax (1, meter.getStepSamples());
    momentaryWindowSamples = meter.getMomentaryWindowSamples();
    shortTermWindowSamples = meter.getShortTermWindowSamples();
    stepSeconds = (double) stepSamples / sampleRate;
    stepPosition = 0;
    samplesFed = 0;
    stepsCompleted = 0;
    stepPeak = 0.0f;

    steps.clear();
    range.clear();
    gated.clear();

    if (recording)
    {
        // The same upsampling as the meter's, on the same two channels, so
        // that the highest step peak equals the meter's maximum true peak.
        upsampler.prepare (LoudnessMeter::maxChannels, juce::jmax (1, maxBlockSize));
        peakCopy.setSize (LoudnessMeter::maxChannels, juce::jmax (1, maxBlockSize));
        peakCopy.clear();
    }
}

void LoudnessHistory::process (LoudnessMeter& meter, const juce::AudioSourceChannelInfo& block)
{
    if (block.buffer == nullptr || block.numSamples <= 0)
        return;

    const int numChannels = juce::jmin (LoudnessMeter::maxChannels, block.buffer->getNumChannels());

    for (int done = 0; done < block.numSamples;)
    {
        // Each piece ends at the block's end or at the next step boundary. For example, with
        // 4800-sample steps, stepPosition 4000 and a 1024-sample block, the first piece is 800
        // samples and completes the step, and the second piece is 224.
        const int piece = juce::jmin (block.numSamples - done, stepSamples - stepPosition);
        meter.process (juce::AudioSourceChannelInfo (block.buffer, block.startSample + done, piece));

        if (recording)
            measureTruePeak (*block.buffer, block.startSample + done, piece, numChannels);

        done += piece;
        stepPosition += piece;
        samplesFed += piece;

        // Runs right after the piece that ended the step, so the meter's momentary and short-term
        // getters still hold this step's values.
        if (stepPosition == stepSamples)
        {
            completeStep (meter);
            stepPosition = 0;
        }
    }
}

void LoudnessHistory::completeStep (const LoudnessMeter& meter)
{
    ++stepsCompleted;
    const double momentary = meter.getMomentaryLufs();
    const double shortTerm = meter.getShortTermLufs();

    // The meter gates a block once its 400 ms window lies wholly within what
    // was measured; the same blocks count here.
    if (samplesFed - 1 > (juce::int64) momentaryWindowSamples)
        gated.addMomentary (momentary);

    // Only full 3 s windows: the first ones would read the silence before the start.
    if (samplesFed >= (juce::int64) shortTermWindowSamples)
        range.addShortTerm (shortTerm);

    if (recording)
    {
        // The true peak is held at no lower than silenceLufs. Resetting stepPeak afterwards makes
        // each entry cover only its own step's samples.
        steps.push_back ({ momentary, shortTerm, juce::jmax (LoudnessMeter::silenceLufs, (double) gainToDecibels (stepPeak)) });
        stepPeak = 0.0f;
    }
}

void LoudnessHistory::measureTruePeak (const juce::AudioBuffer<float>& source, int startSample, int numSamples,
                                       int numChannels) noexcept
{
    // The upsampler is sized by prepare() to maxBlockSize, so longer pieces are upsampled in
    // chunks of that size.
    const int capacity = upsampler.getMaxBlockSize();

    for (int done = 0; done < numSamples;)
    {
        const int chunk = juce::jmin (capacity, numSamples - done);

        for (int channel = 0; channel < LoudnessMeter::maxChannels; ++channel)
        {
            // A missing second channel is zero-filled, so the two-channel upsampler always reads
            // defined input, as in the meter.
            if (channel < numChannels)
                peakCopy.copyFrom (channel, 0, source, channel, startSample + done, chunk);
            else
                peakCopy.clear (channel, 0, chunk);
        }

        upsampler.process (peakCopy.getArrayOfReadPointers(), LoudnessMeter::maxChannels, chunk);

        for (int channel = 0; channel < numChannels; ++channel)
        {
            const auto minMax = juce::FloatVectorOperations::findMinAndMax (upsampler.getOutput (channel),
                                                                            chunk * HalfBandUpsampler::factor);
            // The peak is the larger of the most negative sample's magnitude and the most positive
            // sample. It grows over all the chunks and pieces until completeStep() resets it.
            stepPeak = juce::jmax (stepPeak, -minMax.getStart(), minMax.getEnd());
        }

        done += chunk;
    }
}

} // namespace vellicor
