// SPDX-License-Identifier: GPL-3.0-or-later
#include "OverlayFixtures.h"

#include "lookandfeel/Palette.h"
#include "offline/OfflineAnalyzer.h"

#include <cmath>

namespace vellicor
{
namespace
{

using namespace overlaytest;

class OfflineAnalyzerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        overlay.setBounds (overlayBounds);
        overlay.stopTimer(); // the tests tick it themselves
    }

    // Waits for any running analysis without limit, so no worker outlives the overlay.
    void TearDown() override { overlay.stopWorker (-1); }

    /** Lets the worker end, then the timer shows the outcome. */
    void finishRun()
    {
        ASSERT_TRUE (overlay.getRun().waitUntilFinished (20000));
        overlay.timerCallback();
    }

    // Runs a whole analysis and insists it completed, so tests that use it can compare figures
    // directly.
    AnalysisResult analyse (const juce::File& file, const ParameterSet& values, bool processing)
    {
        overlay.start ({ file, values, processing });
        finishRun();
        EXPECT_EQ (overlay.getRun().getState(), AnalysisRun::State::complete);
        return overlay.getRun().getResult();
    }

    juce::String text (const char* id) { return childOf<juce::Label> (overlay, id).getText(); }
    juce::TextButton& button() { return childOf<juce::TextButton> (overlay, "button"); }

    // Declared before the overlay so it is destroyed after it, keeping the files alive while a
    // worker could still read them.
    test::TemporaryFolder folder;
    OfflineAnalyzer overlay;
};

TEST (OfflineAnalyzerTextTest, FiguresHaveOneDecimalAndTheSpeedLineNone)
{
    const struct
    {
        double peak, integrated, momentary, shortTerm;
        const char* text;
    } results[] = {
        { -0.04, -14.26, -9.95, -11.04,
          "Max True Peak: 0.0 dBTP\nIntegrated Loudness: -14.3 LUFS\n\nMax Momentary Loudness: -9.9 LUFS\n"
          "Max Short Term Loudness: -11.0 LUFS" },
        { 0.56, -80.0, -80.0, -80.0,
          "Max True Peak: 0.6 dBTP\nIntegrated Loudness: -80.0 LUFS\n\nMax Momentary Loudness: -80.0 LUFS\n"
          "Max Short Term Loudness: -80.0 LUFS" },
    };

    for (const auto& r : results)
    {
        AnalysisResult result;
        result.maxTruePeakDb = r.peak;
        result.integratedLufs = r.integrated;
        result.maxMomentaryLufs = r.momentary;
        result.maxShortTermLufs = r.shortTerm;
        EXPECT_EQ (OfflineAnalyzer::resultText (result), r.text);
    }

    const struct
    {
        double speed, seconds;
        const char* line;
    } speeds[] = {
        { 12.6, 2.4, "Track analyzed 13x faster than realtime in 2 seconds" },
        { 250.0, 0.3, "Track analyzed 250x faster than realtime in 0 seconds" },
        { 1.4, 61.5, "Track analyzed 1x faster than realtime in 62 seconds" },
    };

    for (const auto& s : speeds)
    {
        AnalysisResult result;
        result.speedFactor = s.speed;
        result.elapsedSeconds = s.seconds;
        EXPECT_EQ (OfflineAnalyzer::speedText (result), s.line);
    }
}

