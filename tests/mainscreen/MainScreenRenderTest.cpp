// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainScreenTestSupport.h"

#include "lookandfeel/Palette.h"
#include "mainscreen/MainScreenBackground.h"
#include "playback/PlaybackTestSupport.h"

namespace vellicor
{
namespace
{

using namespace screentest;

// Colours the pixel probes expect, as used below: the screen behind the panels, the panels and top
// bar, and the guide brackets under the band panel.
const juce::Colour screenColour { 0xff202328 };
const juce::Colour panelColour { 0xff292c31 };
const juce::Colour guideColour { 0xff808080 };

// Turns a palette entry, held as an ARGB string, into a Colour, so that expectations come from the
// palette constants rather than from numbers repeated here.
juce::Colour colourOf (const juce::String& argb)
{
    return juce::Colour::fromString (argb);
}

// The colour a pixel of `under` takes beneath a veil of half-transparent black; the bypass and
// drag veil tests expect this blend, which leaves each channel at about half its value.
juce::Colour veiled (juce::Colour under)
{
    return under.overlaidWith (juce::Colours::black.withAlpha (0.5f));
}

// One pixel to check: a label printed when the check fails, its coordinates in the screen rendered
// at scale 1, and the colour expected there.
struct Probe
{
    const char* what;
    int x, y;
    juce::Colour expected;
};

/** Places where nothing but the background shows: between panels, on the
    top bar, inside each panel away from its controls, on the guide lines. */
std::vector<Probe> backgroundProbes()
{
    // Some probes sit one pixel off an edge on purpose: (9, 131) lies in a panel's rounded corner,
    // so the screen colour must show there, and (30, 580) lies just left of the vertical bracket
    // at (31, 580), so the bracket must not be wider than its line.
    return {
        { "left margin", 4, 300, screenColour },
        { "gap between filter and dynamics panels", 400, 197, screenColour },
        { "gap between sub-bass and band panels", 175, 500, screenColour },
        { "below the panels", 500, 609, screenColour },
        { "top bar, between transport and file label", 300, 50, panelColour },
        { "top bar, right end", 995, 95, panelColour },
        { "filter panel", 20, 185, panelColour },
        { "dynamics panel", 20, 410, panelColour },
        { "sub-bass panel", 15, 600, panelColour },
        { "band panel", 650, 440, panelColour },
        { "width panel", 820, 600, panelColour },
        { "meter panel", 985, 590, panelColour },
        { "panel corner is rounded", 9, 131, screenColour },
        { "sub-bass bracket, vertical", 31, 580, guideColour },
        { "sub-bass bracket, horizontal", 50, 586, guideColour },
        { "sub-bass bracket, right end", 151, 578, guideColour },
        { "low/mid bracket", 270, 584, guideColour },
        { "mid/high bracket", 370, 584, guideColour },
        { "high/air bracket", 460, 584, guideColour },
        { "air bracket, vertical", 598, 575, guideColour },
        { "beside a bracket", 30, 580, panelColour },
    };
}

TEST_F (MainScreenTest, StartUpScreenPaintsPanelsGuideLinesAndPills)
{
    // The launch screen, licence and new-version overlays are hidden first; otherwise they would
    // cover the panels that the probes look at.
    dismissStartUpOverlays();
    const auto image = render (*screen);
    // Both images are only written out for inspection; the second is a scale-2 snapshot and
    // nothing below reads it.
    savePng (image, "main-screen");
    savePng (screen->createComponentSnapshot (screen->getLocalBounds(), true, 2.0f), "main-screen-x2");

    // coloursMatch allows one step per channel, so antialiasing near an edge can fail a probe that
    // is placed too close to it.
    for (const auto& probe : backgroundProbes())
        EXPECT_TRUE (coloursMatch (image.getPixelAt (probe.x, probe.y), probe.expected)) << probe.what;

    // All three filters are off: every pill is in the control colour. The
    // last field of a section has rounded right-hand corners.
    const auto control = colourOf (palette::controlColour);

    // For each pill, the pixel one in from the top-left corner must be the control colour. The
    // top-right pixel at (getRight() - 1, getY()) lies outside the rounded corner of a section's
    // last pill, so the panel shows there; on any other pill it is still pill colour.
    for (const auto& pill : MainScreenLayout::pills())
    {
        SCOPED_TRACE (pill.fieldId.toStdString());
        const auto bounds = MainScreenLayout::boundsOf (pill.fieldId);
        EXPECT_TRUE (coloursMatch (image.getPixelAt (bounds.getX() + 1, bounds.getY() + 1), control));
        EXPECT_TRUE (coloursMatch (image.getPixelAt (bounds.getRight() - 1, bounds.getY()),
                                   pill.roundedRightEnd ? panelColour : control));
    }

    // The clip lamps are unlit: panel colour above the meter bars.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (900, 235), panelColour));
    // Both lamp pixels lie above the meter bars, where a lit lamp would draw; the first check,
    // just above, covers the other lamp position.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (920, 236), panelColour));
}

TEST_F (MainScreenTest, TextIsDrawnInsideItsControls)
{
    // Overlays are hidden again because each test builds a fresh screen in SetUp.
    dismissStartUpOverlays();
    const auto image = render (*screen);

    // Ink: pixels well away from the colour behind the text.
    const auto inkIn = [&image] (juce::Rectangle<int> area, juce::Colour behind)
    {
        // A pixel counts as ink when its red, green and blue differences from `behind` add up to
        // more than 60. For example, a pixel 25 away in each channel counts (75), while one 20
        // away in each does not (60). Only the comparison is taken, so the count is of pixels, not
        // of their strength.
        int ink = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                ink += std::abs (p.getRed() - behind.getRed()) + std::abs (p.getGreen() - behind.getGreen())
                               + std::abs (p.getBlue() - behind.getBlue()) > 60 ? 1 : 0;
            }

        return ink;
    };

