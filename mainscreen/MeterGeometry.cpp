// SPDX-License-Identifier: GPL-3.0-or-later
#include "MeterGeometry.h"

#include <cmath>

namespace vellicor
{

namespace
{
/** Height of the strips that are repainted on every tick: the whole scale
    and the hold line that can sit just below it. */
constexpr int stripHeight = MeterGeometry::scalePixels + MeterGeometry::markHeight;

/** A number of dB, at most the meter's range, as whole pixels (toward zero). */
int toPixels (double decibels) noexcept
{
    // Only the upper end is clamped and the cast truncates toward zero: 1.99 dB gives 11.94, so 11
    // pixels, and 70 dB is cut to 50 dB, giving 300. A negative argument would give a negative
    // count; the callers pass values of zero or more.
    return (int) (juce::jmin (decibels, (double) MeterGeometry::rangeDb) * MeterGeometry::pixelsPerDb);
}

/** A reduction reading: not negative; anything but a number counts as none. */
double validReduction (double reductionDb) noexcept
{
    // A NaN fails the comparison, so it counts as no reduction, just as a negative value does.
    return reductionDb > 0.0 ? reductionDb : 0.0;
}
} // namespace

int MeterGeometry::levelPixels (double levelDb) noexcept
{
    // A NaN level is drawn as silence: the empty part fills the whole 300-pixel scale.
    if (std::isnan (levelDb))
        return scalePixels;

    // The reading is negated so that it becomes a distance below 0 dB: -12.5 dB gives 75 pixels. A
    // positive reading such as +3 dB gives -3, which is raised to 0, the top of the scale.
    return toPixels (juce::jmax (0.0, -levelDb));
}

int MeterGeometry::heldReductionPixels (double reductionDb) noexcept
{
    // Unlike the bar, a held marker may sit at 0 pixels, right on its mark, when there is no
    // reduction.
    return toPixels (validReduction (reductionDb));
}

int MeterGeometry::reductionPixels (double reductionDb) noexcept
{
    // The 2-pixel floor keeps a bar visible: 0 dB and 0.2 dB (1.2 pixels) both give 2, and 3.5 dB
    // gives 21.
    return (int) juce::jmax (juce::jmin (validReduction (reductionDb), (double) rangeDb) * pixelsPerDb, 2.0);
}

int MeterGeometry::thresholdOffset (double thresholdDb) noexcept
{
    // A NaN threshold puts its mark on the 0 dB line.
    if (std::isnan (thresholdDb))
        return 0;

    // The threshold is limited to -50..0 dB and then scaled by -6: -3 dB gives 18 pixels, +2 dB
    // gives 0 and -70 dB gives 300.
    return (int) (juce::jlimit ((double) -rangeDb, 0.0, thresholdDb) * -pixelsPerDb);
}

juce::Rectangle<int> MeterGeometry::columnArea() noexcept
{
    // Left is 874 and right is 946 + 8 = 954, so the area is 80 wide. It spans y 235 to 239 + 302
    // = 541, a height of 306.
    const int left = dualSoftX (0);
    const int right = dualSoftX (1) + reductionWidth;
    return { left, lampY, right - left, zeroDbY + stripHeight - lampY };
}

void MeterGeometry::update (const MeterState::Readings& readings, double softThresholdDb, double hardLimitDb) noexcept
{
    for (size_t c = 0; c < channels.size(); ++c)
    {
        const auto& reading = readings[c];
        auto& channel = channels[c];
        channel.peakHold = levelPixels (reading.peakHoldDb);
        channel.peak = levelPixels (reading.peakDb);
        channel.rms = levelPixels (reading.rmsDb);
        channel.heldSoftReduction = heldReductionPixels (reading.heldSoftReductionDb);
        channel.softReduction = reductionPixels (reading.softReductionDb);
        channel.heldHardReduction = heldReductionPixels (reading.heldHardReductionDb);
        channel.hardReduction = reductionPixels (reading.hardReductionDb);
    }

    // Both thresholds are shared by the two channels.
    softThresholdOffset = thresholdOffset (softThresholdDb);
    hardLimitOffset = thresholdOffset (hardLimitDb);
}

MeterGeometry::RepaintAreas MeterGeometry::takeRepaintAreas() noexcept
{
    RepaintAreas result;
    // At most 2 level strips, 2 reduction columns and 2 lamps are added, so the six slots never
    // overflow.
    const auto add = [&result] (int x, int y, int w, int h) { result.areas[(size_t) result.count++] = { x, y, w, h }; };

    // The level strips are skipped only if every channel's current and previous hold lines both
    // sit at silence.
    bool silent = true;

    for (int c = 0; c < numChannels; ++c)
        silent = silent && channels[(size_t) c].peakHold == scalePixels && previousPeakHold[(size_t) c] == scalePixels;

    if (! silent)
    {
        for (int c = 0; c < numChannels; ++c)
        {
            const auto& channel = channels[(size_t) c];
            // The smaller pixel value is the higher line. For example, hold moving 60→54 and RMS
            // moving 120→132 gives y = 293 and height 132 - 54 + 2 = 80.
            const int top = juce::jmin (channel.peakHold, previousPeakHold[(size_t) c]);
            const int bottom = juce::jmax (channel.rms, previousRms[(size_t) c]);
            add (levelX (c), zeroDbY + top, levelWidth, bottom - top + markHeight);
        }
    }

    // Each reduction column holds the channel's bar and its Dual-mode soft bar.
    add (dualSoftX (0), zeroDbY, levelWidth, stripHeight);
    // 936 + 18 reaches 954, so this also covers the soft bar at 946. The first rectangle, 874 +
    // 18, likewise reaches 892, past 884 + 8.
    add (reductionX (1), zeroDbY, levelWidth, stripHeight);

    for (int c = 0; c < numChannels; ++c)
        add (levelX (c), lampY, levelWidth, markHeight);

    for (size_t c = 0; c < channels.size(); ++c)
    {
        // These are stored after the rectangles are built, so the next call spans both old and new
        // positions. A second call without an update covers only the current ones.
        previousPeakHold[c] = channels[c].peakHold;
        previousRms[c] = channels[c].rms;
    }

    return result;
}

} // namespace vellicor
