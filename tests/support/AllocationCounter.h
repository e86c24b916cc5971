#pragma once

#include <cstddef>

/** Counts heap allocations and releases made on the calling thread while an instance is
    alive. The test executable replaces the global operator new and delete to feed it, so
    real-time code can be checked for heap traffic by wrapping a render call in one: a release
    takes the allocator's lock just as an allocation does. */
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    std::size_t allocations() const;
    std::size_t deallocations() const;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

private:
    std::size_t start;
    std::size_t start_of_releases;
};
