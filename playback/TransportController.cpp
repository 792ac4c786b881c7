// SPDX-License-Identifier: GPL-3.0-or-later
#include "TransportController.h"

namespace vellicor
{

TransportController::TransportController (juce::AudioTransportSource& transportToControl)
    : transport (transportToControl)
{
    transport.addChangeListener (this);
}

TransportController::~TransportController()
{
    transport.removeChangeListener (this);
}

void TransportController::play()
{
    // A second play while the transport has not yet reported its start does nothing.
    if (getState() == TransportState::Starting)
        return;

    // Only the state is stored here; the buttons keep their states until transportChanged sees the
    // transport playing and switches to Playing.
    setState (TransportState::Starting);
    transport.start();
}

void TransportController::pause()
{
    if (getState() == TransportState::Pausing)
        return;

    setState (TransportState::Pausing);
    transport.stop();
}

void TransportController::stop()
{
    const auto current = getState();

    // A paused transport has already stopped, so the player goes straight to Stopped, which
    // rewinds. Any other state except Stopping asks the transport to stop and waits for its
    // report.
    if (current == TransportState::Paused)
    {
        changeState (TransportState::Stopped);
    }
    else if (current != TransportState::Stopping)
    {
        setState (TransportState::Stopping);
        transport.stop();
    }
}

void TransportController::playPauseKey()
{
    // The play/pause key ignores NoTrack and Starting, pauses while Playing, and plays from every
    // other state, including the waiting states Pausing and Stopping.
    switch (getState())
    {
        case TransportState::NoTrack:
        case TransportState::Starting:
            return;
        case TransportState::Playing:
            pause();
            return;
        case TransportState::Stopped:
        case TransportState::Pausing:
        case TransportState::Paused:
        case TransportState::Stopping:
            play();
            return;
    }
}

void TransportController::stopKey()
{
    // The stop key acts like stop() but ignores NoTrack. From Stopped it still goes through
    // Stopping and asks the transport to stop.
    switch (getState())
    {
        case TransportState::NoTrack:
        case TransportState::Stopping:
            return;
        case TransportState::Paused:
            changeState (TransportState::Stopped);
            return;
        case TransportState::Stopped:
        case TransportState::Starting:
        case TransportState::Playing:
        case TransportState::Pausing:
            setState (TransportState::Stopping);
            transport.stop();
            return;
    }
}

void TransportController::changeState (TransportState newState)
{
    // Asking for the current state does nothing, so Stopped is not entered twice and onRewound
    // does not fire again.
    if (newState == getState())
        return;

    setState (newState);

    switch (newState)
    {
        case TransportState::Stopped:
            setButtons (true, false, false);
            transport.setPosition (0.0); // ignored by the transport while its rate is not above 0

            // Lets the display reset the position text and seek bar after the rewind.
            if (onRewound != nullptr)
                onRewound();
            break;

        case TransportState::Starting:
            transport.start();
            break;

        case TransportState::Playing:
            setButtons (false, true, true);
            break;

        case TransportState::Pausing:
        case TransportState::Stopping:
            transport.stop();
            break;

        case TransportState::Paused:
            // Paused enables Play, disables Pause and leaves Stop as it was.
            setButtons (true, false, buttons.stop);
            break;

        case TransportState::NoTrack:
            break;
    }
}

void TransportController::trackLoaded()
{
    // Passing through NoTrack first means the same-state check in changeState can never skip
    // Stopped. Every load therefore rewinds, sets the buttons and fires onRewound, even if the
    // player was already Stopped.
    setState (TransportState::NoTrack);
    changeState (TransportState::Stopped);
}

void TransportController::transportChanged()
{
    const auto current = getState();

    // A stop report turns Playing (for example at the track's end) or Stopping into Stopped, which
    // rewinds. It turns Pausing into Paused and keeps the position; other states ignore it.
    if (! transport.isPlaying())
    {
        if (current == TransportState::Playing || current == TransportState::Stopping)
        {
            changeState (TransportState::Stopped);
        }
        else if (current == TransportState::Pausing)
        {
            setState (TransportState::Paused);
            setButtons (true, false, buttons.stop);
        }
    }
    else if (current != TransportState::Playing)
    {
        setState (TransportState::Playing);
        setButtons (false, true, true);
    }
}

void TransportController::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Reports from any other broadcaster are ignored.
    if (source == &transport)
        transportChanged();
}

void TransportController::setButtons (bool play, bool pause, bool stop)
{
    const Buttons newButtons { play, pause, stop };

    // onButtonsChanged fires only when at least one enabled state really changes.
    if (newButtons == buttons)
        return;

    buttons = newButtons;

    if (onButtonsChanged != nullptr)
        onButtonsChanged();
}

} // namespace vellicor
