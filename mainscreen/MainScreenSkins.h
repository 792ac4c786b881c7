// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "lookandfeel/BypassButtonLookAndFeel.h"
#include "lookandfeel/GiantSliderLookAndFeel.h"
#include "lookandfeel/LargeSliderLookAndFeel.h"
#include "lookandfeel/LeftToggleButtonLookAndFeel.h"
#include "lookandfeel/MainMenuButtonLookAndFeel.h"
#include "lookandfeel/MediumSliderLookAndFeel.h"
#include "lookandfeel/MemoryButtonLookAndFeel.h"
#include "lookandfeel/ParametricEnableButtonLookAndFeel.h"
#include "lookandfeel/PauseLookAndFeel.h"
#include "lookandfeel/PlayLookAndFeel.h"
#include "lookandfeel/RightToggleButtonLookAndFeel.h"
#include "lookandfeel/SeekBarLookAndFeel.h"
#include "lookandfeel/StopLookAndFeel.h"
#include "lookandfeel/TinySliderLookAndFeel.h"
#include "lookandfeel/ToggleButtonLookAndFeel.h"

namespace vellicor
{

/** One instance of each skin the main screen's controls use, shared by all
    controls of that kind. It must outlive every control that uses it. */
struct MainScreenSkins
{
    MainMenuButtonLookAndFeel mainMenuButton;
    PlayLookAndFeel play;
    PauseLookAndFeel pause;
    StopLookAndFeel stop;
    SeekBarLookAndFeel seekBar;
    MemoryButtonLookAndFeel memoryButton;
    BypassButtonLookAndFeel bypassButton;
    ParametricEnableButtonLookAndFeel enableButton;
    LeftToggleButtonLookAndFeel leftToggle;
    ToggleButtonLookAndFeel middleToggle;
    RightToggleButtonLookAndFeel rightToggle;
    GiantSliderLookAndFeel giantKnob;
    LargeSliderLookAndFeel largeKnob;
    MediumSliderLookAndFeel mediumKnob;
    TinySliderLookAndFeel tinyKnob;

    /** The skin of button `index` of a segmented group of `count` buttons. */
    juce::LookAndFeel& segment (int index, int count)
    {
        if (index == 0)
            return leftToggle;

        return index == count - 1 ? static_cast<juce::LookAndFeel&> (rightToggle) : middleToggle;
    }
};

} // namespace vellicor
