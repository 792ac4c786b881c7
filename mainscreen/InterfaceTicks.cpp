// SPDX-License-Identifier: GPL-3.0-or-later
#include "InterfaceTicks.h"

namespace vellicor
{

namespace
{
int next (int counter, int length) noexcept
{
    // Wraps to 0 after length - 1: with length 3 the counter runs 0, 1, 2, 0, 1, ...
    return counter + 1 < length ? counter + 1 : 0;
}
} // namespace

void InterfaceTicks::advance() noexcept
{
    positionTick = next (positionTick, 3);
    readoutTick = next (readoutTick, 6);
    helpLineTick = next (helpLineTick, 6);
    // Called at the end of the timer callback, so each job sees this tick's counters.
    deviceTick = next (deviceTick, 60);
}

} // namespace vellicor
