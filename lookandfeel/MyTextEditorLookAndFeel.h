// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vellicor
{

/** The agreement screen's text box. It draws as the standard look and feel;
    having its own instance lets the screen colour its scroll bar alone. */
class MyTextEditorLookAndFeel : public juce::LookAndFeel_V4
{
public:
    MyTextEditorLookAndFeel() = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MyTextEditorLookAndFeel)
};

} // namespace vellicor