TEST_F (OfflineAnalyzerTest, BypassMeasuresTheUnprocessedFile)
{
    // A 1 kHz sine at half scale on both channels: -6.0 dBTP and -6.0 LUFS
    // (ITU-R BS.1770: full scale on one channel reads -3.01 LUFS).
    const auto file = writeTone (folder["tone.wav"], 48000.0, 48000 * 5);
    ParameterSet quieter;
    quieter.masterVolumeDb = -6.0;

    // 20 log10(0.5) is about -6.02.
    const auto expectedHalfScale = 20.0 * std::log10 (0.5);

    const struct
    {
        bool processing;
        double expected;
    } cases[] = { { false, expectedHalfScale }, { true, expectedHalfScale - 6.0 } };

    for (const auto& c : cases)
    {
        const auto result = analyse (file, quieter, c.processing);

        // The crossover's allpass response lets the tone's onset overshoot,
        // so only the unprocessed peak is the sine's.
        if (! c.processing)
            EXPECT_NEAR (result.maxTruePeakDb, c.expected, 0.1);

        EXPECT_NEAR (result.integratedLufs, c.expected, 0.1) << c.processing;
        EXPECT_NEAR (result.maxMomentaryLufs, c.expected, 0.1) << c.processing;
        EXPECT_NEAR (result.maxShortTermLufs, c.expected, 0.1) << c.processing;

        // After a complete run the overlay shows the results text and speed line, clears the
        // progress line, and turns the button into Close.
        EXPECT_EQ (text ("title"), "Analysis Complete");
        EXPECT_EQ (text ("text"), OfflineAnalyzer::resultText (result));
        EXPECT_EQ (text ("speed"), OfflineAnalyzer::speedText (result));
        EXPECT_EQ (text ("progress"), "");
        EXPECT_EQ (button().getButtonText(), "Close");
    }
}

TEST_F (OfflineAnalyzerTest, CancelHidesAtOnceAndANewStartBeginsFromTheFirstBlock)
{
    // Quiet first half, loud second: a run that skipped or repeated blocks would read differently.
    auto buffer = test::makeTone (2, 44100 * 40, 1000.0, 44100.0, 0.5);
    // Scales only the first 20 s by 0.1, so the loudness figures depend on which blocks were read
    // and in what order.
    buffer.applyGain (0, 44100 * 20, 0.1f);
    const auto file = folder["steps.wav"];
    ASSERT_TRUE (test::writeAudioFile (file, buffer, 44100.0, 16));

    // The reference is taken from an uninterrupted run of the same file and settings.
    const auto reference = analyse (file, ParameterSet(), true);

    overlay.start ({ file, ParameterSet(), true });
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (text ("title"), "Analyzing Track");
    EXPECT_EQ (text ("text"), OfflineAnalyzer::descriptionText);
    // Right after start, the running state shows its description and "0 %", and the button is
    // Cancel.
    EXPECT_EQ (text ("progress"), "0 %");
    EXPECT_EQ (button().getButtonText(), "Cancel");

    button().onClick();
    // Cancel hides the overlay at once, without waiting for the worker.
    EXPECT_FALSE (overlay.isVisible());

    overlay.start ({ file, ParameterSet(), true });
    EXPECT_TRUE (overlay.isVisible());
    // The restarted run begins again from 0 %, not from where the cancelled one stopped.
    EXPECT_EQ (text ("progress"), "0 %");
    finishRun();

    const auto again = overlay.getRun().getResult();
    // Exact equality, not nearness: the second run must read exactly the same blocks as the
    // reference.
    EXPECT_EQ (again.sourceLength, reference.sourceLength);
    EXPECT_EQ (again.maxTruePeakDb, reference.maxTruePeakDb);
    EXPECT_EQ (again.integratedLufs, reference.integratedLufs);
    EXPECT_EQ (again.maxMomentaryLufs, reference.maxMomentaryLufs);
    EXPECT_EQ (again.maxShortTermLufs, reference.maxShortTermLufs);
    EXPECT_EQ (text ("title"), "Analysis Complete");

    // Close hides the finished overlay; the timer leaves a hidden one alone.
    button().onClick();
    EXPECT_FALSE (overlay.isVisible());
}

TEST_F (OfflineAnalyzerTest, AFileThatCannotBeOpenedShowsAMessageInsteadOfResults)
{
    const auto missing = folder["deleted after loading.wav"];
    overlay.start ({ missing, ParameterSet(), true });
    // A single tick with no waiting already shows the failure, so a source that cannot be opened
    // is reported without a long run.
    overlay.timerCallback();

    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (text ("title"), "Analysis Failed");
    EXPECT_TRUE (text ("text").contains (missing.getFullPathName())) << text ("text");
    // The failure text replaces the results, so no loudness figures appear.
    EXPECT_FALSE (text ("text").contains ("LUFS"));
    EXPECT_EQ (button().getButtonText(), "Close");
    saveOverlayPng (overlay, "analyzer_failed");

    button().onClick();
    EXPECT_FALSE (overlay.isVisible());
}

