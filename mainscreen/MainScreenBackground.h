// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mainscreen/MainScreenLayout.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace vellicor
{

/** Paints what lies behind the main screen's controls: the background, the
    top bar, the panels, the guide lines and the value-field pills. */
class MainScreenBackground
{
public:
    /** What the pills depend on: which filter sections are switched on
        (highpass, EQ A, EQ B) and which field, if any, has its editor open. */
    struct PillState
    {
        std::array<bool, 3> sectionOn { false, false, false };
        juce::String editingFieldId;
    };

    static void paint (juce::Graphics& g, const PillState& pills);

    /** The colour of one field's pill in the given state. */
    static juce::Colour pillColour (const MainScreenLayout::Pill& pill, const PillState& state);

    static const juce::Colour screenColour;
    static const juce::Colour panelColour;
    static const juce::Colour guideLineColour;
};

} // namespace vellicor
