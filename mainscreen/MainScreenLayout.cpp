// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainScreenLayout.h"

namespace vellicor
{

namespace
{
using Row = MainScreenLayout::Entry;

// Builds the control table in two passes: the hand-placed single controls first, then the numbered
// groups appended by addGroup and the EQ loop. boundsOf takes the first row whose ID matches, so a
// repeated ID would hide every later row with that ID.
std::vector<Row> buildControls()
{
    // Each bounds entry is { x, y, width, height } in screen pixels, measured from the top-left
    // corner of the 1000-pixel-wide screen.
    std::vector<Row> rows {
        // Top bar
        { "fileLabel", { 28, 8, 500, 20 } },
        { "deviceLabel", { 28, 28, 500, 16 } },
        { "loadTrackButton", { 581, 5, 85, 27 } },
        { "exportTrackButton", { 695, 5, 93, 27 } },
        { "analyzeButton", { 817, 5, 67, 27 } },
        { "settingsButton", { 913, 5, 67, 27 } },
        { "play", { 29, 60, 23, 23 } },
        { "pause", { 60, 60, 23, 23 } },
        { "stop", { 91, 60, 23, 23 } },
        { "seekBar", { 127, 62, 773, 22 } },
        { "position", { 912, 62, 70, 20 } },

        // Memory row
        { "loadMemory", { 19, 104, 43, 27 } },
        { "saveMemory", { 62, 104, 43, 27 } },
        { "bypass", { 172, 104, 67, 27 } },
        { "copy", { 750, 104, 44, 27 } },
        { "paste", { 794, 104, 46, 27 } },
        { "reset", { 840, 104, 47, 27 } },
        { "resetAll", { 920, 104, 60, 27 } },

        // Filter panel
        { "highpassTitle", { 93, 141, 102, 16 } },
        { "highpassSwitch", { 93, 160, 50, 18 } },
        { "highpassHz", { 145, 160, 50, 18 } },
        { "eqTitle0", { 264, 141, 206, 16 } },
        { "eqTitle1", { 538, 141, 206, 16 } },

        // Dynamics panel
        { "compressorTitle", { 36, 232, 211, 15 } },
        { "attackTitle", { 41, 294, 201, 12 } },
        { "releaseTitle", { 42, 342, 200, 12 } },
        { "masterVolumeTitle", { 370, 228, 97, 15 } },
        { "masterVolume", { 354, 254, 131, 138 } },
        { "limiterTitle", { 592, 233, 186, 15 } },
        { "softThresholdTitle", { 565, 259, 87, 12 } },
        { "limiterReleaseTitle", { 649, 259, 68, 12 } },
        { "hardLimitTitle", { 718, 259, 82, 12 } },
        { "softThreshold", { 581, 280, 55, 70 } },
        { "limiterRelease", { 656, 280, 55, 70 } },
        { "hardLimit", { 731, 280, 55, 70 } },

        // Sub-bass panel
        { "subBassTitle", { 46, 437, 87, 15 } },
        { "subBass", { 36, 459, 109, 113 } },
        { "subBassHz", { 63, 578, 57, 16 } },

        // Width panel
        { "stereoWidthTitle", { 701, 437, 88, 15 } },
        { "stereoWidth", { 691, 459, 109, 113 } },

        // Meter panel
        { "maxTruePeak", { 889, 161, 49, 17 } },
        { "shortTermLoudness", { 876, 184, 76, 31 } },

        // Help line
        { "helpLine", { 10, 612, 850, 16 } },
    };

    // Appends one row per x in xs, all sharing y, w and h, with IDs counted from 0 in the order
    // the x values are listed. For example, addGroup ("attackMode", { 39, 108, 177 }, 312, 67, 18)
    // gives attackMode0 at (39, 312), attackMode1 at (108, 312) and attackMode2 at (177, 312).
    const auto addGroup = [&rows] (const char* group, std::initializer_list<int> xs, int y, int w, int h)
    {
        // The counter is local to each call, so every group starts again at index 0.
        int index = 0;

        for (auto x : xs)
            rows.push_back ({ MainScreenLayout::indexed (group, index++), { x, y, w, h } });
    };

    // Six buttons memory0 to memory5, one for each memory A to F, placed 67 pixels apart. Each is
    // also 67 pixels wide, so the buttons touch edge to edge.
    addGroup ("memory", { 251, 318, 385, 452, 519, 586 }, 104, 67, 27);

    // Each band gets four 50-pixel fields placed 52 pixels apart, starting at its title's x. For
    // band 1 the fields start at 538, 590, 642 and 694, so the last one ends at 744, the right
    // edge of eqTitle1 (538 + 206).
    for (int band = 0; band < 2; ++band)
    {
        const int x = band == 0 ? 264 : 538;
        rows.push_back ({ MainScreenLayout::indexed ("eqSwitch", band), { x, 160, 50, 18 } });
        rows.push_back ({ MainScreenLayout::indexed ("eqGain", band), { x + 52, 160, 50, 18 } });
        rows.push_back ({ MainScreenLayout::indexed ("eqHz", band), { x + 104, 160, 50, 18 } });
        rows.push_back ({ MainScreenLayout::indexed ("eqQ", band), { x + 156, 160, 50, 18 } });
    }

    // Four 50-pixel segment buttons with a 2-pixel gap between them, the same spacing as the EQ
    // fields.
    addGroup ("compressorMode", { 38, 90, 142, 194 }, 260, 50, 22);
    addGroup ("attackMode", { 39, 108, 177 }, 312, 67, 18);
    addGroup ("releaseMode", { 40, 109, 178 }, 360, 67, 18);
    addGroup ("limiterMode", { 581, 633, 685, 737 }, 360, 50, 18);
    // Band titles and band gain knobs repeat every 95 pixels, one column per band.
    addGroup ("bandTitle", { 247, 342, 437, 532 }, 449, 56, 15);
    addGroup ("bandGain", { 237, 332, 427, 522 }, 471, 77, 86);
    // Three crossover readouts, one fewer than the bands, placed in the gaps between the band knob
    // columns.
    addGroup ("crossoverHz", { 295, 390, 484 }, 576, 57, 16);

    return rows;
}
} // namespace

// The function-local static builds the table once, on the first call; C++ makes that first
// initialisation thread-safe. The returned reference stays valid for the rest of the program.
const std::vector<MainScreenLayout::Entry>& MainScreenLayout::controls()
{
    static const auto rows = buildControls();
    return rows;
}

// A linear search over the table. An unknown ID returns a default juce::Rectangle, which is empty
// at (0, 0).
juce::Rectangle<int> MainScreenLayout::boundsOf (const juce::String& id)
{
    for (const auto& row : controls())
        if (row.id == id)
            return row.bounds;

    return {};
}

// The two parts are joined with no separator, for example ("eqQ", 1) gives "eqQ1".
juce::String MainScreenLayout::indexed (const char* group, int index)
{
    return juce::String (group) + juce::String (index);
}

// The strip ends at y 104, where the memory row's buttons begin.
juce::Rectangle<int> MainScreenLayout::topBar()
{
    return { 0, 0, width, 104 };
}

// The band panel sits between the sub-bass and width panels on the same row, 8 pixels from each.
const std::vector<juce::Rectangle<int>>& MainScreenLayout::panels()
{
    static const std::vector<juce::Rectangle<int>> rectangles {
        { 9, 131, 818, 62 },   // filter
        { 9, 201, 818, 217 },  // dynamics
        { 9, 426, 162, 180 },  // sub-bass
        { 179, 426, 478, 180 }, // band
        { 665, 426, 162, 180 }, // width
        { 835, 131, 156, 475 }, // meter
    };
    return rectangles;
}

const std::vector<std::vector<juce::Point<float>>>& MainScreenLayout::guideLines()
{
    // The first two lines bracket the sub-bass frequency readout on its left and right. The other
    // four surround the three crossover readouts.
    static const std::vector<std::vector<juce::Point<float>>> lines {
        { { 31.5f, 572.5f }, { 31.5f, 586.5f }, { 69.5f, 586.5f } },
        { { 113.5f, 586.5f }, { 151.5f, 586.5f }, { 151.5f, 572.5f } },
        { { 236.5f, 570.5f }, { 236.5f, 584.5f }, { 297.5f, 584.5f } },
        { { 392.5f, 584.5f }, { 349.5f, 584.5f } },
        { { 487.5f, 584.5f }, { 444.5f, 584.5f } },
        { { 537.5f, 584.5f }, { 598.5f, 584.5f }, { 598.5f, 570.5f } },
    };
    return lines;
}

const std::vector<MainScreenLayout::Pill>& MainScreenLayout::pills()
{
    // roundedRightEnd is set only on the last field of each section: highpassHz, eqQ0 and eqQ1.
    // Each fieldId matches an ID in controls().
    static const std::vector<Pill> fields {
        { "highpassHz", FilterSection::highpass, true },
        { "eqGain0", FilterSection::eqA, false },
        { "eqHz0", FilterSection::eqA, false },
        { "eqQ0", FilterSection::eqA, true },
        { "eqGain1", FilterSection::eqB, false },
        { "eqHz1", FilterSection::eqB, false },
        { "eqQ1", FilterSection::eqB, true },
    };
    return fields;
}

juce::Rectangle<int> MainScreenLayout::fullOverlay()
{
    // The height of 767 is larger than the screen height of 634, so this area reaches 133 pixels
    // below the window.
    return { 0, 0, width, 767 };
}

juce::Rectangle<int> MainScreenLayout::bypassScreen()
{
    // Covers x 9 to 827 and y 131 to 606. That is the filter and dynamics panels plus the bottom
    // row (426 + 180 = 606). It stops short of the meter panel at x 835, so the meters stay
    // visible during bypass.
    return { 9, 131, 818, 475 };
}

} // namespace vellicor