    for (const auto* id : { "fileLabel", "position", "highpassTitle", "compressorTitle", "limiterTitle", "masterVolumeTitle",
                            "subBassTitle", "stereoWidthTitle", "bandTitle0", "crossoverHz1", "subBassHz",
                            "maxTruePeak", "shortTermLoudness" })
    {
        const auto bounds = MainScreenLayout::boundsOf (id);
        // More than ten ink pixels inside the bounds shows that some text was drawn there, not
        // only a stray antialiased pixel.
        EXPECT_GT (inkIn (bounds, panelColour), 10) << id;
        // Nothing of the text spills into the row above or below the control.
        EXPECT_EQ (inkIn (bounds.withHeight (1).translated (0, -1), panelColour), 0) << id;
    }
}

struct PillCase
{
    const char* what;
    MainScreenBackground::PillState state;
    const char* fieldId;
    juce::Colour expected;
};

// A plain test without the screen fixture: MainScreenBackground::paint is called on its own with a
// hand-built state.
TEST (MainScreenBackgroundTest, PillsFollowTheirSectionAndEditor)
{
    const auto highpass = colourOf (palette::highpassColour);
    const auto eqA = colourOf (palette::eqAColour);
    const auto eqB = colourOf (palette::eqBColour);
    const auto control = colourOf (palette::controlColour);

    // Each state is written as { the three filter switches, the field being edited }; the cases
    // show the switch order highpass, EQ A, EQ B. "EQ B off" turns the other two on to show that
    // eqQ1 follows only EQ B. The field being edited is expected in its section colour at alpha
    // 0x40 over the panel colour, about a quarter strength, while the other fields of that section
    // keep the full colour.
    const std::vector<PillCase> cases {
        { "highpass off", { { false, false, false }, {} }, "highpassHz", control },
        { "highpass on", { { true, false, false }, {} }, "highpassHz", highpass },
        { "EQ A on leaves the highpass off", { { false, true, false }, {} }, "highpassHz", control },
        { "EQ A on", { { false, true, false }, {} }, "eqHz0", eqA },
        { "EQ A on, its Q", { { false, true, false }, {} }, "eqQ0", eqA },
        { "EQ B on", { { false, false, true }, {} }, "eqGain1", eqB },
        { "EQ B off", { { true, true, false }, {} }, "eqQ1", control },
        { "editing the EQ A gain", { { false, true, false }, "eqGain0" }, "eqGain0", panelColour.overlaidWith (eqA.withAlpha ((juce::uint8) 0x40)) },
        { "editing another field", { { false, true, false }, "eqGain0" }, "eqHz0", eqA },
        { "editing the highpass", { { true, false, false }, "highpassHz" }, "highpassHz", panelColour.overlaidWith (highpass.withAlpha ((juce::uint8) 0x40)) },
    };

    for (const auto& c : cases)
    {
        // The image starts fully transparent, so only what paint() draws is there; coloursMatch
        // compares red, green and blue only.
        juce::Image image (juce::Image::ARGB, MainScreenLayout::width, MainScreenLayout::height, true);
        {
            // The Graphics lives in its own block so that the drawing context is finished before
            // any pixel is read.
            juce::Graphics g (image);
            MainScreenBackground::paint (g, c.state);
        }

        // The centre of a field is well away from its rounded corners and its text edges.
        const auto centre = MainScreenLayout::boundsOf (c.fieldId).getCentre();
        EXPECT_TRUE (coloursMatch (image.getPixelAt (centre.x, centre.y), c.expected)) << c.what;
    }
}

/** The brightest pixel in an area, as the sum of its three channels. */
int brightestIn (const juce::Image& image, juce::Rectangle<int> area)
{
    // Starting from 0 means an empty area gives 0; white gives the highest sum, 3 × 255 = 765.
    int brightest = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            brightest = juce::jmax (brightest, p.getRed() + p.getGreen() + p.getBlue());
        }

