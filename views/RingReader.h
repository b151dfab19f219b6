#pragma once

#include "../engine/StereoRingBuffer.h"

#include <atomic>
#include <cmath>
#include <cstdint>

/**
    Copies windows of the analysis history for the views.

    A non-finite sample stays in the ring for many seconds; these copies turn
    every NaN or infinity into 0 so that one bad block cannot poison the
    filters, envelopes and pictures that read the window. The oscilloscope,
    the goniometer and the level meter all copy through here.

    Each copy comes with the rate its samples were recorded at, read from the
    processor's analysisRate during the copy: the writer changes that rate
    only inside StereoRingBuffer::restart(), which starts the history afresh,
    so a window never holds samples of two rates, and the rate that comes
    with it is theirs. The functions return false when a resize or a restart
    overlapped the copy; the caller then skips the frame.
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

/** The n samples ending just before the free-running position end, oldest
    first, and in recordedAt the rate they were recorded at. */
inline bool copyEndingAt (const StereoRingBuffer& ring, const std::atomic<double>& rate, uint32_t end, float* left, float* right, int n, double& recordedAt) noexcept
{
    const auto generation = ring.generation();
    recordedAt = rate.load();
    const bool ok = ring.copyEndingAt (end, left, right, n) && (generation & 1u) == 0 && ring.generation() == generation;
    zeroNonFinite (left, n);
    zeroNonFinite (right, n);
    return ok;
}

/** The newest n samples, oldest first, in recordedAt the rate they were
    recorded at and in recorded how many of the history's newest samples were
    recorded at it, since its start: a copy that reaches back further reads
    the older ones as silence. */
inline bool copyLatest (const StereoRingBuffer& ring, const std::atomic<double>& rate, float* left, float* right, int n, double& recordedAt, int& recorded) noexcept
{
    const auto generation = ring.generation();
    const auto end = ring.writePos.load (std::memory_order_acquire);
    recorded = ring.recordedBefore (end);
    const bool ok = copyEndingAt (ring, rate, end, left, right, n, recordedAt);
    return ok && ring.generation() == generation;
}

/** The newest n samples, oldest first, and in recordedAt the rate they were recorded at. */
inline bool copyLatest (const StereoRingBuffer& ring, const std::atomic<double>& rate, float* left, float* right, int n, double& recordedAt) noexcept
{
    int recorded = 0;
    return copyLatest (ring, rate, left, right, n, recordedAt, recorded);
}
} // namespace RingReader
