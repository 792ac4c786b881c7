// SPDX-License-Identifier: GPL-3.0-or-later
#include "AnalysisReport.h"

#include "ParameterText.h"

#include <cmath>
#include <limits>

namespace vellicor
{

namespace
{
// NaN and ±infinity become null, because JSON has no literal for them.
juce::String jsonNumber (double value)
{
    return std::isfinite (value) ? ParameterText::formatNumber (value) : juce::String ("null");
}
} // namespace

bool AnalysisReport::hasIntegratedLoudness (const AnalysisResult& result)
{
    // The length in samples is compared with 0.4 s times the rate: at 44100 Hz a track needs at
    // least 17640 samples. A rate of zero or below means no integrated loudness.
    return result.sourceSampleRate > 0.0 && (double) result.sourceLength >= shortestMeasurableSeconds * result.sourceSampleRate;
}

juce::String AnalysisReport::toText (const AnalysisResult& result, const juce::String& indent)
{
    const bool measurable = hasIntegratedLoudness (result);
    const juce::String tooShort ("too short");

    // Only the integrated figures and the peak-to-loudness ratio depend on the length; momentary,
    // short-term and range are printed whatever it is.
    auto lufs = [&] (double value) { return measurable ? juce::String (value, 1) + " LUFS" : tooShort; };

    juce::String text;
    text << indent << "Max True Peak: " << juce::String (result.maxTruePeakDb, 1) << " dBTP\n";

    // Only a one-channel file gets both named figures; any other channel count prints one plain
    // line.
    if (result.sourceChannels == 1)
        text << indent << "Integrated Loudness (" << twoSpeakersName << "): " << lufs (result.integratedLufs) << "\n"
             << indent << "Integrated Loudness (" << monoName << "): " << lufs (result.monoIntegratedLufs) << "\n";
    else
        text << indent << "Integrated Loudness: " << lufs (result.integratedLufs) << "\n";

    text << indent << "Max Momentary Loudness: " << juce::String (result.maxMomentaryLufs, 1) << " LUFS\n"
         << indent << "Max Short Term Loudness: " << juce::String (result.maxShortTermLufs, 1) << " LUFS\n"
         << indent << "Loudness Range: " << juce::String (result.loudnessRangeLu, 1) << " LU\n"
         << indent
         << "Peak to Loudness Ratio: " << (measurable ? juce::String (result.peakToLoudnessRatioDb, 1) + " dB" : tooShort)
         << "\n";
    return text;
}

juce::String AnalysisReport::toJsonMembers (const AnalysisResult& result)
{
    const bool measurable = hasIntegratedLoudness (result);
    // A NaN sent through jsonNumber comes out as null, which is how unmeasurable figures appear in
    // JSON.
    const double none = std::numeric_limits<double>::quiet_NaN();

    juce::String members;
    members << "\"channels\": " << juce::String (result.sourceChannels)
            << ", \"maxTruePeakDb\": " << jsonNumber (result.maxTruePeakDb)
            << ", \"integratedLufs\": " << jsonNumber (measurable ? result.integratedLufs : none);

    // Files with more than one channel leave out the monoIntegratedLufs member entirely rather
    // than giving it as null.
    if (result.sourceChannels == 1)
        members << ", \"monoIntegratedLufs\": " << jsonNumber (measurable ? result.monoIntegratedLufs : none);

    members << ", \"maxMomentaryLufs\": " << jsonNumber (result.maxMomentaryLufs)
            << ", \"maxShortTermLufs\": " << jsonNumber (result.maxShortTermLufs)
            << ", \"loudnessRangeLu\": " << jsonNumber (result.loudnessRangeLu)
            << ", \"peakToLoudnessRatioDb\": " << jsonNumber (measurable ? result.peakToLoudnessRatioDb : none);
    return members;
}

} // namespace vellicor
