#pragma once

#include "formats/AudioFormatRegistry.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>
#include <set>

namespace vellicor::test
{

/** An empty folder of its own under the build's test artifacts. */
inline juce::File freshFolder (const juce::String& area, const juce::String& name)
{
    auto folder = juce::File (VELLICOR_TEST_OUTPUT_DIR).getChildFile (area).getChildFile (name);
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

/** Every entry of a folder by name, hidden ones included. */
inline std::set<juce::String> folderEntries (const juce::File& folder)
{
    std::set<juce::String> names;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.insert (entry.getFile().getFileName());

    return names;
}

/** Seeded white noise, a different sequence per channel. */
inline juce::AudioBuffer<float> makeNoise (int numChannels, int numSamples, float amplitude, juce::int64 seed = 1)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    juce::Random random (seed);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, amplitude * (2.0f * random.nextFloat() - 1.0f));

    return buffer;
}

inline juce::AudioBuffer<float> makeTone (int numChannels, int numSamples, double frequencyHz, double sampleRate, double amplitude)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * frequencyHz * i / sampleRate)));

    return buffer;
}

/** Writes WAV, AIFF or FLAC by the file's extension. 32-bit WAV is float. */
inline bool writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, int bitsPerSample)
{
    std::unique_ptr<juce::AudioFormat> format;
    const auto extension = file.getFileExtension().toLowerCase();

    if (extension == ".wav")
        format = std::make_unique<juce::WavAudioFormat>();
    else if (extension == ".aiff" || extension == ".aif")
        format = std::make_unique<juce::AiffAudioFormat>();
    else if (extension == ".flac")
        format = std::make_unique<juce::FlacAudioFormat>();
    else
        return false;

    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);

    if (stream->failedToOpen())
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), sampleRate, (unsigned int) buffer.getNumChannels(),
                                                                              bitsPerSample, {}, 0));

    if (writer == nullptr)
        return false;

    stream.release();
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

/** A decoded audio file and what its header says. */
struct DecodedAudio
{
    bool ok = false;
    juce::String formatName;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    int numChannels = 0;
    juce::int64 length = 0;
    juce::AudioBuffer<float> samples;
};

inline DecodedAudio readAudioFile (const juce::File& file)
{
    juce::AudioFormatManager formats;
    vellicor::AudioFormatRegistry::registerFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file.createInputStream()));

    DecodedAudio decoded;

    if (reader == nullptr)
        return decoded;

    decoded.ok = true;
    decoded.formatName = reader->getFormatName();
    decoded.sampleRate = reader->sampleRate;
    decoded.bitsPerSample = (int) reader->bitsPerSample;
    decoded.numChannels = (int) reader->numChannels;
    decoded.length = reader->lengthInSamples;
    decoded.samples.setSize (decoded.numChannels, (int) decoded.length);
    reader->read (&decoded.samples, 0, (int) decoded.length, 0, true, true);
    return decoded;
}

} // namespace vellicor::test
