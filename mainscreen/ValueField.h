// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "params/ValueEntry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vellicor
{

/** One of the main screen's eleven value fields: a centred label showing one
    of the screen's current values, edited by a single click or stepped by
    the mouse wheel.

    The value lives in the screen's ParameterSet, never in the text: the field
    is attached to that double, writes the accepted entries into it and
    rewrites its text from it. A disabled field takes neither clicks nor wheel
    movements. */
class ValueField : public juce::Label
{
public:
    ValueField();

    /** Shows and edits `value` as a value of this kind. The value must
        outlive the field. */
    void attach (ValueEntry::Kind kind, double& value);

    ValueEntry::Kind getKind() const noexcept { return kind; }

    /** A field on one of the screen's pills: Arial 11.5, white. The editor
        is transparent so that the pill shows through; selected text is the
        section colour at 0.35 alpha. */
    void usePillStyle (juce::Colour sectionColour);

    /** A field under the knobs: the default sans-serif at 12, grey, edited
        on the screen's background colour. */
    void usePlainStyle();

    /** Rewrites the text from the current value, without notification. */
    void refresh();

    /** One wheel movement over the field (deltaY positive away from the
        user): steps the value, rewrites the text and reports the change.
        Does nothing while the field is disabled. */
    void applyWheel (double deltaY);

    /** Called after every accepted typed entry and every wheel movement,
        once the value and the text are updated: the screen runs the engine
        operation of this field here. */
    std::function<void()> onValueChanged;

    /** The playback sample rate, which bounds the EQ frequencies. */
    std::function<double()> playbackSampleRate = [] { return 44100.0; };

    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

protected:
    void textWasEdited() override;
    void editorShown (juce::TextEditor* editor) override;
    void editorAboutToBeHidden (juce::TextEditor* editor) override;

private:
    void repaintPill();

    ValueEntry::Kind kind = ValueEntry::Kind::highpassHz;
    double* value = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueField)
};

} // namespace vellicor