    return brightest;
}

TEST_F (MainScreenTest, LoadingATrackBringsTheTopBarToLife)
{
    dismissStartUpOverlays();
    const auto before = render (*screen);

    test::TemporaryFolder folder;
    // The tone file is written at 44.1 kHz with two channels and lasts two seconds.
    screen->loadTrack (test::writeToneFile (folder["Night Drive.wav"], 44100.0, 2, 2.0));
    const auto after = render (*screen);
    savePng (after, "track-loaded");

    // The position turns from grey to white; grey text never gets brighter
    // than its own colour.
    const auto position = MainScreenLayout::boundsOf ("position");
    const auto grey = colourOf (palette::captionTextColour);
    // Three steps above the caption grey's own channel sum are allowed for rounding when text is
    // smoothed.
    EXPECT_LE (brightestIn (before, position), grey.getRed() + grey.getGreen() + grey.getBlue() + 3);
    // 3 × 230 = 690 requires a pixel whose channels average above 230, close to white.
    EXPECT_GT (brightestIn (after, position), 3 * 230);

    // The buttons a track enables draw their text brighter than disabled.
    for (auto* id : { "exportTrackButton", "analyzeButton" })
        EXPECT_GT (brightestIn (after, MainScreenLayout::boundsOf (id)), brightestIn (before, MainScreenLayout::boundsOf (id)) + 30) << id;

    // The file label changed its text, so its ink changed.
    const auto fileLabel = MainScreenLayout::boundsOf ("fileLabel");
    // Counts pixels that differ between the two renders of the file label; more than 50 means its
    // text changed, not just a pixel or two.
    int changed = 0;

    for (int y = fileLabel.getY(); y < fileLabel.getBottom(); ++y)
        for (int x = fileLabel.getX(); x < fileLabel.getRight(); ++x)
            changed += before.getPixelAt (x, y) != after.getPixelAt (x, y) ? 1 : 0;

    EXPECT_GT (changed, 50);
}

