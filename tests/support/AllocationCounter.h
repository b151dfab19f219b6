#pragma once

// Counts what one thread allocates, frees and locks inside a MeasuredRegion.
//
// Including this header replaces the global allocation functions, malloc's
// family and pthread_mutex_lock of the whole executable with versions that
// count the calls made on the measuring thread while it is inside a region;
// everything else passes through. Include it in exactly one source file of
// an executable (a second one fails to link).
//
// Under a sanitizer, which brings its own allocator, nothing is replaced and
// VARNEL_COUNT_ALLOCATIONS is 0: tests that need the counts skip then.

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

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

// The counts of the last region, readable after it ends.
std::atomic<int> allocations {0};
std::atomic<int> deallocations {0};
std::atomic<int> locks {0};

/** Counts what the current thread allocates, frees and locks while alive. */
struct MeasuredRegion
{
    MeasuredRegion() noexcept
    {
        allocations = 0;
        deallocations = 0;
        locks = 0;
        measuring = true;
    }

    ~MeasuredRegion() { measuring = false; }
};
} // namespace

#if VARNEL_COUNT_ALLOCATIONS
namespace
{
void noteAllocation() noexcept
{
    if (measuring)
        ++allocations;
}

void noteDeallocation (void* p) noexcept
{
    if (measuring && p != nullptr)
        ++deallocations;
}
} // namespace

extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);

    void* malloc (size_t size) noexcept
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size) noexcept
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, size_t size) noexcept
    {
        noteAllocation();
        return __libc_realloc (p, size);
    }

    void* memalign (size_t alignment, size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** p, size_t alignment, size_t size) noexcept
    {
        noteAllocation();
        *p = __libc_memalign (alignment, size);
        return *p != nullptr ? 0 : ENOMEM;
    }

    void free (void* p) noexcept
    {
        noteDeallocation (p);
        __libc_free (p);
    }

    int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
    {
        // Constant-initialised: no static guard that could lock in turn.
        using Lock = int (*) (pthread_mutex_t*);
        static std::atomic<Lock> real {nullptr};

        if (real.load() == nullptr)
            real = reinterpret_cast<Lock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));

        if (measuring)
            ++locks;

        return real.load() (mutex);
    }
}

namespace
{
void* allocate (std::size_t size, std::size_t alignment = 0) noexcept
{
    noteAllocation();
    if (size == 0)
        size = 1;

    return alignment > alignof (std::max_align_t) ? __libc_memalign (alignment, size) : __libc_malloc (size);
}

void* allocateOrThrow (std::size_t size, std::size_t alignment = 0)
{
    if (void* p = allocate (size, alignment))
        return p;

    throw std::bad_alloc();
}

void release (void* p) noexcept
{
    noteDeallocation (p);
    __libc_free (p);
}
} // namespace

void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateOrThrow (size, (std::size_t) a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateOrThrow (size, (std::size_t) a); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocate (size, (std::size_t) a); }
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocate (size, (std::size_t) a); }

void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
#endif
