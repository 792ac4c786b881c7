// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/NewVersionMenu.h"

#include "settings/LocalHttpServer.h"
#include "settings/OverlayTestSupport.h"

namespace vellicor
{
namespace
{

using namespace overlaytest;
using vellicor::testing::LocalHttpServer;
using Behaviour = LocalHttpServer::Behaviour;

// The path both local servers answer on is taken from UpdateCheck itself, so the routes set below
// are the ones the menu's check actually requests.
const juce::String versionPath = UpdateCheck::versionPath;

// Two local servers stand in for the update sites. The main one answers 1.0.3 and the store one
// answers 1.0.4, and each test may change the main site's route before starting. The installed
// version is 1.0.2, as the expected texts show.
class NewVersionMenuTest : public FreshHomeTest
{
protected:
    void SetUp() override
    {
        FreshHomeTest::SetUp();
        SettingsFile::ensureSettingsFile();
        // These are default routes only; a test that calls setRoute again before startUp replaces
        // the answer for that run.
        mainSite.setRoute (versionPath, { Behaviour::reply, "1.0.3" });
        storeSite.setRoute (versionPath, { Behaviour::reply, "1.0.4" });
        menu = std::make_unique<NewVersionMenu>();
        menu->setBounds (overlayBounds);
        // Main comes first: when it answers with a version, the store is never asked, as the first
        // test checks with totalRequests() == 0.
        menu->setSites ({ mainSite.site(), storeSite.site() });
        // Instead of leaving the page to the default handler, each URL Download asks to open is
        // recorded as a string, so tests can compare exactly what would be opened.
        menu->openPage = [this] (const juce::URL& url) { opened.add (url.toString (false)); };
    }

    void TearDown() override
    {
        // The menu goes before the base TearDown restores HOME and deletes the temporary home, so
        // the menu is destroyed while the settings folder it may use still exists.
        menu.reset();
        FreshHomeTest::TearDown();
    }

    // Both helpers find the control by component ID; childOf records a failure and throws if it is
    // missing or of another type.
    juce::String message() const { return childOf<juce::Label> (*menu, "message").getText(); }
    juce::Button& button (const char* id) const { return childOf<juce::Button> (*menu, id); }

    /** As the main screen does at start-up. */
    void startUp()
    {
        // The notice becomes visible only when checkForUpdate returns true; a false result leaves
        // it as it was.
        if (menu->checkForUpdate())
            menu->setVisible (true);
    }

