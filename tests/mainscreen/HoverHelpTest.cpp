// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainScreenTestSupport.h"

#include "lookandfeel/Fonts.h"
#include "mainscreen/HoverHelp.h"
#include "mainscreen/MainScreenLayout.h"
#include "playback/PlaybackTestSupport.h"

#include <cmath>

namespace vellicor
{
namespace
{

using namespace screentest;

// Help texts used by more than one test or case below.
const juce::String loadTrackText = "Load track or drag & drop anywhere: supported files types are *.wav, *.aiff, *.flac, *.mp3, *.ogg";
const juce::String playText = "Play [keyboard shortcut: spacebar]";
const juce::String pauseText = "Pause [keyboard shortcut: spacebar]";
// The file label's start-up text; its width sets the file label's hover area before a track is
// loaded.
const juce::String startUpFileLabel = "Drag & drop an audio file to begin";

/** The screen as it is at start-up: layout bounds, the labels' first texts in
    their own fonts, no track. */
HoverHelp::ScreenState startUpScreen()
{
    // Area bounds come from the layout through the boundsOf callback. Each label carries its text
    // and font because the label areas are sized from the drawn text width.
    HoverHelp::ScreenState screen;
    screen.boundsOf = [] (const juce::String& id) { return MainScreenLayout::boundsOf (id); };
    screen.fileLabel = { startUpFileLabel, fonts::arial (16.0f, "Bold") };
    screen.deviceLabel = { "Audio Device: no output device available", fonts::arial (13.0f) };
    screen.positionDisplay = { "00:00:000", fonts::arial (14.0f) };
    return screen;
}

// The label shows just the file name, while filePath keeps the full path and fileSampleRate goes
// into the help text for the loaded track.
HoverHelp::ScreenState withTrack (const juce::String& path, double fileSampleRate)
{
    auto screen = startUpScreen();
    screen.fileLabel.text = juce::File (path).getFileName();
    screen.trackLoaded = true;
    screen.filePath = path;
    screen.fileSampleRate = fileSampleRate;
    return screen;
}

int textWidth (const HoverHelp::TextLabel& label)
{
    // Rounds the float width up to whole pixels, since area edges are whole pixels; for example
    // 57.2 becomes 58.
    return (int) std::ceil (label.font.getStringWidthFloat (label.text));
}

struct PointCase
{
    const char* what;
    int x, y;
    const char* text;
};

/** A point in every area, away from the areas tested before it. Knob points
    lie in the strip above the knob that only the widened area covers. */
std::vector<PointCase> oneCasePerArea()
{
    // The two parametric equalisers share these four texts, so cases for A and B expect the same
    // strings.
    const char* eqSwitch = "Parametric equalizer enable/disable: allows for surgical control or enhancement";
    const char* eqGain = "Parametric equalizer gain (dB): filter gain, click or scroll mousewheel when enabled to change";
    const char* eqHz = "Parametric equalizer frequency (Hz): filter center frequency, click or scroll mousewheel when enabled to change";
    const char* eqQ = "Parametric equalizer width (Q): smaller values widen the filter shape, click or scroll mousewheel when enabled to change";

    // Each point lies only in the area it names or in areas listed after that one, so the
    // first-match order that textAt uses picks the named area.
    return {
        { "master volume title", 419, 226, "Master volume (dB): adjusts the overall level of the track, scroll mousewheel when hovering to change" },
        { "master volume below the text box", 419, 400, "Master volume (dB): adjusts the overall level of the track, scroll mousewheel when hovering to change" },
        { "sub-bass title", 90, 431, "Sub-bass boost (dB): boost or tame ultra-low frequencies, scroll mousewheel when hovering to change" },
        { "sub-bass frequency", 90, 590, "Sub-bass frequency (Hz): enhancement center frequency, click or scroll mousewheel when enabled to change" },
        { "stereo width title", 745, 431, "Stereo width: make the stereo image wider or narrower, scroll mousewheel when hovering to change" },
        { "Load Track", 620, 18, loadTrackText.toRawUTF8() },
        { "file label", 40, 18, loadTrackText.toRawUTF8() },
        { "Export Track", 740, 18, "Export track: select a lossless format, sample rate and bit depth of your choosing [keyboard shortcut: e]" },
        { "Settings", 945, 18, "Settings menu: select your playback audio device and sample rate" },
        { "Analyze", 850, 18, "Analyzer: calculate max true peak and integrated loudness of your entire mastered track [keyboard shortcut: a]" },
        { "device label", 40, 40, "Audio device information: during playback, track is resampled and processed at the audio device sample rate" },
        { "Play", 40, 70, "Play [keyboard shortcut: spacebar]" },
        { "Pause", 71, 70, "Pause [keyboard shortcut: spacebar]" },
        { "Stop", 102, 70, "Stop [keyboard shortcut: s]" },
        { "position display", 920, 72, "Track position (min:sec:ms)" },
        { "seek bar", 500, 73, "Track seek bar: click anywhere to seek to another part of the track" },
        { "parameter file Load", 30, 117, "Load saved parameters from a file to the currently selected memory" },
        { "parameter file Save", 90, 117, "Save parameters from the currently selected memory to a file" },
        { "Reset All", 950, 117, "Reset parameters for all memories" },
        { "Bypass", 200, 117, "Bypass mode: disable all processing [keyboard shortcut: b]" },
        { "memory A", 280, 117, "Parameter memories: switch between different parameter sets (keyboard shortcuts: 1 to 6)" },
        { "memory F", 640, 117, "Parameter memories: switch between different parameter sets (keyboard shortcuts: 1 to 6)" },
        { "Copy", 770, 117, "Copy parameters from the currently selected memory [keyboard shortcut: c]" },
        { "Paste", 817, 117, "Paste parameters to the currently selected memory [keyboard shortcut: v]" },
        { "Reset", 870, 117, "Reset parameters for the currently selected memory" },
        { "max true peak", 913, 165, "Max true peak (dBTP): accounts for inter-sample peaks, automatically resets on any parameter change" },
        { "short-term loudness", 913, 200, "Short term loudness (LUFS): measures loudness of the past 3 seconds, useful while mastering" },
        { "meters", 900, 400, "Audio meters showing RMS, peak, peak (hold), soft threshold/hard limit and limiter gain reduction for left and right channels" },
        { "highpass switch", 110, 169, "Highpass filter enable/disable: filter out very low frequencies, useful for removing low frequency recording noise" },
        { "highpass frequency", 175, 169, "Highpass filter cutoff frequency (Hz): click or scroll mousewheel when enabled to change" },
        { "equaliser A switch", 280, 169, eqSwitch },
        { "equaliser A gain", 340, 169, eqGain },
        { "equaliser A frequency", 393, 169, eqHz },
        { "equaliser A width", 445, 169, eqQ },
        { "equaliser B switch", 554, 169, eqSwitch },
        { "equaliser B gain", 614, 169, eqGain },
        { "equaliser B frequency", 667, 169, eqHz },
        { "equaliser B width", 719, 169, eqQ },
        { "compressor Off", 60, 271, "Disable the compressor completely" },
        { "compressor Low", 115, 271, "Compressor low: minimal processing, produces a slightly compressed + louder sound" },
        { "compressor Med", 167, 271, "Compressor medium: moderate processing, produces a moderately compressed + louder sound" },
        { "compressor High", 219, 271, "Compressor high: maximum processing, produces a significantly compressed + louder sound" },
        { "attack Tight", 70, 321, "Compressor tight attack: maximize transient control, results in a more compressed + quieter sound" },
        { "attack Default", 140, 321, "Compressor default attack: forgiving for most material" },
        { "attack Transparent", 210, 321, "Compressor transparent attack: minimize transient control, results in a less compressed + louder sound" },
        { "release Fast", 70, 369, "Compressor fast release: faster gain restoration for a more aggressive, louder sound" },
        { "release Default", 140, 369, "Compressor default release: forgiving for most material" },
        { "release Slow", 210, 369, "Compressor slow release: slower gain restoration for a tamer, quieter sound" },
        { "soft threshold title", 608, 260, "Limiter soft threshold (dBFS): displayed on meter, signals above this threshold receive soft limiting only" },
        { "limiter release title", 683, 260, "Limiter release: smaller values tend to produce a louder, more aggressive sound; larger values may cause audible pumping" },
        { "hard limit title", 758, 260, "Limiter hard ceiling (dBTP): displayed on meter, sets a target maximum true peak level" },
        { "limiter Off", 600, 369, "Disable the limiter completely" },
        { "limiter Soft", 658, 369, "Limiter soft mode: limiter uses the soft threshold + release controls only" },
        { "limiter Hard", 710, 369, "Limiter hard mode: limiter uses the hard ceiling + release controls only" },
        { "limiter Dual", 762, 369, "Limiter dual mode (soft/hard): limiter uses all of the soft threshold + hard ceiling + release controls" },
        { "band Low title", 275, 443, "Equalizer low gain (dB): enhance or tame the lows, scroll mousewheel when hovering to change" },
        { "band Mid title", 370, 443, "Equalizer mid gain (dB): boost or scoop the mids, scroll mousewheel when hovering to change" },
        { "band High title", 465, 443, "Equalizer treble gain (dB): raise or lower the highs, scroll mousewheel when hovering to change" },
        { "band Air title", 560, 443, "Equalizer air gain (dB): add or remove some presence/shine to the highest highs, scroll mousewheel when hovering to change" },
        { "first crossover", 323, 584, "Equalizer crossover frequency (Hz): separates low from mid frequencies, click or scroll mousewheel when enabled to change" },
        { "second crossover", 418, 584, "Equalizer crossover frequency (Hz): separates mid from high frequencies, click or scroll mousewheel when enabled to change" },
        { "third crossover", 512, 584, "Equalizer crossover frequency (Hz): separates high from air frequencies, click or scroll mousewheel when enabled to change" },
    };
}

void expectTexts (const std::vector<PointCase>& cases, const HoverHelp::ScreenState& screen)
{
    // On failure, the message names the case and the point so the failing area can be found.
    for (const auto& c : cases)
        EXPECT_EQ (HoverHelp::textAt ({ c.x, c.y }, screen), juce::String (c.text)) << c.what << " at " << c.x << ", " << c.y;
}

TEST (HoverHelp, EveryAreaHasItsText)
{
    expectTexts (oneCasePerArea(), startUpScreen());
}

TEST (HoverHelp, EveryAreaIsReachable)
{
    // Each area of the table is hit by one of the points above: no area is
    // hidden under the ones before it.
    const auto screen = startUpScreen();
    // buildAreas gives the ordered table that textAt searches, first match first.
    const auto areas = HoverHelp::buildAreas (screen);
    std::vector<bool> hit (areas.size(), false);

    // Each point marks only the first area that contains it, the one textAt would pick. An area
    // that is only ever reached behind an earlier one stays unmarked.
    for (const auto& c : oneCasePerArea())
        for (size_t i = 0; i < areas.size(); ++i)
            if (areas[i].bounds.contains (c.x, c.y))
            {
                hit[i] = true;
                break;
            }

    // Reports every unmarked area by index and text, so an area hidden by an earlier one can be
    // found in the table.
    for (size_t i = 0; i < areas.size(); ++i)
        EXPECT_TRUE (hit[i]) << "area " << i << ": " << areas[i].text;
}

TEST (HoverHelp, FirstAreaWinsWhereAreasOverlap)
{
    // Each point lies in two areas, and the expected text belongs to the one that comes first in
    // the table.
    expectTexts ({
                     { "sub-bass knob over its frequency field", 90, 576, "Sub-bass boost (dB): boost or tame ultra-low frequencies, scroll mousewheel when hovering to change" },
                     { "file label over the device label", 40, 30, loadTrackText.toRawUTF8() },
                     { "parameter Load over Save", 60, 117, "Load saved parameters from a file to the currently selected memory" },
                     { "Copy over Paste", 795, 117, "Copy parameters from the currently selected memory [keyboard shortcut: c]" },
                     { "max true peak over short-term loudness", 913, 181, "Max true peak (dBTP): accounts for inter-sample peaks, automatically resets on any parameter change" },
                     { "short-term loudness over the meters", 900, 218, "Short term loudness (LUFS): measures loudness of the past 3 seconds, useful while mastering" },
                     { "highpass switch over its frequency", 144, 169, "Highpass filter enable/disable: filter out very low frequencies, useful for removing low frequency recording noise" },
                     { "compressor Off over Low", 88, 271, "Disable the compressor completely" },
                     { "attack Tight over Default", 107, 321, "Compressor tight attack: maximize transient control, results in a more compressed + quieter sound" },
                     { "limiter Off over Soft", 630, 369, "Disable the limiter completely" },
                     { "limiter Hard over Dual", 736, 369, "Limiter hard mode: limiter uses the hard ceiling + release controls only" },
                 },
                 startUpScreen());

    // A file name wider than the space before Load Track: its area runs under
    // the button, which comes first.
    const auto longName = withTrack ("/music/" + juce::String::repeatedString ("a very long file name ", 6) + ".wav", 44100.0);
    // Precondition: the file label's text area must reach past x = 700, so that both points below
    // lie inside it.
    ASSERT_GT (HoverHelp::textArea (MainScreenLayout::boundsOf ("fileLabel"), longName.fileLabel).getRight(), 700);
    // At 620 the file label's area and Load Track overlap; Load Track comes first in the table.
    EXPECT_EQ (HoverHelp::textAt ({ 620, 18 }, longName), loadTrackText);
    // At 680 only the file label's area is hit, so the text for a loaded track comes back.
    EXPECT_EQ (HoverHelp::textAt ({ 680, 18 }, longName), HoverHelp::loadedTrackText (longName.filePath, 44100.0));
}

TEST (HoverHelp, NoTextOutsideEveryAreaAndOnTheEdges)
{
    // Areas contain their left and top edges but not their right and bottom ones. Play's area
    // covers columns 25 to 55 and starts at row 56, and Pause starts at column 56.
    expectTexts ({
                     { "top bar between transport and buttons", 560, 50, "" },
                     { "filter panel, left of the highpass switch", 20, 185, "" },
                     { "compressor title", 140, 240, "" },
                     { "below the panels", 500, 609, "" },
                     { "the help line itself", 400, 620, "" },
                     { "meter panel, right of the meters", 985, 400, "" },
                     { "window corner", 0, 0, "" },
                     { "left edge of Play's area is inside", 25, 70, playText.toRawUTF8() },
                     { "top edge of Play's area is inside", 40, 56, playText.toRawUTF8() },
                     { "last column of Play's area", 55, 70, playText.toRawUTF8() },
                     { "right edge of Play's area is Pause's left edge", 56, 70, pauseText.toRawUTF8() },
                     { "bottom edge of Play's area is outside", 40, 87, "" },
                     { "left of Play's area", 24, 70, "" },
                     { "memory area is 6 x 67 + 3 wide", 651, 117, "Parameter memories: switch between different parameter sets (keyboard shortcuts: 1 to 6)" },
                     { "memory F's last column is past the area", 652, 117, "" },
                     { "above a knob's widened area", 419, 224, "" },
                     { "last row of a limiter knob's area", 608, 355, "Limiter soft threshold (dBFS): displayed on meter, signals above this threshold receive soft limiting only" },
                     { "the mode buttons' area starts below it", 608, 356, "Disable the limiter completely" },
                 },
                 startUpScreen());
}

// The file label's area follows the drawn text rather than the label's bounds: it starts 4 pixels
// left of the label and ends 11 pixels past the text's rounded-up width.
TEST (HoverHelp, FileLabelAreaEndsElevenPixelsAfterItsText)
{
    struct Case
    {
        const char* what;
        HoverHelp::ScreenState screen;
        juce::String text;
    };

    const juce::String path = "/home/someone/Music/My Song.flac";
    // Each rate is shown in kHz with only the digits it needs: 44100 gives 44.1, 48000 gives 48
    // and 22050 gives 22.05.
    const Case cases[] {
        { "no track loaded", startUpScreen(), loadTrackText },
        { "44.1 kHz track", withTrack (path, 44100.0), path + " [original file sample rate: 44.1 kHz]" },
        { "48 kHz track", withTrack (path, 48000.0), path + " [original file sample rate: 48 kHz]" },
        { "88.2 kHz track", withTrack (path, 88200.0), path + " [original file sample rate: 88.2 kHz]" },
        { "22.05 kHz track", withTrack (path, 22050.0), path + " [original file sample rate: 22.05 kHz]" },
    };

    const auto labelBounds = MainScreenLayout::boundsOf ("fileLabel");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const int textEnd = labelBounds.getX() + textWidth (c.screen.fileLabel);
        // Precondition: if the text filled the label, the area would end at the label's edge and
        // the last check would not test the 11-pixel rule.
        ASSERT_LT (textEnd + 11, labelBounds.getRight()); // the area must end before the label does

        // Four pixels left of the label is still inside; textEnd + 10 is the last column inside
        // and textEnd + 11 the first one outside.
        EXPECT_EQ (HoverHelp::textAt ({ labelBounds.getX() - 4, 10 }, c.screen), c.text);
        EXPECT_EQ (HoverHelp::textAt ({ textEnd + 10, 10 }, c.screen), c.text);
        EXPECT_EQ (HoverHelp::textAt ({ textEnd + 11, 10 }, c.screen), "");
        EXPECT_EQ (HoverHelp::textAt ({ labelBounds.getRight() - 1, 10 }, c.screen), "");
    }
}

TEST (HoverHelp, DeviceLabelAndPositionAreasFollowTheirText)
{
    auto screen = startUpScreen();
    // With no text, the area's width comes from its fixed margins alone; column 38 is its last
    // column.
    screen.deviceLabel.text = {};
    // An empty device line still leaves 15 pixels of area.
    EXPECT_EQ (HoverHelp::textAt ({ 38, 40 }, screen), "Audio device information: during playback, track is resampled and processed at the audio device sample rate");
    EXPECT_EQ (HoverHelp::textAt ({ 39, 40 }, screen), "");

    screen.positionDisplay.text = "00:00:000";
    // 912 is taken as the position display's left edge. Its area follows the same 11-pixel rule
    // past the text's width.
    const int end = 912 + textWidth (screen.positionDisplay);
    EXPECT_EQ (HoverHelp::textAt ({ end + 10, 70 }, screen), "Track position (min:sec:ms)");
    EXPECT_EQ (HoverHelp::textAt ({ end + 11, 70 }, screen), "");
}

TEST (HoverHelp, FocusIsTheScreenOrInsideIt)
{
    // Children added with addChildComponent stay invisible, so these cases show that focus is
    // judged by parentage, at any depth, and not by visibility.
    juce::Component screen, child, grandChild, elsewhere;
    screen.addChildComponent (child);
    child.addChildComponent (grandChild);

    EXPECT_TRUE (HoverHelp::screenHasFocus (screen, &screen));
    EXPECT_TRUE (HoverHelp::screenHasFocus (screen, &child));
    EXPECT_TRUE (HoverHelp::screenHasFocus (screen, &grandChild));
    EXPECT_FALSE (HoverHelp::screenHasFocus (screen, &elsewhere));
    // With no focused component, the screen does not count as focused.
    EXPECT_FALSE (HoverHelp::screenHasFocus (screen, nullptr));
}

//==============================================================================
struct FadeStep
{
    // One step of the fade trace. kind says what the test does; x and y are used only by move, and
    // ms only by advance. The last four fields are the state expected after the step.
    const char* what;
    enum Kind
    {
        move,        // the pointer moves to x, y
        update,      // an update with the screen focused
        updateAway,  // an update while another window has the focus
        advance      // ms of time pass
    } kind;
    int x, y;
    double ms;

