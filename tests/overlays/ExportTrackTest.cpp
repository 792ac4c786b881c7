// SPDX-License-Identifier: GPL-3.0-or-later
#include "OverlayFixtures.h"

#include "lookandfeel/Palette.h"
#include "offline/ExportTrack.h"

#include <sys/stat.h>
#include <unistd.h>

namespace vellicor
{
namespace
{

using namespace overlaytest;
using Face = ExportTrack::Face;
using Ids = std::set<juce::String>;

// Child ids that must be visible, exactly as a set, whenever the overlay shows its form face.
// useDefaultButton is absent because these tests compare against it only while the export folder
// is the default Documents folder, where that button is hidden.
const Ids formIds { "title", "fileNameCaption", "fileNameBox", "folderCaption", "folderLine", "setPathButton", "formatCaption",
                    "formatList", "sampleRateCaption", "sampleRateList", "bitDepthCaption", "bitDepthList", "exportButton",
                    "closeButton", "statusLine" };
// Exact set of visible child ids on the exporting face. The form's children are all hidden while a
// run is going.
const Ids exportingIds { "headline", "progressLine", "cancelButton" };
// Exact set of visible child ids on the complete face. It reuses headline and progressLine from
// the exporting face and adds the buttons for going back, revealing the file and closing.
const Ids completeIds { "headline", "progressLine", "backButton", "viewFileButton", "secondCloseButton" };
// Exact set of visible child ids on the failed face. The error is shown in the form's statusLine
// rather than in the headline.
const Ids failedIds { "statusLine", "backButton", "secondCloseButton" };

/** The overlay in a home of its own, with a source track in a folder apart
    from the export folder (Documents). */
class ExportTrackTest : public FreshHomeTest
{
protected:
    // The base SetUp runs first so that home exists before the music folder is made under it. The
    // settings file is ensured so the export folder can be read and written. Documents is what the
    // form shows when no other folder is stored.
    void SetUp() override
    {
        FreshHomeTest::SetUp();
        SettingsFile::ensureSettingsFile();
        documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
        music = home.getChildFile ("music");
        music.createDirectory();
        overlay.setBounds (overlayBounds);
        // With the timer stopped, each face change that depends on the worker happens only when a
        // test calls timerCallback, so every check sees a known state.
        overlay.stopTimer(); // the tests tick it themselves
        // Records every path the overlay asks to reveal, so the tests can check it without
        // starting a file manager.
        overlay.revealFile = [this] (const juce::File& file) { revealed.add (file.getFullPathName()); };
    }

    // Stops any run still writing before the base class removes the home that the export folder
    // lives in.
    void TearDown() override
    {
        overlay.stopWorker (-1);
        FreshHomeTest::TearDown();
    }

    // The source and its rate are set before the form opens. The rate test below shows that each
    // reopening takes its rate list selection from the rate passed here.
    void open (const juce::File& source, double sampleRate = 44100.0, bool processing = true)
    {
        overlay.setSource (source, sampleRate, ParameterSet(), processing);
        overlay.openExportForm();
    }

    // A 3000-frame tone in the music folder. It is short enough that runs in these tests finish
    // quickly.
    juce::File shortTrack (const char* name = "song.mp3.wav", double sampleRate = 44100.0)
    {
        return writeTone (music.getChildFile (name), sampleRate, 3000);
    }

    juce::TextButton& button (const char* id) { return childOf<juce::TextButton> (overlay, id); }
    juce::ComboBox& list (const char* id) { return childOf<juce::ComboBox> (overlay, id); }
    juce::TextEditor& nameBox() { return childOf<juce::TextEditor> (overlay, "fileNameBox"); }
    // Reads a Label child's text, which is how the tests check the status line, headline, folder
    // line and progress line.
    juce::String text (const char* id) { return childOf<juce::Label> (overlay, id).getText(); }

    // Invokes the button's onClick handler directly and synchronously, without any mouse event.
    void click (const char* id) { button (id).onClick(); }

    // The text is set without notifying the box, so the overlay's own change handling does not
    // run. updateTargetFile is then called by hand so the target and status follow the new name
    // before the test continues.
    void setName (const juce::String& name)
    {
        nameBox().setText (name, juce::dontSendNotification);
        overlay.updateTargetFile();
    }

