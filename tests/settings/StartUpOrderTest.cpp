// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookandfeel/Palette.h"
#include "settings/OverlayTestSupport.h"

namespace vellicor
{
namespace
{

using namespace overlaytest;

/** The main screen built as at start-up, in a fresh home folder per test. */
class StartUpOrderTest : public FreshHomeTest
{
protected:
    // The screen is destroyed before the base tear-down runs, so it never outlives the fresh home
    // folder it was built in.
    void TearDown() override
    {
        screen.reset();
        FreshHomeTest::TearDown();
    }

    // Each call replaces any earlier screen; the tests reset the screen between starts so that the
    // next one reads the settings file again. No audio output is opened.
    void start() { screen = std::make_unique<MainContentComponent> (MainContentComponent::AudioOutput::none); }

    juce::Component& overlay (const char* id) const { return childOf<juce::Component> (*screen, id); }

    // Visibility is read from the overlay's own flag, not from what is actually on screen.
    bool showing (const char* id) const { return overlay (id).isVisible(); }

    std::unique_ptr<MainContentComponent> screen;
};

// A fresh home has a settings file written at start-up and shows the agreement and the launch
// screen, but not the update notice or the settings menu.
TEST_F (StartUpOrderTest, AFreshHomeShowsTheAgreementAboveTheLaunchScreenAboveTheNotice)
{
    start();

    EXPECT_TRUE (SettingsFile::getSettingsFile().existsAsFile());
    EXPECT_TRUE (showing ("eula"));
    EXPECT_TRUE (showing ("launchScreen"));
    EXPECT_FALSE (showing ("newVersionMenu")) << "no update host in this build";
    EXPECT_FALSE (showing ("settingsMenu"));

    // JUCE paints children later in the list above earlier ones, so a higher index means the
    // overlay sits above another.
    const auto index = [this] (const char* id) { return screen->getIndexOfChildComponent (&overlay (id)); };
    EXPECT_LT (index ("settingsMenu"), index ("newVersionMenu"));
    EXPECT_LT (index ("newVersionMenu"), index ("launchScreen"));
    EXPECT_LT (index ("launchScreen"), index ("eula"));

    // The three start-up overlays are all marked always-on-top and share overlayBounds, so the
    // topmost one hides the others completely.
    for (auto* id : { "newVersionMenu", "launchScreen", "eula" })
    {
        EXPECT_TRUE (overlay (id).isAlwaysOnTop()) << id;
        EXPECT_EQ (overlay (id).getBounds(), overlayBounds) << id;
    }

    // What the user sees first is the agreement.
    const auto image = render (*screen);
    savePng (image, "start_up_fresh_home");
    EXPECT_TRUE (coloursMatch (image.getPixelAt (5, 5), juce::Colour::fromString (palette::backgroundColour)));
}

TEST_F (StartUpOrderTest, TheStoredAcceptanceDecidesWhetherTheAgreementShows)
{
    // Only the stored values "1" and "2" hide the agreement; "0", "-1", a non-number and a missing
    // eula element all show it.
    const struct
    {
        const char* stored; // nullptr: the eula element removed
        bool agreementShown;
    } cases[] = {
        { "0", true },
        { "1", false },
        { "2", false },
        { "-1", true },
        { "yes", true },
        { nullptr, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored == nullptr ? "no eula element" : c.stored);
        // Each case rewrites a freshly made settings file on disk before the screen is built, so
        // start() reads exactly this case's value.
        SettingsFile::getSettingsFile().deleteFile();
        SettingsFile::ensureSettingsFile();
        auto document = juce::parseXML (SettingsFile::getSettingsFile());
        ASSERT_NE (document, nullptr);

        if (c.stored == nullptr)
            document->removeChildElement (document->getChildByName ("eula"), true);
        else
            document->getChildByName ("eula")->setAttribute ("user_accepted_agreement", c.stored);

        ASSERT_TRUE (document->writeTo (SettingsFile::getSettingsFile()));

        start();
        EXPECT_EQ (showing ("eula"), c.agreementShown);
        EXPECT_TRUE (showing ("launchScreen"));
        screen.reset();
    }
}

TEST_F (StartUpOrderTest, AcceptingOnceShowsOnlyTheLaunchScreenNextTime)
{
    start();
    ASSERT_TRUE (showing ("eula"));
    // The button's handler is called directly. The second start shows that the acceptance was
    // written to the settings file, not only hidden on screen.
    childOf<juce::Button> (overlay ("eula"), "acceptButton").onClick();
    EXPECT_FALSE (showing ("eula"));
    EXPECT_TRUE (showing ("launchScreen"));
    screen.reset();

    start();
    EXPECT_FALSE (showing ("eula"));
    EXPECT_TRUE (showing ("launchScreen"));
}

} // namespace
} // namespace vellicor
