// SPDX-License-Identifier: GPL-3.0-or-later
#include "OverlayFixtures.h"

#include "mainscreen/MainScreenTestSupport.h"

#include <cmath>

namespace vellicor
{
namespace
{

using namespace screentest;

// The key code and the text character are both the typed character and no modifiers are held, so
// this stands for a plain lower-case letter key.
juce::KeyPress typed (juce::juce_wchar character)
{
    return juce::KeyPress ((int) character, juce::ModifierKeys(), character);
}

// Escape carries no text character (0), so the screen can only recognise it by its key code.
const juce::KeyPress escape { juce::KeyPress::escapeKey, juce::ModifierKeys(), 0 };

/** The main screen with its start-up overlays dismissed and a track loaded. */
class OverlayKeysTest : public MainScreenTest
{
protected:
    void SetUp() override
    {
        MainScreenTest::SetUp();
        // Dismissing the start-up overlays leaves the tests starting with no overlay open. The
        // tests below need this because an open overlay changes which keys do anything.
        dismissStartUpOverlays();
    }

    void TearDown() override
    {
        // Both runs' workers are stopped before the base tear-down. A run started by a test, such
        // as the cancelled export below, may still be finishing when the test body ends.
        analyzer().stopWorker (-1);
        exporter().stopWorker (-1);
        MainScreenTest::TearDown();
    }

    // ASSERT_TRUE inside this void helper returns only from the helper, not from the calling test.
    // dispatchUntil keeps handling messages until playback reports a track, so a test can go on
    // once load returns.
    void load (const juce::File& track)
    {
        screen->loadTrack (track);
        ASSERT_TRUE (test::dispatchUntil ([this] { return screen->getPlayback().hasTrack(); }));
    }

    // dynamic_cast to a reference throws std::bad_cast if the child with that ID is not of the
    // expected type.
    OfflineAnalyzer& analyzer() const { return dynamic_cast<OfflineAnalyzer&> (child ("offlineAnalyzer")); }
    ExportTrack& exporter() const { return dynamic_cast<ExportTrack&> (child ("exportTrack")); }

    // Opens the analyzer with the 'a' key, waits for its run and returns the result. The result is
    // returned even when one of the expectations has failed, so the caller's own check still
    // reports its values.
    AnalysisResult analyseWithKey()
    {
        screen->keyPressed (typed ('a'));
        EXPECT_TRUE (analyzer().isVisible());
        EXPECT_TRUE (analyzer().getRun().waitUntilFinished (20000));
        EXPECT_EQ (analyzer().getRun().getState(), AnalysisRun::State::complete);
        return analyzer().getRun().getResult();
    }

    test::TemporaryFolder folder;
};

TEST_F (OverlayKeysTest, WithoutATrackNeitherKeyOpensAnything)
{
    for (auto key : { 'a', 'e' })
        screen->keyPressed (typed (key));

    EXPECT_FALSE (analyzer().isVisible());
    EXPECT_FALSE (exporter().isVisible());
}

// Worked numbers: the tone's amplitude of 0.5 gives halfScale = 20·log10(0.5) ≈ -6.02. With the -6
// dB master volume in effect the expected value is ≈ -12.02; bypassed, the volume is ignored and
// it stays ≈ -6.02.
TEST_F (OverlayKeysTest, TheAnalysisTakesTheCurrentValuesAndBypass)
{
    load (overlaytest::writeTone (folder["tone.wav"], 48000.0, 48000 * 5));
    screen->getParameterHandlers().knobsInRecallOrder()[0]->setValue (-6.0); // Master Volume

    const auto halfScale = 20.0 * std::log10 (0.5);

    const struct
    {
        bool bypass;
        double expectedLufs;
    } cases[] = { { false, halfScale - 6.0 }, { true, halfScale } };

    for (const auto& c : cases)
    {
        // Memory 0 is taken as the bypassed state. The bank is toggled only when the current state
        // differs from the case, so both cases work whatever the starting state is.
        if (c.bypass != (screen->getActiveMemory() == 0))
            screen->getMemoryBank().toggleBypass();

        EXPECT_NEAR (analyseWithKey().integratedLufs, c.expectedLufs, 0.1) << "bypass " << c.bypass;

        // While the analyzer is open, e does not open the export form.
        screen->keyPressed (typed ('e'));
        EXPECT_FALSE (exporter().isVisible());

        // Escape closes the analyzer, so that the next case's 'a' opens a new one.
        screen->keyPressed (escape);
        EXPECT_FALSE (analyzer().isVisible());
    }
}

TEST_F (OverlayKeysTest, TheExportFormOpensForTheLoadedTrackAndEscapeStopsARun)
{
    // A 60-second tone at 96 kHz gives the export enough work that it is still running when Escape
    // arrives. The form's defaults come from this file's name and sample rate.
    load (overlaytest::writeTone (folder["long take.wav"], 96000.0, 96000 * 60));

    screen->keyPressed (typed ('e'));
    ASSERT_TRUE (exporter().isVisible());
    EXPECT_EQ (overlaytest::childOf<juce::TextEditor> (exporter(), "fileNameBox").getText(), "long take_mastered.wav");
    EXPECT_EQ (overlaytest::childOf<juce::ComboBox> (exporter(), "sampleRateList").getText(), "96 kHz");

    // The analyzer key is blocked while the form is open.
    screen->keyPressed (typed ('a'));
    EXPECT_FALSE (analyzer().isVisible());

    // The entries of the documents folder are recorded before the export and compared after it,
    // which shows that the cancelled run left nothing there.
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    const auto before = test::folderEntries (documents);
    exporter().startExport();
    ASSERT_EQ (exporter().getFace(), ExportTrack::Face::exporting);

    screen->keyPressed (escape);
    EXPECT_FALSE (exporter().isVisible());
    // Escape only asks the run to stop. The test waits for the run to finish before it reads the
    // cancelled state.
    ASSERT_TRUE (exporter().getRun().waitUntilFinished (20000));
    EXPECT_EQ (exporter().getRun().getState(), ExportRun::State::cancelled);
    EXPECT_EQ (test::folderEntries (documents), before);
}

} // namespace
} // namespace vellicor
