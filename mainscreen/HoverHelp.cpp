// SPDX-License-Identifier: GPL-3.0-or-later
#include "HoverHelp.h"

#include "playback/DeviceStatusText.h"

#include <cmath>
#include <cstdio>

namespace vellicor
{

namespace
{
/** How an area is made from its control's bounds. */
enum class Shape
{
    control,       // the bounds grown by 4 on every side
    // Grows 4 pixels left, right and below but 29 above: x - 4, y - 29, width + 8, height + 38, so
    // the bottom edge moves down 9.
    largeKnob,     // takes in the knob's title above it
    // Like largeKnob with a smaller title: 22 pixels above and 6 below.
    limiterKnob,   // takes in the limiter knob's title above it
    // The width comes from the label's text, not from the label's bounds.
    text,          // ends 11 pixels after the label's current text
    // Built from the first memory button's bounds, six button widths wide.
    memoryButtons, // one area over all six memory buttons
    // The only shape that does not use the control's bounds.
    meters         // the fixed meter column
};

// One row of the hover table: the layout ID that locates the area, how the area is grown, and the
// help text.
struct Row
{
    const char* id;
    Shape shape;
    const char* text; // null for the file label, whose text follows the track
};

// Shown over the load button, and over the file label while no track is loaded.
const char* const loadTrackText = "Load track or drag & drop anywhere: supported files types are *.wav, *.aiff, *.flac, *.mp3, *.ogg";

// Both equaliser bands use these four texts.
const char* const eqSwitchText = "Parametric equalizer enable/disable: allows for surgical control or enhancement";
const char* const eqGainText = "Parametric equalizer gain (dB): filter gain, click or scroll mousewheel when enabled to change";
const char* const eqHzText = "Parametric equalizer frequency (Hz): filter center frequency, click or scroll mousewheel when enabled to change";
const char* const eqQText = "Parametric equalizer width (Q): smaller values widen the filter shape, click or scroll mousewheel when enabled to change";

/** In the order of testing: where areas overlap, the earlier one wins. */
const std::vector<Row>& rows()
{
    // Built once on first use; order matters because textAt returns the first area that contains
    // the pointer, so an earlier row wins over any later one it overlaps.
    static const std::vector<Row> table {
        { "masterVolume", Shape::largeKnob, "Master volume (dB): adjusts the overall level of the track, scroll mousewheel when hovering to change" },
        { "subBass", Shape::largeKnob, "Sub-bass boost (dB): boost or tame ultra-low frequencies, scroll mousewheel when hovering to change" },
        { "subBassHz", Shape::control, "Sub-bass frequency (Hz): enhancement center frequency, click or scroll mousewheel when enabled to change" },
        { "stereoWidth", Shape::largeKnob, "Stereo width: make the stereo image wider or narrower, scroll mousewheel when hovering to change" },
        { "loadTrackButton", Shape::control, loadTrackText },
        { "fileLabel", Shape::text, nullptr },
        { "exportTrackButton", Shape::control, "Export track: select a lossless format, sample rate and bit depth of your choosing [keyboard shortcut: e]" },
        { "settingsButton", Shape::control, "Settings menu: select your playback audio device and sample rate" },
        { "analyzeButton", Shape::control, "Analyzer: calculate max true peak and integrated loudness of your entire mastered track [keyboard shortcut: a]" },
        { "deviceLabel", Shape::text, "Audio device information: during playback, track is resampled and processed at the audio device sample rate" },
        { "play", Shape::control, "Play [keyboard shortcut: spacebar]" },
        { "pause", Shape::control, "Pause [keyboard shortcut: spacebar]" },
        { "stop", Shape::control, "Stop [keyboard shortcut: s]" },
        { "position", Shape::text, "Track position (min:sec:ms)" },
        { "seekBar", Shape::control, "Track seek bar: click anywhere to seek to another part of the track" },
        { "loadMemory", Shape::control, "Load saved parameters from a file to the currently selected memory" },
        { "saveMemory", Shape::control, "Save parameters from the currently selected memory to a file" },
        { "resetAll", Shape::control, "Reset parameters for all memories" },
        { "bypass", Shape::control, "Bypass mode: disable all processing [keyboard shortcut: b]" },
        { "memory0", Shape::memoryButtons, "Parameter memories: switch between different parameter sets (keyboard shortcuts: 1 to 6)" },
        { "copy", Shape::control, "Copy parameters from the currently selected memory [keyboard shortcut: c]" },
        { "paste", Shape::control, "Paste parameters to the currently selected memory [keyboard shortcut: v]" },
        { "reset", Shape::control, "Reset parameters for the currently selected memory" },
        { "maxTruePeak", Shape::control, "Max true peak (dBTP): accounts for inter-sample peaks, automatically resets on any parameter change" },
        { "shortTermLoudness", Shape::control, "Short term loudness (LUFS): measures loudness of the past 3 seconds, useful while mastering" },
        { "meters", Shape::meters, "Audio meters showing RMS, peak, peak (hold), soft threshold/hard limit and limiter gain reduction for left and right channels" },
        { "highpassSwitch", Shape::control, "Highpass filter enable/disable: filter out very low frequencies, useful for removing low frequency recording noise" },
        { "highpassHz", Shape::control, "Highpass filter cutoff frequency (Hz): click or scroll mousewheel when enabled to change" },
        { "eqSwitch0", Shape::control, eqSwitchText },
        { "eqGain0", Shape::control, eqGainText },
        { "eqHz0", Shape::control, eqHzText },
        { "eqQ0", Shape::control, eqQText },
        { "eqSwitch1", Shape::control, eqSwitchText },
        { "eqGain1", Shape::control, eqGainText },
        { "eqHz1", Shape::control, eqHzText },
        { "eqQ1", Shape::control, eqQText },
        { "compressorMode0", Shape::control, "Disable the compressor completely" },
        { "compressorMode1", Shape::control, "Compressor low: minimal processing, produces a slightly compressed + louder sound" },
        { "compressorMode2", Shape::control, "Compressor medium: moderate processing, produces a moderately compressed + louder sound" },
        { "compressorMode3", Shape::control, "Compressor high: maximum processing, produces a significantly compressed + louder sound" },
        { "attackMode0", Shape::control, "Compressor tight attack: maximize transient control, results in a more compressed + quieter sound" },
        { "attackMode1", Shape::control, "Compressor default attack: forgiving for most material" },
        { "attackMode2", Shape::control, "Compressor transparent attack: minimize transient control, results in a less compressed + louder sound" },
        { "releaseMode0", Shape::control, "Compressor fast release: faster gain restoration for a more aggressive, louder sound" },
        { "releaseMode1", Shape::control, "Compressor default release: forgiving for most material" },
        { "releaseMode2", Shape::control, "Compressor slow release: slower gain restoration for a tamer, quieter sound" },
        { "softThreshold", Shape::limiterKnob, "Limiter soft threshold (dBFS): displayed on meter, signals above this threshold receive soft limiting only" },
        { "limiterRelease", Shape::limiterKnob, "Limiter release: smaller values tend to produce a louder, more aggressive sound; larger values may cause audible pumping" },
        { "hardLimit", Shape::limiterKnob, "Limiter hard ceiling (dBTP): displayed on meter, sets a target maximum true peak level" },
        { "limiterMode0", Shape::control, "Disable the limiter completely" },
        { "limiterMode1", Shape::control, "Limiter soft mode: limiter uses the soft threshold + release controls only" },
        { "limiterMode2", Shape::control, "Limiter hard mode: limiter uses the hard ceiling + release controls only" },
        { "limiterMode3", Shape::control, "Limiter dual mode (soft/hard): limiter uses all of the soft threshold + hard ceiling + release controls" },
        { "bandGain0", Shape::largeKnob, "Equalizer low gain (dB): enhance or tame the lows, scroll mousewheel when hovering to change" },
        { "bandGain1", Shape::largeKnob, "Equalizer mid gain (dB): boost or scoop the mids, scroll mousewheel when hovering to change" },
        { "bandGain2", Shape::largeKnob, "Equalizer treble gain (dB): raise or lower the highs, scroll mousewheel when hovering to change" },
        { "bandGain3", Shape::largeKnob, "Equalizer air gain (dB): add or remove some presence/shine to the highest highs, scroll mousewheel when hovering to change" },
        { "crossoverHz0", Shape::control, "Equalizer crossover frequency (Hz): separates low from mid frequencies, click or scroll mousewheel when enabled to change" },
        { "crossoverHz1", Shape::control, "Equalizer crossover frequency (Hz): separates mid from high frequencies, click or scroll mousewheel when enabled to change" },
        { "crossoverHz2", Shape::control, "Equalizer crossover frequency (Hz): separates high from air frequencies, click or scroll mousewheel when enabled to change" },
    };
    // The table lives until the program ends, so the reference stays valid.
    return table;
}

// Only the three Shape::text rows come here; any other ID trips the assertion in debug builds and
// is given the position label.
const HoverHelp::TextLabel& labelOf (const juce::String& id, const HoverHelp::ScreenState& screen)
{
    if (id == "fileLabel")
        return screen.fileLabel;

    if (id == "deviceLabel")
        return screen.deviceLabel;

    jassert (id == "position");
    return screen.positionDisplay;
}

juce::Rectangle<int> areaOf (const Row& row, const HoverHelp::ScreenState& screen)
{
    // A fixed rectangle on the screen, from x 848 to 978 and y 217 to 566.
    if (row.shape == Shape::meters)
        return { 848, 217, 130, 349 };

    // With the main screen's boundsOf, an ID that names no child gives an empty rectangle at the
    // origin, which each shape then grows as usual.
    const auto b = screen.boundsOf (row.id);

    switch (row.shape)
    {
        // Example: a button at 100, 50 of 80 by 20 gives 96, 46 of 88 by 28.
        case Shape::control:       return { b.getX() - 4, b.getY() - 4, b.getWidth() + 8, b.getHeight() + 8 };
        // Example: a knob at 200, 100 of 60 by 60 gives 196, 71 of 68 by 98, taking in the title
        // above it.
        case Shape::largeKnob:     return { b.getX() - 4, b.getY() - 29, b.getWidth() + 8, b.getHeight() + 38 };
        case Shape::limiterKnob:   return { b.getX() - 4, b.getY() - 22, b.getWidth() + 8, b.getHeight() + 28 };
        // The area is built from the label's current text, so it shrinks and grows with that text.
        case Shape::text:          return HoverHelp::textArea (b, labelOf (row.id, screen));
        // Example: buttons 40 wide and 20 high with the first at x 500 give x 496, width 243,
        // height 28, so the right edge is at 739.
        case Shape::memoryButtons: return { b.getX() - 4, b.getY() - 4, 6 * b.getWidth() + 3, b.getHeight() + 8 };
        // Meters return earlier; the case is listed so every enumerator appears in the switch.
        case Shape::meters:        break;
    }

    // Reached by no Shape; it keeps every path returning a value.
    return {};
}
} // namespace

std::vector<HoverHelp::Area> HoverHelp::buildAreas (const ScreenState& screen)
{
    std::vector<Area> areas;
    // Exactly one area per row.
    areas.reserve (rows().size());

    for (const auto& row : rows())
    {
        juce::String text;

        // Only the file label row has no text of its own: it shows the loaded track's path and
        // rate, or the load prompt while nothing is loaded.
        if (row.text != nullptr)
            text = row.text;
        else
            text = screen.trackLoaded ? loadedTrackText (screen.filePath, screen.fileSampleRate) : juce::String (loadTrackText);

        // Areas keep the table's order, which is what textAt relies on.
        areas.push_back ({ areaOf (row, screen), text });
    }

    return areas;
}

juce::String HoverHelp::textAt (juce::Point<int> position, const ScreenState& screen)
{
    // Areas are built anew on each call, so they follow the controls' current bounds and the
    // labels' current texts; a rectangle's right and bottom edges are not inside it.
    for (const auto& area : buildAreas (screen))
        if (area.bounds.contains (position))
            return area.text;

    // Empty when the pointer is over no area; update() then fades the line out.
    return {};
}

juce::String HoverHelp::loadedTrackText (const juce::String& filePath, double fileSampleRate)
{
    // The rate is written as in the device line.
    return filePath + " [original file sample rate: " + DeviceStatusText::kiloHertz (fileSampleRate) + " kHz]";
}

juce::Rectangle<int> HoverHelp::textArea (juce::Rectangle<int> bounds, const TextLabel& label)
{
    // The text's width in the label's font, rounded up to whole pixels.
    const auto textWidth = (int) std::ceil (label.font.getStringWidthFloat (label.text));
    // Example: a label at x 20 whose text measures 100.3 gives ceil 101 and a width of 116, so the
    // area ends at 132, which is 11 pixels past the text's end at 121.
    return { bounds.getX() - 4, bounds.getY() - 4, textWidth + 15, bounds.getHeight() + 8 };
}

bool HoverHelp::screenHasFocus (const juce::Component& screen, const juce::Component* focused)
{
    // Null counts as unfocused; focus on any child or deeper descendant of the screen counts as
    // the screen's.
    return focused != nullptr && (focused == &screen || screen.isParentOf (focused));
}

//==============================================================================
void HoverHelp::update (bool screenFocused, const ScreenState& screen)
{
    // Here neither the fade nor lastHandled is touched, only the text.
    if (! screenFocused)
    {
        // Another window has the keys: the text goes at once, without a fade.
        text.clear();
        return;
    }

    // Nothing is redone while the pointer stays where it was last handled, so a running fade
    // carries on undisturbed.
    if (pointer == lastHandled)
        return;

    const auto found = textAt (pointer, screen);

    if (found.isNotEmpty())
    {
        // The text changes at once, even during a fade.
        text = found;

        // Coming from a fade-out, or before the first fade-in, the running fade jumps to its end,
        // leaving the line hidden, so the fade-in below starts from transparent.
        if (! shown)
            fade.cancel();

        // While a fade-in is still running, a move to another area only swaps the text; once the
        // line shows fully, fadeIn returns without restarting.
        if (! fade.isFading())
            fade.fadeIn (fadeTimeMs);

        shown = true;
    }
    else
    {
        // The text is kept, so the line fades out with its last text; fadeOut does nothing while
        // the line is already hidden.
        fade.fadeOut (fadeTimeMs);
        shown = false;
    }

    // Recorded only for a focused update, after the text has been chosen.
    lastHandled = pointer;
}

} // namespace vellicor
