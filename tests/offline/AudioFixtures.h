// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TestFolder.h"
#include "TestSignals.h"
#include "formats/Aiff32BitWriter.h"
#include "formats/AudioFormatRegistry.h"
#include "formats/Wav32BitWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>
#include <set>
#include <unistd.h>
#include <vector>

namespace vellicor::test
{

/** An empty folder of its own under the build's test artifacts. */
inline juce::File freshFolder (const juce::String& area, const juce::String& name)
{
    auto folder = juce::File (VELLICOR_TEST_OUTPUT_DIR).getChildFile (area).getChildFile (name);
    folder.deleteRecursively();
    createFolder (folder);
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

/** The format a fixture is written in, by the file's extension: WAV, AIFF or
    FLAC; nullptr for anything else. */
inline std::unique_ptr<juce::AudioFormat> formatForExtension (const juce::File& file)
{
    const auto extension = file.getFileExtension().toLowerCase();

    if (extension == ".wav")
        return std::make_unique<juce::WavAudioFormat>();

    if (extension == ".aiff" || extension == ".aif")
        return std::make_unique<juce::AiffAudioFormat>();

    if (extension == ".flac")
        return std::make_unique<juce::FlacAudioFormat>();

    return nullptr;
}

/** A writer for a new file of the extension's format, or nullptr. 32-bit WAV
    and AIFF come from the program's own integer writers when integer32 is
    set (JUCE marks 32-bit WAV as floating point and writes no 32-bit AIFF),
    otherwise from JUCE (32-bit WAV is float). */
inline std::unique_ptr<juce::AudioFormatWriter> createWriter (const juce::File& file, double sampleRate, unsigned int numChannels,
                                                              int bitsPerSample, bool integer32)
{
    auto format = formatForExtension (file);

    if (format == nullptr)
        return nullptr;

    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);

    if (stream->failedToOpen())
        return nullptr;

    std::unique_ptr<juce::AudioFormatWriter> writer;
    const bool own32 = integer32 && bitsPerSample == 32;

    if (own32 && dynamic_cast<juce::WavAudioFormat*> (format.get()) != nullptr)
        writer = std::make_unique<vellicor::Wav32BitWriter> (stream.get(), sampleRate, numChannels);
    else if (own32 && dynamic_cast<juce::AiffAudioFormat*> (format.get()) != nullptr)
        writer = std::make_unique<vellicor::Aiff32BitWriter> (stream.get(), sampleRate, numChannels);
    else
        writer.reset (format->createWriterFor (stream.get(), sampleRate, numChannels, bitsPerSample, {}, 0));

    if (writer != nullptr)
        stream.release(); // now the writer's

    return writer;
}

/** Writes WAV, AIFF or FLAC by the file's extension. 32-bit WAV is float. */
inline bool writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, int bitsPerSample)
{
    auto writer = createWriter (file, sampleRate, (unsigned int) buffer.getNumChannels(), bitsPerSample, false);
    return writer != nullptr && writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

/** Integer sample codes, one vector per channel, as an integer file holds them. */
using SampleCodes = std::vector<std::vector<int>>;

/** Music-like integer audio at full scale: a chord with vibrato and some
    noise, driven into the clip so that both extreme codes occur. */
inline SampleCodes makeMusicCodes (int numChannels, int numSamples, int bitsPerSample, double sampleRate = 44100.0)
{
    SampleCodes codes ((size_t) numChannels, std::vector<int> ((size_t) numSamples));
    juce::Random random (7);
    const double fullScale = std::ldexp (1.0, bitsPerSample - 1);
    const double tones[] = { 110.0, 164.8, 220.0, 277.2, 329.6, 440.0, 1318.5, 3520.0 };

    for (int c = 0; c < numChannels; ++c)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const double t = i / sampleRate;
            double x = 0.0;

            for (size_t k = 0; k < std::size (tones); ++k)
                x += std::sin (juce::MathConstants<double>::twoPi * tones[k] * (1.0 + 0.002 * c) * t
                               + 0.3 * std::sin (juce::MathConstants<double>::twoPi * 5.0 * t) + (double) k)
                     / (1.0 + (double) k);

            x = 0.45 * x + 0.1 * (2.0 * random.nextDouble() - 1.0);
            codes[(size_t) c][(size_t) i] = (int) juce::jlimit (-fullScale, fullScale - 1.0, std::round (x * fullScale));
        }
    }

    return codes;
}

/** Writes integer codes to a WAV, AIFF or FLAC file through the writer's
    integer path, so that every code lands in the file as it is. */
inline bool writeCodes (const juce::File& file, const SampleCodes& codes, double sampleRate, int bitsPerSample)
{
    auto writer = createWriter (file, sampleRate, (unsigned int) codes.size(), bitsPerSample, true);

    if (writer == nullptr)
        return false;

    SampleCodes justified = codes;
    std::vector<const int*> pointers;

    for (auto& channel : justified)
    {
        for (auto& code : channel)
            code = (int) ((juce::uint32) code << (32 - bitsPerSample));

        pointers.push_back (channel.data());
    }

    pointers.push_back (nullptr);
    return writer->write (pointers.data(), (int) codes[0].size());
}