    // sendNotificationSync runs the overlay's format-change handling before this returns. The
    // tests below show ids 1 to 6 as WAV, AIFF, FLAC, MP3, Ogg Vorbis and Opus.
    void chooseFormat (int id) { list ("formatList").setSelectedId (id, juce::sendNotificationSync); }

    /** Lets the worker end, then the timer shows the outcome. */
    void finishRun()
    {
        // Waits up to 20000 ms for the worker. A timeout fails the test here instead of at a later
        // face check.
        ASSERT_TRUE (overlay.getRun().waitUntilFinished (20000));
        // One manual tick turns the finished run into the complete or failed face, because the
        // timer was stopped in SetUp.
        overlay.timerCallback();
    }

    ExportTrack overlay;
    juce::File documents, music;
    // Full path names passed to revealFile, in the order they were requested.
    juce::StringArray revealed;
};

TEST_F (ExportTrackTest, EveryButtonAndEscapeMoveBetweenTheFourStates)
{
    const auto source = shortTrack ("drums.wav");
    // A new overlay starts hidden until a form is opened.
    EXPECT_FALSE (overlay.isVisible());

    struct Step
    {
        // Either one of "open", "finish" or "escape", handled specially below, or the id of a
        // button to click.
        const char* action;
        bool visible;
        Face face;
        Ids shown;
    };

    // The steps show that Close and Escape hide the overlay but leave its face as it was.
    // Reopening always returns to the form. Cancel returns to the form at once. View File keeps
    // the complete face and stays visible.
    const Step steps[] = {
        { "open", true, Face::form, formIds },
        { "closeButton", false, Face::form, formIds },
        { "open", true, Face::form, formIds },
        { "exportButton", true, Face::exporting, exportingIds },
        { "finish", true, Face::complete, completeIds },
        { "backButton", true, Face::form, formIds },
        { "exportButton", true, Face::exporting, exportingIds },
        { "cancelButton", true, Face::form, formIds },
        { "exportButton", true, Face::exporting, exportingIds },
        { "finish", true, Face::complete, completeIds },
        { "viewFileButton", true, Face::complete, completeIds },
        { "secondCloseButton", false, Face::complete, completeIds },
        { "open", true, Face::form, formIds },
        { "exportButton", true, Face::exporting, exportingIds },
        { "escape", false, Face::exporting, exportingIds },
        { "open", true, Face::form, formIds },
    };

    for (const auto& step : steps)
    {
        const juce::String action (step.action);

        // Actions other than the three special words are button ids.
        if (action == "open")
            open (source);
        else if (action == "finish")
            finishRun();
        else if (action == "escape")
        {
            // What the main screen does for Escape.
            overlay.stopWorker (100);
            // Hiding comes after stopping the worker, mirroring the order the main screen uses.
            overlay.setVisible (false);
        }
        else
            click (step.action);

        // Each of the three checks is tagged with the action, so a failure names the step that
        // broke the state.
        EXPECT_EQ (overlay.isVisible(), step.visible) << "after " << step.action;
        EXPECT_EQ (overlay.getFace(), step.face) << "after " << step.action;
        EXPECT_EQ (visibleChildren (overlay), step.shown) << "after " << step.action;
    }

    // Only the single View File click reaches revealFile, and it passes the completed target. That
    // target is the source's base name "drums" with "_mastered.wav", placed in Documents.
    EXPECT_EQ (revealed, juce::StringArray (documents.getChildFile ("drums_mastered.wav").getFullPathName()));
}

TEST_F (ExportTrackTest, TheExtensionMustBeOneOfThreeSpellingsOfTheFormat)
{
    const auto source = shortTrack();

    const struct
    {
        int formatId;
        const char* name;
        // The three accepted spellings are all upper case, first letter upper case, and all lower
        // case. A mixed case such as "wAv" is refused with the lower-case spelling suggested.
        // "aif" does not count as an AIFF spelling. For "take.v2/mix" the suggestion is built from
        // the part after the last slash and gets the format's extension.
        const char* suggestion; // nullptr: accepted
    } cases[] = {
        { 1, "Song.WAV", nullptr },     { 1, "Song.Wav", nullptr },        { 1, "Song.wav", nullptr },
        { 1, "Song.wAv", "Song.wav" },  { 1, "Song.WAv", "Song.wav" },     { 1, "mix.mp3", "mix.wav" },
        { 1, "mix", "mix.wav" },        { 1, "mix.", "mix.wav" },          { 1, "take.v2/mix", "mix.wav" },
        { 1, "mix.aiff", "mix.wav" },   { 2, "Song.AIFF", nullptr },       { 2, "Song.Aiff", nullptr },
        { 2, "Song.aif", "Song.aiff" }, { 3, "Song.FLAC", nullptr },       { 3, "Song.Flac", nullptr },
        { 3, "Song.wav", "Song.flac" }, { 3, "Song.fLaC", "Song.flac" },
    };

    for (const auto& c : cases)
    {
        // Reopening for every case brings the form back after the previous case ended on the
        // complete face.
        open (source);
        chooseFormat (c.formatId);
        setName (c.name);
        // Snapshot of Documents before the attempt, used to prove that a refused name writes
        // nothing.
        const auto before = test::folderEntries (documents);
        // Called directly rather than through the Export button, so the check happens on the same
        // path the button would use.
        overlay.startExport();
        const auto target = documents.getChildFile (c.name);

        if (c.suggestion == nullptr)
        {
            // An accepted name starts a run at once, without going through a confirmation step.
            EXPECT_EQ (overlay.getFace(), Face::exporting) << c.name;
            finishRun();
            EXPECT_EQ (overlay.getFace(), Face::complete) << c.name;
            EXPECT_TRUE (target.existsAsFile()) << c.name;
            // On success the progress line holds the full path of the written file.
            EXPECT_EQ (text ("progressLine"), target.getFullPathName());
        }
        else
        {
            // A refused name keeps the form open. The status line gives the error followed by the
            // corrected name.
            EXPECT_EQ (overlay.getFace(), Face::form) << c.name;
            EXPECT_EQ (text ("statusLine"), "Error: File extension is incorrect and/or doesn't match export file type.\n"
                                            "Did you mean to use "
                                                + juce::String (c.suggestion) + "?");
            EXPECT_EQ (test::folderEntries (documents), before) << c.name;
        }
    }

    // Only the accepted names were written.
    EXPECT_EQ (test::folderEntries (documents),
               (std::set<juce::String> { "Orvanel", "Song.WAV", "Song.Wav", "Song.wav", "Song.AIFF", "Song.Aiff", "Song.FLAC",
                                         "Song.Flac" }));
}

TEST_F (ExportTrackTest, TheFormOffersTheSourceNameTheStoredFolderAndTheSourceRate)
{
    const struct
    {
        double sourceRate;
        // Rates below 44.1 kHz, such as 22050 and 32000, are shown as 44.1 kHz. Every other listed
        // source rate is shown as itself.
        const char* shownRate;
    } rates[] = {
        { 22050.0, "44.1 kHz" }, { 32000.0, "44.1 kHz" }, { 44100.0, "44.1 kHz" },   { 48000.0, "48 kHz" },
        { 88200.0, "88.2 kHz" }, { 96000.0, "96 kHz" },   { 176400.0, "176.4 kHz" }, { 192000.0, "192 kHz" },
    };

    // This file is never created. Opening the form needs only the source's name and rate.
    const auto source = music.getChildFile ("song.mp3");

    for (const auto& r : rates)
    {
        // Each reopening picks the rate list's selection again from the new source rate.
        open (source, r.sourceRate);
        EXPECT_EQ (list ("sampleRateList").getText(), r.shownRate) << r.sourceRate;
    }

    // The suggested name is the source name without its extension plus "_mastered.wav": "song.mp3"
    // becomes "song_mastered.wav".
    EXPECT_EQ (nameBox().getText(), "song_mastered.wav");
    EXPECT_EQ (text ("folderLine"), documents.getFullPathName());
    // Use Default is hidden while the folder shown is already the default Documents folder.
    EXPECT_FALSE (button ("useDefaultButton").isVisible());

    // A stored folder that no longer exists is created, and Use Default offered.
    const auto elsewhere = home.getChildFile ("exports/new");
    // The stored folder does not exist yet. Opening the form must create it.
    SettingsFile::writeExportDirectory (elsewhere);
    open (source);
    EXPECT_TRUE (elsewhere.isDirectory());
    EXPECT_EQ (text ("folderLine"), elsewhere.getFullPathName());
    EXPECT_TRUE (button ("useDefaultButton").isVisible());
    // The target follows the stored folder, not Documents.
    EXPECT_EQ (overlay.getTargetFile(), elsewhere.getChildFile ("song_mastered.wav"));

    // Use Default writes Documents back to the settings, hides itself and moves the target in one
    // step.
    click ("useDefaultButton");
    EXPECT_FALSE (button ("useDefaultButton").isVisible());
    EXPECT_EQ (SettingsFile::readExportDirectory(), documents);
    EXPECT_EQ (overlay.getTargetFile(), documents.getChildFile ("song_mastered.wav"));

    // A folder picked in the chooser is remembered for the next form.
    overlay.folderChosen (music);
    // Picking any folder other than the default brings Use Default back.
    EXPECT_TRUE (button ("useDefaultButton").isVisible());
    EXPECT_EQ (SettingsFile::readExportDirectory(), music);
    open (source);
    EXPECT_EQ (text ("folderLine"), music.getFullPathName());
}

TEST_F (ExportTrackTest, FlacMovesThirtyTwoBitsToTwentyFourAndRenamesAtTheFirstDot)
{
    open (shortTrack());
    auto& depths = list ("bitDepthList");
    // Id 3 is chosen without notification so that it is the selection the format changes start
    // from. It is the depth that FLAC disables.
    depths.setSelectedId (3, juce::dontSendNotification);
    setName ("my.song_mastered.wav");

    const struct
    {
        int formatId;
        bool thirtyTwoEnabled;
        const char* depth;
        const char* name;
    } steps[] = {
        { 3, false, "24 bit", "my.flac" },
        { 1, true, "24 bit", "my.wav" },
        { 2, ExportRun::supportsBitDepth (ExportFormat::aiff, 32), "24 bit", "my.aiff" },
    };

    for (const auto& step : steps)
    {
        chooseFormat (step.formatId);
        EXPECT_EQ (depths.isItemEnabled (3), step.thirtyTwoEnabled) << step.name;
        EXPECT_EQ (depths.getText(), step.depth) << step.name;
        EXPECT_EQ (nameBox().getText(), step.name);
        EXPECT_EQ (overlay.getTargetFile(), documents.getChildFile (step.name));
    }

    // With a lossless format chosen, both captions stay white, unlike the greyed depth caption
    // that lossy formats get.
    for (auto* caption : { "sampleRateCaption", "bitDepthCaption" })
        EXPECT_EQ (childOf<juce::Label> (overlay, caption).findColour (juce::Label::textColourId), juce::Colours::white);
}

TEST_F (ExportTrackTest, TheOverwriteWarningFollowsTheNameAsItIsTyped)
{
    open (shortTrack());
    // An existing file that the typed name will come to match.
    ASSERT_TRUE (documents.getChildFile ("taken.wav").replaceWithText ("x"));
    auto& box = nameBox();
    // The text is set without notification and the caret is put at the end, so each typed
    // character is appended and the overlay only reacts to the typing steps.
    box.setText ("taken.wa", juce::dontSendNotification);
    box.moveCaretToEnd();

    // warning outlives the steps array, so the raw UTF-8 pointers taken from it below stay valid
    // through the loop.
    const auto warning = juce::String ("Warning: taken.wav already exists\nand will be overwritten");

    const struct
    {
        // The steps type "v" to make "taken.wav" (warning), delete it (no warning), type it again
        // (warning), then type "x" to make "taken.wavx" (no warning).
        const char* typed; // nullptr: delete one character
        const char* status;
    } steps[] = {
        { "v", warning.toRawUTF8() },
        { nullptr, "" },
        { "v", warning.toRawUTF8() },
        { "x", "" },
    };

    for (const auto& step : steps)
    {
        if (step.typed != nullptr)
            box.insertTextAtCaret (step.typed);
        else
            box.deleteBackwards (false);

        test::dispatchPending(); // the box reports a change asynchronously
        // An empty expected status means the warning is cleared rather than left from the step
        // before.
        EXPECT_EQ (text ("statusLine"), juce::String (step.status)) << box.getText();
    }
}

TEST_F (ExportTrackTest, CancelLeavesNoTemporaryFileAndTheTargetAsItWas)
{
    // A 60-second source, so the run is still going when Cancel is clicked.
    const auto source = writeTone (music.getChildFile ("long.wav"), 44100.0, 44100 * 60);
    open (source);
    const auto target = documents.getChildFile ("long_mastered.wav");
    ASSERT_TRUE (target.replaceWithText ("the previous export"));
    // The target now exists, so the overlay is told to recheck it, as happens when the name is
    // typed.
    overlay.updateTargetFile();
    // The snapshot includes the old target. After the cancel, no temporary file may be left beside
    // it.
    const auto before = test::folderEntries (documents);

    click ("exportButton");
    ASSERT_EQ (overlay.getFace(), Face::exporting);
    click ("cancelButton");
    // Cancel returns to the form before the worker has stopped. The wait below is what proves the
    // run really ended.
    EXPECT_EQ (overlay.getFace(), Face::form);
    EXPECT_TRUE (overlay.isVisible());

    ASSERT_TRUE (overlay.getRun().waitUntilFinished (20000));
    EXPECT_EQ (overlay.getRun().getState(), ExportRun::State::cancelled);
    EXPECT_EQ (test::folderEntries (documents), before);
    // The cancelled run must not have replaced or truncated the existing target.
    EXPECT_EQ (target.loadFileAsString(), "the previous export");

    // A new export after the cancelled one starts from the first block and completes.
    click ("exportButton");
    finishRun();
    EXPECT_EQ (overlay.getFace(), Face::complete);
    // A full 60 s at 44100 Hz is 2,646,000 frames. This shows the second run did not resume where
    // the cancelled one stopped.
    EXPECT_EQ (test::readAudioFile (target).length, 44100 * 60);
}

TEST_F (ExportTrackTest, LossyFormatsDisableTheDepthOfferTheirRatesAndNameTheFile)
{
    // The source is at 96 kHz, so the rate list starts on 96 kHz before any lossy format narrows
    // it.
    open (shortTrack ("song.wav", 96000.0), 96000.0);
    auto& rates = list ("sampleRateList");
    auto& depths = list ("bitDepthList");
    EXPECT_EQ (rates.getText(), "96 kHz");

    const struct
    {
        int formatId;
        const char* formatName;
        const char* rate;
        // The MP3 test below shows that id 2 is 48 kHz. Opus offers only that rate, and MP3 offers
        // ids 1 and 2.
        std::vector<int> rateIds; // the ones offered
        bool depthEnabled;
        const char* name;
    } steps[] = {
        { 4, "MP3", "48 kHz", { 1, 2 }, false, "song_mastered.mp3" },
        { 5, "Ogg Vorbis", "48 kHz", { 1, 2, 3, 4, 5, 6 }, false, "song_mastered.ogg" },
        { 6, "Opus", "48 kHz", { 2 }, false, "song_mastered.opus" },
        { 1, "WAV", "48 kHz", { 1, 2, 3, 4, 5, 6 }, true, "song_mastered.wav" },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.formatName);
        chooseFormat (step.formatId);
        EXPECT_EQ (list ("formatList").getText(), step.formatName);
        EXPECT_EQ (rates.getText(), step.rate);

        for (int id = 1; id <= 6; ++id)
            EXPECT_EQ (rates.isItemEnabled (id), std::find (step.rateIds.begin(), step.rateIds.end(), id) != step.rateIds.end()) << id;

        EXPECT_EQ (depths.isEnabled(), step.depthEnabled);
        // The depth caption turns to the palette caption colour when the depth list is disabled,
        // and back to white when it is enabled.
        EXPECT_EQ (childOf<juce::Label> (overlay, "bitDepthCaption").findColour (juce::Label::textColourId),
                   step.depthEnabled ? juce::Colours::white : juce::Colour::fromString (palette::captionTextColour));
        // The name keeps its base and takes the extension of each newly chosen format.
        EXPECT_EQ (nameBox().getText(), step.name);
    }
}

TEST_F (ExportTrackTest, AnMp3ExportPlaysAtTheChosenRateAndLength)
{
    open (shortTrack ("song.wav", 44100.0));
    chooseFormat (4);
    // Id 2 is 48 kHz, so the 44.1 kHz source must be resampled.
    list ("sampleRateList").setSelectedId (2, juce::sendNotificationSync);
    click ("exportButton");
    finishRun();

    ASSERT_EQ (overlay.getFace(), Face::complete) << text ("statusLine");
    const auto written = test::readAudioFile (documents.getChildFile ("song_mastered.mp3"));
    ASSERT_TRUE (written.ok);
    EXPECT_EQ (written.formatName, "MP3 file");
    EXPECT_EQ (written.sampleRate, 48000.0);
    EXPECT_EQ (written.length, 3265); // round (3000 × 48000 / 44100)
    // A non-trivial magnitude shows the encoded file holds the tone, not silence of the right
    // length.
    EXPECT_GT (written.samples.getMagnitude (0, (int) written.length), 0.1f);
}

TEST_F (ExportTrackTest, TheWrittenFileHasTheChosenRateDepthAndLength)
{
    // A one-second mono tone at 22050 Hz and amplitude 0.5, all below the lowest rate the form
    // offers.
    const auto source = writeTone (music.getChildFile ("low.wav"), 22050.0, 22050, 0.5f, 1);
    open (source, 22050.0);
    // The written file below shows that id 2 is 24 bit.
    list ("bitDepthList").setSelectedId (2, juce::sendNotificationSync);
    click ("exportButton");
    finishRun();

    ASSERT_EQ (overlay.getFace(), Face::complete) << text ("statusLine");
    const auto written = test::readAudioFile (documents.getChildFile ("low_mastered.wav"));
    ASSERT_TRUE (written.ok);
    EXPECT_EQ (written.sampleRate, 44100.0);
    EXPECT_EQ (written.bitsPerSample, 24);
    EXPECT_EQ (written.numChannels, 1);
    // One second at the 44.1 kHz shown for a 22050 Hz source is 44100 frames. The channel count of
    // the source is kept.
    EXPECT_EQ (written.length, 44100);
    EXPECT_EQ (text ("headline"), "Track Export Complete!");
}

TEST_F (ExportTrackTest, ASourceThatCannotBeReadIsReportedInTheStatusLine)
{
    const auto source = shortTrack ("gone.wav");
    open (source);
    // The file is deleted after the form has opened, so the failure comes from the export, not
    // from opening.
    ASSERT_TRUE (source.deleteFile());

    click ("exportButton");

    // The failure is found before any run starts, so the overlay stays on the form rather than
    // going to the failed face.
    EXPECT_EQ (overlay.getFace(), Face::form);
    EXPECT_TRUE (text ("statusLine").startsWith ("Error: ")) << text ("statusLine");
    EXPECT_TRUE (text ("statusLine").contains (source.getFullPathName()));
    // Documents still holds only the entry it had before, so nothing was written.
    EXPECT_EQ (test::folderEntries (documents), (std::set<juce::String> { "Orvanel" }));
}

/** What the run refuses to replace (a FIFO, a folder, a read-only file) is
    reported in the form's status line, and nothing is touched. */
TEST_F (ExportTrackTest, TargetsThatMayNotBeReplacedAreReportedInTheStatusLine)
{
    const auto fifo = documents.getChildFile ("fifo.wav");
    ::unlink (fifo.getFullPathName().toRawUTF8());
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);
    ASSERT_TRUE (documents.getChildFile ("folder.wav").createDirectory().wasOk());
    const auto locked = documents.getChildFile ("locked.wav");
    ASSERT_TRUE (locked.replaceWithText ("keep me"));
    // Mode 0444 makes the file read-only for its owner.
    ASSERT_EQ (::chmod (locked.getFullPathName().toRawUTF8(), 0444), 0);

