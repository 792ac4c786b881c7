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
    return juce::Colour::fromString (argb);
}

void styleSwitch (juce::TextButton& button, const juce::String& sectionColour)
{
    button.setButtonText ("Off");
    button.setToggleState (false, juce::dontSendNotification);
    ControlSetup::setColours (button, { colourOf (palette::controlColour), colourOf (sectionColour),
                                        colourOf (palette::enableTextColour), colourOf (palette::enableTextColour) });
}

/** A field on a pill, showing its start-up text; the field stays disabled
    while its filter is off, as it is at start-up. */
void styleField (juce::Label& field, const juce::String& text)
{
    field.setText (text, juce::dontSendNotification);
    field.setFont (fonts::arial (fonts::pillFieldHeight));
    field.setJustificationType (juce::Justification::centred);
    field.setColour (juce::Label::textColourId, juce::Colours::white);
    field.setEnabled (false);
}
} // namespace

FilterPanel::FilterPanel (ControlSetup& setup, MainScreenSkins& skins)
{
    const auto titleFont = fonts::arial (fonts::smallCaptionHeight);

    setup.addTitle (highpassTitle, "highpassTitle", "Highpass Filter", titleFont);
    styleSwitch (highpassSwitch, palette::highpassColour);
    setup.add (highpassSwitch, "highpassSwitch", &skins.enableButton);
    styleField (highpassHzField, "20 Hz");
    setup.add (highpassHzField, "highpassHz");

    const std::array<const char*, 2> titles { "Parametric Equalizer A", "Parametric Equalizer B" };
    const std::array<juce::String, 2> colours { palette::eqAColour, palette::eqBColour };
    const std::array<std::array<const char*, 3>, 2> texts { { { "-2.5 dB", "160 Hz", "1.2" },
                                                              { "2.5 dB", "8.5 kHz", "0.5" } } };

    for (int band = 0; band < 2; ++band)
    {
        const auto b = (size_t) band;
        setup.addTitle (eqTitles[b], MainScreenLayout::indexed ("eqTitle", band), titles[b], titleFont);
        styleSwitch (eqSwitches[b], colours[b]);
        setup.add (eqSwitches[b], MainScreenLayout::indexed ("eqSwitch", band), &skins.enableButton);
        styleField (eqGainFields[b], texts[b][0]);
        setup.add (eqGainFields[b], MainScreenLayout::indexed ("eqGain", band));
        styleField (eqHzFields[b], texts[b][1]);
        setup.add (eqHzFields[b], MainScreenLayout::indexed ("eqHz", band));
        styleField (eqQFields[b], texts[b][2]);
        setup.add (eqQFields[b], MainScreenLayout::indexed ("eqQ", band));
    }
}

} // namespace vellicor
