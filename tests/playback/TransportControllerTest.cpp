// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlaybackTestSupport.h"
#include "playback/TrackPosition.h"

#include <gtest/gtest.h>

namespace vellicor
{
namespace
{

using State = TransportState;
using Buttons = TransportController::Buttons;

// The array is indexed by the state's integer value, so its entries must follow the order of
// TransportState's values; the trace line and the settled-state assertion print these names.
const char* nameOf (State state)
{
    const char* names[] { "NoTrack", "Stopped", "Starting", "Playing", "Pausing", "Paused", "Stopping" };
    return names[(int) state];
}

// The table's five user inputs: the three on-screen buttons and the two keyboard shortcuts. nameOf
// below indexes its array by these values, so the two orders must stay in step.
enum class Action
{
    playButton,
    pauseButton,
    stopButton,
    spaceKey,
    sKey
};

const char* nameOf (Action action)
{
    const char* names[] { "Play button", "Pause button", "Stop button", "Space", "s" };
    return names[(int) action];
}

/** An engine with a pumping "device", driven into each state by the same
    calls a user makes. */
struct Rig
{
    // The engine is prepared for 512-sample blocks at 48 kHz, matching BlockPump's default block
    // size. Every onRewound callback is counted so rows can check that a stop rewound exactly
    // once. The lambda captures this, so a Rig must stay where it was built.
    explicit Rig (const juce::File& track) : trackFile (track)
    {
        engine.prepareToPlay (512, 48000.0);
        engine.setDevice ("test", 48000.0);
        engine.getController().onRewound = [this] { ++rewinds; };
    }

    // Each state is reached by the same cumulative path: load, play, wait for Playing, then stop
    // or pause, then wait for Paused. It returns as soon as the requested state holds. The
    // transient states are caught by returning straight after the call, before any dispatch lets
    // the transport's report arrive.
    void driveTo (State state)
    {
        auto& controller = engine.getController();

        if (state == State::NoTrack)
            return;

        // A failed ASSERT here only leaves driveTo, so the caller's check of the starting state is
        // what stops the row.
        ASSERT_EQ (engine.loadTrack (trackFile, {}), PlaybackEngine::LoadResult::loaded);

        if (state == State::Stopped)
            return;

        controller.play();

        if (state == State::Starting)
            return;

        ASSERT_TRUE (test::dispatchUntil ([&] { return controller.getState() == State::Playing; }));
        // Waiting until the position passes 0.05 s proves the pump is really moving the transport.
        // Without it, the later checks that a stop returns to zero, or that a pause keeps the
        // position, would be trivially true.
        ASSERT_TRUE (test::dispatchUntil ([&] { return engine.getPositionSeconds() > 0.05; }));

        if (state == State::Playing)
            return;

        // Stopping is entered from Playing, so this branch must come before the pause.
        if (state == State::Stopping)
        {
            controller.stop();
            return;
        }

        controller.pause();

        if (state == State::Pausing)
            return;

        ASSERT_TRUE (test::dispatchUntil ([&] { return controller.getState() == State::Paused; }));
    }

    // Buttons act only when the controller reports them enabled, as a disabled button cannot be
    // clicked. The keys bypass that check and reach the controller in every state.
    void perform (Action action)
    {
        auto& controller = engine.getController();
        const auto buttons = controller.getButtons();

        switch (action)
        {
            case Action::playButton:  if (buttons.play) controller.play(); break;
            case Action::pauseButton: if (buttons.pause) controller.pause(); break;
            case Action::stopButton:  if (buttons.stop) controller.stop(); break;
            case Action::spaceKey:    controller.playPauseKey(); break;
            case Action::sKey:        controller.stopKey(); break;
        }
    }

