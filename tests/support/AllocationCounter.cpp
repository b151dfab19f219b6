/*
 * Counts the C allocation calls one thread makes while a Region is alive. The replacements for
 * malloc and its relatives note each call, then forward to glibc's own __libc_ entry points. The
 * flag and counter are thread-local, so other threads' allocations leave the count alone and no
 * locking is needed.
 */
#include "AllocationCounter.h"

#include <cerrno>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VARNEL_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VARNEL_COUNT_ALLOCATIONS 0
#endif
#endif

#ifndef VARNEL_COUNT_ALLOCATIONS
#define VARNEL_COUNT_ALLOCATIONS 1
#endif

namespace
{
thread_local bool measuring = false;
thread_local int counted = 0;

void note() noexcept
{
    // Runs inside malloc itself, so it must not allocate: that would re-enter the replacements.
    if (measuring)
        ++counted;
}
} // namespace

#if VARNEL_COUNT_ALLOCATIONS
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);

    void* malloc (size_t size) noexcept
    {
        note();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size) noexcept
    {
        note();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, size_t size) noexcept
    {
        // Counts as one call even when the block is resized in place.
        note();
        return __libc_realloc (p, size);
    }

    void* memalign (size_t alignment, size_t size) noexcept
    {
        note();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size) noexcept
    {
        note();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** p, size_t alignment, size_t size) noexcept
    {
        note();
        *p = __libc_memalign (alignment, size);
        return *p != nullptr ? 0 : ENOMEM;
    }
}
#endif

namespace allocationcounter
{
bool supported() noexcept
{
    return VARNEL_COUNT_ALLOCATIONS != 0;
}

Region::Region() noexcept
{
    // Regions on one thread must not overlap: a second would zero the first's count, and its end
    // would stop the measuring.
    counted = 0;
    measuring = true;
}

Region::~Region()
{
    measuring = false;
}

int Region::allocations() const noexcept
{
    return counted;
}
} // namespace allocationcounter