    // The line afterwards.
    const char* text;
    bool visible;
    float alpha;
    bool fading;
};

// This trace fixes the fade rules. A full fade-in or fade-out takes 500 ms. A fade-out scales the
// alpha it starts from, so 0.8 after 200 ms of a new fade-out gives 0.8 × 0.6 = 0.48. A move only
// records the pointer; the next update picks the text and starts any fade. Losing focus empties
// the text at once, and it comes back without a fade only while the line is still fully shown.
TEST (HoverHelp, TextAndFadeStepByStep)
{
    using K = FadeStep;
    const auto play = playText.toRawUTF8();
    const auto pause = pauseText.toRawUTF8();

    const FadeStep steps[] {
        { "nothing before the pointer moves", K::update, 0, 0, 0, "", false, 1.0f, false },
        { "a move alone changes nothing", K::move, 40, 70, 0, "", false, 1.0f, false },
        { "the update picks Play and starts the fade-in", K::update, 0, 0, 0, play, true, 0.0f, true },
        { "half the fade", K::advance, 0, 0, 250, play, true, 0.5f, true },
        { "onto Pause", K::move, 71, 70, 0, play, true, 0.5f, true },
        { "text changes, the running fade goes on", K::update, 0, 0, 0, pause, true, 0.5f, true },
        { "the fade ends", K::advance, 0, 0, 250, pause, true, 1.0f, false },
        { "within Pause", K::move, 72, 71, 0, pause, true, 1.0f, false },
        { "a shown line does not fade again", K::update, 0, 0, 0, pause, true, 1.0f, false },
        { "onto the background", K::move, 300, 50, 0, pause, true, 1.0f, false },
        { "fade-out starts, the text stays", K::update, 0, 0, 0, pause, true, 1.0f, true },
        { "a fifth of the fade-out", K::advance, 0, 0, 100, pause, true, 0.8f, true },
        { "on the background again", K::move, 301, 50, 0, pause, true, 0.8f, true },
        { "fade-out starts again from where it is", K::update, 0, 0, 0, pause, true, 0.8f, true },
        { "two fifths of the new fade-out", K::advance, 0, 0, 200, pause, true, 0.48f, true },
        { "back onto Play", K::move, 40, 70, 0, pause, true, 0.48f, true },
        { "fade-out cut short, fade-in from nothing", K::update, 0, 0, 0, play, true, 0.0f, true },
        { "fully in", K::advance, 0, 0, 500, play, true, 1.0f, false },
        { "unchanged pointer: nothing to do", K::update, 0, 0, 0, play, true, 1.0f, false },
        { "another window: the text goes at once", K::updateAway, 0, 0, 0, "", true, 1.0f, false },
        { "focus back, pointer still: stays empty", K::update, 0, 0, 0, "", true, 1.0f, false },
        { "onto Pause", K::move, 71, 70, 0, "", true, 1.0f, false },
        { "the text comes back without a fade", K::update, 0, 0, 0, pause, true, 1.0f, false },
        { "onto the background", K::move, 300, 50, 0, pause, true, 1.0f, false },
        { "fade-out", K::update, 0, 0, 0, pause, true, 1.0f, true },
        { "faded out and hidden, text kept", K::advance, 0, 0, 500, pause, false, 1.0f, false },
        { "elsewhere on the background", K::move, 560, 50, 0, pause, false, 1.0f, false },
        { "a hidden line stays hidden", K::update, 0, 0, 0, pause, false, 1.0f, false },
        { "onto Play", K::move, 40, 70, 0, pause, false, 1.0f, false },
        { "fade-in from nothing", K::update, 0, 0, 0, play, true, 0.0f, true },
        { "onto the background mid fade-in", K::advance, 0, 0, 300, play, true, 0.6f, true },
        { "moved", K::move, 300, 50, 0, play, true, 0.6f, true },
        { "fade-out from the reached opacity", K::update, 0, 0, 0, play, true, 0.6f, true },
        { "half way down", K::advance, 0, 0, 250, play, true, 0.3f, true },
    };

    // One HoverHelp runs through all steps in order, so each step depends on the state left by the
    // ones before it.
    const auto screen = startUpScreen();
    HoverHelp help;

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);

