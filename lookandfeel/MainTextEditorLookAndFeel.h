// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vellicor
{

/** The export overlay's file-name box: a rounded background, no outline. */
class MainTextEditorLookAndFeel : public juce::LookAndFeel_V4
{
public:
    MainTextEditorLookAndFeel() = default;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainTextEditorLookAndFeel)
};

} // namespace vellicor
