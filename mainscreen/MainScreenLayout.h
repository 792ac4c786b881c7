// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace vellicor
{

/** The main screen's fixed pixel layout, as data: where every control sits,
    the panels and guide lines painted behind them, and the value-field pills.

    Controls are known by their component ID; the screen gives each control
    its ID when it adds it, and resized() looks the bounds up here. Numbered
    groups (memories, mode buttons, bands) use the ID of the group followed by
    the index counted from 0, for example "memory3" or "compressorMode0". */
class MainScreenLayout
{
public:
    static constexpr int width = 1000;
    static constexpr int height = 634;

    struct Entry
    {
        juce::String id;
        juce::Rectangle<int> bounds;
    };

    /** Every control of the screen with its bounds. */
    static const std::vector<Entry>& controls();

    /** Bounds of the control with this ID; empty for an unknown ID. */
    static juce::Rectangle<int> boundsOf (const juce::String& id);

    /** The ID of member `index` of a numbered group. */
    static juce::String indexed (const char* group, int index);

    /** The header strip behind the file, device, main buttons and transport. */
    static juce::Rectangle<int> topBar();

    /** The six processing and meter panels, left to right and top to bottom:
        filter, dynamics, sub-bass, band, width, meter. */
    static const std::vector<juce::Rectangle<int>>& panels();
    static constexpr float panelCornerSize = 4.0f;

    /** The bracket lines that frame the sub-bass frequency and the crossover
        readouts, each a polyline through pixel centres. */
    static const std::vector<std::vector<juce::Point<float>>>& guideLines();

    /** The three filter sections whose value fields sit on coloured pills. */
    enum class FilterSection
    {
        highpass,
        eqA,
        eqB
    };

    /** A value field of the filter panel and the pill painted behind it. The
        last field of a section (highpass frequency, width) closes the pill
        with rounded right-hand corners; the others are plain rectangles. */
    struct Pill
    {
        juce::String fieldId;
        FilterSection section;
        bool roundedRightEnd;
    };

    static const std::vector<Pill>& pills();
    static constexpr float pillCornerSize = 7.0f;

    /** The overlays that cover the whole window; they reach below its bottom
        edge and lay out their contents in their own full size. */
    static juce::Rectangle<int> fullOverlay();

    /** The veil over the processing panels while bypass is on. */
    static juce::Rectangle<int> bypassScreen();
};

} // namespace vellicor
