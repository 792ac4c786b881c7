// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainScreenTestSupport.h"

#include "lookandfeel/Palette.h"
#include "mainscreen/MainScreenBackground.h"
#include "mainscreen/MeterColumn.h"

namespace vellicor
{
namespace
{

using namespace screentest;

// Background colour wherever the column draws nothing; every probe that expects empty panel
// compares against it.
const juce::Colour panel { 0xff292c31 };

juce::Colour colourOf (const juce::String& argb)
{
    return juce::Colour::fromString (argb);
}

// Both marker colours are translucent, so a probe sees them blended with whatever lies underneath
// rather than as the raw colour.
const juce::Colour softMarkColour = colourOf (palette::limiterColour).withAlpha ((juce::uint8) 0xD9);
const juce::Colour hardMarkColour = juce::Colours::white.withAlpha ((juce::uint8) 0xD9);

// Colour a soft-reduction marker shows once it is blended over the panel, which is what a probe
// reads from the rendered image.
juce::Colour limiterMark()
{
    return panel.overlaidWith (softMarkColour);
}

juce::Colour hardMark()
{
    return panel.overlaidWith (hardMarkColour);
}

/** A reduction of none: the 2-pixel bar and the marker at 0 cover the same
    rows, and being translucent they show where they overlap. */
juce::Colour limiterMarkOnBar()
{
    return limiterMark().overlaidWith (softMarkColour);
}

// Hard-mark counterpart of limiterMarkOnBar(): the translucent white laid over itself once more
// where a zero-length bar and its held marker overlap.
juce::Colour hardMarkOnBar()
{
    return hardMark().overlaidWith (hardMarkColour);
}

/** Left: hold -6 dB, peak -10, RMS -20; soft reduction 3 dB held at 5, hard
    reduction 1 dB held at 2. Right: hold -1, peak -3, RMS -12, no
    reduction. Soft threshold -4 dB (y = 263), hard limit -1 dB (y = 245). */
MeterGeometry typicalGeometry()
{
    MeterState::Readings readings;
    // Read against the doc comment above, the braces give hold, peak and RMS levels in dBFS, then
    // held soft, soft, held hard and hard reduction in dB.
    readings[0] = { -6.0, -10.0, -20.0, 5.0, 3.0, 2.0, 1.0 };
    readings[1] = { -1.0, -3.0, -12.0, 0.0, 0.0, 0.0, 0.0 };
    MeterGeometry geometry;
    // The two trailing arguments are the soft threshold and the hard limit. With 6 pixels per dB
    // from y = 239 at 0 dB, -4 dB lands on 239 + 24 = 263 and -1 dB on 245.
    geometry.update (readings, -4.0, -1.0);
    return geometry;
}

/** The meter column over the screen's background, after one earlier paint. */
juce::Image renderColumn (const MeterGeometry& geometry, const MeterColumn::Look& look, const char* name)
{
    // A transparent image the size of the whole screen, so the probes use screen coordinates
    // directly.
    juce::Image image (juce::Image::ARGB, MainScreenLayout::width, MainScreenLayout::height, true);
    MeterColumn column;

    // Paints twice into the same image with one column, because the column's first paint leaves
    // out the level bars (see FirstPaintLeavesOutTheLevelBars). The second pass repaints the
    // background first, so nothing from the first pass survives.
    for (int paint = 0; paint < 2; ++paint)
    {
        juce::Graphics g (image);
        MainScreenBackground::paint (g, {});
        column.paint (g, geometry, look);
    }

    // Saves only the meter area, scaled up 2x without smoothing so single pixels stay visible. The
    // full image is returned for probing.
    savePng (image.getClippedImage ({ 835, 131, 156, 475 }).rescaled (312, 950, juce::Graphics::lowResamplingQuality),
             juce::String ("meter-column-") + name);
    return image;
}

// One expected pixel: a label for the failure message, screen coordinates, and the colour that
// should be there.
struct Probe
{
    const char* what;
    int x, y;
    juce::Colour expected;
};

void checkProbes (const juce::Image& image, const std::vector<Probe>& probes)
{
    // coloursMatch is called with a tolerance of 2, which absorbs rounding from the translucent
    // blends. A failure prints the probe's label and position, and the remaining probes are still
    // checked.
    for (const auto& probe : probes)
        EXPECT_TRUE (coloursMatch (image.getPixelAt (probe.x, probe.y), probe.expected, 2))
            << probe.what << " at " << probe.x << ", " << probe.y;
}

/** The level bars of typicalGeometry(): x 894 (left) and 916 (right). */
std::vector<Probe> levelProbes()
{
    const auto grey = colourOf (palette::midGreyColour);
    const auto peakZone = colourOf (palette::lightGreyColour);
    const auto body = colourOf (palette::meterRmsColour);
    const auto hold = colourOf (palette::meterHoldColour);

    // At 6 pixels per dB from y = 239: hold -6 dB gives 275 (a 2-row line), peak -10 gives 299,
    // RMS -20 gives 359, and -50 dB, the last row, is 538. The left bar covers x 894 to 911. The
    // lamp row 235 sits above a panel-coloured gap at 238.
    return {
        { "left: top row of the scale is empty", 900, 239, grey },
        { "left: just above the hold line", 900, 274, grey },
        { "left: hold line at -6 dB", 900, 275, hold },
        { "left: hold line is 2 pixels", 900, 276, hold },
        { "left: empty down to the peak", 900, 298, grey },
        { "left: peak zone starts at -10 dB", 900, 299, peakZone },
        { "left: peak zone ends above -20 dB", 900, 358, peakZone },
        { "left: RMS body starts at -20 dB", 900, 359, body },
        { "left: RMS body reaches -50 dB", 900, 538, body },
        { "left: nothing below the scale", 900, 539, panel },
        { "left: bar is 18 pixels wide", 911, 400, body },
        { "left: nothing beside the bar", 912, 400, panel },
        { "right: hold line at -1 dB", 920, 245, hold },
        { "right: peak zone at -3 dB", 920, 257, peakZone },
        { "right: RMS body at -12 dB", 920, 311, body },
        { "gap between the lamp and the scale", 900, 238, panel },
        { "lamp unlit", 900, 235, panel },
    };
}

TEST (MeterColumnTest, LimiterOffShowsLevelsOnly)
{
    // The Look braces hold the limiter mode, the bypass flag and the per-channel clip lamps (left,
    // right). Mode off should leave every reduction column (x 887, 877 and 939) as bare panel.
    const auto image = renderColumn (typicalGeometry(), { limiterOff, false, { false, false } }, "off");
    checkProbes (image, levelProbes());
    checkProbes (image, { { "no soft bar", 887, 270, panel },
                          { "no hard bar", 887, 248, panel },
                          { "no Dual soft bar", 877, 270, panel },
                          { "right: no bar", 939, 264, panel } });
}

TEST (MeterColumnTest, SoftBarsHangFromTheSoftThreshold)
{
    const auto image = renderColumn (typicalGeometry(), { limiterSoft, false, { false, false } }, "soft");
    checkProbes (image, levelProbes());
    // The soft bar starts at the threshold row 263, and 3 dB of reduction is 18 rows, covering 263
    // to 280. The held 5 dB marker sits 30 rows down at 293 to 294. The right channel has zero
    // reduction, yet still gets a 2-row bar at 263, where bar and marker overlap.
    checkProbes (image, { { "above the soft threshold", 887, 262, panel },
                          { "soft bar starts at y = 263", 887, 263, limiterMark() },
                          { "soft bar is 3 dB long", 887, 280, limiterMark() },
                          { "below the soft bar", 887, 281, panel },
                          { "held soft marker at 5 dB", 887, 293, limiterMark() },
                          { "held marker is 2 pixels", 887, 294, limiterMark() },
                          { "below the marker", 887, 295, panel },
                          { "bar is 8 pixels wide", 891, 270, limiterMark() },
                          { "beside the bar", 892, 270, panel },
                          { "right: the 2-pixel minimum", 939, 263, limiterMarkOnBar() },
                          { "right: its second row", 939, 264, limiterMarkOnBar() },
                          { "right: nothing further down", 939, 265, panel },
                          { "no hard bar", 887, 248, panel } });
}

TEST (MeterColumnTest, HardBarsHangFromTheHardLimit)
{
    const auto image = renderColumn (typicalGeometry(), { limiterHard, false, { false, false } }, "hard");
    checkProbes (image, levelProbes());
    // The hard limit of -1 dB puts the bar top at 245. 1 dB of reduction spans 245 to 250, and the
    // held 2 dB marker sits at 245 + 12 = 257.
    checkProbes (image, { { "above the hard limit", 887, 244, panel },
                          { "hard bar starts at y = 245", 887, 245, hardMark() },
                          { "hard bar is 1 dB long", 887, 250, hardMark() },
                          { "below the hard bar", 887, 251, panel },
                          { "held hard marker at 2 dB", 887, 257, hardMark() },
                          { "no soft bar", 887, 270, panel } });
}

TEST (MeterColumnTest, DualPutsTheSoftBarsOutside)
{
    const auto image = renderColumn (typicalGeometry(), { limiterDual, false, { false, false } }, "dual");
    checkProbes (image, levelProbes());
    // In Dual mode the soft bars move ten pixels outward (877 on the left, 949 on the right). The
    // hard bars stay in the inner columns, 887 and 939.
    checkProbes (image, { { "left soft bar ten pixels outside", 877, 263, limiterMark() },
                          { "left held soft marker", 877, 293, limiterMark() },
                          { "left hard bar in its place", 887, 245, hardMark() },
                          { "no soft bar in the hard column", 887, 270, panel },
                          { "right soft bar outside", 949, 263, limiterMarkOnBar() },
                          { "right hard bar", 939, 245, hardMarkOnBar() },
                          { "right: nothing between", 945, 263, panel } });
}

TEST (MeterColumnTest, BypassDrawsNoReductionAndKeepsOversInsideTheMeter)
{
    // Unprocessed signal above full scale: every level reading above 0 dB.
    MeterState::Readings readings;
    // Levels above full scale: the left hold line is pinned to the top row, 239. The right hold of
    // 0.5 dB shows at row 240, the second row of that line. The right RMS of -6 dB reaches 239 +
    // 36 = 275.
    readings[0] = { 4.0, 3.0, 1.0, 5.0, 3.0, 2.0, 1.0 };
    readings[1] = { 0.5, 0.2, -6.0, 0.0, 0.0, 0.0, 0.0 };
    MeterGeometry geometry;
    geometry.update (readings, -4.0, -1.0);

    // Dual mode together with bypass: the reduction values in the readings must not show in any
    // bar column. The left lamp is lit through the Look, not through the readings.
    const auto image = renderColumn (geometry, { limiterDual, true, { true, false } }, "bypass");
    const auto clip = colourOf (palette::clipColour);
    const auto hold = colourOf (palette::meterHoldColour);
    const auto body = colourOf (palette::meterRmsColour);

    checkProbes (image, { { "left: lamp lit", 900, 235, clip },
                          { "left: lamp is 2 pixels", 900, 236, clip },
                          { "left: above the lamp", 900, 234, panel },
                          { "left: nothing between lamp and scale", 900, 238, panel },
                          { "left: hold line at the top of the scale", 900, 239, hold },
                          { "left: full body below it", 900, 241, body },
                          { "right: lamp unlit", 920, 235, panel },
                          { "right: nothing between lamp and scale", 920, 238, panel },
                          { "right: hold line at the top", 920, 240, hold },
                          { "right: RMS at -6 dB", 920, 275, body },
                          { "no soft bar", 877, 263, panel },
                          { "no hard bar", 887, 245, panel },
                          { "right: no bars", 949, 263, panel } });

    // Nothing of the column above the lamp row, in any column of the meter.
    for (int x = 870; x < 960; ++x)
        EXPECT_TRUE (coloursMatch (image.getPixelAt (x, 234), panel)) << x;
}

TEST (MeterColumnTest, ReductionBarsEndAtTheBottomOfTheMeter)
{
    MeterState::Readings readings;
    // Only the left channel's soft reduction and held soft reduction are set; every other reading
    // keeps its default.
    readings[0].softReductionDb = 60.0;
    readings[0].heldSoftReductionDb = 60.0;
    MeterGeometry geometry;
    geometry.update (readings, -8.0, -1.0);

    // 50 dB from the -8 dB mark would reach y = 587, below the repainted strip.
    const auto image = renderColumn (geometry, { limiterSoft, false, { false, false } }, "soft-deep");
    // The bar is cut at row 540 instead of running on to 587. Rows 541 and 586 must both be panel.
    checkProbes (image, { { "bar down to the strip's end", 887, 540, limiterMark() },
                          { "cut below it", 887, 541, panel },
                          { "cut further down", 887, 586, panel } });
}

TEST (MeterColumnTest, FirstPaintLeavesOutTheLevelBars)
{
    juce::Image image (juce::Image::ARGB, MainScreenLayout::width, MainScreenLayout::height, true);
    const auto geometry = typicalGeometry();
    MeterColumn column;
    // A fresh column reports its first paint as pending until paint() runs once.
    ASSERT_TRUE (column.isFirstPaintPending());

    {
        juce::Graphics g (image);
        MainScreenBackground::paint (g, {});
        // The clip lamp is lit here to show that the first paint still draws the lamp, even though
        // it leaves out the levels.
        column.paint (g, geometry, { limiterOff, false, { true, false } });
    }

    EXPECT_FALSE (column.isFirstPaintPending());
    // After one paint the empty scale is grey even at rows the hold line and peak zone would
    // cover. The peak zone and RMS rows further down stay bare panel.
    checkProbes (image, { { "the empty part is drawn", 900, 250, colourOf (palette::midGreyColour) },
                          { "so is the lamp", 900, 235, colourOf (palette::clipColour) },
                          { "no hold line", 900, 275, colourOf (palette::midGreyColour) },
                          { "no peak zone", 900, 320, panel },
                          { "no RMS body", 900, 400, panel } });
}

//==============================================================================
/** The meters on the built screen, driven by its own timer. */
class MeterScreenTest : public MainScreenTest
{
protected:
    /** Lets the screen's timer run until the condition holds. */
    static bool ticksUntil (const std::function<bool()>& condition)
    {
        // Up to 200 passes of a 5 ms dispatch loop, about one second, stopping as soon as the
        // condition holds. One last check follows the final pass, so a condition that becomes true
        // on the last tick still counts.
        for (int i = 0; i < 200; ++i)
        {
            if (condition())
                return true;

            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }

        return condition();
    }

