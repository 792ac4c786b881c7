// SPDX-License-Identifier: GPL-3.0-or-later
#include "FilterPanel.h"

#include "lookandfeel/Fonts.h"
#include "lookandfeel/Palette.h"
#include "mainscreen/MainScreenLayout.h"

namespace vellicor
{

namespace
{
juce::Colour colourOf (const juce::String& argb)
{
    // Palette colours are held as strings in the form juce::Colour::fromString reads.
    return juce::Colour::fromString (argb);
}

void styleSwitch (juce::TextButton& button, const juce::String& sectionColour)
{
    // Every switch starts as Off and unticked, without notifying its listeners.
    button.setButtonText ("Off");
    button.setToggleState (false, juce::dontSendNotification);
    // The section colour is the second of the four colours handed to ControlSetup::setColours;
    // both text colours are the same enable text colour.
    ControlSetup::setColours (button, { colourOf (palette::controlColour), colourOf (sectionColour),
                                        colourOf (palette::enableTextColour), colourOf (palette::enableTextColour) });
}

/** A field on a pill, disabled while its filter is off. */
void styleField (ValueField& field, ValueEntry::Kind kind, double& value, const juce::String& sectionColour, bool sectionOn)
{
    // The pill style takes the section colour, so the field matches the pill painted behind it.
    field.usePillStyle (colourOf (sectionColour));
    field.attach (kind, value);
    // A section counts as on when its Off flag is 0; any other value disables the field.
    field.setEnabled (sectionOn);
}
} // namespace

FilterPanel::FilterPanel (ControlSetup& setup, MainScreenSkins& skins, ParameterSet& current)
{
    // One font serves all three titles.
    const auto titleFont = fonts::arial (fonts::smallCaptionHeight);

    setup.addTitle (highpassTitle, "highpassTitle", "Highpass Filter", titleFont);
    styleSwitch (highpassSwitch, palette::highpassColour);
    setup.add (highpassSwitch, "highpassSwitch", &skins.enableButton);
    // The highpass field starts enabled only when highpassOff is 0.
    styleField (highpassHzField, ValueEntry::Kind::highpassHz, current.highpassHz, palette::highpassColour,
                current.highpassOff == 0);
    setup.add (highpassHzField, "highpassHz");

    // Index 0 is band A and index 1 band B; the layout IDs are built from the same index, e.g.
    // "eqGain0" for band A and "eqHz1" for band B.
    const std::array<const char*, 2> titles { "Parametric Equalizer A", "Parametric Equalizer B" };
    const std::array<juce::String, 2> colours { palette::eqAColour, palette::eqBColour };

    for (int band = 0; band < 2; ++band)
    {
        // The std::array subscripts take a size_t, while MainScreenLayout::indexed takes the int
        // band.
        const auto b = (size_t) band;
        setup.addTitle (eqTitles[b], MainScreenLayout::indexed ("eqTitle", band), titles[b], titleFont);
        styleSwitch (eqSwitches[b], colours[b]);
        setup.add (eqSwitches[b], MainScreenLayout::indexed ("eqSwitch", band), &skins.enableButton);
        // Gain, frequency and Q of a band share one enabled state, taken from that band's Off
        // flag.
        const bool bandOn = current.eqOff[b] == 0;
        styleField (eqGainFields[b], ValueEntry::Kind::eqGainDb, current.eqGainDb[b], colours[b], bandOn);
        setup.add (eqGainFields[b], MainScreenLayout::indexed ("eqGain", band));
        styleField (eqHzFields[b], ValueEntry::Kind::eqHz, current.eqHz[b], colours[b], bandOn);
        setup.add (eqHzFields[b], MainScreenLayout::indexed ("eqHz", band));
        styleField (eqQFields[b], ValueEntry::Kind::eqQ, current.eqQ[b], colours[b], bandOn);
        setup.add (eqQFields[b], MainScreenLayout::indexed ("eqQ", band));
    }
}

std::array<ValueField*, 7> FilterPanel::fields()
{
    // The order is the one the header gives: highpass, then gain, frequency and Q of band 0, then
    // the same three of band 1.
    return { &highpassHzField, &eqGainFields[0], &eqHzFields[0], &eqQFields[0],
             &eqGainFields[1], &eqHzFields[1], &eqQFields[1] };
}

} // namespace vellicor
