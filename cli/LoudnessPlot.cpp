// SPDX-License-Identifier: GPL-3.0-or-later
#include "LoudnessPlot.h"

#include "OutputFileWriter.h"

#include "lookandfeel/Fonts.h"
#include "lookandfeel/Palette.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>

namespace vellicor
{

namespace
{
// Margins around the plot area: the left one holds the LUFS labels, the top one the title and
// legend, the bottom one the time labels.
constexpr float leftMargin = 64.0f;
constexpr float rightMargin = 24.0f;
constexpr float topMargin = 40.0f;
constexpr float bottomMargin = 36.0f;

// Palette entries are colour text parsed with juce::Colour::fromString, so a malformed entry
// yields whatever that parser returns rather than an error.
juce::Colour paletteColour (const juce::String& argb)
{
    return juce::Colour::fromString (argb);
}
} // namespace

// Sizes below the minimums are raised to them, but nothing here lowers a size above maximumSide;
// only parseSize enforces that. The axis is fitted in the body because it needs the plot height,
// which depends on height. For example, the default 1200x480 gives an area 404 px high.
LoudnessPlot::LoudnessPlot (Content contentToDraw, int imageWidth, int imageHeight)
    : content (std::move (contentToDraw)),
      width (juce::jmax (minimumWidth, imageWidth)),
      height (juce::jmax (minimumHeight, imageHeight))
{
    axis = LoudnessAxis::fit (content.steps, content.stepSeconds, content.integratedLufs, content.targetLufs,
                              getPlotArea().getHeight());
}

// Parses, for example, "  800X600 " as 800 by 600 after trimming and lowercasing. "x600",
// "10x20x30" (h holds "20x30"), "-5x10" and anything with a sign or a space inside all fail the
// digit checks. The five-digit cap keeps getIntValue from overflowing before the range check.
bool LoudnessPlot::parseSize (const juce::String& text, int& imageWidth, int& imageHeight)
{
    const auto trimmed = text.trim().toLowerCase();
    const auto w = trimmed.upToFirstOccurrenceOf ("x", false, false);
    const auto h = trimmed.fromFirstOccurrenceOf ("x", false, false);

    if (! trimmed.containsChar ('x') || w.isEmpty() || h.isEmpty() || w.length() > 5 || h.length() > 5 ||
        ! w.containsOnly ("0123456789") || ! h.containsOnly ("0123456789"))
        return false;

    // Both sides must lie within minimum..maximumSide. For example, "100x300" fails because 100 <
    // 200.
    if (w.getIntValue() < minimumWidth || h.getIntValue() < minimumHeight || w.getIntValue() > maximumSide ||
        h.getIntValue() > maximumSide)
        return false;

    // The outputs are written only on success, so a failed parse leaves the caller's values
    // untouched.
    imageWidth = w.getIntValue();
    imageHeight = h.getIntValue();
    return true;
}

juce::Colour LoudnessPlot::shortTermColour() { return paletteColour (palette::subBassColour); }
juce::Colour LoudnessPlot::momentaryColour() { return paletteColour (palette::lightGreyColour).withAlpha (0.55f); }
juce::Colour LoudnessPlot::integratedColour() { return paletteColour (palette::highpassColour); }
juce::Colour LoudnessPlot::targetColour() { return paletteColour (palette::eqAColour); }
juce::Colour LoudnessPlot::overColour() { return paletteColour (palette::alertColour); }

// For example, 1200x480 gives x 64, y 40, width 1112 and height 404.
juce::Rectangle<float> LoudnessPlot::getPlotArea() const
{
    return { leftMargin, topMargin, (float) width - leftMargin - rightMargin, (float) height - topMargin - bottomMargin };
}

// The duration is never shorter than one step. Empty content therefore still gives a positive
// divisor in xForSeconds, as long as stepSeconds is positive. For example, 3000 steps of 0.1 s
// give 300 s.
double LoudnessPlot::getDurationSeconds() const
{
    return juce::jmax (content.stepSeconds, (double) content.steps.size() * content.stepSeconds);
}

// Linear in LUFS with the axis top at the area's top. For example, with a top of -5, a bottom of
// -45 and an input of -25, the point is halfway: 40 + 0.5 * 404 = 242. Values outside the axis are
// drawn on its edge.
float LoudnessPlot::yForLufs (double lufs) const
{
    const auto area = getPlotArea();
    const double clamped = juce::jlimit (axis.bottomLufs, axis.topLufs, lufs);
    return area.getY() + (float) ((axis.topLufs - clamped) / (axis.topLufs - axis.bottomLufs)) * area.getHeight();
}

// For example, with a duration of 300 s, 150 s maps to 64 + 0.5 * 1112 = 620. Times past the end
// sit on the right edge.
float LoudnessPlot::xForSeconds (double seconds) const
{
    const auto area = getPlotArea();
    const double clamped = juce::jlimit (0.0, getDurationSeconds(), seconds);
    return area.getX() + (float) (clamped / getDurationSeconds()) * area.getWidth();
}

// Rounds to whole seconds first, so 59.6 gives "1:00" and 3600 gives "60:00".
juce::String LoudnessPlot::formatTime (double seconds)
{
    const int total = juce::roundToInt (seconds);
    return juce::String (total / 60) + ":" + juce::String (total % 60).paddedLeft ('0', 2);
}

// Picks the first spacing that leaves at most ten intervals. For example, 300 s gives 30 s, which
// yields labels 0:00 to 5:00. Anything over 18000 s falls through to an hour.
double LoudnessPlot::timeLabelSpacing (double durationSeconds)
{
    for (const double spacing : { 1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0, 900.0, 1800.0 })
        if (durationSeconds / spacing <= 10.0)
            return spacing;

    return 3600.0;
}

juce::Image LoudnessPlot::render() const
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    const auto area = getPlotArea();

