// SPDX-License-Identifier: GPL-3.0-or-later
#include "OverlayFixtures.h"

#include "lookandfeel/Palette.h"
#include "mainscreen/MainScreenTestSupport.h"
#include "offline/AnalysisRun.h"
#include "offline/ExportTrack.h"

#include <cmath>

namespace vellicor
{
namespace
{

using namespace overlaytest;
using Face = ExportTrack::Face;
using Ids = std::set<juce::String>;

// The sign character the overlay's level texts use for negative values, built from UTF-8 bytes.
const juce::String minus (juce::CharPointer_UTF8 ("\xe2\x88\x92"));

/** Music-like stereo audio of the given length, written as 16-bit WAV at 44.1 kHz. */
juce::File writeMusic (const juce::File& file, int numSamples, double gain = 0.5)
{
    // Codes are scaled by gain and rounded back to whole codes. At 0.25, for example, a code of
    // 1000 becomes 250.
    auto codes = test::makeMusicCodes (2, numSamples, 16);

    for (auto& channel : codes)
        for (auto& code : channel)
            code = (int) std::lround (code * gain);

    EXPECT_TRUE (test::writeCodes (file, codes, 44100.0, 16)) << file.getFullPathName();
    return file;
}

/** Quiet noise with a loud click every half second: much peak for little loudness. */
juce::File writeClicks (const juce::File& file, int numSamples)
{
    auto buffer = test::makeNoise (2, numSamples, 0.05f);

    // A 0.5 click on both channels every 22050 samples, half a second at 44.1 kHz. Five seconds
    // hold ten clicks, at 0 up to 198450.
    for (int i = 0; i < numSamples; i += 22050)
        for (int c = 0; c < 2; ++c)
            buffer.setSample (c, i, 0.5f);

    EXPECT_TRUE (test::writeAudioFile (file, buffer, 44100.0, 16)) << file.getFullPathName();
    return file;
}

/** Our meter's reading of a file as it is. */
AnalysisResult measure (const juce::File& file)
{
    AnalysisRun run;
    AnalysisRequest request;
    request.sourceFile = file;
    // With processing off, the figures describe the file's own samples.
    request.processingEnabled = false;
    EXPECT_TRUE (run.start (request));
    EXPECT_TRUE (run.waitUntilFinished (60000));
    return run.getResult();
}

ParameterSet withLimiter (int mode)
{
    ParameterSet values;
    values.limiterMode = mode;
    // A -1 dB hard limit, the ceiling the tests check true peaks against.
    values.hardLimitDb = -1.0;
    return values;
}

/** The overlay as the main screen sets it up, in a home of its own. */
class ExportTrackTargetTest : public FreshHomeTest
{
protected:
    void SetUp() override
    {
        FreshHomeTest::SetUp();
        SettingsFile::ensureSettingsFile();
        documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
        music = home.getChildFile ("music");
        music.createDirectory();
        overlay.setBounds (overlayBounds);
        overlay.stopTimer(); // the tests tick it themselves
        // Only an overlay given this call has the loudness list. The plain overlay in the first
        // test does not.
        overlay.offerLoudnessTargets (true);
    }

    void TearDown() override
    {
        // The overlay's worker is stopped before the base tear-down runs.
        overlay.stopWorker (-1);
        FreshHomeTest::TearDown();
    }

    void open (const juce::File& source, const ParameterSet& values = {}, bool processing = true)
    {
        overlay.setSource (source, 44100.0, values, processing);
        overlay.openExportForm();
    }

    juce::ComboBox& list (const char* id) { return childOf<juce::ComboBox> (overlay, id); }
    juce::String text (const char* id) { return childOf<juce::Label> (overlay, id).getText(); }
    void click (const char* id) { childOf<juce::TextButton> (overlay, id).onClick(); }

    // Synchronous notification, so the overlay has taken the choice before the next line runs.
    void chooseTarget (int id) { list ("loudnessList").setSelectedId (id, juce::sendNotificationSync); }

    /** Ticks the overlay until the runs have ended. */
    void finishRuns()
    {
        // Ticking by hand replaces the stopped timer. Each tick waits up to 10 ms on the job, and
        // the 6000-tick bound lets a stuck run fail the assertion below instead of looping for
        // ever.
        for (int i = 0; i < 6000 && overlay.getFace() == Face::exporting; ++i)
        {
            overlay.getTargetExport().waitUntilFinished (10);
            overlay.timerCallback();
        }

        ASSERT_NE (overlay.getFace(), Face::exporting);
    }

