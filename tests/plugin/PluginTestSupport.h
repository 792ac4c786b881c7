// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "params/ParameterFile.h"
#include "params/ParameterSet.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cmath>

namespace vellicor::test
{

/** A named parameter set for the plugin's comparisons with the chain. */
struct PluginCase
{
    const char* name;
    ParameterSet parameters;
};

/** Every stage on, away from its default: the compressor, both EQ bands and
    the highpass, sub-bass, width, band gains, crossovers, and the limiter in
    Dual mode, driven by +6 dB of master volume. */
inline ParameterSet everythingOn()
{
    ParameterSet p;
    p.compressorMode = compressorMed;
    p.attackMode = attackTight;
    p.releaseMode = releaseSlow;
    p.highpassOff = 0;
    p.highpassHz = 35.0;
    p.eqOff = { 0, 0 };
    p.eqGainDb = { 3.5, -2.0 };
    p.eqHz = { 250.0, 3200.0 };
    p.eqQ = { 0.8, 1.5 };
    p.masterVolumeDb = 6.0;
    p.softThresholdDb = -3.0;
    p.limiterReleaseIndex = 5.0;
    p.hardLimitDb = -0.5;
    p.subBassGainDb = 2.5;
    p.subBassHz = 45.0;
    p.stereoWidth = 1.5;
    p.bandGainDb = { 1.0, -0.5, 0.7, 1.2 };
    p.crossoverHz = { 150.0, 2800.0, 9000.0 };
    p.limiterMode = limiterDual;
    return p;
}

/** The limiter's soft stage only, whose output the chain does not delay by
    itself (the plugin does), with other modes and switches than above. */
inline ParameterSet softLimiterOnly()
{
    auto p = everythingOn();
    p.compressorMode = compressorHigh;
    p.attackMode = attackTransparent;
    p.releaseMode = releaseFast;
    p.highpassOff = 1;
    p.eqOff = { 0, 1 };
    p.stereoWidth = -2.0;
    p.limiterMode = limiterSoft;
    return p;
}

inline std::vector<PluginCase> pluginCases()
{
    return { { "everythingOn", everythingOn() }, { "softLimiterOnly", softLimiterOnly() } };
}

/** Programme-like material: a bass line, a chord and a bright tone with
    their own envelopes, over noise; the channels differ. Peaks near -1 dBFS. */
inline juce::AudioBuffer<float> makeProgramme (int numChannels, int numSamples, double sampleRate)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    juce::Random random (21);

    for (int c = 0; c < numChannels; ++c)
    {
        auto* samples = buffer.getWritePointer (c);

        for (int i = 0; i < numSamples; ++i)
        {
            const double t = i / sampleRate;
            const double pulse = 0.5 + 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 2.0 * t + c);
            double x = 0.35 * pulse * std::sin (2.0 * juce::MathConstants<double>::pi * 55.0 * t);
            x += 0.15 * std::sin (2.0 * juce::MathConstants<double>::pi * (440.0 + 3.0 * c) * t);
            x += 0.1 * std::sin (2.0 * juce::MathConstants<double>::pi * 554.4 * t);
            x += 0.08 * (1.0 - pulse) * std::sin (2.0 * juce::MathConstants<double>::pi * 6100.0 * t);
            x += 0.05 * (random.nextFloat() * 2.0f - 1.0f);
            samples[i] = (float) (0.85 * x);
        }
    }

    return buffer;
}

/** The largest difference between two buffers over their common channels
    and the samples from `start` to before `end`, and where it is. */
struct Difference
{
    float largest = 0.0f;
    int channel = -1, sample = -1;
};

inline Difference largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int start, int end)
{
    Difference d;

    for (int c = 0; c < juce::jmin (a.getNumChannels(), b.getNumChannels()); ++c)
    {
        for (int i = start; i < end; ++i)
        {
            const auto diff = std::abs (a.getSample (c, i) - b.getSample (c, i));

            if (! (diff <= d.largest))
                d = { std::isfinite (diff) ? diff : INFINITY, c, i };
        }
    }

    return d;
}

} // namespace vellicor::test
