// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace vellicor
{

/** The player's states. Starting, Pausing and Stopping wait for the
    transport to report that it has started or stopped. */
enum class TransportState : int32_t
{
    NoTrack,  // nothing loaded yet; the callback outputs nothing of its own
    Stopped,  // a track is loaded, stopped at position 0
    Starting, // start asked of the transport, waiting for it to play
    Playing,
    Pausing,  // stop asked in order to pause
    Paused,   // stopped, position kept
    Stopping  // stop asked in order to stop
};

} // namespace vellicor
