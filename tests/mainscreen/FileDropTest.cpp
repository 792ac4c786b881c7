// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainScreenTestSupport.h"

#include "mainscreen/FileDropRules.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace vellicor
{
namespace
{

using namespace screentest;

// One row of the drop table: the dragged paths, whether acceptsDrag should report the drag as
// welcome, the path onDrop should hand on for loading, and the error text it should give, where an
// empty string means none.
struct DropCase
{
    const char* what;
    juce::StringArray files;
    bool dims;
    juce::String loads;
    juce::String error;
};

// Every row runs the same file list through acceptsDrag and onDrop. In this table, a list that is
// welcome on entry is always loaded on drop with no error, and a refused list always gets an error
// and loads nothing.
TEST (FileDropRulesTest, DragAndDropTable)
{
    // The count rule is checked before the type rule: "two files, one not audio" expects this text
    // and not the type error.
    const juce::String tooMany = "Error: only one audio file may be selected at a time";
    // Only these extensions pass, compared without case; ".aif" is refused, and only the file
    // name's extension counts, so "/music.wav/track" is refused.
    const juce::String wrongType = "Error: supported input files types are *.wav, *.aiff, *.flac, *.mp3, *.ogg";

    const std::vector<DropCase> cases {
        { "one WAV", { "/music/a.wav" }, true, "/music/a.wav", "" },
        { "upper-case extension", { "/music/A.WAV" }, true, "/music/A.WAV", "" },
        { "mixed-case AIFF", { "/music/a.AiFf" }, true, "/music/a.AiFf", "" },
        { "FLAC", { "/music/a.flac" }, true, "/music/a.flac", "" },
        { "MP3", { "/music/a.mp3" }, true, "/music/a.mp3", "" },
        { "Ogg", { "/music/a.Ogg" }, true, "/music/a.Ogg", "" },
        { "AIF is not AIFF", { "/music/a.aif" }, false, "", wrongType },
        { "text file", { "/music/notes.txt" }, false, "", wrongType },
        { "no extension", { "/music/wav" }, false, "", wrongType },
        { "extension only in the folder name", { "/music.wav/track" }, false, "", wrongType },
        { "two audio files", { "/music/a.wav", "/music/b.wav" }, false, "", tooMany },
        { "two files, one not audio", { "/music/a.wav", "/music/b.txt" }, false, "", tooMany },
    };

    for (const auto& c : cases)
    {
        // Labels any failure in this pass with the row's name, since all rows share the same three
        // checks.
        SCOPED_TRACE (c.what);
        EXPECT_EQ (FileDropRules::acceptsDrag (c.files), c.dims);
        const auto outcome = FileDropRules::onDrop (c.files);
        EXPECT_EQ (outcome.fileToLoad, c.loads);
        EXPECT_EQ (outcome.errorText, c.error);
    }
}

// Writes 4410 frames of 16-bit stereo silence at 44.1 kHz, a tenth of a second. The old file is
// deleted first so the writer starts a fresh file. The writer is destroyed when the function
// returns, which closes the file before the caller loads it.
juce::File writeShortWav (const juce::File& file)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 2, 16, {}, 0));
    juce::AudioBuffer<float> silence (2, 4410);
    silence.clear();
    writer->writeFromAudioSampleBuffer (silence, 0, silence.getNumSamples());
    return file;
}

juce::String fileLabelText (juce::Component& screen)
{
    // Finds the label by component ID and reads its text; the child with that ID is taken to be a
    // juce::Label.
    return dynamic_cast<juce::Label*> (screen.findChildWithID ("fileLabel"))->getText();
}

TEST_F (MainScreenTest, DraggingDimsOnlyForOneAudioFile)
{
    // The veil is the overlay that dims the screen while a welcome drag hovers over it.
    auto& veil = child ("fileDragScreen");

    // Two files are not welcome, so entering with them leaves the veil hidden.
    screen->fileDragEnter ({ "/music/a.wav", "/music/b.wav" }, 10, 10);
    EXPECT_FALSE (veil.isVisible());

    screen->fileDragEnter ({ "/music/A.WAV" }, 10, 10);
    EXPECT_TRUE (veil.isVisible());

    screen->fileDragExit ({ "/music/A.WAV" });
    EXPECT_FALSE (veil.isVisible());
    // The screen still takes an unwelcome drag, so a refused drop reaches filesDropped and can
    // explain itself.
    EXPECT_TRUE (screen->isInterestedInFileDrag ({ "/music/notes.txt" }));
}

TEST_F (MainScreenTest, RefusedDropsExplainThemselvesInTheFileLabel)
{
    screen->fileDragEnter ({ "/music/a.wav" }, 10, 10);
    // A refused drop after a welcome entry still takes the veil down, and the launch screen stays
    // hidden.
    screen->filesDropped ({ "/music/a.wav", "/music/b.wav" }, 10, 10);
    EXPECT_EQ (fileLabelText (*screen), "Error: only one audio file may be selected at a time");
    EXPECT_FALSE (child ("fileDragScreen").isVisible());
    EXPECT_FALSE (child ("launchScreen").isVisible());

    screen->filesDropped ({ "/music/notes.txt" }, 10, 10);
    EXPECT_EQ (fileLabelText (*screen), "Error: supported input files types are *.wav, *.aiff, *.flac, *.mp3, *.ogg");
    // With no track loaded, a refused drop leaves export disabled.
    EXPECT_FALSE (child ("exportTrackButton").isEnabled());
}

TEST_F (MainScreenTest, DroppingAnUpperCaseWavOnTheLaunchScreenLoadsIt)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vellicor-drop");
    folder.createDirectory();
    // The upper-case name checks that the extension test ignores case on a real file, not just a
    // path.
    const auto track = writeShortWav (folder.getChildFile ("TONE.WAV"));

    ASSERT_TRUE (child ("launchScreen").isVisible());
    screen->filesDropped ({ track.getFullPathName() }, 10, 10);

    EXPECT_FALSE (child ("launchScreen").isVisible());
    // The label shows only the file name, not the full path.
    EXPECT_EQ (fileLabelText (*screen), "TONE.WAV");
    EXPECT_TRUE (child ("exportTrackButton").isEnabled());
    EXPECT_TRUE (child ("analyzeButton").isEnabled());
    folder.deleteRecursively();
}

} // namespace
} // namespace vellicor
