// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TransportState.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <functional>

namespace vellicor
{

/** The player's state machine over a transport: the play, pause and stop
    buttons and keys, and the transport's own start and stop reports.

    Lives on the message thread; the state is also read by the audio thread.
    The display follows through the two callbacks: onButtonsChanged when the
    enabled states of Play, Pause and Stop change, onRewound when the player
    went back to position 0 (position text "00:00:000", seek bar at 0). */
class TransportController : private juce::ChangeListener
{
public:
    struct Buttons
    {
        bool play = false;
        bool pause = false;
        bool stop = false;

        bool operator== (const Buttons& other) const noexcept
        {
            return play == other.play && pause == other.pause && stop == other.stop;
        }
    };

    explicit TransportController (juce::AudioTransportSource& transportToControl);
    ~TransportController() override;

    TransportState getState() const noexcept { return state.load (std::memory_order_relaxed); }
    Buttons getButtons() const noexcept { return buttons; }

    void play();
    void pause();
    void stop();
    void playPauseKey();
    void stopKey();

    void changeState (TransportState newState);

    /** A track was just handed to the transport: NoTrack, then Stopped. */
    void trackLoaded();

    /** Follows the transport after it broadcast a change. */
    void transportChanged();

    std::function<void()> onButtonsChanged;
    std::function<void()> onRewound;

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void setState (TransportState newState) noexcept { state.store (newState, std::memory_order_relaxed); }
    void setButtons (bool play, bool pause, bool stop);

    juce::AudioTransportSource& transport;
    std::atomic<TransportState> state { TransportState::NoTrack };
    Buttons buttons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransportController)
};

} // namespace vellicor
