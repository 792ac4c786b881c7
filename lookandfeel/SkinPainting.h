// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace vellicor::skinPainting
{

/** Colour of a button's text or icon: disabled first, then toggled (when the
    skin has a toggled colour), then under the mouse, else resting. */
juce::Colour stateColour (const juce::Button& button,
                          bool isHighlighted,
                          std::optional<juce::Colour> toggledColour,
                          juce::Colour restingColour);

/** Writes the button's text centred over its whole bounds, with an ellipsis
    when it does not fit. */
void drawButtonLabel (juce::Graphics& g, const juce::Button& button, const juce::Font& font, juce::Colour colour);

/** Background of the memory and bypass buttons. */
void fillMemoryButtonBackground (juce::Graphics& g, const juce::Button& button);

/** Which corners of a switch or mode button are rounded. */
enum class RoundedCorners
{
    left,
    none,
    right
};

/** Background of an On/Off or mode button in the button's own colours,
    optionally at reduced opacity when the button is disabled. */
void fillSwitchBackground (juce::Graphics& g, const juce::Button& button, RoundedCorners corners, bool dimWhenDisabled);

/** Text of an On/Off or mode button in the button's own colours. */
void drawSwitchText (juce::Graphics& g, const juce::TextButton& button, bool growsWhenTall, bool dimWhenDisabled);

/** Geometry of one knob skin. */
struct KnobGeometry
{
    float radius;
    float shadowRadius;
    float pointerLength;
    float arcRadius = 0.0f;     // 0: no value arc
    float arcThickness = 0.0f;
    bool dimWhenDisabled = false;
};

void drawKnob (juce::Graphics& g, int x, int y, int width, int height,
               float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
               const juce::Slider& slider, const KnobGeometry& geometry);

/** Finishes a knob's text box: the editing background and outline. */
juce::Label* finishKnobTextBox (juce::Label* textBox);

} // namespace vellicor::skinPainting
