// SPDX-License-Identifier: GPL-3.0-or-later
#include "MeterColumn.h"

#include "lookandfeel/Palette.h"
#include "mainscreen/MainScreenBackground.h"
#include "params/ParameterSet.h"

namespace vellicor
{

// Draws each channel's reduction bars (unless bypassed), the peak area, the clip lamp and, from
// the second paint on, the RMS and hold marks. All offsets count downward from zeroDbY. With peak
// 40, rms 100 and scalePixels 300, mid grey fills rows +0 to +40, light grey +40 to +100, and the
// RMS colour +100 to +300.
void MeterColumn::paint (juce::Graphics& g, const MeterGeometry& geometry, const Look& look)
{
    using G = MeterGeometry;

    // Nothing of the meters reaches outside their column, whatever the readings.
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (G::columnArea());

    const auto midGrey = juce::Colour::fromString (palette::midGreyColour);
    const auto clip = juce::Colour::fromString (palette::clipColour);
    const auto lightGrey = juce::Colour::fromString (palette::lightGreyColour);
    const auto rms = juce::Colour::fromString (palette::meterRmsColour);
    const auto hold = juce::Colour::fromString (palette::meterHoldColour);

    for (int c = 0; c < G::numChannels; ++c)
    {
        const auto& channel = geometry.channel (c);
        const int x = G::levelX (c);

        if (! look.bypassed)
            paintReduction (g, geometry, c, look.limiterMode);

        g.setColour (midGrey);
        g.fillRect (x, G::zeroDbY, G::levelWidth, channel.peak);

        // An unlit lamp is filled with the panel colour, so it disappears into the background
        // instead of leaving a gap.
        g.setColour (look.clipLamps[(size_t) c] ? clip : MainScreenBackground::panelColour);
        g.fillRect (x, G::lampY, G::levelWidth, G::markHeight);

        // On the very first paint only the grey peak area and the lamp are drawn.
        if (! firstPaintPending)
        {
            g.setColour (lightGrey);
            g.fillRect (x, G::zeroDbY + channel.peak, G::levelWidth, channel.rms - channel.peak);
            g.setColour (rms);
            g.fillRect (x, G::zeroDbY + channel.rms, G::levelWidth, G::scalePixels - channel.rms);
            g.setColour (hold);
            g.fillRect (x, G::zeroDbY + channel.peakHold, G::levelWidth, G::markHeight);
        }
    }

    // Cleared after the first paint, so every later paint also draws the RMS and hold marks.
    firstPaintPending = false;
}

/** The soft stage's bar hangs from the soft-threshold mark, the hard stage's
    from the hard-limit mark, each with a marker at its held reduction. */
void MeterColumn::paintReduction (juce::Graphics& g, const MeterGeometry& geometry, int channel, int limiterMode) const
{
    using G = MeterGeometry;
    const auto& values = geometry.channel (channel);

    // Fills a bar of `length` pixels hanging down from the stage's mark, plus a marker bar at
    // `held` pixels below that mark.
    const auto paintStage = [&g] (juce::Colour colour, int x, int markY, int length, int held)
    {
        g.setColour (colour);
        g.fillRect (x, markY, G::reductionWidth, length);
        g.fillRect (x, markY + held, G::reductionWidth, G::markHeight);
    };

    const auto softColour = juce::Colour::fromString (palette::limiterColour).withAlpha (palette::limiterMarkAlpha);
    const auto hardColour = juce::Colours::white.withAlpha (palette::limiterMarkAlpha);
    const int softY = G::zeroDbY + geometry.getSoftThresholdOffset();
    const int hardY = G::zeroDbY + geometry.getHardLimitOffset();

    // Soft and Hard each draw one bar at reductionX. Dual draws the soft bar at dualSoftX beside
    // the hard bar. Any other mode draws no reduction.
    switch (limiterMode)
    {
        case limiterSoft:
            paintStage (softColour, G::reductionX (channel), softY, values.softReduction, values.heldSoftReduction);
            break;

        case limiterHard:
            paintStage (hardColour, G::reductionX (channel), hardY, values.hardReduction, values.heldHardReduction);
            break;

        case limiterDual:
            paintStage (softColour, G::dualSoftX (channel), softY, values.softReduction, values.heldSoftReduction);
            paintStage (hardColour, G::reductionX (channel), hardY, values.hardReduction, values.heldHardReduction);
            break;

        default:
            break;
    }
}

} // namespace vellicor