        switch (step.kind)
        {
            case K::move:       help.pointerMoved ({ step.x, step.y }); break;
            case K::update:     help.update (true, screen); break;
            case K::updateAway: help.update (false, screen); break;
            case K::advance:    help.advanceFade (step.ms); break;
        }

        EXPECT_EQ (help.getText(), juce::String (step.text));
        EXPECT_EQ (help.isLineVisible(), step.visible);

        // Alpha is checked only while the line is visible, since the trace does not define a
        // hidden line's alpha.
        if (step.visible)
            EXPECT_NEAR (help.getAlpha(), step.alpha, 1.0e-4);

        EXPECT_EQ (help.isFading(), step.fading);
    }
}

// 30 ticks of 1000 / 60 ms make 500 ms. After tick n the alpha is n / 30, so tick 15 gives 0.5.
// Tick 29 is still fading, and tick 30 ends the fade at exactly 1.
TEST (HoverHelp, ThirtyTicksAtSixtyHertzCompleteAFade)
{
    HelpLineFade fade;
    fade.fadeIn (HoverHelp::fadeTimeMs);

    for (int tick = 1; tick < 30; ++tick)
    {
        fade.advance (1000.0 / 60.0);
        ASSERT_TRUE (fade.isFading()) << tick;
        EXPECT_NEAR (fade.getAlpha(), tick / 30.0f, 1.0e-4) << tick;
    }

    fade.advance (1000.0 / 60.0);
    EXPECT_FALSE (fade.isFading());
    EXPECT_EQ (fade.getAlpha(), 1.0f);
}

