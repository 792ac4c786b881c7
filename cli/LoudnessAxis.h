// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/LoudnessHistory.h"

#include <optional>
#include <vector>

namespace vellicor
{

/** The loudness axis of a plot, fitted to what it draws: from marginDb below
    the quietest short-term value that passes the loudness range's gates
    (values of full 3 s windows, gated absolutely and relatively as EBU Tech
    3342 gates them) to marginDb above the
    loudest momentary value, widened only to keep the integrated and target
    lines in view, then out to whole label steps. A track with nothing above
    the absolute gate (silence) gets the fixed range of silenceBottomLufs to
    silenceTopLufs. Labels go every 1, 2, 3, 6, 12 or 24 LU, the finest step
    that leaves room for them. */
class LoudnessAxis
{
public:
    static constexpr double marginDb = 3.0;
    static constexpr double minimumSpanLu = 6.0;
    static constexpr double silenceBottomLufs = -60.0;
    static constexpr double silenceTopLufs = 0.0;
    static constexpr double shortTermWindowSeconds = 3.0;

    /** The least height, in pixels, between two labels. */
    static constexpr float minimumLabelSpacing = 28.0f;

    double bottomLufs = silenceBottomLufs;
    double topLufs = silenceTopLufs;
    double stepLu = 6.0;

    /** The axis for these steps on a plot of the given height in pixels.
        Levels at or below the silence level are not drawn, so they do not
        widen it. */
    static LoudnessAxis fit (const std::vector<LoudnessStep>& steps, double stepSeconds, double integratedLufs,
                             std::optional<double> targetLufs, float plotHeight);

    /** The label values, top to bottom. */
    std::vector<double> getLabels() const;
};

} // namespace vellicor
