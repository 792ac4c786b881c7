// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vellicor::test
{

/** Counts calls to the global operator new (any thread) while it exists.
    The replacement operators live in AllocationCounter.cpp and are linked
    into every test executable that uses this class. */
class AllocationCounter
{
public:
    AllocationCounter() noexcept;

    /** Allocations made since construction. */
    std::size_t count() const noexcept;

    static std::size_t totalAllocations() noexcept;

    /** From now on, also counts per thread the allocations whose call to
        operator new comes from code between `begin` and `end` (a loaded
        module's code, such as a plugin's, apart from its host's). */
    static void watchCallers (std::uintptr_t begin, std::uintptr_t end) noexcept;

    /** Allocations of the watched code made so far by the calling thread. */
    static std::size_t watchedAllocationsOnThisThread() noexcept;

private:
    std::size_t startCount;
};

} // namespace vellicor::test
