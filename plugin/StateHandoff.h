// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "HostParameters.h"
#include "params/ParameterSet.h"

#include <array>
#include <atomic>
#include <mutex>

namespace vellicor
{

/** Hands a parameter set that a host loads (a preset, a saved session) to
    the audio thread as one piece.

    The host parameters can only be set one by one, so a block processed
    while they are being set would run a mix of the old set and the new (a
    high master volume with the limiter still off). While load() sets them,
    the audio thread runs with the loaded set itself; read() gives it the
    host parameters' values at any other time. A read of the host parameters that a load overlapped is thrown
    away for the loaded set, so the audio thread sees the old set or the new,
    never a mix.

    read() takes no lock, allocates nothing and never waits: the loaded sets
    pass through three slots (one being written, one the newest, one being
    read), swapped by atomic exchanges. */
class StateHandoff
{
public:
    /** Sets every host parameter to its value in the set (telling the host),
        as one change for the audio thread. Any thread but the audio thread. */
    void load (const ParameterSet& values, HostParameters& parameters);

    /** The set for the next block: the host parameters' values, or the
        loaded set while a load is under way. Only from the thread that
        processes (the audio thread, or prepareToPlay() while no block runs). */
    ParameterSet read (const HostParameters& parameters) noexcept;

private:
    const ParameterSet& newestLoaded() noexcept;

    static constexpr int slotMask = 3;
    static constexpr int freshFlag = 4; // the middle slot holds a set read() has not seen

    std::array<ParameterSet, 3> slots;
    std::atomic<int> middle { 1 };
    int writing = 2; // load()'s own slot
    int reading = 0; // read()'s own slot
    std::atomic<unsigned> loads { 0 }; // odd while a load is under way
    std::mutex loadMutex;              // one load at a time (never taken by read())
};

} // namespace vellicor
