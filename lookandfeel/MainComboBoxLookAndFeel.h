// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vellicor
{

/** Combo boxes of the overlays: the drop-down list in the control colour. */
class MainComboBoxLookAndFeel : public juce::LookAndFeel_V4
{
public:
    MainComboBoxLookAndFeel() = default;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComboBoxLookAndFeel)
};

} // namespace vellicor
