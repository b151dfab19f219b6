#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

/**
    Lock-free stereo history of the analysed signal.

    One writer (the audio thread, or the capture thread while system audio is
    captured) appends blocks; readers on the message thread copy windows that
    end at the write position. The sample written k samples ago sits at index
    (writePos - 1 - k) & mask.

    prepare() may run on a host's thread while the editor reads. The storage
    is kept when the size does not change; the storage a resize replaces is
    freed only once no reader is inside a copy, so a reader never touches
    freed memory. A reader learns that a resize overlapped its copy from the
    false result of the copy functions, and skips that frame.

    restart() begins the history afresh at the write position, for samples
    that cannot be analysed with the ones before (another rate): those read
    as silence from then on. It writes no sample, so the writer's own thread
    may call it. What changes with the samples (their rate) is published
    inside it: a reader that reads such a value between two equal
    generation() values, around its copy, has it belong to what it copied.
*/
class StereoRingBuffer
{
public:
    StereoRingBuffer() = default;

    StereoRingBuffer (const StereoRingBuffer&) = delete;
    StereoRingBuffer& operator= (const StereoRingBuffer&) = delete;

    /** Sizes the history to a power of two and clears it; writePos returns to 0. */
    void prepare (int samples)
    {
        layoutVersion.fetch_add (1); // odd: a resize is under way

        std::vector<float> replacedLeft, replacedRight;

        if (samples != size)
        {
            replacedLeft = std::exchange (left, std::vector<float> ((size_t) samples, 0.0f));
            replacedRight = std::exchange (right, std::vector<float> ((size_t) samples, 0.0f));
        }
        else
        {
            std::fill (left.begin(), left.end(), 0.0f);
            std::fill (right.begin(), right.end(), 0.0f);
        }

        size = samples;
        mask = samples - 1;
        writePos.store (0);
        historyStart.store (0);

        readLeft.store (left.data());
        readRight.store (right.data());
        readMask.store ((uint32_t) mask);
        readSize.store (size);

        layoutVersion.fetch_add (1); // even again: stable

        // A reader that entered before the new storage was published may still
        // be copying from the replaced one; copies are short.
        while (activeReaders.load() != 0)
            std::this_thread::yield();
    }

    /** Starts the history afresh at the write position (the writer's thread):
        the samples written so far read as silence from now on. publish runs
        in the middle of it, for what changes with the samples that follow.
        Writes no sample, allocates nothing and never waits. */
    template <typename Publish>
    void restart (Publish&& publish) noexcept
    {
        layoutVersion.fetch_add (1); // odd: readers that overlap this skip their copy
        historyStart.store (writePos.load (std::memory_order_relaxed));
        publish();
        layoutVersion.fetch_add (1);
    }

    /** Appends n samples; a null right channel stores the left one twice. */
    void write (const float* l, const float* r, int n) noexcept
    {
        if (size == 0 || n <= 0)
            return;

        const uint32_t start = writePos.load (std::memory_order_relaxed);
        const auto m = (uint32_t) mask;
        const float* rr = r != nullptr ? r : l;

        // A start further back than the storage reaches no longer matters; kept
        // within it, so that the distance to it never wraps around 2^32.
        if (start - historyStart.load (std::memory_order_relaxed) > (uint32_t) size)
            historyStart.store (start - (uint32_t) size, std::memory_order_relaxed);

        // In runs that end at the end of the storage: two for any block that fits.
        for (int done = 0; done < n;)
        {
            const auto index = (start + (uint32_t) done) & m;
            const int run = std::min (n - done, size - (int) index);
            std::copy (l + done, l + done + run, left.data() + index);
            std::copy (rr + done, rr + done + run, right.data() + index);
            done += run;
        }

        writePos.store (start + (uint32_t) n, std::memory_order_release);
    }

    /** Copies the newest n samples, oldest first. */
    bool copyLatest (float* l, float* r, int n) const noexcept
    {
        return copyEndingAt (writePos.load (std::memory_order_acquire), l, r, n);
    }

    /** Copies the n samples that end just before the free-running position end,
        oldest first. Samples beyond the history's size, or from before its
        restart, read as silence.
        Returns false when the history was being resized; the copy is then to
        be ignored. */
    bool copyEndingAt (uint32_t end, float* l, float* r, int n) const noexcept
    {
        if (n <= 0)
            return true;

        const ReaderScope reading (activeReaders);
        const auto version = layoutVersion.load();
        const int available = readSize.load();
        const int recorded = std::min (recordedBefore (end), available);
        const float* srcL = readLeft.load();
        const float* srcR = readRight.load();
        const uint32_t m = readMask.load();

        // The storage and mask belong together only when no resize ran while
        // they were loaded; checked before indexing, so a new storage is never
        // read with an old, larger mask.
        const bool stable = (version & 1u) == 0 && layoutVersion.load() == version;

        if (!stable || available == 0)
        {
            std::fill (l, l + n, 0.0f);
            std::fill (r, r + n, 0.0f);
            return stable;
        }

        const int silent = std::max (0, n - recorded);
        std::fill (l, l + silent, 0.0f);
        std::fill (r, r + silent, 0.0f);

        // Two runs: from the oldest sample to the end of the storage, then on from its start.
        const int count = n - silent;
        const auto first = (end - (uint32_t) count) & m;
        const int toEnd = std::min (count, (int) (m + 1u - first));
        std::copy (srcL + first, srcL + first + toEnd, l + silent);
        std::copy (srcR + first, srcR + first + toEnd, r + silent);
        std::copy (srcL, srcL + (count - toEnd), l + silent + toEnd);
        std::copy (srcR, srcR + (count - toEnd), r + silent + toEnd);

        return layoutVersion.load() == version;
    }

    /** How many of the samples that end just before the free-running position
        end were recorded since the history's start, at most its size: a copy
        of more reads the older ones as silence. To go with a copy, read it
        between two equal generation() values around the copy. */
    int recordedBefore (uint32_t end) const noexcept
    {
        const auto sinceStart = (int32_t) (end - historyStart.load());
        return (int) std::clamp<int64_t> (sinceStart, 0, readSize.load());
    }

    /** Samples per channel as the readers see it. */
    int capacity() const noexcept { return readSize.load(); }

    /** Raised by two with every prepare() and restart(), odd while one is under way. */
    uint32_t generation() const noexcept { return layoutVersion.load(); }

    std::vector<float> left, right;
    int size = 0;
    int mask = -1;
    std::atomic<uint32_t> writePos {0};

private:
    struct ReaderScope
    {
        explicit ReaderScope (std::atomic<int>& c) noexcept :
            count (c) { count.fetch_add (1); }
        ~ReaderScope() { count.fetch_sub (1); }
        std::atomic<int>& count;
    };

    mutable std::atomic<int> activeReaders {0};
    std::atomic<const float*> readLeft {nullptr}, readRight {nullptr};
    std::atomic<uint32_t> readMask {0};
    std::atomic<int> readSize {0};
    std::atomic<uint32_t> historyStart {0}; // the position the history starts at
    std::atomic<uint32_t> layoutVersion {0};
};
