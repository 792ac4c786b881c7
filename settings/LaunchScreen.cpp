// SPDX-License-Identifier: GPL-3.0-or-later
#include "LaunchScreen.h"

#include "lookandfeel/Fonts.h"
#include "lookandfeel/Palette.h"
#include "settings/SplashImage.h"
#include "settings/Version.h"

namespace vellicor
{

LaunchScreen::LaunchScreen()
{
    nameLabel.setComponentID ("nameLabel");
    nameLabel.setJustificationType (juce::Justification::centred);
    nameLabel.setFont (fonts::arial (25.5f).withExtraKerningFactor (1.1f));
    nameLabel.setColour (juce::Label::textColourId, juce::Colour::fromString (palette::blueAccentColour));

    invitationLabel.setComponentID ("invitationLabel");
    invitationLabel.setJustificationType (juce::Justification::centred);
    invitationLabel.setFont (fonts::arial (18.0f));
    invitationLabel.setColour (juce::Label::textColourId, juce::Colours::white);

    versionLabel.setComponentID ("versionLabel");
    // The version text is set once here; only the invitation changes afterwards.
    versionLabel.setText ("Version " + applicationVersion, juce::dontSendNotification);
    versionLabel.setJustificationType (juce::Justification::centred);
    versionLabel.setColour (juce::Label::textColourId, juce::Colours::lightgrey);

    addAndMakeVisible (nameLabel);
    // The invitation is added hidden; the first timer tick fades it in.
    addChildComponent (invitationLabel);
    addAndMakeVisible (versionLabel);

    // A click on a label counts as a click on the screen.
    for (auto* label : { &nameLabel, &invitationLabel, &versionLabel })
        label->addMouseListener (this, true);

    // The first tick comes after blinkPeriod (2500 ms) and flips the invitation to shown. Each
    // fade lasts a whole period, so the cycle is 2.5 s fading in and 2.5 s fading out, 5 s in all.
    startTimer (blinkPeriod);
}

LaunchScreen::~LaunchScreen()
{
    // The timer is stopped before the animations are cancelled, so no tick can start a new fade.
    // false leaves the label as it is instead of jumping it to its end state.
    stopTimer();
    animator.cancelAllAnimations (false);

    for (auto* label : { &nameLabel, &invitationLabel, &versionLabel })
        label->removeMouseListener (this);
}

juce::Image LaunchScreen::splashImage()
{
    // ImageCache keeps the decoded image, so calling this on each repaint normally does not decode
    // the embedded bytes again.
    return juce::ImageCache::getFromMemory (splashImage::data, splashImage::size);
}

void LaunchScreen::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour::fromString (palette::backgroundColour));
    // The strip is drawn at fixed coordinates from the top-left, not centred on the width the way
    // the labels are.
    g.drawImageAt (splashImage(), splashX, splashY);
}

void LaunchScreen::resized()
{
    const auto cx = getWidth() / 2;
    nameLabel.setBounds (cx - 342, 325, 700, 30);
    invitationLabel.setBounds (cx - 250, 385, 500, 50);
    versionLabel.setBounds (cx - 250, 590, 500, 22);
}

void LaunchScreen::mouseDown (const juce::MouseEvent&)
{
    // Clicks on the labels also arrive here, through the listeners added in the constructor. true
    // makes any running fade jump to its end before the screen hides.
    animator.cancelAllAnimations (true);
    setVisible (false);
}

void LaunchScreen::timerCallback()
{
    invitationShown = ! invitationShown;

    if (invitationShown)
        animator.fadeIn (&invitationLabel, blinkPeriod);
    else
        animator.fadeOut (&invitationLabel, blinkPeriod);
}

} // namespace vellicor
