#pragma once

#include <atomic>
#include <cstddef>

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

private:
    std::size_t startCount;
};

} // namespace vellicor::test
