// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainTextEditorLookAndFeel.h"

namespace vellicor
{

void MainTextEditorLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // The fill colour is read from the editor's backgroundColourId, so whatever colour is set on
    // the editor is what shows.
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 10.0f);
}

// Left empty, so no outline is drawn around the rounded fill.
void MainTextEditorLookAndFeel::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&)
{
}

} // namespace vellicor
