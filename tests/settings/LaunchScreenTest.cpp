// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/LaunchScreen.h"

#include "lookandfeel/Palette.h"
#include "settings/OverlayTestSupport.h"

namespace vellicor
{
namespace
{

using namespace overlaytest;

// The screen is a plain member, so each test starts with a newly constructed one whose timer is
// already running.
class LaunchScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fixed bounds give the children the positions that the layout test compares.
        screen.setBounds (overlayBounds);
        screen.setVisible (true);
    }

    juce::Label& label (const char* id) { return childOf<juce::Label> (screen, id); }

    // Builds a one-click, left-button event at (10, 10) with the target as both the event and
    // originating component, so tests can call mouseDown without a window.
    juce::MouseEvent clickOn (juce::Component& target)
    {
        const auto source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::Point<float> where { 10.0f, 10.0f };
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (source, where, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f,
                                 0.0f, 0.0f, 0.0f, &target, &target, now, where, now, 1, false);
    }

    LaunchScreen screen;
};

TEST_F (LaunchScreenTest, LabelsAsTheScreenShowsThem)
{
    // Each label's expected text, bounds, text colour, font height and visibility at start; every
    // label is centred.
    const struct
    {
        const char* id;
        const char* text;
        juce::Rectangle<int> bounds;
        juce::Colour colour;
        float fontHeight;
        bool visibleAtStart;
    } cases[] = {
        { "nameLabel", "VELLICOR", { 158, 325, 700, 30 }, juce::Colour::fromString (palette::blueAccentColour), 25.5f, true },
        { "invitationLabel", "Click here or drag & drop an audio file to begin", { 250, 385, 500, 50 },
          juce::Colours::white, 18.0f, false },
        { "versionLabel", "Version 1.0.2", { 250, 590, 500, 22 }, juce::Colours::lightgrey, 15.0f, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto& l = label (c.id);
        EXPECT_EQ (l.getText(), c.text);
        EXPECT_EQ (l.getBounds(), c.bounds);
        EXPECT_EQ (l.findColour (juce::Label::textColourId), c.colour);
        EXPECT_FLOAT_EQ (l.getFont().getHeight(), c.fontHeight);
        // The invitation starts hidden, and the timer ticks bring it in.
        EXPECT_EQ (l.isVisible(), c.visibleAtStart);
        EXPECT_EQ (l.getJustificationType(), juce::Justification (juce::Justification::centred));
    }

    // Only the name label is checked for its letter spacing.
    EXPECT_FLOAT_EQ (label ("nameLabel").getFont().getExtraKerningFactor(), 1.1f);
}

TEST_F (LaunchScreenTest, TheInvitationBlinksEveryTwoAndAHalfSeconds)
{
    auto& invitation = label ("invitationLabel");
    // The timer runs from construction at a 2500 ms period.
    EXPECT_EQ (screen.getTimerInterval(), 2500);
    EXPECT_TRUE (screen.isTimerRunning());
    EXPECT_FALSE (invitation.isVisible());

    // Tick after tick: in, out, in, out.
    for (const bool shown : { true, false, true, false })
    {
        // Each tick is called directly instead of waiting, and each one toggles the invitation.
        screen.timerCallback();
        EXPECT_EQ (invitation.isVisible(), shown);

        // When the invitation appears, it begins mostly transparent and fades in.
        if (shown)
            EXPECT_LT (invitation.getAlpha(), 0.5f) << "a fade starts transparent";
    }
}

TEST_F (LaunchScreenTest, AClickAnywhereHidesTheScreen)
{
    // The labels hand their clicks to the screen as well.
    for (const char* target : { "screen", "nameLabel", "versionLabel", "invitationLabel" })
    {
        // The screen is shown again on every pass because the previous click hid it.
        SCOPED_TRACE (target);
        screen.setVisible (true);
        juce::Component& clicked = juce::String (target) == "screen" ? static_cast<juce::Component&> (screen)
                                                                        : label (target);
        bool clicksOnIt = false, clicksOnChildren = false;
        clicked.getInterceptsMouseClicks (clicksOnIt, clicksOnChildren);
        EXPECT_TRUE (clicksOnIt);
        // The event names the clicked component but always goes to the screen's own mouseDown,
        // standing in for the labels passing clicks to their parent.
        screen.mouseDown (clickOn (clicked));
        EXPECT_FALSE (screen.isVisible());
    }
}

TEST_F (LaunchScreenTest, AClickEndsARunningFade)
{
    // The first tick shows the invitation and starts its fade.
    screen.timerCallback();
    auto& invitation = label ("invitationLabel");
    ASSERT_LT (invitation.getAlpha(), 0.5f);

    screen.mouseDown (clickOn (screen));

    // The click jumps the fade to its end at full opacity instead of leaving it part-way.
    EXPECT_FLOAT_EQ (invitation.getAlpha(), 1.0f);
    EXPECT_FALSE (screen.isVisible());
}

TEST_F (LaunchScreenTest, TheSplashIsA678By50Png)
{
    // A static accessor, so the image is checked without a screen.
    const auto image = LaunchScreen::splashImage();
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 678);
    EXPECT_EQ (image.getHeight(), 50);
}

TEST_F (LaunchScreenTest, RendersTheSplashOnTheBackground)
{
    // The tick starts the fade and the click completes it but hides the screen, so the screen is
    // shown again before rendering.
    screen.timerCallback();
    screen.mouseDown (clickOn (screen)); // finish the fade-in
    screen.setVisible (true);

    const auto image = render (screen);
    savePng (image, "launch_screen");

    const auto background = juce::Colour::fromString (palette::backgroundColour);
    EXPECT_TRUE (coloursMatch (image.getPixelAt (5, 5), background));
    // The bottom-right corner also shows the background.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (995, 760), background));
    // One pixel left of the splash, halfway down its 50-pixel height, is still background.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (LaunchScreen::splashX - 1, LaunchScreen::splashY + 25), background));

    // The splash strip drawn unscaled at its corner: the screen shows its pixels there.
    const auto splash = LaunchScreen::splashImage();
    int matching = 0, drawn = 0;

    for (int y = 0; y < splash.getHeight(); ++y)
    {
        for (int x = 0; x < splash.getWidth(); ++x)
        {
            const auto source = splash.getPixelAt (x, y);

            // Only pixels more than half opaque are compared, each against itself blended over the
            // background, within a tolerance of 3.
            if (source.getAlpha() > 128)
            {
                ++drawn;
                matching += coloursMatch (image.getPixelAt (LaunchScreen::splashX + x, LaunchScreen::splashY + y),
                                          background.overlaidWith (source), 3) ? 1 : 0;
            }
        }
    }

    // More than 5000 compared pixels give the check weight, and all of them must match, which
    // holds only if the splash is drawn unscaled at splashX, splashY.
    EXPECT_GT (drawn, 5000);
    EXPECT_EQ (matching, drawn);
}

} // namespace
} // namespace vellicor
