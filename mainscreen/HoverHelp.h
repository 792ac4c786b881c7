// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mainscreen/HelpLineFade.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace vellicor
{

/** The help line at the bottom of the main screen: which text belongs to the
    pointer's position, and when the line changes and fades.

    It knows the screen only through a ScreenState (the controls' bounds, the
    three labels whose hover areas follow their text, the current track), so
    it runs without a window. The screen reports pointer moves, calls update()
    on every sixth tick of its 60 Hz timer and advanceFade() on every tick,
    and copies text, opacity and visibility onto its help line label. */
class HoverHelp
{
public:
    static constexpr int fadeTimeMs = 500;

    /** Where the line sits on the screen. */
    static juce::Rectangle<int> lineBounds() { return { 10, 612, 850, 16 }; }

    /** A label whose hover area ends a little after its text. */
    struct TextLabel
    {
        juce::String text;
        juce::Font font;
    };

    /** What the hover areas and texts are built from. */
    struct ScreenState
    {
        /** Current bounds of a control, by its layout ID. */
        std::function<juce::Rectangle<int> (const juce::String& id)> boundsOf;

        TextLabel fileLabel, deviceLabel, positionDisplay;

        bool trackLoaded = false;
        juce::String filePath;
        double fileSampleRate = 0.0;
    };

    struct Area
    {
        juce::Rectangle<int> bounds;
        juce::String text;
    };

    /** Every hover area in the order of testing: the first that contains the
        pointer gives the text. */
    static std::vector<Area> buildAreas (const ScreenState& screen);

    /** The text for this position; empty outside every area. */
    static juce::String textAt (juce::Point<int> position, const ScreenState& screen);

    /** The file label's text once a track is loaded: its path and its rate. */
    static juce::String loadedTrackText (const juce::String& filePath, double fileSampleRate);

    /** The area of a label that ends 11 pixels after its text. */
    static juce::Rectangle<int> textArea (juce::Rectangle<int> bounds, const TextLabel& label);

    /** Whether the focused component (null for none) is the screen or inside it. */
    static bool screenHasFocus (const juce::Component& screen, const juce::Component* focused);

    //==========================================================================
    /** The last pointer position reported, in the screen's coordinates. */
    void pointerMoved (juce::Point<int> position) noexcept { pointer = position; }
    juce::Point<int> getPointer() const noexcept { return pointer; }

    /** One update of the line. Without the keyboard focus on the screen the
        text goes at once; otherwise a moved pointer picks the text of its
        area and fades the line in, or fades it out outside every area. */
    void update (bool screenFocused, const ScreenState& screen);

    /** Moves a running fade on. */
    void advanceFade (double milliseconds) { fade.advance (milliseconds); }

    const juce::String& getText() const noexcept { return text; }
    float getAlpha() const noexcept { return fade.getAlpha(); }
    bool isLineVisible() const noexcept { return fade.isVisible(); }
    bool isFading() const noexcept { return fade.isFading(); }

    /** Whether the line was last faded in. */
    bool isShown() const noexcept { return shown; }

private:
    juce::Point<int> pointer;
    juce::Point<int> lastHandled;
    bool shown = false;
    juce::String text;
    HelpLineFade fade;
};

} // namespace vellicor
