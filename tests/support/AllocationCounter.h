#pragma once

#include <cstddef>

/** Counts heap allocations made on the calling thread while an instance is alive.
    The test executable replaces the global operator new to feed it, so real-time code can be
    checked for allocations by wrapping a render call in one. */
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    std::size_t allocations() const;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

private:
    std::size_t start;
};
