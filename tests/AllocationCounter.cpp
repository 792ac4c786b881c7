// SPDX-License-Identifier: GPL-3.0-or-later
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
// Every replacement operator new adds one here, whatever the thread; relaxed ordering is enough
// because readers only take differences of the tally.
std::atomic<std::size_t> allocations { 0 };
// Both bounds start at zero, so the half-open test in countCaller can match no address until
// watchCallers sets a range.
std::atomic<std::uintptr_t> watchedBegin { 0 }, watchedEnd { 0 };
// Each thread keeps its own tally, so watchedAllocationsOnThisThread sees only the calling
// thread's allocations.
thread_local std::size_t watchedAllocations = 0;

// The range is half-open: with begin 0x1000 and end 0x2000, a caller at 0x1fff is counted and one
// at 0x2000 is not.
void countCaller (const void* caller) noexcept
{
    const auto address = reinterpret_cast<std::uintptr_t> (caller);

    if (address >= watchedBegin.load (std::memory_order_relaxed) && address < watchedEnd.load (std::memory_order_relaxed))
        ++watchedAllocations;
}

void* countedAllocate (std::size_t size)
{
    allocations.fetch_add (1, std::memory_order_relaxed);

    // A zero-byte request still asks malloc for one byte, so operator new returns a usable
    // non-null pointer; a failed malloc turns into std::bad_alloc.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* countedAllocateAligned (std::size_t size, std::align_val_t alignment)
{
    allocations.fetch_add (1, std::memory_order_relaxed);
    const auto align = static_cast<std::size_t> (alignment);
    // aligned_alloc wants a size that is a whole multiple of the alignment, so the size is rounded
    // up: 10 bytes at alignment 64 gives (10 + 63) / 64 * 64 = 64, and 0 bytes is treated as 1,
    // giving 64 as well.
    const std::size_t rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;

    if (void* p = std::aligned_alloc (align, rounded))
        return p;

    throw std::bad_alloc();
}
} // namespace

// Each records its caller first (the code that called operator new).
void* operator new (std::size_t size) { countCaller (__builtin_return_address (0)); return countedAllocate (size); }
void* operator new[] (std::size_t size) { countCaller (__builtin_return_address (0)); return countedAllocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    countCaller (__builtin_return_address (0));
    // The non-throwing forms turn the bad_alloc of countedAllocate into a null return.
    try { return countedAllocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    countCaller (__builtin_return_address (0));
    try { return countedAllocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t alignment)
{
    countCaller (__builtin_return_address (0));
    return countedAllocateAligned (size, alignment);
}
void* operator new[] (std::size_t size, std::align_val_t alignment)
{
    countCaller (__builtin_return_address (0));
    return countedAllocateAligned (size, alignment);
}

// Every block came from malloc or aligned_alloc, and free releases both, so each delete form
// ignores its size and alignment arguments.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

namespace vellicor::test
{

// The total at construction is the baseline that count() subtracts, so allocations made before
// this object existed are not counted.
AllocationCounter::AllocationCounter() noexcept : startCount (totalAllocations()) {}

std::size_t AllocationCounter::count() const noexcept { return totalAllocations() - startCount; }

std::size_t AllocationCounter::totalAllocations() noexcept { return allocations.load (std::memory_order_relaxed); }

void AllocationCounter::watchCallers (std::uintptr_t begin, std::uintptr_t end) noexcept
{
    watchedBegin.store (begin);
    watchedEnd.store (end);
}

// This tally is never reset, not even by watchCallers; a test compares two readings taken on the
// same thread.
std::size_t AllocationCounter::watchedAllocationsOnThisThread() noexcept { return watchedAllocations; }

} // namespace vellicor::test
