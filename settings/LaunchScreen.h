// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vellicor
{

/** The splash screen over the main screen at every start-up: the product
    name, the splash strip, a slowly blinking invitation and the version. A
    click anywhere on it, labels included, reveals the main screen. */
class LaunchScreen : public juce::Component,
                     public juce::Timer
{
public:
    LaunchScreen();
    ~LaunchScreen() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;

    static constexpr int blinkPeriodMs = 2500;

    /** Where the splash strip's top-left corner is drawn. */
    static constexpr int splashX = 161;
    static constexpr int splashY = 270;

    static juce::Image splashImage();

    /** Fades the invitation in, or out, in turn. */
    void timerCallback() override;

private:

    juce::ComponentAnimator animator;
    bool invitationShown = false;
    int blinkPeriod = blinkPeriodMs;

    juce::Label nameLabel { {}, "VELLICOR" };
    juce::Label invitationLabel { {}, "Click here or drag & drop an audio file to begin" };
    juce::Label versionLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LaunchScreen)
};

} // namespace vellicor
