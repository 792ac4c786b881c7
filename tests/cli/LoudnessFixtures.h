// The loudness tests' fixtures: a music-like programme, ffmpeg's ebur128
// filter as a reference meter, and a plot's content read from a timeline.

#pragma once

#include "cli/LoudnessPlot.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <random>

namespace vellicor::clitest
{

// ok stays false unless ffmpeg's summary holds both an "I:" and a "Peak:" field.
struct FfmpegLoudness
{
    bool ok = false;
    double integratedLufs = 0.0;
    double truePeakDb = 0.0;
};

/** ffmpeg's ebur128 summary of one file, or of several played one after another. */
inline FfmpegLoudness measureWithFfmpeg (const juce::Array<juce::File>& files)
{
    juce::StringArray command{ "ffmpeg", "-nostats", "-hide_banner" };
    juce::String graph;

    // Two files give the graph "[0:a][1:a]concat=n=2:v=0:a=1,ebur128=peak=true", which joins their
    // audio in order before measuring it.
    for (int i = 0; i < files.size(); ++i)
    {
        command.addArray ({ "-i", files[i].getFullPathName() });
        graph << "[" << i << ":a]";
    }

    graph << "concat=n=" << files.size() << ":v=0:a=1,ebur128=peak=true";
    // Decoded output goes to the null muxer; only the log text is wanted.
    command.addArray ({ "-filter_complex", graph, "-f", "null", "-" });

    juce::ChildProcess ffmpeg;
    FfmpegLoudness result;

    if (! ffmpeg.start (command))
        return result;

    // The figures are taken after the last "Summary:", so the per-frame lines printed before it
    // are not parsed.
    const auto summary = ffmpeg.readAllProcessOutput().fromLastOccurrenceOf ("Summary:", false, false);
    result.ok = summary.contains ("I:") && summary.contains ("Peak:");
    result.integratedLufs = summary.fromFirstOccurrenceOf ("I:", false, false).trim().getDoubleValue();
    result.truePeakDb = summary.fromFirstOccurrenceOf ("Peak:", false, false).trim().getDoubleValue();
    return result;
}

inline FfmpegLoudness measureWithFfmpeg (const juce::File& file)
{
    return measureWithFfmpeg (juce::Array<juce::File>{ file });
}

/** Music-like: kick, chord, hi-hat noise, in sections of different level. */
inline juce::AudioBuffer<float> makeProgramme (double sampleRate, double seconds, double levelDb, unsigned int seed)
{
    const int numSamples = (int) (seconds * sampleRate);
    juce::AudioBuffer<float> buffer (2, numSamples);
    std::mt19937 generator (seed);
    std::uniform_real_distribution<double> noise (-1.0, 1.0);
    const double twoPi = juce::MathConstants<double>::twoPi;
    // There are four sections, each a quarter of the duration. With 4 s, t = 2.5 s falls in index
    // 2, at -10 dB; jmin keeps the last samples at index 3.
    const double sectionDb[] = { -6.0, 0.0, -10.0, -3.0 };

    for (int i = 0; i < numSamples; ++i)
    {
        const double t = i / sampleRate;
        // levelDb plus the section's offset sets a gain for the mix, not a measured loudness.
        const double level = std::pow (10.0, (levelDb + sectionDb[juce::jmin (3, (int) (4.0 * t / seconds))]) / 20.0);
        // The kick at 55 Hz restarts every 0.5 s; the hi-hat decays from points 0.25 s off the
        // kicks.
        const double kick = std::sin (twoPi * 55.0 * t) * std::exp (-std::fmod (t, 0.5) * 9.0);
        const double hat = noise (generator) * std::exp (-std::fmod (t + 0.25, 0.5) * 25.0);

        for (int c = 0; c < 2; ++c)
        {
            // A phase offset of c and 332 Hz instead of 330 Hz on the second channel make the two
            // channels differ.
            const double chord = std::sin (twoPi * 220.0 * t + c) + 0.7 * std::sin (twoPi * 277.2 * t) +
                                 0.5 * std::sin (twoPi * (330.0 + 2.0 * c) * t);
            buffer.setSample (c, i, (float) (level * (1.8 * kick + 0.5 * chord + 0.8 * hat)));
        }
    }

    return buffer;
}

/** The steps of a timeline CSV the tool wrote, as a plot's content (100 ms steps). */
inline LoudnessPlot::Content plotContentFrom (const juce::File& timelineCsv)
{
    LoudnessPlot::Content content;
    auto rows = juce::StringArray::fromLines (timelineCsv.loadFileAsString().trimEnd());
    // Drops the header row.
    rows.remove (0);

    for (const auto& row : rows)
    {
        const auto fields = juce::StringArray::fromTokens (row, ",", "");
        // Columns 1 to 3 are momentary, short-term and true peak; the time column is not used.
        content.steps.push_back ({ fields[1].getDoubleValue(), fields[2].getDoubleValue(), fields[3].getDoubleValue() });
    }

    // The step length is set to 0.1 s rather than read from the CSV.
    content.stepSeconds = 0.1;
    return content;
}

} // namespace vellicor::clitest