//==============================================================================
/** The real screen with the keyboard focus where the test puts it: the tests
    run without a window, where nothing can take the focus. */
class FocusableScreen : public MainContentComponent
{
public:
    // Builds the real screen with no audio output.
    FocusableScreen() : MainContentComponent (AudioOutput::none) {}

    // What getFocusedComponent reports; tests set it to the screen, one of its children or an
    // unrelated component.
    const juce::Component* focus = nullptr;

protected:
    const juce::Component* getFocusedComponent() const override { return focus; }
};

class HoverHelpScreenTest : public MainScreenTest
{
protected:
    // The base SetUp builds a plain screen. It is dropped and replaced by one that reports itself
    // as focused, so hover updates take effect. The start-up overlays are then dismissed on the
    // new screen.
    void SetUp() override
    {
        MainScreenTest::SetUp();
        screen.reset();
        auto focusable = std::make_unique<FocusableScreen>();
        focusable->focus = focusable.get();
        focusableScreen = focusable.get();
        screen = std::move (focusable);
        dismissStartUpOverlays();
    }

    /** A pointer move reported by a control (or the screen) at a point in its
        own coordinates. */
    void movePointer (juce::Component& over, juce::Point<int> local) const
    {
        // The event names `over` as both its component and its originator, with the position in
        // `over`'s own coordinates, and it is sent to the screen's mouseMove. The screen therefore
        // has to map the point into its own coordinates before looking up an area.
        const auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto where = local.toFloat();
        const auto now = juce::Time::getCurrentTime();
        screen->mouseMove (juce::MouseEvent (source, where, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &over, &over, now, where, now, 0, false));
    }

