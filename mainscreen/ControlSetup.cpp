// SPDX-License-Identifier: GPL-3.0-or-later
#include "ControlSetup.h"

#include "lookandfeel/Palette.h"

namespace vellicor
{

// Only references are kept, so the screen and the listener must outlive this object.
ControlSetup::ControlSetup (juce::Component& screenToFill, juce::MouseListener& listener)
    : screen (screenToFill), pointerListener (listener)
{
}

void ControlSetup::add (juce::Component& control, const juce::String& id, juce::LookAndFeel* skin)
{
    control.setComponentID (id);
    // Every control is kept out of keyboard focus here, so key presses stay with the screen.
    control.setWantsKeyboardFocus (false);

    // A null skin leaves the control's current look and feel untouched.
    if (skin != nullptr)
        control.setLookAndFeel (skin);

    // The true flag also routes events from the control's children, such as a knob's text box, to
    // the listener.
    control.addMouseListener (&pointerListener, true);
    screen.addAndMakeVisible (control);
}

void ControlSetup::addWithoutPointer (juce::Component& control, const juce::String& id)
{
    control.setComponentID (id);
    control.setWantsKeyboardFocus (false);
    screen.addAndMakeVisible (control);
}

// Titles go through addWithoutPointer, so pointer moves over them are never reported to the
// screen.
void ControlSetup::addTitle (juce::Label& title, const juce::String& id, const juce::String& text, const juce::Font& font)
{
    title.setText (text, juce::dontSendNotification);
    title.setFont (font);
    title.setJustificationType (juce::Justification::centred);
    title.setColour (juce::Label::textColourId, juce::Colour::fromString (palette::captionTextColour));
    addWithoutPointer (title, id);
}

// These four colour IDs are exactly the ones that fillSwitchBackground and drawSwitchText read
// from the button.
void ControlSetup::setColours (juce::Button& button, const ButtonColours& colours)
{
    button.setColour (juce::TextButton::buttonColourId, colours.button);
    button.setColour (juce::TextButton::buttonOnColourId, colours.buttonOn);
    button.setColour (juce::TextButton::textColourOffId, colours.textOff);
    button.setColour (juce::TextButton::textColourOnId, colours.textOn);
}

void ControlSetup::styleKnob (juce::Slider& knob, const KnobRange& range, juce::Colour highlightColour,
                              std::optional<juce::Colour> arcColour)
{
    knob.setSliderStyle (juce::Slider::Rotary);
    // The false flag makes the text box editable rather than read-only.
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 20);

    if (arcColour.has_value())
        knob.setColour (juce::Slider::rotarySliderFillColourId, *arcColour);

    // The highlight colour's alpha is replaced, not multiplied, so any alpha it was passed with is
    // lost.
    knob.setColour (juce::Slider::textBoxHighlightColourId, highlightColour.withAlpha (palette::selectionHighlightAlpha));
    knob.setColour (juce::Slider::textBoxTextColourId, juce::Colour::fromString (palette::captionTextColour));
    knob.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    // The range is set before the value, so the initial value is clamped against the parameter's
    // own limits rather than the slider's previous range.
    knob.setRange (range.minimum, range.maximum, range.step);
    // With async notification, listeners hear the initial value on a later message-loop pass, not
    // during construction.
    knob.setValue (range.initial, juce::sendNotificationAsync);
}

ControlSetup::KnobRange ControlSetup::knobRangeOf (ParameterTable::Field field, const ParameterSet& values)
{
    const auto& row = ParameterTable::getRow (field);
    // The row is checked to be a knob only in debug builds. Release builds read whatever row the
    // field names.
    jassert (row.kind == ParameterTable::Kind::knob);
    // The initial value is read from the given parameter set through the row's own getter.
    return { row.minimum, row.maximum, row.step, row.getValue (values) };
}

void ControlSetup::useShortSweep (juce::Slider& knob)
{
    constexpr auto pi = juce::MathConstants<float>::pi;
    // 1.25π to 2.75π is a 1.5π (270 degree) sweep centred on straight up. With true, dragging
    // stops at the ends instead of wrapping round.
    knob.setRotaryParameters (1.25f * pi, 2.75f * pi, true);
}

} // namespace vellicor