    juce::File trackFile;
    PlaybackEngine engine;
    test::BlockPump pump { engine };
    int rewinds = 0;
};

struct Row
{
    State from;
    Action action;
    State settled; // once the transport's reports have arrived
};

// Expected button patterns, written in the aggregate order of Buttons' fields.
const Buttons noButtons { false, false, false };
const Buttons playOnly { true, false, false };
const Buttons playingButtons { false, true, true };
const Buttons pausedButtons { true, false, true };

// Every state other than NoTrack, Playing and Paused expects only Play enabled; this includes
// Stopped and the three transient states.
Buttons buttonsIn (State state)
{
    switch (state)
    {
        case State::NoTrack: return noButtons;
        case State::Playing: return playingButtons;
        case State::Paused:  return pausedButtons;
        default:             return playOnly;
    }
}

TEST (TransportTable, EveryButtonAndKeyInEveryState)
{
    test::TemporaryFolder folder;
    const auto track = test::writeToneFile (folder["tone.wav"], 48000.0, 2, 20.0);

    // 7 states by 5 actions gives 35 rows, each naming the state the controller reaches once
    // pending messages are handled.
    const Row rows[] {
        { State::NoTrack, Action::playButton, State::NoTrack },
        { State::NoTrack, Action::pauseButton, State::NoTrack },
        { State::NoTrack, Action::stopButton, State::NoTrack },
        { State::NoTrack, Action::spaceKey, State::NoTrack },
        { State::NoTrack, Action::sKey, State::NoTrack },

        { State::Stopped, Action::playButton, State::Playing },
        { State::Stopped, Action::pauseButton, State::Stopped },
        { State::Stopped, Action::stopButton, State::Stopped },
        { State::Stopped, Action::spaceKey, State::Playing },
        { State::Stopped, Action::sKey, State::Stopping }, // nothing to stop: no report comes

        { State::Starting, Action::playButton, State::Playing },
        { State::Starting, Action::pauseButton, State::Playing },
        { State::Starting, Action::stopButton, State::Playing },
        { State::Starting, Action::spaceKey, State::Playing },
        { State::Starting, Action::sKey, State::Stopped },

        { State::Playing, Action::playButton, State::Playing },
        { State::Playing, Action::pauseButton, State::Paused },
        { State::Playing, Action::stopButton, State::Stopped },
        { State::Playing, Action::spaceKey, State::Paused },
        { State::Playing, Action::sKey, State::Stopped },

        { State::Pausing, Action::playButton, State::Paused },
        { State::Pausing, Action::pauseButton, State::Paused },
        { State::Pausing, Action::stopButton, State::Stopped },
        { State::Pausing, Action::spaceKey, State::Playing },
        { State::Pausing, Action::sKey, State::Stopped },

        { State::Paused, Action::playButton, State::Playing },
        { State::Paused, Action::pauseButton, State::Paused },
        { State::Paused, Action::stopButton, State::Stopped },
        { State::Paused, Action::spaceKey, State::Playing },
        { State::Paused, Action::sKey, State::Stopped },

        { State::Stopping, Action::playButton, State::Stopped },
        { State::Stopping, Action::pauseButton, State::Paused },
        { State::Stopping, Action::stopButton, State::Stopped },
        { State::Stopping, Action::spaceKey, State::Playing },
        { State::Stopping, Action::sKey, State::Stopped },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (nameOf (row.from)) + " + " + nameOf (row.action) + " -> " + nameOf (row.settled));
        // Each row builds a fresh Rig and engine, so no state or rewind count leaks from one row
        // into the next.
        Rig rig (track);
        rig.driveTo (row.from);
        ASSERT_EQ (rig.engine.getController().getState(), row.from);

        const auto positionBefore = rig.engine.getPositionSeconds();
        const auto rewindsBefore = rig.rewinds;
        rig.perform (row.action);
        // Runs the message loop for 30 ms so the transport's change reports reach the controller
        // before the settled state is checked.
        test::dispatchPending();

        auto& controller = rig.engine.getController();
        // Comparing names rather than enum values makes a failure print readable state names.
        ASSERT_EQ (nameOf (controller.getState()), nameOf (row.settled));
        EXPECT_EQ (controller.getButtons(), buttonsIn (row.settled));
        EXPECT_EQ (rig.engine.getTransport().isPlaying(), row.settled == State::Playing);

        // A row that ends Stopped from any other state must be back at 0.0 s with exactly one new
        // rewind. Stopped to Stopped is left out because its rewind already happened on load.
        if (row.settled == State::Stopped && row.from != State::Stopped)
        {
            EXPECT_EQ (rig.engine.getPositionSeconds(), 0.0);
            EXPECT_EQ (rig.rewinds, rewindsBefore + 1);
        }

        // A pause may keep or advance the position but never move it back.
        if (row.settled == State::Paused)
            EXPECT_GE (rig.engine.getPositionSeconds(), positionBefore);

        // Settling in Playing must also mean real progress: more than 0.05 s beyond the position
        // before the action.
        if (row.settled == State::Playing)
            EXPECT_TRUE (test::dispatchUntil ([&] { return rig.engine.getPositionSeconds() > positionBefore + 0.05; }));
    }
}

} // namespace
} // namespace vellicor

namespace vellicor
{
namespace
{

// A 0.3 s tone, 14400 frames at 48 kHz, runs out shortly after driveTo sees it playing. The
// controller must then stop by itself and rewind.
TEST (TransportTable, PlayingToTheEndStopsAtZero)
{
    test::TemporaryFolder folder;
    Rig rig (test::writeToneFile (folder["short.wav"], 48000.0, 2, 0.3));
    rig.driveTo (State::Playing);

    auto& controller = rig.engine.getController();
    ASSERT_TRUE (test::dispatchUntil ([&] { return controller.getState() == State::Stopped; }));
    EXPECT_EQ (controller.getButtons(), playOnly);
    EXPECT_EQ (rig.engine.getPositionSeconds(), 0.0);
    // At zero the position text must read all zeros in its minutes, seconds and milliseconds
    // fields.
    EXPECT_EQ (TrackPosition::fromSeconds (rig.engine.getPositionSeconds()).toText(), "00:00:000");
    EXPECT_EQ (rig.rewinds, 2); // on load and at the end

    // A later play starts again from the top.
    controller.playPauseKey();
    EXPECT_TRUE (test::dispatchUntil ([&] { return controller.getState() == State::Playing; }));
}

} // namespace
} // namespace vellicor
