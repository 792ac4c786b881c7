// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainScreenTestSupport.h"

#include "playback/PlaybackTestSupport.h"
#include "settings/SettingsFile.h"

namespace vellicor
{
namespace
{

using namespace screentest;

// Unlike the key-map test's helper, this keeps the character as the key code. It is only called
// with lower-case letters and digits, where the two agree.
juce::KeyPress typed (juce::juce_wchar character)
{
    return juce::KeyPress ((int) character, juce::ModifierKeys(), character);
}

// Bare Space and Escape presses, shared by every test here.
const juce::KeyPress space { juce::KeyPress::spaceKey, juce::ModifierKeys(), ' ' };
const juce::KeyPress escape { juce::KeyPress::escapeKey, juce::ModifierKeys(), 0 };

/** Stands in for the audio device: runs the screen's audio callback from a
    thread of its own, faster than real time. */
class ScreenPump : private juce::Thread
{
public:
    // The screen is prepared for 512-sample blocks at 44.1 kHz before the thread starts, so the
    // first getNextAudioBlock already sees a prepared screen.
    explicit ScreenPump (MainContentComponent& screenToRun)
        : juce::Thread ("Screen pump"), screen (screenToRun)
    {
        screen.prepareToPlay (512, 44100.0);
        startThread();
    }

    // Gives run up to 2000 ms to notice threadShouldExit. The pump must be destroyed before the
    // screen it references.
    ~ScreenPump() override { stopThread (2000); }

private:
    // Reuses one stereo 512-sample buffer. Each block is about 11.6 ms of audio at 44.1 kHz (512 /
    // 44100), but the loop waits only about 1 ms between blocks, so playback runs faster than real
    // time.
    void run() override
    {
        juce::AudioBuffer<float> buffer (2, 512);

        while (! threadShouldExit())
        {
            screen.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, buffer.getNumSamples()));
            wait (1);
        }
    }

    // Not owned: the test that creates the pump keeps the screen alive.
    MainContentComponent& screen;
};

class MainScreenKeysTest : public MainScreenTest
{
protected:
    // Lists the visible overlays in a fixed order (launch, export, analyzer, settings, notice,
    // agreement), not in stacking order, so the expected lists can be written in that order.
    std::vector<juce::String> visibleOverlays() const
    {
        std::vector<juce::String> visible;

        for (auto* id : { "launchScreen", "exportTrack", "offlineAnalyzer", "settingsMenu", "newVersionMenu", "eula" })
            if (child (id).isVisible())
                visible.push_back (id);

        return visible;
    }

    bool enabled (const char* id) const { return child (id).isEnabled(); }
};

TEST_F (MainScreenKeysTest, EscapeClosesOneOverlayAtATimeButNeverTheAgreement)
{
    // An old dismissal, so that the update notice's own one can be told apart.
    SettingsFile::writeLastDismissed (2000000);

    // Opens all six overlays at once, so every Escape has something above the agreement to close.
    for (auto* id : { "launchScreen", "exportTrack", "offlineAnalyzer", "settingsMenu", "newVersionMenu", "eula" })
        child (id).setVisible (true);

    using Visible = std::vector<juce::String>;
    // Each press removes the first visible overlay in Escape's order. The sixth press leaves the
    // agreement in place.
    const std::vector<Visible> afterEachEscape {
        { "exportTrack", "offlineAnalyzer", "settingsMenu", "newVersionMenu", "eula" },
        { "offlineAnalyzer", "settingsMenu", "newVersionMenu", "eula" },
        { "settingsMenu", "newVersionMenu", "eula" },
        { "newVersionMenu", "eula" },
        { "eula" },
        { "eula" },
    };

    // keyPressed must return true every time, including the sixth press, which changes nothing.
    for (size_t press = 0; press < afterEachEscape.size(); ++press)
    {
        EXPECT_TRUE (screen->keyPressed (escape));
        EXPECT_EQ (visibleOverlays(), afterEachEscape[press]) << "after Escape number " << press + 1;

        // Only dismissing the notice (the fifth Escape) remembers the day, as
        // its "Later" button does.
        const auto expectedDismissal = press >= 4 ? SettingsFile::todayDayCode() : 2000000;
        // press counts from zero, so the fifth press and the sixth both expect today's day code,
        // because the dismissal written by the fifth press is kept.
        EXPECT_EQ (SettingsFile::readLastDismissed(), std::optional<int> (expectedDismissal)) << "after Escape number " << press + 1;
    }
}

