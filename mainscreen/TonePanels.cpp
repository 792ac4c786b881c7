#include "TonePanels.h"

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

/** A plain readout under the knobs, in the default sans-serif typeface. */
void styleField (juce::Label& field, const juce::String& text)
{
    field.setText (text, juce::dontSendNotification);
    field.setFont (juce::Font (fonts::plainFieldHeight));
    field.setJustificationType (juce::Justification::centred);
    field.setColour (juce::Label::textColourId, colourOf (palette::captionTextColour));
}
} // namespace

TonePanels::TonePanels (ControlSetup& setup, MainScreenSkins& skins, const ParameterSet& initial)
{
    const auto titleFont = fonts::arial (fonts::largeCaptionHeight);

    // Sub-bass
    setup.addTitle (subBassTitle, "subBassTitle", "Sub-Bass", titleFont);
    const auto subBassColour = colourOf (palette::subBassColour);
    ControlSetup::styleKnob (subBassKnob, { -9.0, 9.0, 0.1, initial.subBassGainDb }, subBassColour, subBassColour);
    ControlSetup::useShortSweep (subBassKnob);
    setup.add (subBassKnob, "subBass", &skins.largeKnob);
    styleField (subBassHzField, "50 Hz");
    setup.add (subBassHzField, "subBassHz");

    // Bands
    const std::array<const char*, numBands> names { "Low", "Mid", "High", "Air" };

    for (int band = 0; band < numBands; ++band)
    {
        const auto b = (size_t) band;
        setup.addTitle (bandTitles[b], MainScreenLayout::indexed ("bandTitle", band), names[b], titleFont);
        ControlSetup::styleKnob (bandGainKnobs[b], { -6.0, 6.0, 0.1, initial.bandGainDb[b] }, colourOf (palette::lightGreyColour));
        setup.add (bandGainKnobs[b], MainScreenLayout::indexed ("bandGain", band), &skins.mediumKnob);
    }

    const std::array<const char*, numBands - 1> crossovers { "120 Hz", "2.5 kHz", "8.5 kHz" };

    for (int i = 0; i < numBands - 1; ++i)
    {
        styleField (crossoverHzFields[(size_t) i], crossovers[(size_t) i]);
        setup.add (crossoverHzFields[(size_t) i], MainScreenLayout::indexed ("crossoverHz", i));
    }

    // Stereo width
    setup.addTitle (stereoWidthTitle, "stereoWidthTitle", "Stereo Width", titleFont);
    const auto widthColour = colourOf (palette::stereoWidthColour);
    ControlSetup::styleKnob (stereoWidthKnob, { -9.0, 9.0, 0.1, initial.stereoWidth }, widthColour, widthColour);
    ControlSetup::useShortSweep (stereoWidthKnob);
    setup.add (stereoWidthKnob, "stereoWidth", &skins.largeKnob);
}

} // namespace vellicor
