// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "LoudnessAxis.h"
#include "engine/LoudnessHistory.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

namespace vellicor
{

/** Draws loudness over time into an image, without a display: the
    short-term and momentary curves, the integrated level and a target as
    lines, the steps whose true peak goes over a ceiling marked at the top, a
    LUFS axis fitted to the content (see LoudnessAxis) with labels and a time
    axis in mm:ss, in the program's palette and fonts. */
class LoudnessPlot
{
public:
    static constexpr int defaultWidth = 1200;
    static constexpr int defaultHeight = 480;

    struct Content
    {
        std::vector<LoudnessStep> steps;
        double stepSeconds = 0.1;
        double integratedLufs = -80.0;
        std::optional<double> targetLufs;
        double overCeilingDb = -1.0; // a step whose true peak exceeds this is an over
        juce::String title;
    };

    explicit LoudnessPlot (Content contentToDraw, int width = defaultWidth, int height = defaultHeight);

    juce::Image render() const;

    /** Renders and writes a PNG; replaces the file only once completely written. */
    juce::Result writePng (const juce::File& file) const;

    /** The loudness axis the plot draws. */
    const LoudnessAxis& getAxis() const noexcept { return axis; }

    /** Reads a --plot-size value, "WIDTHxHEIGHT" in pixels within the
        limits below; false for anything else. */
    static bool parseSize (const juce::String& text, int& width, int& height);

    static constexpr int minimumWidth = 200;
    static constexpr int minimumHeight = 150;
    static constexpr int maximumSide = 8000;

    /** The plotting area inside the margins. */
    juce::Rectangle<float> getPlotArea() const;

    /** Where a loudness and a time fall in the image (clamped to the plotting area). */
    float yForLufs (double lufs) const;
    float xForSeconds (double seconds) const;

    double getDurationSeconds() const;

    /** "m:ss" (minutes are not padded; an hour shows as 60:00). */
    static juce::String formatTime (double seconds);

    /** Spacing of the time axis labels: a round number of seconds giving at most about ten labels. */
    static double timeLabelSpacing (double durationSeconds);

    static juce::Colour shortTermColour();
    static juce::Colour momentaryColour();
    static juce::Colour integratedColour();
    static juce::Colour targetColour();
    static juce::Colour overColour();

private:
    Content content;
    int width, height;
    LoudnessAxis axis;
};

} // namespace vellicor