    g.fillAll (paletteColour (palette::backgroundColour));
    g.setColour (paletteColour (palette::headerColour));
    g.fillRect (area);

    // LUFS axis: a guide line and a label on every step of the axis.
    g.setFont (fonts::arial (fonts::smallCaptionHeight));

    // One guide line and one whole-number label for each value the axis supplies. Each label is
    // right-aligned in the left margin and centred on its line.
    for (const double lufs : axis.getLabels())
    {
        const float y = yForLufs (lufs);
        g.setColour (paletteColour (palette::controlColour));
        g.drawHorizontalLine (juce::roundToInt (y), area.getX(), area.getRight());
        g.setColour (paletteColour (palette::captionTextColour));
        g.drawText (juce::String (juce::roundToInt (lufs)), juce::Rectangle<float> (0.0f, y - 8.0f, leftMargin - 8.0f, 16.0f),
                    juce::Justification::centredRight, false);
    }

    g.setColour (paletteColour (palette::captionTextColour));
    g.drawText ("LUFS", juce::Rectangle<float> (0.0f, 4.0f, leftMargin - 8.0f, 16.0f), juce::Justification::centredRight, false);

    // Time axis in m:ss.
    const double duration = getDurationSeconds();
    const double spacing = timeLabelSpacing (duration);

    // The small tolerance lets the last label land exactly on the duration despite repeated float
    // addition. For example, 300 s with a 30 s spacing still draws 5:00.
    for (double t = 0.0; t <= duration + 1.0e-9; t += spacing)
    {
        const float x = xForSeconds (t);
        g.setColour (paletteColour (palette::controlColour));
        g.drawVerticalLine (juce::roundToInt (x), area.getY(), area.getBottom());
        g.setColour (paletteColour (palette::captionTextColour));
        // Each label is 60 px wide, centred on its line, so the first and last spill into the
        // margins.
        g.drawText (formatTime (t), juce::Rectangle<float> (x - 30.0f, area.getBottom() + 6.0f, 60.0f, 16.0f),
                    juce::Justification::centred, false);
    }

    // Curves: momentary underneath, short-term over it; a point at the end of each step.
    auto curve = [this] (auto valueOf)
    {
        // Each step is plotted at its end time, (i + 1) * stepSeconds, matching the timeline
        // files. No steps give an empty path, and a single step gives a one-point path with no
        // visible line.
        juce::Path path;

        for (size_t i = 0; i < content.steps.size(); ++i)
        {
            const juce::Point<float> point (xForSeconds ((double) (i + 1) * content.stepSeconds), yForLufs (valueOf (content.steps[i])));

            if (i == 0)
                path.startNewSubPath (point);
            else
                path.lineTo (point);
        }

        return path;
    };