    open (shortTrack());
    const auto before = test::folderEntries (documents);

    const struct
    {
        const char* name;
        const char* reason;
    } cases[] = { { "fifo.wav", "a FIFO" }, { "folder.wav", "a folder" }, { "locked.wav", "read-only" } };

    for (const auto& c : cases)
    {
        // The same open form is reused for all three names. A refusal must leave it ready for the
        // next name.
        setName (c.name);
        click ("exportButton");
        EXPECT_EQ (overlay.getFace(), Face::form) << c.name;
        EXPECT_EQ (visibleChildren (overlay), formIds) << c.name;
        EXPECT_TRUE (text ("statusLine").startsWith ("Error: ")) << text ("statusLine");
        EXPECT_TRUE (text ("statusLine").contains (c.reason)) << text ("statusLine");
        EXPECT_EQ (test::folderEntries (documents), before) << c.name;
    }

    // The read-only file's contents survive the attempt to replace it.
    EXPECT_EQ (locked.loadFileAsString(), "keep me");
    ::unlink (fifo.getFullPathName().toRawUTF8());
}

/** A folder picked in a chooser that was still open when Export was pressed
    does not move the running export: it is written where the form said. */
TEST_F (ExportTrackTest, TheFolderCannotChangeWhileARunIsGoing)
{
    const auto source = writeTone (music.getChildFile ("long.wav"), 44100.0, 44100 * 60);
    open (source);
    const auto target = documents.getChildFile ("long_mastered.wav");
    // The stored folder is read before the run, so the end of the test can show it was not
    // changed.
    const auto stored = SettingsFile::readExportDirectory();
    click ("exportButton");
    ASSERT_EQ (overlay.getFace(), Face::exporting);

    // Both a chooser result and Use Default arrive while the exporting face is up. The checks
    // below show that neither moves the target, the folder line or the stored setting.
    overlay.folderChosen (music);
    overlay.useDefaultExportDirectory();

    EXPECT_EQ (overlay.getTargetFile(), target);
    EXPECT_EQ (overlay.getExportFolder(), documents);
    EXPECT_EQ (text ("folderLine"), documents.getFullPathName());
    EXPECT_EQ (SettingsFile::readExportDirectory(), stored);

    finishRun();
    ASSERT_EQ (overlay.getFace(), Face::complete) << text ("statusLine");
    EXPECT_EQ (text ("progressLine"), target.getFullPathName());
    EXPECT_EQ (test::readAudioFile (target).length, 44100 * 60);
    // Nothing was written into the folder that was picked during the run.
    EXPECT_FALSE (music.getChildFile ("long_mastered.wav").exists());
}

