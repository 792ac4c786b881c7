// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/LoudnessHistory.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace vellicor
{

/** Writes an analysis timeline: the momentary and short-term loudness and the
    true peak of every 100 ms step, as CSV (time_s,momentary_lufs,
    short_term_lufs,true_peak_dbtp) or as JSON, chosen by the file's
    extension. Each row's time is the end of its step, in seconds. The file
    replaces the target only once completely written. */
class LoudnessTimelineFile
{
public:
    /** True for a .csv or .json name (any letter case). */
    static bool isSupported (const juce::File& file);

    static juce::String toCsv (const std::vector<LoudnessStep>& steps, double stepSeconds);
    static juce::String toJson (const std::vector<LoudnessStep>& steps, double stepSeconds);

    static juce::Result write (const juce::File& file, const std::vector<LoudnessStep>& steps, double stepSeconds);

    /** Writes text to a temporary file beside the target and moves it into place. */
    static juce::Result writeText (const juce::File& file, const juce::String& text);
};

} // namespace vellicor