    // Renders the whole screen again for every pixel read, so each probe sees the current state.
    juce::Colour pixel (int x, int y) const { return render (*screen).getPixelAt (x, y); }

    // A stereo block of 512 samples, reused by the tests that feed the meters directly.
    juce::AudioBuffer<float> block { 2, 512 };
};

TEST_F (MeterScreenTest, ReadoutsAndSilentMetersFromTheFirstTicks)
{
    dismissStartUpOverlays();
    // dynamic_cast on a reference throws std::bad_cast if the named child is not a Label.
    auto& truePeak = dynamic_cast<juce::Label&> (child ("maxTruePeak"));
    auto& loudness = dynamic_cast<juce::Label&> (child ("shortTermLoudness"));
    ASSERT_EQ (truePeak.getText(), "---");

    // The readouts show "---" until the screen's timer has run; with no track loaded, the first
    // update gives -80.0 for both.
    ASSERT_TRUE (ticksUntil ([&] { return truePeak.getText() != "---"; }));
    EXPECT_EQ (truePeak.getText(), "-80.0");
    EXPECT_EQ (loudness.getText(), "-80.0");

    // No track yet: both bars empty, lamps unlit.
    render (*screen);
    // The screen is rendered once before this, so the checked image is not the first render.
    const auto image = render (*screen);
    savePng (image, "meters-silent-screen");

    for (int x : { 900, 920 })
    {
        EXPECT_TRUE (coloursMatch (image.getPixelAt (x, 300), colourOf (palette::midGreyColour))) << x;
        EXPECT_TRUE (coloursMatch (image.getPixelAt (x, 535), colourOf (palette::midGreyColour))) << x;
        EXPECT_TRUE (coloursMatch (image.getPixelAt (x, 235), panel)) << x;
    }
}

TEST_F (MeterScreenTest, ParameterChangesClearTheClipLamps)
{
    dismissStartUpOverlays();
    auto& meters = screen->getPlayback().getMeters();
    block.clear();
    // Only the left channel is filled with 1.0 (full scale), which lights its clip lamp. The right
    // channel stays silent.
    juce::FloatVectorOperations::fill (block.getWritePointer (0), 1.0f, 512);
    meters.measureBlock (juce::AudioSourceChannelInfo (&block, 0, 512), {});
    ASSERT_TRUE (meters.isClipLampOn (0));
    EXPECT_TRUE (coloursMatch (pixel (900, 235), colourOf (palette::clipColour)));

    // Marking the parameters as changed turns the lamp off at once; pixel() renders afresh, so no
    // timer ticks are needed.
    screen->getParameterHandlers().markParametersChanged();
    EXPECT_FALSE (meters.isClipLampOn (0));
    EXPECT_TRUE (coloursMatch (pixel (900, 235), panel));
}

TEST_F (MeterScreenTest, ReductionBarsFollowLimiterModeAndBypass)
{
    dismissStartUpOverlays();
    auto& meters = screen->getPlayback().getMeters();
    // The coefficients are set for 48 kHz before measuring, so the reduction held from this block
    // has a defined decay.
    meters.updateMeterCoefficients (48000.0);
    MeterState::LimiterGains gains;
    // A gain of 0.5 is about 6 dB of reduction, which is 36 rows below the -4 dB threshold at 263.
    // The probe at row 280 therefore lies inside the bar.
    gains.soft = { 0.5, 0.5 }; // 6 dB
    block.clear();
    meters.measureBlock (juce::AudioSourceChannelInfo (&block, 0, 512), gains);

    // Default soft threshold -4 dB: the bar hangs from y = 263.
    screen->getParameterHandlers().applyLimiterMode (limiterSoft);
    EXPECT_TRUE (ticksUntil ([&] { return coloursMatch (pixel (887, 280), limiterMark()); }));
    EXPECT_TRUE (coloursMatch (pixel (887, 262), panel));
    savePng (render (*screen), "meters-soft-screen");

    // Bypass keeps the limiter mode but hides the bars.
    screen->getMemoryBank().toggleBypass();
    // After the toggle, memory 0 is the active one, and the stored limiter mode is still soft.
    ASSERT_EQ (screen->getActiveMemory(), 0);
    ASSERT_EQ (screen->getParameterHandlers().readCurrent().limiterMode, limiterSoft);
    EXPECT_TRUE (ticksUntil ([&] { return coloursMatch (pixel (887, 280), panel); }));

    screen->getMemoryBank().toggleBypass();
    ASSERT_NE (screen->getActiveMemory(), 0);
    // The soft mode is applied again after bypass is toggled off, before the bar is expected back.
    screen->getParameterHandlers().applyLimiterMode (limiterSoft);
    EXPECT_TRUE (ticksUntil ([&] { return coloursMatch (pixel (887, 280), limiterMark()); }));

    screen->getParameterHandlers().applyLimiterMode (limiterOff);
    EXPECT_TRUE (ticksUntil ([&] { return coloursMatch (pixel (887, 280), panel); }));
}

} // namespace
} // namespace vellicor