    // The help line is looked up by component ID and taken to be a label.
    juce::Label& helpLine() const { return dynamic_cast<juce::Label&> (child ("helpLine")); }

    FocusableScreen* focusableScreen = nullptr;
};

TEST_F (HoverHelpScreenTest, HoveringPlayFadesInItsHelpText)
{
    auto& line = helpLine();
    EXPECT_FALSE (line.isVisible());

    movePointer (child ("play"), { 10, 10 });
    // The help text appears through timer-driven updates, so the test pumps the message loop until
    // it shows or the time limit runs out.
    ASSERT_TRUE (test::dispatchUntil ([&] { return line.getText() == "Play [keyboard shortcut: spacebar]"; }, 2000));
    EXPECT_TRUE (line.isVisible());
    // Just after the text arrives, the fade-in has barely started.
    EXPECT_LT (line.getAlpha(), 0.5f); // fading in, not there at once
    EXPECT_EQ (line.getBounds(), juce::Rectangle<int> (10, 612, 850, 16));

    ASSERT_TRUE (test::dispatchUntil ([&] { return line.getAlpha() == 1.0f; }, 3000));

    // The image is saved with the test output so the drawn line can be inspected.
    const auto image = render (*screen);
    savePng (image, "help-line-play");

    // Some of the line's grey text is drawn over the dark background.
    int textPixels = 0;

    // Scans the first 230 columns of the line's 16 rows. Pixels brighter than 0.35 stand out from
    // the dark background, and more than 40 of them show that text was drawn.
    for (int y = 612; y < 628; ++y)
        for (int x = 10; x < 240; ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.35f)
                ++textPixels;

    EXPECT_GT (textPixels, 40);

    // To the background: the line fades out with its text and then hides.
    movePointer (*screen, { 560, 50 });
    // During the fade-out and after the line hides, the text is kept, so the line fades out with
    // its words instead of going blank.
    ASSERT_TRUE (test::dispatchUntil ([&] { return line.getAlpha() < 1.0f; }, 2000));
    EXPECT_TRUE (line.isVisible());
    EXPECT_EQ (line.getText(), "Play [keyboard shortcut: spacebar]");
    ASSERT_TRUE (test::dispatchUntil ([&] { return ! line.isVisible(); }, 3000));
    EXPECT_EQ (line.getText(), "Play [keyboard shortcut: spacebar]");
}

