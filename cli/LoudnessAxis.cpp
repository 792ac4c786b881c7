// SPDX-License-Identifier: GPL-3.0-or-later
#include "LoudnessAxis.h"

#include "engine/LoudnessRange.h"

#include <cmath>

namespace vellicor
{

namespace
{
double energyOf (double lufs)
{
    return std::pow (10.0, lufs / 10.0);
}
} // namespace

LoudnessAxis LoudnessAxis::fit (const std::vector<LoudnessStep>& steps, double stepSeconds, double integratedLufs,
                                std::optional<double> targetLufs, float plotHeight)
{
    // Short-term values through the absolute gate, then the relative gate
    // below their mean energy, as the loudness range gates them.
    // Only values of full windows count, as for the loudness range (all of
    // them when the track is shorter than one window).
    const auto firstFull =
        (size_t) juce::jmax (0, juce::roundToInt (shortTermWindowSeconds / juce::jmax (0.001, stepSeconds)) - 1);
    const auto first = steps.size() > firstFull ? firstFull : (size_t) 0;
    double energySum = 0.0;
    int passed = 0;
    double loudestMomentary = LoudnessMeter::silenceLufs;

    for (size_t i = 0; i < steps.size(); ++i)
    {
        if (i >= first && steps[i].shortTermLufs > LoudnessRange::absoluteGateLufs)
        {
            energySum += energyOf (steps[i].shortTermLufs);
            ++passed;
        }

        loudestMomentary = juce::jmax (loudestMomentary, steps[i].momentaryLufs);
    }

    double low = silenceBottomLufs, high = silenceTopLufs;

    if (passed > 0)
    {
        const double relativeGate = 10.0 * std::log10 (energySum / passed) + LoudnessRange::relativeGateLu;
        double quietest = loudestMomentary;

        for (size_t i = first; i < steps.size(); ++i)
            if (steps[i].shortTermLufs > LoudnessRange::absoluteGateLufs && steps[i].shortTermLufs >= relativeGate)
                quietest = juce::jmin (quietest, steps[i].shortTermLufs);

        low = quietest - marginDb;
        high = juce::jmax (loudestMomentary, quietest) + marginDb;
    }

    // The lines drawn stay in view.
    for (const auto line : { std::optional<double> (integratedLufs), targetLufs })
    {
        if (line.has_value() && *line > LoudnessMeter::silenceLufs)
        {
            low = juce::jmin (low, *line - 1.0);
            high = juce::jmax (high, *line + 1.0);
        }
    }

    if (high - low < minimumSpanLu)
    {
        const double middle = 0.5 * (low + high);
        low = middle - 0.5 * minimumSpanLu;
        high = middle + 0.5 * minimumSpanLu;
    }

    // The finest step whose labels keep their distance, then whole steps outwards.
    LoudnessAxis axis;
    const double candidateSteps[] = { 1.0, 2.0, 3.0, 6.0, 12.0, 24.0 };

    for (const double step : candidateSteps)
    {
        axis.stepLu = step;
        axis.bottomLufs = std::floor (low / step) * step;
        axis.topLufs = std::ceil (high / step) * step;

        if (plotHeight * step / (axis.topLufs - axis.bottomLufs) >= minimumLabelSpacing)
            break;
    }

    return axis;
}

std::vector<double> LoudnessAxis::getLabels() const
{
    std::vector<double> labels;

    for (double lufs = topLufs; lufs >= bottomLufs - 1.0e-9; lufs -= stepLu)
        labels.push_back (lufs);

    return labels;
}

} // namespace vellicor
