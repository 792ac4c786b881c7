// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mainscreen/MeterGeometry.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace vellicor
{

/** Paints the meter column of the main screen, the last step of its paint:
    per channel the limiter's gain-reduction bars and markers, the empty part
    above the peak, the clip lamp and the peak, RMS and held-peak levels.

    The level bars are left out of the screen's very first paint, which comes
    before the timer has turned any reading into geometry. */
class MeterColumn
{
public:
    /** What the drawing depends on besides the geometry. */
    struct Look
    {
        int limiterMode = 0;   // LimiterMode: 0 Off, 1 Soft, 2 Hard, 3 Dual
        bool bypassed = false; // active memory 0: no reduction bars
        std::array<bool, MeterGeometry::numChannels> clipLamps { false, false };
    };

    void paint (juce::Graphics& g, const MeterGeometry& geometry, const Look& look);

    bool isFirstPaintPending() const noexcept { return firstPaintPending; }

private:
    void paintReduction (juce::Graphics& g, const MeterGeometry& geometry, int channel, int limiterMode) const;

    bool firstPaintPending = true;
};

} // namespace vellicor