/** A file cut short is not measured with made-up silence: the overlay
    fails, saying where the audio ends against what the header claims. */
TEST_F (OfflineAnalyzerTest, AFileCutShortFailsWithWhereItsAudioEnds)
{
    const auto file = writeTone (folder["cut.wav"], 44100.0, 44100 * 60);
    // Keeps the first 25137 frames at 4 bytes each. 25137 / 44100 is 0.570 s, against the 60 s
    // that the header still claims.
    ASSERT_TRUE (test::cutFile (file, file.getSize() - (44100 * 60 - 25137) * 4));

    overlay.start ({ file, ParameterSet(), true });
    finishRun();

    EXPECT_EQ (overlay.getRun().getState(), AnalysisRun::State::failed);
    EXPECT_EQ (text ("title"), "Analysis Failed");
    EXPECT_TRUE (text ("text").contains ("ends at 0.570 s (frame 25137) but its header claims 60.000 s")) << text ("text");
    EXPECT_FALSE (text ("text").contains ("LUFS"));
    EXPECT_EQ (button().getButtonText(), "Close");
}

TEST_F (OfflineAnalyzerTest, AFileShorterThanOneBlockStillGivesResults)
{
    // 500 frames, a length the test treats as shorter than one processing block. The end of the
    // file must still be measured.
    const auto file = writeTone (folder["short.wav"], 44100.0, 500);
    const auto result = analyse (file, ParameterSet(), false);

    EXPECT_EQ (result.sourceLength, 500);
    // A half-scale tone peaks near -6 dBTP. The wider 0.2 dB tolerance allows for so short a file.
    EXPECT_NEAR (result.maxTruePeakDb, 20.0 * std::log10 (0.5), 0.2);
    EXPECT_EQ (text ("title"), "Analysis Complete");
    EXPECT_TRUE (text ("text").startsWith ("Max True Peak: -6.0 dBTP\n")) << text ("text");
}

TEST_F (OfflineAnalyzerTest, RendersRunningAndComplete)
{
    const auto file = writeTone (folder["render.wav"], 44100.0, 44100 * 30);
    overlay.start ({ file, ParameterSet(), true });
    saveOverlayPng (overlay, "analyzer_running");

    const auto running = render (overlay);
    // The veil lets the screen below show through: not the opaque background.
    EXPECT_EQ (running.getPixelAt (5, 5).getAlpha(), (juce::uint8) juce::roundToInt (0.9 * 255));

    // Part way: the grey ring has grown from the top, clockwise.
    if (test::dispatchUntil ([this] { return overlay.getRun().getProgress() > 25.0 || ! overlay.getRun().isRunning(); }, 20000)
        && overlay.getRun().isRunning())
    {
        overlay.timerCallback();
        saveOverlayPng (overlay, "analyzer_progress");
        const auto part = render (overlay);
        // Part way through, the top of the ring, 230 above the centre (500, 317), is not yet blue.
        EXPECT_FALSE (coloursMatch (part.getPixelAt (500, 383 - 66 - 230), juce::Colour::fromString (palette::blueAccentColour), 40));
        EXPECT_TRUE (text ("progress").endsWith (" %"));
    }

    finishRun();
    saveOverlayPng (overlay, "analyzer_complete");

    // The finished ring is blue, at the top of the circle of radius 230
    // around (500, 383 - 66).
    const auto complete = render (overlay);
    // Once finished, the top point (500, 87) and the right point (730, 317) of the ring are both
    // blue within tolerance 2.
    EXPECT_TRUE (coloursMatch (complete.getPixelAt (500, 383 - 66 - 230), juce::Colour::fromString (palette::blueAccentColour), 2));
    EXPECT_TRUE (coloursMatch (complete.getPixelAt (500 + 230, 383 - 66), juce::Colour::fromString (palette::blueAccentColour), 2));
}

} // namespace
} // namespace vellicor
