// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TestFolder.h"
#include "playback/PlaybackEngine.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <functional>

namespace vellicor::test
{

/** Writes a WAV file with a sine tone of the given frequency on every channel. */
inline juce::File writeToneFile (const juce::File& file, double sampleRate, int numChannels, double seconds,
                                 double frequencyHz = 1000.0, int bitsPerSample = 16, float amplitude = 0.5f)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), sampleRate, (unsigned int) numChannels, bitsPerSample, {}, 0));

    const auto total = (int) (seconds * sampleRate);
    juce::AudioBuffer<float> block (numChannels, 4096);

    for (int done = 0; done < total; done += block.getNumSamples())
    {
        const int length = juce::jmin (block.getNumSamples(), total - done);

        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < length; ++i)
                block.setSample (c, i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequencyHz * (done + i) / sampleRate));

        writer->writeFromAudioSampleBuffer (block, 0, length);
    }

    return file;
}

/** Runs the message loop until the condition holds or the time is up. */
inline bool dispatchUntil (const std::function<bool()>& condition, int timeoutMs = 3000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }

    return true;
}

/** Lets pending change messages arrive. */
inline void dispatchPending()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}

/** Stands in for an audio device: calls the engine from its own thread with
    blocks of 512 samples, two channels, faster than real time. */
class BlockPump : private juce::Thread
{
public:
    explicit BlockPump (PlaybackEngine& engineToRun, int blockSize = 512)
        : juce::Thread ("Block pump"), engine (engineToRun), buffer (2, blockSize)
    {
        startThread();
    }

    ~BlockPump() override { stopThread (2000); }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            engine.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, buffer.getNumSamples()));
            wait (1);
        }
    }

    PlaybackEngine& engine;
    juce::AudioBuffer<float> buffer;
};

/** A temporary folder removed with the object. */
struct TemporaryFolder
{
    TemporaryFolder() { vellicor::test::createFolder (folder); }
    ~TemporaryFolder() { folder.deleteRecursively(); }

    juce::File operator[] (const char* name) const { return folder.getChildFile (name); }

    juce::File folder = juce::File::createTempFile ("vellicor-playback");
};

} // namespace vellicor::test
