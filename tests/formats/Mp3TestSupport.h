// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "formats/Mpg123AudioFormat.h"
#include "offline/AudioFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace vellicor::test
{

/** A fresh folder for the MP3 files one test process makes. CTest runs every
    test in a process of its own and several at once, so the folder carries
    the name of the test that first asks for it: a second process never wipes
    the files a first one is still reading. Run as one process, all tests
    share the files of the first. */
inline juce::File freshMp3Folder (const juce::String& prefix)
{
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const auto name = test != nullptr ? juce::String (test->test_suite_name()) + "." + test->name() : juce::String ("outside");
    return freshFolder ("formats", prefix + "-" + juce::File::createLegalFileName (name.replaceCharacter ('/', '-')));
}

/** Runs a program to its end; true if it exited with 0. */
inline bool runProgram (const juce::StringArray& arguments)
{
    juce::ChildProcess process;

    if (! process.start (arguments, juce::ChildProcess::wantStdErr))
        return false;

    const auto errors = process.readAllProcessOutput();

    if (process.getExitCode() != 0)
    {
        ADD_FAILURE() << arguments.joinIntoString (" ") << ": " << errors;
        return false;
    }

    return true;
}

/** Encodes a WAV file to MP3 with lame and the given options. */
inline bool encodeWithLame (const juce::File& wav, const juce::File& mp3, const juce::StringArray& options)
{
    juce::StringArray command{ "lame", "--quiet", "--noreplaygain" };
    command.addArray (options);
    command.addArray ({ wav.getFullPathName(), mp3.getFullPathName() });
    return runProgram (command);
}

/** Music-like test material: a few partials with vibrato, a chirp and a
    little seeded noise, different in each channel, peaking near -4 dBFS. */
inline juce::AudioBuffer<float> makeMusicLikeSignal (int numChannels, int numSamples, double sampleRate)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    juce::Random random (42);
    const auto twoPi = juce::MathConstants<double>::twoPi;

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
        {
            const double t = i / sampleRate;
            const double vibrato = 3.0 * std::sin (twoPi * (5.0 + c) * t);
            double v = 0.20 * std::sin (twoPi * (220.0 + 110.0 * c) * t + vibrato) +
                       0.12 * std::sin (twoPi * (661.0 - 50.0 * c) * t) + 0.10 * std::sin (twoPi * (100.0 + 900.0 * t) * t) +
                       0.06 * (2.0 * random.nextDouble() - 1.0);
            buffer.setSample (c, i, (float) v);
        }

    return buffer;
}

/** Interleaved float frames. */
struct Decoded
{
    int numChannels = 0;
    std::vector<float> samples;

    juce::int64 frames() const { return numChannels > 0 ? (juce::int64) samples.size() / numChannels : 0; }
    float at (juce::int64 frame, int channel) const { return samples[(size_t) (frame * numChannels + channel)]; }
};

/** ffmpeg's decode of a file, at its own rate and channel count; through
    the named decoder ("libopus") when one is given. */
inline Decoded decodeWithFfmpeg (const juce::File& file, int numChannels, const juce::String& decoder = {})
{
    Decoded decoded;
    const auto raw = file.getSiblingFile (file.getFileNameWithoutExtension() + "." + (decoder.isEmpty() ? "ffmpeg" : decoder) + ".f32");
    juce::StringArray command { "ffmpeg", "-nostdin", "-v", "error", "-y" };

    if (decoder.isNotEmpty())
        command.addArray ({ "-c:a", decoder });

    command.addArray ({ "-i", file.getFullPathName(), "-f", "f32le", raw.getFullPathName() });

    if (! runProgram (command))
        return decoded;

    juce::MemoryBlock bytes;
    raw.loadFileAsData (bytes);
    decoded.numChannels = numChannels;
    decoded.samples.resize (bytes.getSize() / sizeof (float));
    std::memcpy (decoded.samples.data(), bytes.getData(), decoded.samples.size() * sizeof (float));
    return decoded;
}

/** An MP3 reader for the file, through the format alone. */
inline std::unique_ptr<juce::AudioFormatReader> openMp3 (const juce::File& file)
{
    Mpg123AudioFormat format;
    return std::unique_ptr<juce::AudioFormatReader> (format.createReaderFor (file.createInputStream().release(), true));
}

/** The whole of a reader's audio, read from the start in one go. */
inline Decoded readAll (juce::AudioFormatReader& reader, bool* allRead = nullptr)
{
    Decoded decoded;
    decoded.numChannels = (int) reader.numChannels;
    juce::AudioBuffer<float> buffer (decoded.numChannels, (int) reader.lengthInSamples);
    const bool ok = reader.read (&buffer, 0, (int) reader.lengthInSamples, 0, true, true);

    if (allRead != nullptr)
        *allRead = ok;

    decoded.samples.resize ((size_t) (reader.lengthInSamples * decoded.numChannels));

    for (int i = 0; i < buffer.getNumSamples(); ++i)
        for (int c = 0; c < decoded.numChannels; ++c)
            decoded.samples[(size_t) (i * decoded.numChannels + c)] = buffer.getSample (c, i);

    return decoded;
}

/** The lag of b against a (b[i + lag] matches a[i]) in [-maxLag, maxLag],
    from the cross-correlation of channel 0 over a window after the start. */
inline int lagBetween (const Decoded& a, const Decoded& b, int maxLag = 2048)
{
    const juce::int64 start = maxLag;
    const auto length = juce::jmin ((juce::int64) 16384, juce::jmin (a.frames(), b.frames()) - 2 * maxLag);
    int bestLag = 0;
    double best = -1.0e300;

    for (int lag = -maxLag; lag <= maxLag; ++lag)
    {
        double sum = 0.0;

        for (juce::int64 i = start; i < start + length; ++i)
            sum += (double) a.at (i, 0) * b.at (i + lag, 0);

        if (sum > best)
        {
            best = sum;
            bestLag = lag;
        }
    }

    return bestLag;
}

/** The largest difference between the first frames of a and b. */
inline float maxDifference (const Decoded& a, const Decoded& b, juce::int64 frames)
{
    float largest = 0.0f;

    for (juce::int64 i = 0; i < frames; ++i)
        for (int c = 0; c < a.numChannels; ++c)
            largest = juce::jmax (largest, std::abs (a.at (i, c) - b.at (i, c)));

    return largest;
}

inline float peakOf (const Decoded& decoded)
{
    float peak = 0.0f;

    for (auto v : decoded.samples)
        peak = std::isfinite (v) ? juce::jmax (peak, std::abs (v)) : std::numeric_limits<float>::infinity();

    return peak;
}

} // namespace vellicor::test
