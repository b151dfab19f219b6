#pragma once

/**
    Counts heap allocations (malloc, calloc, realloc, and so operator new)
    made by the current thread inside a measured region.

    Linking this file replaces malloc's family in the test executable with
    counting versions that pass through to the C library. Under a sanitizer,
    which brings its own allocator, nothing is replaced and supported() is
    false.
*/
namespace allocationcounter
{
/** True when allocations can be counted in this build. */
bool supported() noexcept;

/** Counts the current thread's allocations while it is alive. */
class Region
{
public:
    Region() noexcept;
    ~Region();

    Region (const Region&) = delete;
    Region& operator= (const Region&) = delete;

    /** Allocations so far in this region. */
    int allocations() const noexcept;
};
} // namespace allocationcounter
