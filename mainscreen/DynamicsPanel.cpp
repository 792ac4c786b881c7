// SPDX-License-Identifier: GPL-3.0-or-later
#include "DynamicsPanel.h"

#include "lookandfeel/Fonts.h"
#include "lookandfeel/Palette.h"
#include "mainscreen/MainScreenLayout.h"

namespace vellicor
{

namespace
{
juce::Colour colourOf (const juce::String& argb)
{
    return juce::Colour::fromString (argb);
}

/** One button per choice of the mode list, captioned with it. */
template <size_t count>
void addModeGroup (ControlSetup& setup, MainScreenSkins& skins, std::array<juce::TextButton, count>& buttons,
                   const char* group, ParameterTable::Field field, int selected)
{
    const auto& row = ParameterTable::getRow (field);
    // In debug builds, this checks that the array has exactly one button per choice, since
    // choices[i] is read for every i below.
    jassert (row.getNumChoices() == (int) count);

    for (size_t i = 0; i < count; ++i)
    {
        buttons[i].setButtonText (row.choices[i]);
        // Only the button at index `selected` is toggled on. An out-of-range `selected` leaves
        // every button off. No notification is sent, so no click callbacks fire during
        // construction.
        buttons[i].setToggleState ((int) i == selected, juce::dontSendNotification);
        // Each button gets a layout ID from the group name and its index. The skin comes from
        // skins.segment, given the button's position and the group size.
        setup.add (buttons[i], MainScreenLayout::indexed (group, (int) i), &skins.segment ((int) i, (int) count));
    }
}
} // namespace

ControlSetup::ButtonColours DynamicsPanel::idleModeColours()
{
    // Uses the idle on and text-on colours, so a toggled idle button looks different from a
    // toggled active one.
    return { colourOf (palette::modeButtonColour), colourOf (palette::modeIdleOnColour),
             colourOf (palette::modeTextColour), colourOf (palette::modeIdleTextOnColour) };
}

ControlSetup::ButtonColours DynamicsPanel::activeModeColours (juce::Colour activeColour)
{
    // Differs from the idle colours only in the on state: `activeColour` as the fill and white
    // text.
    return { colourOf (palette::modeButtonColour), activeColour, colourOf (palette::modeTextColour), juce::Colours::white };
}

// Every control is styled once here from `initial`. Colours and enabled states are not revisited
// by this constructor after that.
DynamicsPanel::DynamicsPanel (ControlSetup& setup, MainScreenSkins& skins, const ParameterSet& initial)
{
    const auto largeTitle = fonts::arial (fonts::largeCaptionHeight);
    const auto smallTitle = fonts::arial (fonts::smallCaptionHeight);
    using T = ParameterTable;

    // Compressor
    setup.addTitle (compressorTitle, "compressorTitle", "Multiband Dynamics / Compressor", largeTitle);
    // The template count must match the array's size and the number of choices in the parameter's
    // row; the compressor has 4.
    addModeGroup<4> (setup, skins, compressorModeButtons, "compressorMode", T::compressorMode, initial.compressorMode);

    // Only the first button gets idle colours. The others light up in the compressor colour when
    // toggled.
    ControlSetup::setColours (compressorModeButtons[0], idleModeColours());

    // The loop starts at 1 because button 0 was already given idle colours above.
    for (size_t i = 1; i < compressorModeButtons.size(); ++i)
        ControlSetup::setColours (compressorModeButtons[i], activeModeColours (colourOf (palette::compressorColour)));

    setup.addTitle (attackTitle, "attackTitle", "Attack Mode", smallTitle);
    addModeGroup<3> (setup, skins, attackModeButtons, "attackMode", T::attackMode, initial.attackMode);
    setup.addTitle (releaseTitle, "releaseTitle", "Release Mode", smallTitle);
    addModeGroup<3> (setup, skins, releaseModeButtons, "releaseMode", T::releaseMode, initial.releaseMode);

    // Attack and release follow the compressor: usable and in its colour only while it runs.
    const bool compressorOn = initial.compressorMode != compressorOff;

    // Both groups share one scheme: compressor colours and enabled while the compressor's initial
    // mode is not off, otherwise idle colours and disabled.
    for (auto* buttons : { &attackModeButtons, &releaseModeButtons })
        for (auto& button : *buttons)
        {
            ControlSetup::setColours (button, compressorOn ? activeModeColours (colourOf (palette::compressorColour)) : idleModeColours());
            button.setEnabled (compressorOn);
        }

    // Master volume
    setup.addTitle (masterVolumeTitle, "masterVolumeTitle", "Master Volume", largeTitle);
    // The alert colour serves both as the text-box selection highlight and as the value arc of the
    // giant knob.
    ControlSetup::styleKnob (masterVolumeKnob, ControlSetup::knobRangeOf (T::masterVolumeDb, initial),
                             colourOf (palette::alertColour), colourOf (palette::alertColour));
    // Called after styleKnob so that the short sweep replaces the default rotary parameters for
    // this knob.
    ControlSetup::useShortSweep (masterVolumeKnob);
    setup.add (masterVolumeKnob, "masterVolume", &skins.giantKnob);

    // Limiter
    setup.addTitle (limiterTitle, "limiterTitle", "Dual Mode / True Peak Limiter", largeTitle);
    setup.addTitle (softThresholdTitle, "softThresholdTitle", "Soft Threshold", smallTitle);
    setup.addTitle (limiterReleaseTitle, "limiterReleaseTitle", "Release", smallTitle);
    setup.addTitle (hardLimitTitle, "hardLimitTitle", "Hard Limit", smallTitle);

    const auto limiterColour = colourOf (palette::limiterColour);
    // No arc colour is passed, so rotarySliderFillColourId is left as it was. The tiny knob skin
    // draws no arc anyway.
    ControlSetup::styleKnob (softThresholdKnob, ControlSetup::knobRangeOf (T::softThresholdDb, initial), limiterColour);
    ControlSetup::styleKnob (limiterReleaseKnob, ControlSetup::knobRangeOf (T::limiterReleaseIndex, initial), limiterColour);
    ControlSetup::styleKnob (hardLimitKnob, ControlSetup::knobRangeOf (T::hardLimitDb, initial), limiterColour);
    setup.add (softThresholdKnob, "softThreshold", &skins.tinyKnob);
    setup.add (limiterReleaseKnob, "limiterRelease", &skins.tinyKnob);
    setup.add (hardLimitKnob, "hardLimit", &skins.tinyKnob);

    // Which knobs the limiter mode uses: soft threshold for Soft and Dual,
    // release for every mode but Off, hard limit for Hard and Dual.
    const auto mode = initial.limiterMode;
    // For example, Hard enables release and hard limit but disables soft threshold; Off disables
    // all three knobs.
    softThresholdKnob.setEnabled (mode == limiterSoft || mode == limiterDual);
    limiterReleaseKnob.setEnabled (mode != limiterOff);
    hardLimitKnob.setEnabled (mode == limiterHard || mode == limiterDual);

    addModeGroup<4> (setup, skins, limiterModeButtons, "limiterMode", T::limiterMode, initial.limiterMode);
    // As with the compressor, the first limiter mode gets idle colours and the rest light up in
    // the limiter colour.
    ControlSetup::setColours (limiterModeButtons[0], idleModeColours());

    for (size_t i = 1; i < limiterModeButtons.size(); ++i)
        ControlSetup::setColours (limiterModeButtons[i], activeModeColours (limiterColour));
}

} // namespace vellicor