    {
        // Clipping to the area is restored when this block ends, so the border, title and legend
        // drawn afterwards are not clipped.
        const juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (area.toNearestInt());
        // Momentary is stroked first and thinner, so the short-term curve stays visible on top of
        // it.
        g.setColour (momentaryColour());
        g.strokePath (curve ([] (const LoudnessStep& s) { return s.momentaryLufs; }), juce::PathStrokeType (1.0f));
        g.setColour (shortTermColour());
        g.strokePath (curve ([] (const LoudnessStep& s) { return s.shortTermLufs; }), juce::PathStrokeType (2.0f));

        auto levelLine = [&] (double lufs, juce::Colour colour)
        {
            // On whole pixels, two rows thick, so the line stays crisp.
            const float y = std::round (yForLufs (lufs));
            const float dashes[] = { 8.0f, 5.0f };
            g.setColour (colour);
            g.drawDashedLine (juce::Line<float> (area.getX(), y, area.getRight(), y), dashes, 2, 2.0f);
        };

        // The integrated line is left out when integrated loudness is at or below silenceLufs,
        // though the legend still lists it.
        if (content.integratedLufs > LoudnessMeter::silenceLufs)
            levelLine (content.integratedLufs, integratedColour());

        if (content.targetLufs.has_value())
            levelLine (*content.targetLufs, targetColour());

        // Overs: a red mark along the top of the plot for every step over the ceiling.
        g.setColour (overColour());

        // A step counts only when its true peak is strictly above the ceiling. Its mark spans the
        // step's start to end but is at least 2 px wide, so single steps remain visible on long
        // files.
        for (size_t i = 0; i < content.steps.size(); ++i)
        {
            if (content.steps[i].truePeakDb > content.overCeilingDb)
            {
                const float x0 = xForSeconds ((double) i * content.stepSeconds);
                const float x1 = xForSeconds ((double) (i + 1) * content.stepSeconds);
                g.fillRect (juce::Rectangle<float> (x0, area.getY(), juce::jmax (2.0f, x1 - x0), 8.0f));
            }
        }
    }

    // The border is drawn after the clip is restored, so its full stroke shows over the edges of
    // the curves.
    g.setColour (paletteColour (palette::controlColour));
    g.drawRect (area, 1.0f);

    // Title and legend above the plot.
    g.setColour (juce::Colours::white);
    g.setFont (fonts::arial (fonts::largeCaptionHeight));
    // The title gets the left 40% of the plot width and is shortened with an ellipsis if it does
    // not fit, leaving the right side to the legend.
    g.drawText (content.title, juce::Rectangle<float> (leftMargin, 6.0f, area.getWidth() * 0.4f, 24.0f),
                juce::Justification::centredLeft, true);

    // The legend always has the short-term, momentary, integrated and over entries, plus a target
    // entry between the last two when a target is set.
    juce::StringArray labels { "Short-term", "Momentary",
                               "Integrated " + juce::String (content.integratedLufs, 1) + " LUFS" };
    juce::Array<juce::Colour> colours { shortTermColour(), momentaryColour(), integratedColour() };

    if (content.targetLufs.has_value())
    {
        labels.add ("Target " + juce::String (*content.targetLufs, 1) + " LUFS");
        colours.add (targetColour());
    }

    labels.add ("True peak over " + juce::String (content.overCeilingDb, 1) + " dBTP");
    colours.add (overColour());

    g.setFont (fonts::arial (fonts::smallCaptionHeight));
    float x = area.getRight();

    // Laid out right to left from the area's right edge, so the last label sits rightmost. Each
    // entry takes the text width plus 4 px, then a 12x4 swatch 4 px to its left, then a 14 px gap
    // before the next entry.
    for (int i = labels.size(); --i >= 0;)
    {
        const float textWidth = (float) g.getCurrentFont().getStringWidth (labels[i]) + 4.0f;
        x -= textWidth;
        g.setColour (paletteColour (palette::captionTextColour));
        g.drawText (labels[i], juce::Rectangle<float> (x, 10.0f, textWidth, 16.0f), juce::Justification::centredLeft, false);
        x -= 16.0f;
        g.setColour (colours[i]);
        g.fillRect (juce::Rectangle<float> (x, 16.0f, 12.0f, 4.0f));
        x -= 14.0f;
    }

    return image;
}

juce::Result LoudnessPlot::writePng (const juce::File& file) const
{
    // A folder or a missing folder is refused before the plot is drawn.
    if (const auto checked = OutputFileWriter::checkTarget (file); checked.failed())
        return checked;

    // Rendering and encoding happen in memory after the target check, so a failed encode never
    // touches the file.
    const auto image = render();
    juce::MemoryOutputStream png;

    if (! juce::PNGImageFormat().writeImageToStream (image, png))
        return juce::Result::fail ("Cannot encode the plot as PNG");

    return OutputFileWriter::replace (file, png.getData(), png.getDataSize());
}

} // namespace vellicor
