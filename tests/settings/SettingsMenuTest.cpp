// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsMenu.h"

#include "lookandfeel/Palette.h"
#include "settings/FakeAudioDeviceType.h"
#include "settings/OverlayTestSupport.h"

namespace vellicor
{
namespace
{

using namespace overlaytest;
using vellicor::testing::FakeAudioDeviceType;

/** The menu over a device manager whose only device type is a fake one,
    opened as the main screen opens its device at start-up. */
struct SettingsMenuRig
{
    // The first field of each fake device is its name and the second its sample rates. The cases
    // below treat Busy Out as a device that fails to open and 192 kHz as a rate Studio Out
    // refuses.
    SettingsMenuRig()
    {
        auto fake = std::make_unique<FakeAudioDeviceType>();
        // The raw pointer is kept after ownership passes to the manager; it is valid while the
        // manager lives.
        type = fake.get();
        type->devices.add ({ "Studio Out", { 44100.0, 48000.0, 96000.0, 192000.0 }, true, 192000.0 });
        type->devices.add ({ "Headphones", { 48000.0 } });
        type->devices.add ({ "Busy Out", { 44100.0 }, false });
        manager.addAudioDeviceType (std::move (fake));

        juce::AudioDeviceManager::AudioDeviceSetup setup;
        setup.outputDeviceName = "Studio Out";
        setup.sampleRate = 44100.0;
        // The device opens with no inputs and two outputs. The false argument means JUCE does not
        // fall back to another device if the setup fails, and an empty error string means Studio
        // Out opened at 44.1 kHz.
        EXPECT_TRUE (manager.initialise (0, 2, nullptr, false, {}, &setup).isEmpty());
        EXPECT_NE (manager.getCurrentAudioDevice(), nullptr);

        menu.stopTimer(); // the tests tick it themselves
        menu.setBounds (overlayBounds);
        menu.setDeviceManager (&manager);
        menu.selectedDeviceName = "Studio Out";
        menu.selectedSampleRate = 44100.0;
        menu.showAlert = [this] (const juce::String& text) { alerts.add (text); };
    }

    // The destructor body runs before any member is destroyed, so the device is closed while the
    // menu and the fake type still exist.
    ~SettingsMenuRig() { manager.closeAudioDevice(); }

    /** One refresh (a full round of ticks), then the changes it posted. */
    void refresh()
    {
        // A refresh is a full round of ticks, so that at least one scan happens (see
        // TheListsRefreshOnceEverySixtyTicks).
        for (int i = 0; i < SettingsMenu::ticksPerRefresh; ++i)
            menu.timerCallback();

        // Running the message loop afterwards delivers any asynchronous updates the ticks posted
        // before the lists are checked.
        settle();
    }

    // The loop runs for 30 ms.
    static void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil (30); }

    juce::ComboBox& list (const char* id) { return childOf<juce::ComboBox> (menu, id); }

    static juce::StringArray items (juce::ComboBox& box)
    {
        juce::StringArray texts;

        for (int i = 0; i < box.getNumItems(); ++i)
            texts.add (box.getItemText (i));

        return texts;
    }

    /** Chooses an entry as the user does. */
    void choose (const char* listId, const juce::String& text)
    {
        auto& box = list (listId);
        // indexOf returns -1 for a missing text; the ASSERT then returns from choose only, not
        // from the test.
        const auto index = items (box).indexOf (text);
        ASSERT_GE (index, 0) << text;
        // The change is sent asynchronously, as a user's selection would be, so settle() runs the
        // loop until the menu's handler has reacted.
        box.setSelectedItemIndex (index, juce::sendNotificationAsync);
        settle();
    }

    juce::String openDevice() const
    {
        auto* device = manager.getCurrentAudioDevice();
        // "(none)" cannot collide with a fake device name, so a missing device shows clearly in
        // comparisons.
        return device == nullptr ? juce::String ("(none)") : device->getName();
    }

    double openRate() const
    {
        auto* device = manager.getCurrentAudioDevice();
        return device == nullptr ? 0.0 : device->getCurrentSampleRate();
    }