TEST_F (MainScreenTest, PastAnHourThePositionCountsHoursAndTheSeekBarGoesOn)
{
    dismissStartUpOverlays();

    // 75 minutes at a low rate keeps the file small.
    test::TemporaryFolder folder;
    // 4500 s at 1000 samples per second in one channel is 75 minutes in 4.5 million sample frames.
    screen->loadTrack (test::writeToneFile (folder["long.wav"], 1000.0, 1, 4500.0, 50.0, 8));
    auto& playback = screen->getPlayback();
    // The loaded length must be within a millisecond of 4500 s.
    ASSERT_NEAR (playback.getTrackLength(), 4500.0, 1.0e-3);

    auto& position = dynamic_cast<juce::Label&> (child ("position"));
    auto& seekBar = dynamic_cast<juce::Slider&> (child ("seekBar"));
    // seekEnd takes a fraction of the track length. 3907.2505 s is 1 h 05 min 07.2505 s, and the
    // expected text 1:05:07:250 shows that the milliseconds are not rounded up to 251.
    playback.seekEnd (3907.2505 / 4500.0);

    // Waits, dispatching messages, until the label leaves the start-up text; before an hour the
    // position has no hours field.
    ASSERT_TRUE (test::dispatchUntil ([&] { return position.getText() != "00:00:000"; }));
    EXPECT_EQ (position.getText(), "1:05:07:250");
    // An exact comparison: the seek bar holds the position in whole seconds as a fraction of the
    // length, 3907 / 4500, not the 0.2505 s remainder.
    EXPECT_DOUBLE_EQ (seekBar.getValue(), 3907.0 / 4500.0);
}

TEST_F (MainScreenTest, BypassVeilDimsOnlyTheProcessingPanels)
{
    dismissStartUpOverlays();
    // The veil is shown directly, without going through bypass, so only its painting and hit area
    // are tested here.
    child ("bypassScreen").setVisible (true);
    const auto image = render (*screen);
    savePng (image, "bypass");

    // The veil covers the filter, dynamics and width panels and the gap between them, but not the
    // top bar, the meter panel or the bottom margin, and its own rounded corner leaves the screen
    // colour showing at (9, 131).
    const std::vector<Probe> probes {
        { "filter panel", 20, 185, veiled (panelColour) },
        { "dynamics panel", 20, 410, veiled (panelColour) },
        { "gap between panels, under the veil", 400, 197, veiled (screenColour) },
        { "width panel", 820, 600, veiled (panelColour) },
        { "top bar stays", 300, 50, panelColour },
        { "meter panel stays", 985, 590, panelColour },
        { "margin below the panels stays", 500, 609, screenColour },
        { "veil corner is rounded", 9, 131, screenColour },
    };

    for (const auto& probe : probes)
        EXPECT_TRUE (coloursMatch (image.getPixelAt (probe.x, probe.y), probe.expected)) << probe.what;

    // The veil takes the clicks over the panels.
    screen->setVisible (true);
    // getComponentAt returns null while the screen itself is invisible, which is why the screen
    // was made visible just before this. The veil then receives points over the panels, while the
    // load button on the top bar at (623, 18) is still reached.
    EXPECT_EQ (screen->getComponentAt (400, 300), &child ("bypassScreen"));
    EXPECT_EQ (screen->getComponentAt (623, 18), &child ("loadTrackButton"));
}

TEST_F (MainScreenTest, DragVeilDimsTheWholeWindow)
{
    dismissStartUpOverlays();
    // Unlike the bypass veil, this one covers every background probe, the top bar and the meter
    // panel included.
    child ("fileDragScreen").setVisible (true);
    const auto image = render (*screen);
    savePng (image, "drag");

    for (const auto& probe : backgroundProbes())
        EXPECT_TRUE (coloursMatch (image.getPixelAt (probe.x, probe.y), veiled (probe.expected))) << probe.what;
}

} // namespace
} // namespace vellicor
