/*
 * Replaces the global allocation functions so that AllocationCounter instances can count heap
 * allocations and releases made on their own thread. Counting happens only while at least one
 * counter is alive on the thread. Each counter takes a snapshot of the thread's totals when built
 * and reports the difference. On glibc builds without a sanitizer, malloc, calloc and realloc are
 * replaced as well; operator new then counts through malloc rather than itself, so each allocation
 * is counted once.
 */
#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
    // The number of counters alive on this thread; nested counters all see the same increments,
    // each measured from its own start.
    thread_local int active_counters = 0;
    thread_local std::size_t allocations_on_thread = 0;
    thread_local std::size_t deallocations_on_thread = 0;

    void count_allocation() noexcept
    {
        if (active_counters > 0)
            ++allocations_on_thread;
    }
}

// GCC announces a sanitizer with a macro, clang only through __has_feature.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
 #define ORVESSANDRE_SANITIZED 1
#elif defined(__has_feature)
 #if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
  #define ORVESSANDRE_SANITIZED 1
 #endif
#endif

#if defined(__GLIBC__) && ! defined(ORVESSANDRE_SANITIZED)
// The framework's own buffers take their memory from malloc, calloc and realloc directly, not
// through operator new, so the C allocator is counted too. Sanitizer builds bring their own
// allocator and keep theirs; there only operator new is counted.
extern "C"
{
    // glibc's underlying entry points; the replacements forward to these, since calling malloc
    // from malloc would recurse.
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);

    void* malloc (std::size_t size) noexcept
    {
        count_allocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size) noexcept
    {
        count_allocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* memory, std::size_t size) noexcept
    {
        count_allocation();
        return __libc_realloc (memory, size);
    }
}
 #define ORVESSANDRE_COUNTS_C_ALLOCATIONS 1
#else
 #define ORVESSANDRE_COUNTS_C_ALLOCATIONS 0
#endif

namespace
{
    void* allocate (std::size_t size)
    {
        // When the replaced malloc already counts, counting here as well would count each new
        // twice.
        if (! ORVESSANDRE_COUNTS_C_ALLOCATIONS)
            count_allocation();

        // A zero-byte request still needs a unique non-null pointer, which malloc(0) need not
        // give, so one byte is asked for.
        if (void* memory = std::malloc (size == 0 ? 1 : size))
            return memory;

        throw std::bad_alloc();
    }

    void* allocate_aligned (std::size_t size, std::align_val_t alignment)
    {
        count_allocation();

        const auto align = static_cast<std::size_t> (alignment);
        // aligned_alloc needs a size that is a multiple of the alignment, so the size is rounded
        // up: 100 bytes at 64 become 128, and 0 becomes one alignment.
        const auto rounded = (size + align - 1) / align * align;

        if (void* memory = std::aligned_alloc (align, rounded == 0 ? align : rounded))
            return memory;

        throw std::bad_alloc();
    }

    void release (void* memory) noexcept
    {
        // Only operator delete counts releases; free is not replaced, so memory handed straight to
        // free goes uncounted.
        if (memory != nullptr && active_counters > 0)
            ++deallocations_on_thread;

        std::free (memory);
    }
}

// Takes both thread totals before becoming active, so a new counter's counts start at zero.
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
    // The nothrow forms turn allocate's bad_alloc into a null result.
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}

// Every delete form ends in release, whatever size or alignment it is given, because both
// allocation paths take memory that free accepts.
void operator delete (void* memory) noexcept { release (memory); }
void operator delete[] (void* memory) noexcept { release (memory); }
void operator delete (void* memory, std::size_t) noexcept { release (memory); }
void operator delete[] (void* memory, std::size_t) noexcept { release (memory); }
void operator delete (void* memory, std::align_val_t) noexcept { release (memory); }
void operator delete[] (void* memory, std::align_val_t) noexcept { release (memory); }
void operator delete (void* memory, std::size_t, std::align_val_t) noexcept { release (memory); }
void operator delete[] (void* memory, std::size_t, std::align_val_t) noexcept { release (memory); }
