// SPDX-License-Identifier: GPL-3.0-or-later
#include "ValueField.h"

#include "lookandfeel/Fonts.h"
#include "lookandfeel/Palette.h"

namespace vellicor
{

// A single click opens the editor, a double click is not needed, and losing focus keeps the typed
// text, so leaving the field commits the entry through textWasEdited().
ValueField::ValueField()
{
    setJustificationType (juce::Justification::centred);
    setEditable (true, false, false);
}

// Only a pointer to the caller's double is kept. Refreshing at once makes the text match the value
// before the first paint.
void ValueField::attach (ValueEntry::Kind kindToShow, double& valueToShow)
{
    kind = kindToShow;
    value = &valueToShow;
    refresh();
}

// The editor's background and outline are transparent, so the pill that the parent paints behind
// the field stays visible while typing.
void ValueField::usePillStyle (juce::Colour sectionColour)
{
    setFont (fonts::arial (fonts::pillFieldHeight));
    setColour (textColourId, juce::Colours::white);
    setColour (textWhenEditingColourId, juce::Colours::white);
    setColour (backgroundWhenEditingColourId, juce::Colours::transparentBlack);
    setColour (outlineWhenEditingColourId, juce::Colours::transparentBlack);
    setColour (juce::TextEditor::highlightColourId, sectionColour.withAlpha (palette::selectionHighlightAlpha));
}

void ValueField::usePlainStyle()
{
    const auto caption = juce::Colour::fromString (palette::captionTextColour);
    const auto background = juce::Colour::fromString (palette::backgroundColour);

    setFont (juce::Font (fonts::plainFieldHeight));
    setColour (textColourId, caption);
    setColour (textWhenEditingColourId, caption);
    setColour (backgroundWhenEditingColourId, background);
    setColour (outlineWhenEditingColourId, background);
    setColour (juce::TextEditor::highlightColourId,
               juce::Colour::fromString (palette::lightGreyColour).withAlpha (palette::selectionHighlightAlpha));
}

// In a release build the assertion is gone, and an unattached field simply keeps whatever text it
// had.
void ValueField::refresh()
{
    jassert (value != nullptr); // attach() the field first

    if (value != nullptr)
        setText (ValueEntry::format (kind, *value), juce::dontSendNotification);
}

// The sample rate goes to wheelValue because the frequency kinds are bounded by it; other kinds
// receive it all the same.
void ValueField::applyWheel (double deltaY)
{
    if (value == nullptr || ! isEnabled())
        return;

    *value = ValueEntry::wheelValue (kind, *value, deltaY, playbackSampleRate());
    refresh();

    if (onValueChanged != nullptr)
        onValueChanged();
}

void ValueField::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Taken here and not passed on: a wheel over a field never scrolls
    // anything behind it.
    applyWheel ((double) wheel.deltaY);
}

// A failed parse changes nothing: the value stays, the text is rewritten from it, and
// onValueChanged is not called.
void ValueField::textWasEdited()
{
    // Only an edit that changed the text arrives here.
    if (value == nullptr)
        return;

    // The typed text is read here, after the editor has put it into the label.
    const auto entry = ValueEntry::parseTypedValue (kind, getText(), playbackSampleRate());

    if (! entry.has_value())
    {
        refresh();
        return;
    }

    *value = *entry;
    // The accepted value is formatted back, so the text shows the canonical form rather than what
    // was typed.
    refresh();

    if (onValueChanged != nullptr)
        onValueChanged();
}

void ValueField::editorShown (juce::TextEditor*)
{
    repaintPill();
}

void ValueField::editorAboutToBeHidden (juce::TextEditor*)
{
    repaintPill();
}

// The pill belongs to the parent's painting, so the parent's area under the field is repainted,
// not the field itself.
void ValueField::repaintPill()
{
    // The screen paints the pill behind the field, lighter while it is edited.
    if (auto* parent = getParentComponent())
        parent->repaint (getBounds());
}

} // namespace vellicor
