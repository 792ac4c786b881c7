// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TestSignals.h"
#include "engine/LoudnessMeter.h"

#include <cmath>
#include <functional>
#include <vector>

namespace vellicor::test
{

/** One stretch of a stepped test tone: its length and its peak level in dBFS. */
struct LevelSegment
{
    double seconds;
    double levelDb;
};

/** A sine whose peak level steps through the segments with continuous phase,
    the same in every channel (the EBU Tech 3341 tone sequences). */
inline juce::AudioBuffer<float> makeSteppedSine (double sampleRate, double frequencyHz,
                                                 const std::vector<LevelSegment>& segments, int numChannels = 2)
{
    double totalSeconds = 0.0;
    for (const auto& segment : segments)
        totalSeconds += segment.seconds;

    const int numSamples = (int) std::lround (totalSeconds * sampleRate);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    int sample = 0;
    double segmentEnd = 0.0;

    for (const auto& segment : segments)
    {
        segmentEnd += segment.seconds;
        const int end = juce::jmin (numSamples, (int) std::lround (segmentEnd * sampleRate));
        const double amplitude = std::pow (10.0, segment.levelDb / 20.0);

        for (; sample < end; ++sample)
        {
            const auto value = (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * frequencyHz * sample / sampleRate));

            for (int c = 0; c < numChannels; ++c)
                buffer.setSample (c, sample, value);
        }
    }

    return buffer;
}

/** The same stepped tone repeated: pattern × repeats. */
inline std::vector<LevelSegment> repeatPattern (const std::vector<LevelSegment>& pattern, int repeats)
{
    std::vector<LevelSegment> segments;

    for (int r = 0; r < repeats; ++r)
        segments.insert (segments.end(), pattern.begin(), pattern.end());

    return segments;
}

/** Feeds a whole signal to the meter in blocks starting at sample 0; after
    each block, afterBlock (if given) sees how many samples have been fed. */
inline void feedMeter (LoudnessMeter& meter, juce::AudioBuffer<float>& signal, int blockSize,
                       const std::function<void (int samplesFed)>& afterBlock = {})
{
    int fed = 0;

    processInBlocks (signal, blockSize, [&] (const juce::AudioSourceChannelInfo& block)
    {
        meter.process (block);
        fed += block.numSamples;

        if (afterBlock)
            afterBlock (fed);
    });
}

/** Raises the start of every channel with a half-cosine over numSamples.
    A sine switched on abruptly is not band-limited: its reconstruction
    overshoots near the switch-on, which is a property of the switching, not
    of the tone whose true peak a test means to measure. */
inline void fadeIn (juce::AudioBuffer<float>& buffer, int numSamples)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < juce::jmin (numSamples, buffer.getNumSamples()); ++i)
            buffer.setSample (c, i, buffer.getSample (c, i) * (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * i / numSamples)));
}

/** The amplitude of a sine whose peak sits at the given level. */
inline double amplitudeForDb (double levelDb)
{
    return std::pow (10.0, levelDb / 20.0);
}

} // namespace vellicor::test
