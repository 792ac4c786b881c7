// SPDX-License-Identifier: GPL-3.0-or-later
#include "TonePanels.h"

#include "lookandfeel/Fonts.h"
#include "lookandfeel/Palette.h"
#include "mainscreen/MainScreenLayout.h"

namespace vellicor
{

namespace
{
// The string is parsed as a hex ARGB colour from the palette.
juce::Colour colourOf (const juce::String& argb)
{
    return juce::Colour::fromString (argb);
}

/** A plain field under the knobs, in the default sans-serif typeface. */
void styleField (ValueField& field, ValueEntry::Kind kind, double& value)
{
    // The plain style is set before the field is attached to its kind and the ParameterSet member
    // it edits.
    field.usePlainStyle();
    field.attach (kind, value);
}
} // namespace

TonePanels::TonePanels (ControlSetup& setup, MainScreenSkins& skins, ParameterSet& current)
{
    // All the titles on these panels share one font.
    const auto titleFont = fonts::arial (fonts::largeCaptionHeight);

    // Sub-bass
    setup.addTitle (subBassTitle, "subBassTitle", "Sub-Bass", titleFont);
    const auto subBassColour = colourOf (palette::subBassColour);
    // The knob range is taken from ParameterTable together with the current values. Sub-Bass
    // passes its colour for both colour arguments.
    ControlSetup::styleKnob (subBassKnob, ControlSetup::knobRangeOf (ParameterTable::subBassGainDb, current), subBassColour,
                             subBassColour);
    // Sub-Bass and Stereo Width both use the short sweep and the large knob skin.
    ControlSetup::useShortSweep (subBassKnob);
    setup.add (subBassKnob, "subBass", &skins.largeKnob);
    styleField (subBassHzField, ValueEntry::Kind::subBassHz, current.subBassHz);
    setup.add (subBassHzField, "subBassHz");

    // Bands
    const std::array<const char*, numBands> names { "Low", "Mid", "High", "Air" };

    for (int band = 0; band < numBands; ++band)
    {
        const auto b = (size_t) band;
        setup.addTitle (bandTitles[b], MainScreenLayout::indexed ("bandTitle", band), names[b], titleFont);
        // The band-gain fields follow each other in ParameterTable: band 2 is bandGainDb0 + 2.
        const auto field = (ParameterTable::Field) (ParameterTable::bandGainDb0 + band);
        // The band knobs get one light grey colour and the medium skin.
        ControlSetup::styleKnob (bandGainKnobs[b], ControlSetup::knobRangeOf (field, current),
                                 colourOf (palette::lightGreyColour));
        setup.add (bandGainKnobs[b], MainScreenLayout::indexed ("bandGain", band), &skins.mediumKnob);
    }

    // There is one crossover fewer than bands, so four bands give crossovers 0 to 2.
    for (int i = 0; i < numBands - 1; ++i)
    {
        // Each crossover has its own kind from crossoverKind and edits its own entry of
        // crossoverHz.
        styleField (crossoverHzFields[(size_t) i], ValueEntry::crossoverKind (i), current.crossoverHz[(size_t) i]);
        setup.add (crossoverHzFields[(size_t) i], MainScreenLayout::indexed ("crossoverHz", i));
    }

    // Stereo width
    setup.addTitle (stereoWidthTitle, "stereoWidthTitle", "Stereo Width", titleFont);
    const auto widthColour = colourOf (palette::stereoWidthColour);
    ControlSetup::styleKnob (stereoWidthKnob, ControlSetup::knobRangeOf (ParameterTable::stereoWidth, current), widthColour,
                             widthColour);
    ControlSetup::useShortSweep (stereoWidthKnob);
    setup.add (stereoWidthKnob, "stereoWidth", &skins.largeKnob);
}

std::array<ValueField*, 4> TonePanels::fields()
{
    // The sub-bass field comes first, then the crossovers in index order.
    return { &subBassHzField, &crossoverHzFields[0], &crossoverHzFields[1], &crossoverHzFields[2] };
}

} // namespace vellicor