    ExportTrack overlay;
    juce::File documents, music;
};

TEST_F (ExportTrackTargetTest, TheTargetListSitsBesideTheFormatListAndNothingElseMoves)
{
    // A tenth of a second is enough: the layout does not depend on length.
    const auto source = writeMusic (music.getChildFile ("song.wav"), 4410);
    // An overlay without loudness targets, set up the same way, gives the reference layout.
    ExportTrack plain;
    plain.setBounds (overlayBounds);
    plain.stopTimer();
    plain.setSource (source, 44100.0, {}, true);
    plain.openExportForm();
    open (source);

    // Every control of the form where it was; the two new ones in the free place.
    for (auto* child : plain.getChildren())
        EXPECT_EQ (overlay.findChildWithID (child->getComponentID())->getBounds(), child->getBounds()) << child->getComponentID();

    auto with = visibleChildren (plain);
    with.insert ({ "loudnessCaption", "loudnessList" });
    EXPECT_EQ (visibleChildren (overlay), with);

    const int cx = overlayBounds.getWidth() / 2;
    auto& caption = childOf<juce::Label> (overlay, "loudnessCaption");
    // The caption ends 50 px right of centre and is right-justified. The list starts 10 px after
    // it at cx + 60. Both sit on row 300 with height 22.
    EXPECT_EQ (caption.getBounds(), juce::Rectangle<int> (cx - 50, 300, 100, 22));
    EXPECT_EQ (caption.getText(), "Loudness");
    EXPECT_EQ (caption.getJustificationType(), juce::Justification (juce::Justification::right));

    auto& targets = list ("loudnessList");
    EXPECT_EQ (targets.getBounds(), juce::Rectangle<int> (cx + 60, 300, 110, 22));
    EXPECT_NE (dynamic_cast<MainComboBoxLookAndFeel*> (&targets.getLookAndFeel()), nullptr);

    // The list takes the format list's background and outline colours.
    for (auto colour : { juce::ComboBox::backgroundColourId, juce::ComboBox::outlineColourId })
        EXPECT_EQ (targets.findColour (colour), list ("formatList").findColour (colour));

    const juce::StringArray items { "Off", minus + "14 LUFS", minus + "16 LUFS", minus + "18 LUFS", minus + "23 LUFS", minus + "24 LUFS" };
    ASSERT_EQ (targets.getNumItems(), items.size());

    for (int i = 0; i < items.size(); ++i)
    {
        EXPECT_EQ (targets.getItemText (i), items[i]);
        // Ids count from 1, so id 1 is Off and ids 2 to 6 are the five levels. Off is selected at
        // first and means no target.
        EXPECT_EQ (targets.getItemId (i), i + 1);
    }

    EXPECT_EQ (targets.getSelectedId(), 1);
    EXPECT_EQ (overlay.selectedTarget(), std::nullopt);
    saveOverlayPng (overlay, "export_target_form");
}

TEST_F (ExportTrackTargetTest, TheChoiceIsRememberedAndBypassDisablesIt)
{
    const auto source = writeMusic (music.getChildFile ("song.wav"), 4410);

    // Steps run in order on one settings file, so each starts from what the step before left.
    const struct
    {
        const char* stored; // written into the settings file; nullptr: chosen in the list
        int chooseId;
        int shownId;
        std::optional<double> target;
    } steps[] = {
        { nullptr, 0, 1, std::nullopt }, // a fresh settings file has no attribute
        { nullptr, 3, 3, -16.0 },
        { nullptr, 6, 6, -24.0 },
        { nullptr, 1, 1, std::nullopt },
        { "-23", 0, 5, -23.0 },
        { "-20", 0, 1, std::nullopt }, // a level the list does not hold
        { "loud", 0, 1, std::nullopt },
    };

    for (const auto& step : steps)
    {
        // The stored text is written straight into the settings file to check how the form reads
        // it back.
        if (step.stored != nullptr)
        {
            auto document = juce::XmlDocument::parse (SettingsFile::getSettingsFile());
            document->getChildByName ("file_settings")->setAttribute ("export_loudness_target", step.stored);
            ASSERT_TRUE (document->writeTo (SettingsFile::getSettingsFile()));
        }

        open (source);

        if (step.chooseId > 0)
        {
            chooseTarget (step.chooseId);
            open (source); // the next form shows the remembered choice
        }

        // A chosen id comes back on the reopened form. A stored -23 selects id 5, while -20 and
        // "loud" are not in the list and fall back to Off.
        EXPECT_EQ (list ("loudnessList").getSelectedId(), step.shownId) << step.chooseId;
        EXPECT_EQ (overlay.selectedTarget(), step.target) << step.chooseId;
    }

    // Bypass exports the untouched source: the list is disabled and no target applies.
    chooseTarget (2);
    // With processing off, the list is disabled and gives no target. The -14 choice made just
    // before is kept, though, and returns once processing is on again.
    open (source, {}, false);
    EXPECT_FALSE (list ("loudnessList").isEnabled());
    EXPECT_EQ (overlay.selectedTarget(), std::nullopt);
    open (source);
    EXPECT_TRUE (list ("loudnessList").isEnabled());
    EXPECT_EQ (overlay.selectedTarget(), std::optional<double> (-14.0));
}

/** The search, then the export: the file is at the target by our meter, its
    true peak at or under the hard limit, and the complete face says so. */
TEST_F (ExportTrackTargetTest, ATargetExportReachesTheTargetAndKeepsTheCeiling)
{
    // Eight seconds at quarter gain.
    const auto source = writeMusic (music.getChildFile ("song.wav"), 44100 * 8, 0.25);
    // Dual limiter with a -1 dB hard limit, the setting under which the ceiling is expected to
    // hold.
    open (source, withLimiter (limiterDual));
    chooseTarget (2);

    click ("exportButton");
    ASSERT_EQ (overlay.getFace(), Face::exporting);
    EXPECT_EQ (text ("headline"), "Finding the volume for " + minus + "14 LUFS");
    finishRuns();

    ASSERT_EQ (overlay.getFace(), Face::complete) << text ("statusLine");
    EXPECT_EQ (visibleChildren (overlay),
               (Ids { "headline", "progressLine", "backButton", "viewFileButton", "secondCloseButton", "useVolumeButton" }));

    // The export lands in the documents folder under the source's name with _mastered added.
    const auto target = documents.getChildFile ("song_mastered.wav");
    const auto measured = measure (target);
    // Loudness within 0.1 of the target, and true peak no more than 0.005 dB above the -1 dB hard
    // limit.
    EXPECT_NEAR (measured.integratedLufs, -14.0, 0.1);
    EXPECT_LE (measured.maxTruePeakDb, -1.0 + 0.005);

    const auto& reached = *overlay.getTargetExport().getReached();
    // The overlay's reached figures must agree with a separate measurement of the written file.
    EXPECT_NEAR (reached.lufs, measured.integratedLufs, 0.1);
    EXPECT_NEAR (reached.truePeakDb, measured.maxTruePeakDb, 0.05);
    EXPECT_FALSE (reached.truePeakAboveLimit);
    const auto parts = TargetExport::describe (reached);
    EXPECT_EQ (overlay.getReachedText(), parts[0] + ", " + parts[1] + ", " + parts[2]);
    EXPECT_TRUE (overlay.getReachedText().startsWith (minus + "14.0 LUFS, true peak " + minus)) << overlay.getReachedText();
    // The master volume is shown with one decimal and always with a sign.
    EXPECT_TRUE (overlay.getReachedText().contains (", master volume " + TargetExport::signedText (reached.masterVolumeDb, 1, true) + " dB"));
    saveOverlayPng (overlay, "export_target_complete");

    // Back on the form, an export without a target shows no Use Volume.
    click ("backButton");
    // Id 1 is Off.
    chooseTarget (1);
    click ("exportButton");
    finishRuns();
    ASSERT_EQ (overlay.getFace(), Face::complete);
    EXPECT_FALSE (childOf<juce::TextButton> (overlay, "useVolumeButton").isVisible());
    // Without a target there are no reached figures: the text is empty and Use Volume stays
    // hidden.
    EXPECT_EQ (overlay.getReachedText(), juce::String());
}

/** With the hard stage off, only the volume changes: the peak may pass the
    hard limit, and the complete face shows it in the alert colour. */
TEST_F (ExportTrackTargetTest, WithTheHardStageOffAPeakAboveTheLimitIsShownInRed)
{
    // Clicks give much peak for little loudness, so raising the file to -14 LUFS lifts the peak
    // above -1 dB unless a stage holds it down.
    const auto source = writeClicks (music.getChildFile ("clicks.wav"), 44100 * 5);

    for (const int mode : { limiterOff, limiterSoft })
    {
        open (source, withLimiter (mode));
        chooseTarget (2);
        click ("exportButton");
        finishRuns();
        ASSERT_EQ (overlay.getFace(), Face::complete) << text ("statusLine");

        const auto measured = measure (documents.getChildFile ("clicks_mastered.wav"));
        EXPECT_NEAR (measured.integratedLufs, -14.0, 0.1) << mode;
        EXPECT_GT (measured.maxTruePeakDb, -1.0) << "nothing turned the hard stage on, mode " << mode;

        const auto& reached = *overlay.getTargetExport().getReached();
        // The reached figures flag the peak as above the limit, and the hard limit was not
        // lowered.
        EXPECT_TRUE (reached.truePeakAboveLimit) << mode;
        EXPECT_FALSE (reached.hardLimitLowered) << mode;

        const auto image = render (overlay);
        int red = 0;

        // Counts pixels within 40 of the alert colour in the band x 200..799, y 430..489. More
        // than 30 such pixels means alert-coloured text is shown there.
        for (int y = 430; y < 490; ++y)
            for (int x = 200; x < 800; ++x)
                red += coloursMatch (image.getPixelAt (x, y), juce::Colour::fromString (palette::alertColour), 40) ? 1 : 0;

        EXPECT_GT (red, 30) << mode;

        if (mode == limiterSoft)
            saveOverlayPng (overlay, "export_target_complete_peak_above_limit");
    }
}

TEST_F (ExportTrackTargetTest, CancelDuringTheSearchLeavesTheFolderClean)
{
    // A 60 s source keeps the search busy long enough for the cancel to land during it.
    const auto source = writeMusic (music.getChildFile ("long.wav"), 44100 * 60);
    open (source, withLimiter (limiterHard));
    const auto target = documents.getChildFile ("long_mastered.wav");
    // A file already at the export path must come through the cancel unchanged.
    ASSERT_TRUE (target.replaceWithText ("the previous export"));
    overlay.updateTargetFile();
    const auto before = test::folderEntries (documents);
    chooseTarget (4);

    click ("exportButton");
    ASSERT_EQ (overlay.getFace(), Face::exporting);
    EXPECT_EQ (text ("headline"), "Finding the volume for " + minus + "18 LUFS");
    // Cancelling returns to the form at once. The search ends in the background and is awaited
    // below.
    click ("cancelButton");
    EXPECT_EQ (overlay.getFace(), Face::form);

    ASSERT_TRUE (overlay.getTargetExport().waitUntilFinished (60000));
    EXPECT_EQ (overlay.getTargetExport().getSearch().getState(), OfflineJob::State::cancelled);
    EXPECT_EQ (overlay.getRun().getState(), OfflineJob::State::idle) << "no export was started";
    EXPECT_EQ (test::folderEntries (documents), before);
    EXPECT_EQ (target.loadFileAsString(), "the previous export");
}

TEST_F (ExportTrackTargetTest, AnUnreachableTargetShowsTheReasonAndWritesNothing)
{
    // A 1 kHz tone at amplitude 0.001 is so quiet that even at +18.0 dB, the volume the reason
    // names, it stays under -14 LUFS.
    auto quiet = test::makeTone (2, 44100 * 3, 1000.0, 44100.0, 0.001);
    const auto source = music.getChildFile ("quiet.wav");
    ASSERT_TRUE (test::writeAudioFile (source, quiet, 44100.0, 16));
    open (source, withLimiter (limiterHard));
    const auto before = test::folderEntries (documents);
    chooseTarget (2);

    click ("exportButton");
    finishRuns();

    EXPECT_EQ (overlay.getFace(), Face::failed);
    EXPECT_EQ (visibleChildren (overlay), (Ids { "statusLine", "backButton", "secondCloseButton" }));

    // The reason vellicor-cli gives with exit code 4.
    const auto status = text ("statusLine");
    // The reason writes -14.0 with a plain hyphen, unlike the form's texts. The measured loudness
    // sits between this fixed start and the fixed end below.
    EXPECT_TRUE (status.startsWith ("Error: The target -14.0 LUFS cannot be reached: at master volume +18.0 dB the loudness is "))
        << status;
    EXPECT_TRUE (status.endsWith (" LUFS; nothing was written")) << status;
    // The documents folder is exactly as before: nothing was written.
    EXPECT_EQ (test::folderEntries (documents), before);
}

/** The main screen's side: Use Volume turns the Master Volume knob, which
    is the active memory's value, as the user would. */
class ExportTrackTargetScreenTest : public screentest::MainScreenTest
{
protected:
    void SetUp() override
    {
        MainScreenTest::SetUp();
        dismissStartUpOverlays();
    }

