// SPDX-License-Identifier: GPL-3.0-or-later
#include "EULA.h"

#include "lookandfeel/Fonts.h"
#include "lookandfeel/Palette.h"
#include "settings/AgreementText.h"
#include "settings/SettingsFile.h"

namespace vellicor
{

EULA::EULA()
{
    title.setJustificationType (juce::Justification::centred);
    title.setFont (fonts::arial (18.0f));
    title.setComponentID ("title");
    addAndMakeVisible (title);

    // The header colour is used for the background and for both outlines, so the box shows no
    // border whether or not it has focus.
    const auto header = juce::Colour::fromString (palette::headerColour);
    textEditorLookAndFeel.setColour (juce::ScrollBar::thumbColourId, juce::Colour::fromString (palette::midGreyColour));
    agreementBox.setLookAndFeel (&textEditorLookAndFeel);
    agreementBox.setComponentID ("agreementBox");
    // Multi-line with word wrap, read-only and without a caret: the notice can be scrolled but not
    // edited.
    agreementBox.setMultiLine (true, true);
    agreementBox.setReadOnly (true);
    agreementBox.setScrollbarsShown (true);
    agreementBox.setCaretVisible (false);
    agreementBox.setColour (juce::TextEditor::backgroundColourId, header);
    agreementBox.setColour (juce::TextEditor::outlineColourId, header);
    agreementBox.setColour (juce::TextEditor::focusedOutlineColourId, header);
    agreementBox.setFont (fonts::arial (17.5f));
    // false: setting the text sends no change message.
    agreementBox.setText (agreementText(), false);
    addAndMakeVisible (agreementBox);

    // Both buttons share the one MainButtonLookAndFeel member.
    for (auto* button : { &acceptButton, &declineButton })
    {
        button->setLookAndFeel (&mainButtonLookAndFeel);
        addAndMakeVisible (button);
    }

    acceptButton.setComponentID ("acceptButton");
    declineButton.setComponentID ("declineButton");
    acceptButton.onClick = [this] { accept(); };
    // If onDecline is set to null, declining does nothing. Neither path writes anything.
    declineButton.onClick = [this]
    {
        if (onDecline != nullptr)
            onDecline();
    };
}

EULA::~EULA()
{
    // Resets exactly the components that were given one of this class's look-and-feel members, so
    // none of them refers to those members while the class is torn down.
    for (auto* component : std::initializer_list<juce::Component*> { &agreementBox, &acceptButton, &declineButton })
        component->setLookAndFeel (nullptr);
}

// This sits in the same folder as settings.xml. accept() writes the displayed text here as UTF-8
// without a byte-order mark, with every line feed turned into CR LF.
juce::File EULA::agreementCopyFile()
{
    return SettingsFile::getSettingsFolder().getChildFile ("end user license agreement.txt");
}

void EULA::accept()
{
    // The acceptance is stored first, through SettingsFile. SettingsFile writes nothing when
    // settings.xml cannot be parsed or lacks its eula element, yet the copy below is still written
    // in that case.
    SettingsFile::writeAgreementAccepted();
    // A copy that cannot be written is not reported; the screen goes regardless.
    agreementCopyFile().replaceWithText (agreementBox.getText(), false, false, "\r\n");
    // Hiding the screen is all accept does to leave it; no callback tells the owner.
    setVisible (false);
}

void EULA::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour::fromString (palette::backgroundColour));
}

void EULA::resized()
{
    const auto cx = getWidth() / 2;
    title.setBounds (cx - 150, 20, 300, 22);
    // The box runs from y 20 to 572, and the buttons sit 20 px below it. Each button is 85 wide,
    // with 6 px between them centred on cx: at a width of 800, cx is 400, so Accept spans 312–397
    // and Decline 403–488.
    agreementBox.setBounds (20, 20, getWidth() - 40, 552);
    acceptButton.setBounds (cx - 88, 592, 85, 22);
    declineButton.setBounds (cx + 3, 592, 85, 22);
}

} // namespace vellicor
