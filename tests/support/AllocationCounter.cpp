#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
    thread_local int active_counters = 0;
    thread_local std::size_t allocations_on_thread = 0;
    thread_local std::size_t deallocations_on_thread = 0;

    void* allocate (std::size_t size)
    {
        if (active_counters > 0)
            ++allocations_on_thread;

        if (void* memory = std::malloc (size == 0 ? 1 : size))
            return memory;

        throw std::bad_alloc();
    }

    void* allocate_aligned (std::size_t size, std::align_val_t alignment)
    {
        if (active_counters > 0)
            ++allocations_on_thread;

        const auto align = static_cast<std::size_t> (alignment);
        const auto rounded = (size + align - 1) / align * align;

        if (void* memory = std::aligned_alloc (align, rounded == 0 ? align : rounded))
            return memory;

        throw std::bad_alloc();
    }

    void release (void* memory) noexcept
    {
        if (memory != nullptr && active_counters > 0)
            ++deallocations_on_thread;

        std::free (memory);
    }
}

AllocationCounter::AllocationCounter() : start (allocations_on_thread), start_of_releases (deallocations_on_thread)
{
    ++active_counters;
}

AllocationCounter::~AllocationCounter() { --active_counters; }
std::size_t AllocationCounter::allocations() const { return allocations_on_thread - start; }
std::size_t AllocationCounter::deallocations() const { return deallocations_on_thread - start_of_releases; }

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocate_aligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocate_aligned (size, alignment); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}

void operator delete (void* memory) noexcept { release (memory); }
void operator delete[] (void* memory) noexcept { release (memory); }
void operator delete (void* memory, std::size_t) noexcept { release (memory); }
void operator delete[] (void* memory, std::size_t) noexcept { release (memory); }
void operator delete (void* memory, std::align_val_t) noexcept { release (memory); }
void operator delete[] (void* memory, std::align_val_t) noexcept { release (memory); }
void operator delete (void* memory, std::size_t, std::align_val_t) noexcept { release (memory); }
void operator delete[] (void* memory, std::size_t, std::align_val_t) noexcept { release (memory); }
