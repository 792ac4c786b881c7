// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vellicor
{

/** Dims the processing panels while the active memory is Bypass and swallows clicks on their controls. */
class BypassScreen : public juce::Component
{
public:
    BypassScreen();

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BypassScreen)
};

} // namespace vellicor