/** The integer codes of a file at its own depth (empty when it cannot be read
    or holds floating-point data). */
inline SampleCodes readCodes (const juce::File& file)
{
    juce::AudioFormatManager formats;
    vellicor::AudioFormatRegistry::registerFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file.createInputStream()));

    if (reader == nullptr || reader->usesFloatingPointData)
        return {};

    const auto length = (size_t) reader->lengthInSamples;
    SampleCodes codes (reader->numChannels, std::vector<int> (length));
    std::vector<int*> pointers;

    for (auto& channel : codes)
        pointers.push_back (channel.data());

    if (! reader->read (pointers.data(), (int) pointers.size(), 0, (int) length, false))
        return {};

    const auto shift = 32 - (int) reader->bitsPerSample;

    for (auto& channel : codes)
        for (auto& code : channel)
            code >>= shift; // arithmetic: the codes are signed

    return codes;
}

/** Cuts a file to its first numBytes bytes, as a copy or a download that
    stopped leaves it: the header still claims the whole length. */
inline bool cutFile (const juce::File& file, juce::int64 numBytes)
{
    return ::truncate (file.getFullPathName().toRawUTF8(), (off_t) numBytes) == 0;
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

/** ffmpeg's ebur128 summary of one file, or of several played one after another. */
struct FfmpegLoudness
{
    bool ok = false;
    double integratedLufs = 0.0;
    double truePeakDb = 0.0; // the summary's, to 0.1 dB
};

inline FfmpegLoudness measureWithFfmpeg (const juce::Array<juce::File>& files)
{
    juce::StringArray command { "ffmpeg", "-nostats", "-hide_banner" };
    juce::String graph;

    for (int i = 0; i < files.size(); ++i)
    {
        command.addArray ({ "-i", files[i].getFullPathName() });
        graph << "[" << i << ":a]";
    }

    graph << "concat=n=" << files.size() << ":v=0:a=1,ebur128=peak=true";
    command.addArray ({ "-filter_complex", graph, "-f", "null", "-" });

    juce::ChildProcess ffmpeg;
    FfmpegLoudness result;

    if (! ffmpeg.start (command))
        return result;

    const auto summary = ffmpeg.readAllProcessOutput().fromLastOccurrenceOf ("Summary:", false, false);
    result.ok = summary.contains ("I:") && summary.contains ("Peak:");
    result.integratedLufs = summary.fromFirstOccurrenceOf ("I:", false, false).trim().getDoubleValue();
    result.truePeakDb = summary.fromFirstOccurrenceOf ("Peak:", false, false).trim().getDoubleValue();
    return result;
}

inline FfmpegLoudness measureWithFfmpeg (const juce::File& file)
{
    return measureWithFfmpeg (juce::Array<juce::File> { file });
}

/** ffmpeg's ebur128 true peak of a file in dBTP, from its per-frame
    metadata (three decimals of the linear peak, finer than the summary's
    0.1 dB); NaN when ffmpeg cannot be run. */
inline double ffmpegTruePeakDb (const juce::File& file)
{
    juce::ChildProcess ffmpeg;

    if (! ffmpeg.start (juce::StringArray { "ffmpeg", "-nostats", "-hide_banner", "-i", file.getFullPathName(), "-af",
                                            "ebur128=peak=true:metadata=1,ametadata=mode=print:file=-", "-f", "null", "-" },
                        juce::ChildProcess::wantStdOut))
        return std::nan ("");

    double largest = 0.0;
    bool found = false;

    for (const auto& line : juce::StringArray::fromLines (ffmpeg.readAllProcessOutput()))
    {
        if (line.startsWith ("lavfi.r128.true_peak="))
        {
            largest = juce::jmax (largest, line.fromFirstOccurrenceOf ("=", false, false).getDoubleValue());
            found = true;
        }
    }

    return found ? 20.0 * std::log10 (juce::jmax (largest, 1.0e-10)) : std::nan ("");
}

/** The peak of a file upsampled 16 times by sox's very-high-quality
    polyphase resampler, in dB; NaN when sox cannot be run. */
inline double sixteenTimesPeakDb (const juce::File& file, double sampleRate)
{
    juce::ChildProcess sox;

    if (! sox.start (juce::StringArray { "sox", file.getFullPathName(), "-n", "rate", "-v", juce::String (juce::roundToInt (16.0 * sampleRate)),
                                         "stats" }))
        return std::nan ("");

    const auto output = sox.readAllProcessOutput();

    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.startsWith ("Pk lev dB"))
            return line.fromFirstOccurrenceOf ("dB", false, false).trim().upToFirstOccurrenceOf (" ", false, false).getDoubleValue();

    return std::nan ("");
}

} // namespace vellicor::test