TEST_F (HoverHelpScreenTest, AnotherWindowWithTheFocusEmptiesTheLineAtOnce)
{
    auto& line = helpLine();
    movePointer (child ("pause"), { 5, 5 });
    ASSERT_TRUE (test::dispatchUntil ([&] { return line.getAlpha() == 1.0f && line.getText().isNotEmpty(); }, 3000));
    EXPECT_EQ (line.getText(), "Pause [keyboard shortcut: spacebar]");

    juce::Component elsewhere;
    // An unrelated component with the focus stands for another window; the next update empties the
    // line at once, without a fade.
    focusableScreen->focus = &elsewhere;
    ASSERT_TRUE (test::dispatchUntil ([&] { return line.getText().isEmpty(); }, 2000));
    EXPECT_TRUE (line.isVisible());
    EXPECT_EQ (line.getAlpha(), 1.0f);

    // Focus on one of the screen's controls counts as the screen's.
    focusableScreen->focus = &child ("seekBar");
    movePointer (child ("stop"), { 5, 5 });
    ASSERT_TRUE (test::dispatchUntil ([&] { return line.getText() == "Stop [keyboard shortcut: s]"; }, 2000));
}

TEST_F (HoverHelpScreenTest, FileLabelTellsTheLoadedTrack)
{
    auto& line = helpLine();
    auto& fileLabel = child ("fileLabel");
    movePointer (fileLabel, { 5, 10 });
    ASSERT_TRUE (test::dispatchUntil ([&] { return line.getText().isNotEmpty(); }, 2000));
    EXPECT_EQ (line.getText(), loadTrackText);

    test::TemporaryFolder folder;
    // A real 44.1 kHz file, so the help text can show the loaded track's full path and rate.
    const auto track = test::writeToneFile (folder["hover tone.wav"], 44100.0, 2, 0.2);
    screen->loadTrack (track);

    // The pointer moves to a new point, because an update with the pointer unchanged keeps the
    // current text and would not show the loaded track.
    movePointer (fileLabel, { 6, 10 });
    ASSERT_TRUE (test::dispatchUntil ([&] { return line.getText() != loadTrackText; }, 2000));
    EXPECT_EQ (line.getText(), track.getFullPathName() + " [original file sample rate: 44.1 kHz]");
}

// This uses the plain screen, which is not replaced by the focusable one, so no component reports
// the focus.
TEST_F (MainScreenTest, WithoutKeyboardFocusTheHelpLineStaysEmpty)
{
    // No window here, so nothing has the keyboard focus.
    dismissStartUpOverlays();
    auto& play = child ("play");
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Point<float> where { 10.0f, 10.0f };
    const auto now = juce::Time::getCurrentTime();
    screen->mouseMove (juce::MouseEvent (source, where, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &play, &play, now, where, now, 0, false));

    // Gives the timer-driven updates 300 ms to run. With no focus, the line stays empty and
    // hidden.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    const auto& line = dynamic_cast<juce::Label&> (child ("helpLine"));
    EXPECT_TRUE (line.getText().isEmpty());
    EXPECT_FALSE (line.isVisible());
}

} // namespace
} // namespace vellicor
