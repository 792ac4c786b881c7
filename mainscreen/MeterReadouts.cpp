// SPDX-License-Identifier: GPL-3.0-or-later
#include "MeterReadouts.h"

#include "lookandfeel/Fonts.h"

namespace vellicor
{

namespace
{
// The label starts as "---", in centred white Arial. No notification is sent, so no listener
// reacts to the initial text.
void styleReadout (juce::Label& label, float fontHeight)
{
    label.setText (MeterReadouts::emptyText, juce::dontSendNotification);
    label.setFont (fonts::arial (fontHeight));
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, juce::Colours::white);
}
} // namespace

MeterReadouts::MeterReadouts (ControlSetup& setup)
{
    // Each label is styled before setup places it under its layout name: 18 pixels for the true
    // peak, 30 for the loudness.
    styleReadout (maxTruePeakLabel, 18.0f);
    setup.add (maxTruePeakLabel, "maxTruePeak");
    styleReadout (shortTermLoudnessLabel, 30.0f);
    setup.add (shortTermLoudnessLabel, "shortTermLoudness");
}

void MeterReadouts::show (double maxTruePeakDb, double shortTermLufs)
{
    // The text is written with one digit after the point, and setting it sends no notification.
    maxTruePeakLabel.setText (juce::String (maxTruePeakDb, 1), juce::dontSendNotification);
    shortTermLoudnessLabel.setText (juce::String (shortTermLufs, 1), juce::dontSendNotification);
}

} // namespace vellicor
