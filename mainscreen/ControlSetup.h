// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "params/ParameterSet.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace vellicor
{

/** Adds controls to the main screen and gives them their common styling.

    Every control gets its layout ID and never takes the keyboard focus (keys
    belong to the screen). Every control but the titles also reports its
    pointer moves and wheel turns to the screen, including those of its own
    children (a knob's text box, for example). */
class ControlSetup
{
public:
    ControlSetup (juce::Component& screen, juce::MouseListener& pointerListener);

    /** Adds a control that reports the pointer to the screen. */
    void add (juce::Component& control, const juce::String& id, juce::LookAndFeel* skin = nullptr);

    /** Adds a control that leaves the pointer alone. */
    void addWithoutPointer (juce::Component& control, const juce::String& id);

    /** Adds a grey, centred title that leaves the pointer alone. */
    void addTitle (juce::Label& title, const juce::String& id, const juce::String& text, const juce::Font& font);

    /** Colours of a text button, off and on. */
    struct ButtonColours
    {
        juce::Colour button, buttonOn, textOff, textOn;
    };

    static void setColours (juce::Button& button, const ButtonColours& colours);

    /** A rotary knob with its value range and an editable 60 x 20 text box
        below. `highlightColour` marks selected text in the box (at 0.35
        alpha); `arcColour` is the value arc of the skins that draw one. */
    struct KnobRange
    {
        double minimum, maximum, step, initial;
    };

    static void styleKnob (juce::Slider& knob, const KnobRange& range, juce::Colour highlightColour,
                           std::optional<juce::Colour> arcColour = {});

    /** The range and step of a knob's parameter in ParameterTable, starting
        at its value in `values`. */
    static KnobRange knobRangeOf (ParameterTable::Field field, const ParameterSet& values);

    /** Turns the knob from -135 to +135 degrees instead of the default sweep. */
    static void useShortSweep (juce::Slider& knob);

private:
    juce::Component& screen;
    juce::MouseListener& pointerListener;
};

} // namespace vellicor
