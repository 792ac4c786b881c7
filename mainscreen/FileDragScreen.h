// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vellicor
{

/** Dims the whole window while an acceptable audio file is dragged over it. */
class FileDragScreen : public juce::Component
{
public:
    FileDragScreen();

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileDragScreen)
};

} // namespace vellicor