    // The servers are members, built before SetUp and destroyed after the menu, so their ports
    // stay valid for the whole test.
    LocalHttpServer mainSite, storeSite;
    std::unique_ptr<NewVersionMenu> menu;
    juce::StringArray opened;
};

// With 1.0.3 offered against 1.0.2 installed, the notice shows, exactly one request reaches the
// main site, and none reaches the store.
TEST_F (NewVersionMenuTest, ANewerVersionShowsTheNoticeWithItsExactText)
{
    startUp();

    EXPECT_TRUE (menu->isVisible());
    // The message has three line breaks between the version lines and the question, and the
    // comparison is exact.
    EXPECT_EQ (message(), "Your version is: 1.0.2\nThe latest version is: 1.0.3\n\n\n"
                          "Would you like to download the latest version now?");
    EXPECT_EQ (mainSite.requestsFor (versionPath), 1);
    EXPECT_EQ (storeSite.totalRequests(), 0);
}

TEST_F (NewVersionMenuTest, TheSameVersionFillsTheMessageButShowsNothing)
{
    // The main site offers the installed version, so checkForUpdate returns false and nothing
    // shows, but the message label has still been filled in.
    mainSite.setRoute (versionPath, { Behaviour::reply, "1.0.2" });
    startUp();

    EXPECT_FALSE (menu->isVisible());
    EXPECT_TRUE (message().contains ("The latest version is: 1.0.2\n"));
}

TEST_F (NewVersionMenuTest, ControlsSitWhereTheNoticePutsThem)
{
    // The bounds are in overlayBounds coordinates (1000 by 767). The controls are centred on x =
    // 500: the title spans 350 to 650, Download 412 to 497 and Later 503 to 588 with a 6 pixel
    // gap, and the stop button spans 390 to 610. The message text is empty because no check has
    // run yet.
    const struct
    {
        const char* id;
        juce::Rectangle<int> bounds;
        const char* text;
    } cases[] = {
        { "title", { 350, 200, 300, 22 }, "New Version Available" },
        { "message", { 200, 230, 600, 150 }, "" },
        { "downloadButton", { 412, 400, 85, 22 }, "Download" },
        { "laterButton", { 503, 400, 85, 22 }, "Later" },
        { "stopButton", { 390, 430, 220, 22 }, "Click here to stop all upgrade reminders" },
    };

    for (const auto& c : cases)
    {
        auto& control = childOf<juce::Component> (*menu, c.id);
        EXPECT_EQ (control.getBounds(), c.bounds) << c.id;

        // Text is compared only for buttons and labels; any other component type is checked for
        // its bounds alone.
        if (auto* asButton = dynamic_cast<juce::Button*> (&control))
            EXPECT_EQ (asButton->getButtonText(), c.text);
        else if (auto* asLabel = dynamic_cast<juce::Label*> (&control))
            EXPECT_EQ (asLabel->getText(), c.text);
    }
}

TEST_F (NewVersionMenuTest, EachWayOutHidesTheNoticeAndStoresItsDay)
{
    // A day code is year * 1000 plus the zero-based day of the year, so today + 100000 used below
    // is the same day a hundred years on, for example 2025345 becoming 2125345.
    const auto today = SettingsFile::todayDayCode();

    const struct
    {
        const char* name;
        std::function<void (NewVersionMenu&)> dismiss;
        std::optional<int> storedDay; // no value: the settings file keeps yesterday's default
        bool asksAgainToday;
        bool asksAgainTomorrow;
    } cases[] = {
        { "Later", [this] (NewVersionMenu&) { button ("laterButton").onClick(); }, today, false, true },
        { "Escape", [] (NewVersionMenu& m) { m.later(); }, today, false, true },
        { "stop reminders", [this] (NewVersionMenu&) { button ("stopButton").onClick(); }, today + 100000, false,
          false },
        { "Download", [this] (NewVersionMenu&) { button ("downloadButton").onClick(); }, std::nullopt, true, true },
    };

    // Each case starts from a freshly created settings file, whose last_dismissed is today - 1, so
    // startUp asks the site and shows the notice every time.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SettingsFile::getSettingsFile().deleteFile();
        SettingsFile::ensureSettingsFile();
        // The menu is hidden first, so the visibility assertion after startUp proves that this
        // round showed it again.
        menu->setVisible (false);
        startUp();
        ASSERT_TRUE (menu->isVisible());

        c.dismiss (*menu);

        EXPECT_FALSE (menu->isVisible());
        const auto stored = SettingsFile::readLastDismissed();
        ASSERT_TRUE (stored.has_value());
        // Later and Escape store today, and the stop button stores today + 100000. Download stores
        // nothing, so the file keeps the default today - 1.
        EXPECT_EQ (*stored, c.storedDay.value_or (today - 1));
        // The value read back must also appear literally as the attribute text in the file.
        EXPECT_TRUE (settingsText().contains ("last_dismissed=\"" + juce::String (*stored) + "\""));

        // Started again today, and on a later day.
        const auto before = mainSite.totalRequests();
        // In these cases a request is made exactly when the stored day is earlier than the
        // checking day. After Download, yesterday < today, so the site is asked and the count
        // rises by 1. After Later, today is not earlier than today, so no request is made.
        EXPECT_EQ (menu->checkForUpdate(), c.asksAgainToday);
        EXPECT_EQ (mainSite.totalRequests() - before, c.asksAgainToday ? 1 : 0);

        // This runs the check directly with tomorrow's day code and the stored day. today + 1
        // passes today, so it asks after Later, but it does not pass today + 100000, so it stays
        // silent after the stop button.
        const auto tomorrow = UpdateCheck::run ({ mainSite.site(), storeSite.site() }, today + 1, stored, "1.0.2");
        EXPECT_EQ (tomorrow.asked, c.asksAgainTomorrow);
    }
}

// When the main site's answer is not a version, the check falls back to the store, which answers
// 1.0.4; Download then opens the product page of whichever site supplied the version.
TEST_F (NewVersionMenuTest, DownloadOpensTheProductPageOfTheSiteThatAnswered)
{
    const struct
    {
        const char* name;
        const char* mainReply;
        juce::String page;
    } cases[] = {
        { "main site", "1.0.3", mainSite.site() + "/product/vellicor/" },
        { "store after the error page", "Oops! Something went wrong", storeSite.site() + "/product/vellicor/" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        opened.clear();
        // The route is replaced in every case, so the second case does not inherit the main site's
        // reply from the first.
        mainSite.setRoute (versionPath, { Behaviour::reply, c.mainReply });
        startUp();
        ASSERT_TRUE (menu->isVisible());

        button ("downloadButton").onClick();

        // Exactly one URL is opened per click, and the click also hides the notice.
        EXPECT_EQ (opened, juce::StringArray (c.page));
        EXPECT_FALSE (menu->isVisible());
    }
}

// With no sites set, nothing is requested, and the product page is only the bare path with no site
// in front of it.
TEST_F (NewVersionMenuTest, NoSiteConfiguredMeansNoRequestAndNoNotice)
{
    NewVersionMenu unconfigured;
    EXPECT_FALSE (unconfigured.checkForUpdate());
    EXPECT_EQ (unconfigured.productPage().toString (false), "/product/vellicor/");
    EXPECT_EQ (mainSite.totalRequests() + storeSite.totalRequests(), 0);
}

TEST_F (NewVersionMenuTest, RendersOverTheScreenBehindIt)
{
    startUp();
    ASSERT_TRUE (menu->isVisible());

    // Over a white screen the veil shows as mid grey and the box as black.
    juce::Image image (juce::Image::ARGB, overlayBounds.getWidth(), overlayBounds.getHeight(), true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        // The menu and its children are painted over an opaque white background, so the veil's
        // transparency shows as grey in the image.
        menu->paintEntireComponent (g, true);
    }
    savePng (image, "new_version_menu");

    // Grey 0x7f means the veil darkens white by half. The samples pin the box's edges: x = 249 is
    // still veil while x = 255 is box, y = 175 and y = 460 are box, and y = 467 below it is veil
    // again.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (100, 100), juce::Colour (0xff7f7f7f)));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (249, 300), juce::Colour (0xff7f7f7f)));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (255, 175), juce::Colours::black));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (745, 460), juce::Colours::black));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (500, 467), juce::Colour (0xff7f7f7f)));
}

} // namespace
} // namespace vellicor