/** A source cut short is not exported with made-up silence: the run ends on
    the failed face with where the audio ends, and nothing is written. */
TEST_F (ExportTrackTest, ASourceCutShortEndsOnTheFailedFace)
{
    const auto source = writeTone (music.getChildFile ("cut.wav"), 44100.0, 44100 * 10);
    // At 4 bytes per frame this removes 7 of the 10 seconds, leaving 3 s of audio. That is where
    // the status line must say the audio ends.
    ASSERT_TRUE (test::cutFile (source, source.getSize() - 44100 * 4 * 7));
    open (source);
    const auto before = test::folderEntries (documents);

    click ("exportButton");
    finishRun();

    // Unlike an unreadable source, a cut-short source is found by the running worker, so the run
    // ends on the failed face and not on the form.
    EXPECT_EQ (overlay.getFace(), Face::failed);
    EXPECT_EQ (visibleChildren (overlay), failedIds);
    EXPECT_TRUE (text ("statusLine").startsWith ("Error: Input is cut short: its audio ends at 3.000 s")) << text ("statusLine");
    EXPECT_EQ (test::folderEntries (documents), before);
}

TEST_F (ExportTrackTest, RendersEachState)
{
    const auto source = writeTone (music.getChildFile ("render.wav"), 44100.0, 44100 * 20);
    // A stored folder other than the default, so the form renders with Use Default visible.
    SettingsFile::writeExportDirectory (music);
    open (source);
    // An existing target makes the form show its overwrite warning, which is the red text counted
    // below.
    ASSERT_TRUE (music.getChildFile ("render_mastered.wav").replaceWithText ("x"));
    overlay.updateTargetFile();
    saveOverlayPng (overlay, "export_form");

    const auto image = render (overlay);
    const auto background = juce::Colour::fromString (palette::backgroundColour);
    EXPECT_TRUE (coloursMatch (image.getPixelAt (5, 5), background));
    // A pixel just inside an area drawn in the palette's editor colour.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (500 - 140 + 3, 195 + 11), juce::Colour::fromString (palette::editorColour)));

    // The status line's text is red.
    int red = 0;

    // Counts pixels within tolerance 40 of the alert colour in a band across the form's lower
    // part. More than 30 shows the status text is drawn in red.
    for (int y = 430; y < 490; ++y)
        for (int x = 200; x < 800; ++x)
            red += coloursMatch (image.getPixelAt (x, y), juce::Colour::fromString (palette::alertColour), 40) ? 1 : 0;

    EXPECT_GT (red, 30);

    click ("exportButton");
    // One tick so the exporting face shows progress before it is saved.
    overlay.timerCallback();
    saveOverlayPng (overlay, "export_exporting");
    finishRun();
    saveOverlayPng (overlay, "export_complete");

    open (source);
    // An MP3 name while WAV is still the format is refused, leaving the form showing the extension
    // error for the last image.
    setName ("render.mp3");
    overlay.startExport();
    saveOverlayPng (overlay, "export_extension_error");
}

} // namespace
} // namespace vellicor
