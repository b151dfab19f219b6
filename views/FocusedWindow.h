#pragma once

#include "FocusBands.h"
#include "RingReader.h"

#include <atomic>
#include <cstdint>
#include <vector>

/**
    Copies the newest window of the analysis history narrowed to the focused
    band, for the views that measure a window every frame: the goniometer and
    the level meter.

    The band filters carry no state from one frame to the next. Each copy also
    reads the pre-roll that comes just before the window and starts the
    filters from zero there, so that their start has died away when the
    window begins (FocusBands::preRollFor) and what the window holds is the
    band's signal, not the filters' transient. Window and pre-roll are read
    together, at the rate they were recorded at (RingReader).
*/
class FocusedWindow
{
public:
    /** Copies the newest n samples of each channel, oldest first, narrowed to
        the focus band; focus 0 copies them as they are. rate is the rate the
        history is recorded at, read with the copy. Returns false when a resize
        or a restart of the history overlapped the copy; the caller then skips
        the frame. */
    bool copyLatest (const StereoRingBuffer& ring, const std::atomic<double>& rate, float* left, float* right, int n, int focus) noexcept
    {
        const auto generation = ring.generation();
        const uint32_t end = ring.writePos.load (std::memory_order_acquire);
        double recordedAt = 0.0;
        if (!RingReader::copyEndingAt (ring, rate, end, left, right, n, recordedAt))
            return false;

        if (focus != 0)
        {
            const int preRoll = FocusBands::preRollFor (recordedAt, focus);
            if (!RingReader::copyEndingAt (ring, rate, end - (uint32_t) n, preRollLeft.data(), preRollRight.data(), preRoll, recordedAt))
                return false;

            FocusBands::filterStereo (left, right, n, focus, FocusBands::coefficients (recordedAt), preRollLeft.data(), preRollRight.data(), preRoll);
        }

        return ring.generation() == generation;
    }

private:
    std::vector<float> preRollLeft = std::vector<float> ((size_t) FocusBands::maxPreRoll);
    std::vector<float> preRollRight = std::vector<float> ((size_t) FocusBands::maxPreRoll);
};