    juce::AudioDeviceManager manager;
    FakeAudioDeviceType* type = nullptr;
    SettingsMenu menu;
    juce::StringArray alerts;
};

class SettingsMenuTest : public ::testing::Test,
                         protected SettingsMenuRig
{
};

// rateText drops trailing zeros, so 48000 shows as "48 kHz" and 22050 as "22.05 kHz"; rateFromText
// turns each text back into the exact rate.
TEST_F (SettingsMenuTest, RatesReadAsTheListShowsThem)
{
    const struct
    {
        double rate;
        const char* text;
    } cases[] = {
        { 44100.0, "44.1 kHz" }, { 48000.0, "48 kHz" },   { 88200.0, "88.2 kHz" }, { 96000.0, "96 kHz" },
        { 176400.0, "176.4 kHz" }, { 192000.0, "192 kHz" }, { 22050.0, "22.05 kHz" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (SettingsMenu::rateText (c.rate), c.text);
        EXPECT_DOUBLE_EQ (SettingsMenu::rateFromText (c.text), c.rate) << c.text;
    }
}

// Nothing is listed until the first refresh runs. After it, devices appear in the fake type's
// order and the rates are those of the open Studio Out.
TEST_F (SettingsMenuTest, TheFirstRefreshFillsBothListsWithTheOpenDeviceAndRate)
{
    EXPECT_EQ (list ("deviceList").getNumItems(), 0);
    EXPECT_EQ (list ("rateList").getNumItems(), 0);

    refresh();

    EXPECT_EQ (items (list ("deviceList")), juce::StringArray ({ "Studio Out", "Headphones", "Busy Out" }));
    EXPECT_EQ (list ("deviceList").getText(), "Studio Out");
    EXPECT_EQ (items (list ("rateList")), juce::StringArray ({ "44.1 kHz", "48 kHz", "96 kHz", "192 kHz" }));
    EXPECT_EQ (list ("rateList").getText(), "44.1 kHz");
    EXPECT_EQ (menu.selectedDeviceName, "Studio Out");
    EXPECT_EQ (menu.selectedSampleRate, 44100.0);
    EXPECT_EQ (openDevice(), "Studio Out");
    EXPECT_TRUE (alerts.isEmpty());
}

TEST_F (SettingsMenuTest, TheListsRefreshOnceEverySixtyTicks)
{
    // At 16 ms a tick, the 60 ticks of a refresh span about 960 ms.
    EXPECT_EQ (SettingsMenu::tickMs, 16);
    const auto before = type->scans;

    for (int i = 0; i < 2 * SettingsMenu::ticksPerRefresh + 1; ++i)
        menu.timerCallback();

    // The 121 ticks scan three times, on the first tick and on every 60th after it.
    EXPECT_EQ (type->scans - before, 3); // ticks 0, 60 and 120
}

// A plain TEST builds a new rig for each case, so every case starts from Studio Out at 44.1 kHz
// with a clean alert list.
TEST (SettingsMenuChoiceTest, ChoicesAndWhatTheyLeave)
{
    const struct
    {
        const char* name;
        const char* listId;
        const char* choice;
        const char* alert; // nullptr: none
        const char* deviceAfter;
        double rateAfter;
        const char* selectedDeviceAfter;
        double selectedRateAfterRefresh;
        juce::StringArray ratesShown;
        const char* rateShown;
    } cases[] = {
        { "a faster rate", "rateList", "96 kHz", nullptr, "Studio Out", 96000.0, "Studio Out", 96000.0,
          { "44.1 kHz", "48 kHz", "96 kHz", "192 kHz" }, "96 kHz" },
        { "a device with other rates", "deviceList", "Headphones", nullptr, "Headphones", 48000.0, "Headphones",
          48000.0, { "48 kHz" }, "48 kHz" },
        { "a device that cannot open", "deviceList", "Busy Out", "Error: Unable to set audio device.", "Studio Out",
          44100.0, "Studio Out", 44100.0, { "44.1 kHz", "48 kHz", "96 kHz", "192 kHz" }, "44.1 kHz" },
        { "a rate the device refuses", "rateList", "192 kHz", "Error: Unable to set sample rate.", "Studio Out",
          44100.0, "Studio Out", 44100.0, { "44.1 kHz", "48 kHz", "96 kHz", "192 kHz" }, "44.1 kHz" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SettingsMenuRig r;
        r.refresh();

        r.choose (c.listId, c.choice);

        // On a failed choice, exactly one alert with the given text is raised, and the open device
        // and rate stay as they were.
        EXPECT_EQ (r.alerts, c.alert == nullptr ? juce::StringArray() : juce::StringArray (c.alert));
        EXPECT_EQ (r.openDevice(), c.deviceAfter);
        EXPECT_EQ (r.openRate(), c.rateAfter);
        EXPECT_EQ (r.menu.selectedDeviceName, c.selectedDeviceAfter);

        // After a refresh, the selected rate and both lists follow whatever device is actually
        // open.
        r.refresh();
        EXPECT_EQ (r.menu.selectedSampleRate, c.selectedRateAfterRefresh);
        EXPECT_EQ (r.items (r.list ("rateList")), c.ratesShown);
        EXPECT_EQ (r.list ("rateList").getText(), c.rateShown);
        EXPECT_EQ (r.list ("deviceList").getText(), c.deviceAfter);
    }
}

TEST_F (SettingsMenuTest, APluggedInDeviceJoinsTheListWithTheOpenDeviceStillChosen)
{
    refresh();
    // A new device is inserted ahead of the open one, and a device with an empty name is added at
    // the end, which the expected list shows is left out.
    type->devices.insert (0, { "USB Out", { 48000.0 } });
    type->devices.add ({ "", { 48000.0 } });
    refresh();

    auto& devices = list ("deviceList");
    EXPECT_EQ (items (devices), juce::StringArray ({ "USB Out", "Studio Out", "Headphones", "Busy Out" }));
    // Item IDs run from 1 in list order, so index 3 carries ID 4.
    EXPECT_EQ (devices.getItemId (3), 4) << "ids follow the device order";
    EXPECT_EQ (devices.getText(), "Studio Out");
    EXPECT_EQ (openDevice(), "Studio Out");
    EXPECT_TRUE (alerts.isEmpty());
}

TEST_F (SettingsMenuTest, ARateChangedElsewhereIsFollowed)
{
    refresh();
    // forceRate changes the open device's rate outside the menu; the next refresh must notice it.
    type->lastCreated->forceRate (48000.0);
    refresh();

    EXPECT_EQ (menu.selectedSampleRate, 48000.0);
    EXPECT_EQ (list ("rateList").getText(), "48 kHz");
}

TEST_F (SettingsMenuTest, WithoutAnOpenDeviceTheListsStayAsTheyAre)
{
    refresh();
    // With the device closed, refresh leaves both lists as they were, even though a new device was
    // added meanwhile.
    manager.closeAudioDevice();
    type->devices.add ({ "USB Out", { 48000.0 } });
    refresh();

    EXPECT_EQ (list ("deviceList").getNumItems(), 3);
    EXPECT_EQ (list ("rateList").getText(), "44.1 kHz");
}

/** A device that goes away under the program (a JACK server that quits)
    stays the manager's current device, closed, with a rate of 0: the menu
    keeps the rate it had, so the screen never prepares for 0 Hz. */
TEST_F (SettingsMenuTest, ADeviceGoneUnderTheProgramLeavesTheRateAlone)
{
    refresh();
    auto* device = manager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    // The device stays the manager's current one but is closed, and its rate is forced to 0 to
    // match what the comment above describes.
    device->close();
    type->lastCreated->forceRate (0.0);
    refresh();

    EXPECT_EQ (menu.selectedSampleRate, 44100.0);
    EXPECT_EQ (menu.selectedDeviceName, "Studio Out");
    EXPECT_EQ (list ("rateList").getText(), "44.1 kHz");
}

TEST_F (SettingsMenuTest, LayoutTextsAndClose)
{
    menu.setVisible (true);

    // The bounds are in overlayBounds coordinates; rows 140 and 170 pair each caption with its
    // list.
    const struct
    {
        const char* id;
        juce::Rectangle<int> bounds;
        juce::String text;
    } cases[] = {
        { "title", { 350, 75, 300, 22 }, "Settings" },
        { "deviceCaption", { 250, 140, 100, 22 }, "Audio Device" },
        { "deviceList", { 360, 140, 300, 22 }, {} },
        { "rateCaption", { 250, 170, 100, 22 }, "Sample Rate" },
        { "rateList", { 360, 170, 125, 22 }, {} },
        { "shortcuts", { 100, 205, 800, 140 },
          "Keyboard Shortcuts\nspacebar - play/pause, s - stop\ne - export track, a - analyze track\n"
          "b - bypass, 1:6 - memories A to F\nc - copy parameters, v - paste parameters\nesc - exit menu" },
        { "versionLine", { 200, 400, 600, 22 }, "Vellicor 1.0.2" },
        { "closeButton", { 458, 510, 85, 22 }, "Close" },
    };

    for (const auto& c : cases)
    {
        auto& control = childOf<juce::Component> (menu, c.id);
        EXPECT_EQ (control.getBounds(), c.bounds) << c.id;

        if (auto* asButton = dynamic_cast<juce::Button*> (&control))
            EXPECT_EQ (asButton->getButtonText(), c.text);
        else if (auto* asLabel = dynamic_cast<juce::Label*> (&control))
            EXPECT_EQ (asLabel->getText(), c.text) << c.id;
    }

    // A refresh fills the lists before rendering, so (362, 142), just inside the device list at
    // (360, 140), shows the control colour, matched within a tolerance of 3.
    refresh();
    const auto image = render (menu);
    savePng (image, "settings_menu");
    EXPECT_TRUE (coloursMatch (image.getPixelAt (5, 5), juce::Colour::fromString (palette::backgroundColour)));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (362, 142), juce::Colour::fromString (palette::controlColour), 3));

    // The click handler is called directly, which hides the menu without any mouse event.
    childOf<juce::Button> (menu, "closeButton").onClick();
    EXPECT_FALSE (menu.isVisible());
}

} // namespace
} // namespace vellicor
