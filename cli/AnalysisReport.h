// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "offline/AnalysisRun.h"

#include <juce_core/juce_core.h>

namespace vellicor
{

/** The figures of one analysed file as analyze prints them, as text lines or
    as JSON members, for a single file, a batch and each file of an album.

    A mono file's integrated loudness is given twice, each with its meaning:
    as played on two speakers (two identical channels, as the program plays
    and meters it) and as the one channel the file holds (as streaming
    services and the target search measure it). A file shorter than one
    400 ms loudness block has no integrated loudness: the text says "too
    short" and JSON gives null, for the peak-to-loudness ratio too. */
class AnalysisReport
{
public:
    /** Shortest track with an integrated loudness: one momentary block. */
    static constexpr double shortestMeasurableSeconds = 0.4;

    static bool hasIntegratedLoudness (const AnalysisResult& result);

    /** One line per figure, each starting with the indent. */
    static juce::String toText (const AnalysisResult& result, const juce::String& indent = {});

    /** The figures as JSON members ("name": value, ...), without braces. */
    static juce::String toJsonMembers (const AnalysisResult& result);

    /** The names of a mono file's two integrated loudness figures. */
    static constexpr const char* twoSpeakersName = "as played on two speakers";
    static constexpr const char* monoName = "mono, as streaming services measure";
};

} // namespace vellicor
