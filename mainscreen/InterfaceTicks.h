// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace vellicor
{

/** The tick counters of the main screen's 60 Hz timer. Each counts up by one
    per tick and wraps after its last value; a job runs on the ticks where its
    counter is 0, so all of them run on the very first tick:

    - the device poll and status line: 60-counter, once a second;
    - the position display: 3-counter, 20 times a second;
    - the loudness readouts: the first 6-counter, 10 times a second;
    - the hover help line: the second 6-counter, 10 times a second.

    The seek bar and the meter geometry run on every tick. */
class InterfaceTicks
{
public:
    int positionTick = 0; // 0 .. 2
    int readoutTick = 0;  // 0 .. 5
    int helpLineTick = 0; // 0 .. 5
    int deviceTick = 0;   // 0 .. 59

    /** The last step of every tick. */
    void advance() noexcept;
};

} // namespace vellicor
