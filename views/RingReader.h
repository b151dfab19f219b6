#pragma once

#include "../engine/StereoRingBuffer.h"

#include <cmath>
#include <cstdint>

/**
    Copies windows of the analysis history for the views.

    A non-finite sample stays in the ring for many seconds; these copies turn
    every NaN or infinity into 0 so that one bad block cannot poison the
    filters, envelopes and pictures that read the window. The oscilloscope,
    the goniometer and the level meter all copy through here.

    Both functions return false when a resize of the ring overlapped the copy;
    the caller then skips the frame.
*/
namespace RingReader
{
/** Sets every non-finite value among the n samples to 0. */
inline void zeroNonFinite (float* samples, int n) noexcept
{
    // An unconditional store lets the compiler vectorise the loop.
    for (int i = 0; i < n; ++i)
        samples[i] = std::isfinite (samples[i]) ? samples[i] : 0.0f;
}

/** The n samples ending just before the free-running position end, oldest first. */
inline bool copyEndingAt (const StereoRingBuffer& ring, uint32_t end, float* left, float* right, int n) noexcept
{
    const bool ok = ring.copyEndingAt (end, left, right, n);
    zeroNonFinite (left, n);
    zeroNonFinite (right, n);
    return ok;
}

/** The newest n samples, oldest first. */
inline bool copyLatest (const StereoRingBuffer& ring, float* left, float* right, int n) noexcept
{
    return copyEndingAt (ring, ring.writePos.load (std::memory_order_acquire), left, right, n);
}
} // namespace RingReader