TEST_F (MainScreenKeysTest, EscapeHidesTheLaunchScreenBeneathTheAgreement)
{
    // The launch screen is already showing on a fresh screen, so no setup is needed to open it.
    ASSERT_TRUE (child ("launchScreen").isVisible());
    child ("eula").setVisible (true);
    child ("settingsMenu").setVisible (true);

    // Escape takes the launch screen first even though the agreement is stacked above it, and it
    // leaves the settings overlay for the next press.
    screen->keyPressed (escape);
    EXPECT_EQ (visibleOverlays(), (std::vector<juce::String> { "settingsMenu", "eula" }));

    // Letters and Escape with a modifier leave the overlays alone.
    for (const auto& key : { juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0),
                             typed ('x'), typed ('a') })
        EXPECT_TRUE (screen->keyPressed (key));

    // Neither the shifted Escape nor the letters closed anything, even though each keyPressed
    // returned true.
    EXPECT_EQ (visibleOverlays(), (std::vector<juce::String> { "settingsMenu", "eula" }));
}

TEST_F (MainScreenKeysTest, SpaceAndSDriveTheTransportWhateverIsOpen)
{
    test::TemporaryFolder folder;
    // A three-second stereo tone at 44.1 kHz gives the transport something to play and to stop.
    const auto track = test::writeToneFile (folder["tone.wav"], 44100.0, 2, 3.0);
    // Without audio callbacks the transport would not move, so its buttons would never change
    // state.
    ScreenPump pump (*screen);

    // No track: nothing to play, no button comes alive.
    screen->keyPressed (space);
    screen->keyPressed (typed ('s'));
    // Runs the queued messages, so any change that Space or s caused without a track would show on
    // the buttons.
    test::dispatchPending();

    for (auto* id : { "play", "pause", "stop" })
        EXPECT_FALSE (enabled (id)) << id;

    screen->loadTrack (track);
    // Loading completes through the message loop, so the test waits until play becomes enabled.
    ASSERT_TRUE (test::dispatchUntil ([this] { return enabled ("play"); }));

    // The settings overlay and the agreement do not block the transport keys.
    child ("settingsMenu").setVisible (true);
    child ("eula").setVisible (true);

    // Space plays even with two overlays open. Playing is seen when pause becomes enabled and play
    // disabled.
    screen->keyPressed (space);
    ASSERT_TRUE (test::dispatchUntil ([this] { return enabled ("pause"); })) << "Space plays";
    EXPECT_FALSE (enabled ("play"));
    EXPECT_TRUE (enabled ("stop"));

    screen->keyPressed (space);
    ASSERT_TRUE (test::dispatchUntil ([this] { return enabled ("play"); })) << "Space pauses";
    EXPECT_FALSE (enabled ("pause"));
    EXPECT_TRUE (enabled ("stop"));

    // An upper-case S is another key.
    screen->keyPressed (juce::KeyPress ('s', juce::ModifierKeys::shiftModifier, 'S'));
    // Stop stays enabled after Shift+S, which shows that the shifted key was ignored.
    test::dispatchPending();
    EXPECT_TRUE (enabled ("stop"));

    // A bare s stops playback: stop becomes disabled, play enabled, and the position label returns
    // to zero.
    screen->keyPressed (typed ('s'));
    ASSERT_TRUE (test::dispatchUntil ([this] { return ! enabled ("stop"); })) << "s stops";
    EXPECT_TRUE (enabled ("play"));
    EXPECT_EQ (dynamic_cast<juce::Label&> (child ("position")).getText(), "00:00:000");

    // None of the transport keys closed an overlay, and loading the track left the launch screen
    // showing.
    EXPECT_EQ (visibleOverlays(), (std::vector<juce::String> { "launchScreen", "settingsMenu", "eula" }));
}

// keyPressed returns true for every key, including ones with no command, and the screen asks for
// keyboard focus.
TEST_F (MainScreenKeysTest, EveryKeyIsTakenEvenThoseThatDoNothing)
{
    for (const auto& key : { typed ('q'), typed ('1'), typed ('b'), typed ('e'), space, escape })
        EXPECT_TRUE (screen->keyPressed (key)) << key.getTextDescription();

    EXPECT_TRUE (screen->getWantsKeyboardFocus());
}

} // namespace
} // namespace vellicor
