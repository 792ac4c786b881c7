// SPDX-License-Identifier: GPL-3.0-or-later
#include "StateHandoff.h"

namespace vellicor
{

void StateHandoff::load (const ParameterSet& values, HostParameters& parameters)
{
    const std::lock_guard<std::mutex> oneLoadAtATime (loadMutex);

    // The set is in place before the count says a load is under way.
    slots[(size_t) writing] = values;
    writing = middle.exchange (writing | freshFlag) & slotMask;
    loads.fetch_add (1);

    parameters.write (values);
    loads.fetch_add (1);
}

const ParameterSet& StateHandoff::newestLoaded() noexcept
{
    if ((middle.load() & freshFlag) != 0)
        reading = middle.exchange (reading) & slotMask;

    return slots[(size_t) reading];
}

ParameterSet StateHandoff::read (const HostParameters& parameters) noexcept
{
    const auto before = loads.load();

    if ((before & 1u) != 0)
        return newestLoaded();

    // A parameter written by a load that began meanwhile comes after the
    // count went up: a read that may have seen it sees the new count too.
    auto values = parameters.read();

    if (loads.load() != before)
        return newestLoaded();

    return values;
}

} // namespace vellicor
