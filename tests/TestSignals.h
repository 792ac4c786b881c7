// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace vellicor::test
{

/** A stereo or mono buffer holding a sine of the given peak amplitude. */
inline juce::AudioBuffer<float> makeSine (int numChannels, int numSamples, double frequencyHz, double sampleRate,
                                          double amplitude, double phaseRadians = 0.0)
{
    // The buffer is not cleared, but the loop below writes every sample of every channel.
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    // All channels get the same sine, and sample i has phase 2π·f·i/sampleRate plus the offset; at
    // 1000 Hz and 48000 Hz one cycle takes 48 samples.
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * frequencyHz * i / sampleRate + phaseRadians)));

    return buffer;
}

/** Runs a whole buffer through a block processor in consecutive blocks that start at sample 0. */
inline void processInBlocks (juce::AudioBuffer<float>& signal, int blockSize,
                             const std::function<void (const juce::AudioSourceChannelInfo&)>& process)
{
    // The block is allocated once at full size; setSize below, with avoidReallocating set, only
    // shortens it for the last block.
    juce::AudioBuffer<float> block (signal.getNumChannels(), blockSize);

    for (int start = 0; start < signal.getNumSamples(); start += blockSize)
    {
        // For example, 1000 samples in blocks of 256 are processed as 256, 256, 256 and 232.
        const int n = juce::jmin (blockSize, signal.getNumSamples() - start);
        block.setSize (signal.getNumChannels(), n, false, false, true);

        for (int c = 0; c < signal.getNumChannels(); ++c)
            block.copyFrom (c, 0, signal, c, start, n);

        // The processor works in place on the copy, which is then written back over the same range
        // of the signal.
        process (juce::AudioSourceChannelInfo (&block, 0, n));

        for (int c = 0; c < signal.getNumChannels(); ++c)
            signal.copyFrom (c, start, block, c, 0, n);
    }
}

/** Magnitude in dB of a real signal's spectrum at bin k, for a power-of-two length. */
inline std::vector<double> magnitudeSpectrumDb (const float* samples, int order)
{
    // The caller must provide 2^order samples; order 10 reads 1024 of them.
    const int size = 1 << order;
    juce::dsp::FFT fft (order);
    // The frequency-only transform needs twice the length in working space; the upper half stays
    // zero.
    std::vector<float> data ((size_t) size * 2, 0.0f);
    std::copy (samples, samples + size, data.begin());
    fft.performFrequencyOnlyForwardTransform (data.data());

    // Bins 0 to size/2 inclusive, so 1024 samples give 513 values, with bin k lying at
    // k·sampleRate/size Hz.
    std::vector<double> db ((size_t) size / 2 + 1);
    for (size_t k = 0; k < db.size(); ++k)
        db[k] = 20.0 * std::log10 (juce::jmax (1.0e-30, (double) data[k]));

    return db;
}

/** Root mean square of a range of one channel. */
inline double rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int numSamples)
{
    double sum = 0.0;
    for (int i = start; i < start + numSamples; ++i)
        sum += (double) buffer.getSample (channel, i) * buffer.getSample (channel, i);

    // numSamples of zero gives 0/0, which is NaN.
    return std::sqrt (sum / numSamples);
}

/** Music-like: kick, chord, hi-hat noise, in sections of different level. */
inline juce::AudioBuffer<float> makeProgramme (double sampleRate, double seconds, double levelDb, unsigned int seed)
{
    // The length is truncated: 2.5 s at 44100 Hz gives 110250 samples.
    const int numSamples = (int) (seconds * sampleRate);
    juce::AudioBuffer<float> buffer (2, numSamples);
    std::mt19937 generator (seed);
    std::uniform_real_distribution<double> noise (-1.0, 1.0);
    const double twoPi = juce::MathConstants<double>::twoPi;
    const double sectionDb[] = { -6.0, 0.0, -10.0, -3.0 };

    for (int i = 0; i < numSamples; ++i)
    {
        const double t = i / sampleRate;
        // The buffer is split into four equal sections; with 8 seconds, t from 0 to 2 s uses −6
        // dB, then 0, −10 and −3 dB, and jmin keeps the index at 3 or below; levelDb −20 in the
        // third section gives 10^(−30/20) ≈ 0.032.
        const double level = std::pow (10.0, (levelDb + sectionDb[juce::jmin (3, (int) (4.0 * t / seconds))]) / 20.0);
        // A 55 Hz sine whose decay restarts every 0.5 s; just before each restart it has fallen to
        // e^−4.5, about 0.011.
        const double kick = std::sin (twoPi * 55.0 * t) * std::exp (-std::fmod (t, 0.5) * 9.0);
        // The 0.25 s offset places each noise burst halfway between kicks, and the one noise value
        // drawn per sample is shared by both channels, so the seed fixes the whole buffer.
        const double hat = noise (generator) * std::exp (-std::fmod (t + 0.25, 0.5) * 25.0);

        for (int c = 0; c < 2; ++c)
        {
            // Left and right differ: the 220 Hz partial is shifted by c radians and the third
            // partial is 330 Hz on the left and 332 Hz on the right.
            const double chord = std::sin (twoPi * 220.0 * t + c) + 0.7 * std::sin (twoPi * 277.2 * t) + 0.5 * std::sin (twoPi * (330.0 + 2.0 * c) * t);
            buffer.setSample (c, i, (float) (level * (1.8 * kick + 0.5 * chord + 0.8 * hat)));
        }
    }

    return buffer;
}

} // namespace vellicor::test