    void TearDown() override
    {
        exporter().stopWorker (-1);
        MainScreenTest::TearDown();
    }

    // The overlay is the main screen's child with the id exportTrack.
    ExportTrack& exporter() const { return dynamic_cast<ExportTrack&> (child ("exportTrack")); }

    test::TemporaryFolder folder;
};

TEST_F (ExportTrackTargetScreenTest, EscapeDuringTheSearchStopsItAndLeavesNothingBehind)
{
    screen->loadTrack (writeMusic (folder["long.wav"], 44100 * 60));
    ASSERT_TRUE (test::dispatchUntil ([this] { return screen->getPlayback().hasTrack(); }));
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    const auto before = test::folderEntries (documents);

    // Pressing e opens the export overlay, as the next test asserts.
    screen->keyPressed (juce::KeyPress ('e', juce::ModifierKeys(), 'e'));
    childOf<juce::ComboBox> (exporter(), "loudnessList").setSelectedId (4, juce::sendNotificationSync); // -18 LUFS
    exporter().startExport();
    // With a target chosen, starting the export enters the search phase first.
    ASSERT_EQ (exporter().getTargetExport().getPhase(), TargetExport::Phase::searching);

    // Escape hides the overlay. Waiting for the job then shows a cancelled search, no export
    // started and no new files.
    screen->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (exporter().isVisible());
    ASSERT_TRUE (exporter().getTargetExport().waitUntilFinished (60000));
    EXPECT_EQ (exporter().getTargetExport().getSearch().getState(), OfflineJob::State::cancelled);
    EXPECT_EQ (exporter().getRun().getState(), OfflineJob::State::idle);
    EXPECT_EQ (test::folderEntries (documents), before);
}

TEST_F (ExportTrackTargetScreenTest, UseVolumeMovesTheKnobAndTheMemory)
{
    // Four seconds at quarter gain.
    screen->loadTrack (writeMusic (folder["song.wav"], 44100 * 4, 0.25));
    ASSERT_TRUE (test::dispatchUntil ([this] { return screen->getPlayback().hasTrack(); }));
    // Memory 1 is active, so the volume Use Volume sets belongs to slot 1.
    ASSERT_EQ (screen->getActiveMemory(), 1);

    screen->keyPressed (juce::KeyPress ('e', juce::ModifierKeys(), 'e'));
    ASSERT_TRUE (exporter().isVisible());
    auto& targets = childOf<juce::ComboBox> (exporter(), "loudnessList");
    EXPECT_TRUE (targets.isVisible());
    targets.setSelectedId (3, juce::sendNotificationSync); // -16 LUFS
    exporter().startExport();

    // The same bounded ticking as finishRuns, on the screen's own overlay.
    for (int i = 0; i < 6000 && exporter().getFace() == Face::exporting; ++i)
    {
        exporter().getTargetExport().waitUntilFinished (10);
        exporter().timerCallback();
    }

    ASSERT_EQ (exporter().getFace(), Face::complete);
    const auto volume = exporter().getTargetExport().getReached()->masterVolumeDb;
    // A nonzero volume makes the knob's move from 0 visible.
    ASSERT_NE (volume, 0.0);

    // The knob holds the volume on its 0.1 dB grid, as a turned knob does.
    auto* knob = screen->getParameterHandlers().knobsInRecallOrder()[0];
    // The first knob in recall order starts at 0. After Use Volume it holds the reached volume,
    // and the current parameters agree.
    EXPECT_EQ (knob->getValue(), 0.0);
    childOf<juce::TextButton> (exporter(), "useVolumeButton").onClick();
    EXPECT_NEAR (knob->getValue(), volume, 1.0e-9);
    EXPECT_NEAR (screen->getParameterHandlers().readCurrent().masterVolumeDb, volume, 1.0e-9);

    // Memory A keeps it when left and recalled.
    screen->getMemoryBank().selectMemory (2);
    // Pending messages are dispatched so the memory switch has completed before slot 1 and the
    // knob are read.
    test::dispatchPending();
    EXPECT_NEAR (screen->getMemoryBank().getSlot (1).masterVolumeDb, volume, 1.0e-9);
    // Memory 2 still holds 0, so the knob shows 0 until memory 1 is recalled.
    EXPECT_EQ (knob->getValue(), 0.0);
    screen->getMemoryBank().selectMemory (1);
    test::dispatchPending();
    EXPECT_NEAR (knob->getValue(), volume, 1.0e-9);
}

} // namespace
} // namespace vellicor
