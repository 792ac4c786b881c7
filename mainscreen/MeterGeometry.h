// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playback/MeterState.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace vellicor
{

/** The level meters' readings turned into pixels, 60 times a second, and the
    parts of the meter column that then need repainting.

    The scale is 6 pixels per dB over 50 dB, counted down from the 0 dB line
    at y = 239 to the -50 dB line at y = 539: every bar value is a distance
    below the 0 dB line. Main-screen coordinates throughout. */
class MeterGeometry
{
public:
    static constexpr int numChannels = MeterState::numChannels;

    static constexpr int zeroDbY = 239;
    static constexpr int pixelsPerDb = 6;
    static constexpr int rangeDb = 50;
    static constexpr int scalePixels = pixelsPerDb * rangeDb; // 300: silence
    static constexpr int markHeight = 2;                      // hold lines, reduction markers, clip lamps
    static constexpr int lampY = zeroDbY - 4;

    static constexpr int levelWidth = 18;
    static constexpr int reductionWidth = 8;

    /** Left edge of a channel's level bar and of its gain-reduction bar. */
    static constexpr int levelX (int channel) noexcept { return 894 + 22 * channel; }
    static constexpr int reductionX (int channel) noexcept { return 884 + 52 * channel; }

    /** In Dual mode the soft bar moves ten pixels outside the hard one. */
    static constexpr int dualSoftX (int channel) noexcept { return channel == 0 ? 874 : 946; }

    /** Per channel, in pixels below the 0 dB line (reductions: below the
        soft-threshold or hard-limit mark). */
    struct Channel
    {
        int peakHold = 0;
        int peak = 0;
        int rms = 0;
        int heldSoftReduction = 0;
        int softReduction = 0;
        int heldHardReduction = 0;
        int hardReduction = 0;
    };

    /** Up to six rectangles, for repainting without allocating. */
    struct RepaintAreas
    {
        std::array<juce::Rectangle<int>, 6> areas;
        int count = 0;

        const juce::Rectangle<int>* begin() const noexcept { return areas.data(); }
        const juce::Rectangle<int>* end() const noexcept { return areas.data() + count; }
    };

    /** A level reading in dB as the height of the empty part above it: 0 at
        0 dB, 300 at -50 dB and below. A reading above 0 dB (possible only in
        bypass, where nothing clamps the signal) stays at the top of the scale. */
    static int levelPixels (double levelDb) noexcept;

    /** A held reduction in dB as the distance of its marker below the mark. */
    static int heldReductionPixels (double reductionDb) noexcept;

    /** A reduction in dB as a bar length, never shorter than 2 pixels. */
    static int reductionPixels (double reductionDb) noexcept;

    /** The distance of the soft-threshold or hard-limit mark below 0 dB. */
    static int thresholdOffset (double thresholdDb) noexcept;

    /** The area of the meter column the drawing may touch: both channels'
        level and reduction bars with the clip lamps above them. Reduction
        bars are cut at its lower edge. */
    static juce::Rectangle<int> columnArea() noexcept;

    /** Takes the readings and the limiter's current thresholds. */
    void update (const MeterState::Readings& readings, double softThresholdDb, double hardLimitDb) noexcept;

    /** What changed since the last call: the level strip of each channel
        between its old and new hold line and RMS top (left out entirely
        while both channels were and are silent), then the two reduction
        columns and the two clip lamps. Remembers the current hold and RMS
        values for the next call. */
    RepaintAreas takeRepaintAreas() noexcept;

    const Channel& channel (int index) const noexcept { return channels[(size_t) index]; }
    int getSoftThresholdOffset() const noexcept { return softThresholdOffset; }
    int getHardLimitOffset() const noexcept { return hardLimitOffset; }

private:
    std::array<Channel, numChannels> channels;
    int softThresholdOffset = 0;
    int hardLimitOffset = 0;
    std::array<int, numChannels> previousPeakHold {};
    std::array<int, numChannels> previousRms {};
};

} // namespace vellicor
