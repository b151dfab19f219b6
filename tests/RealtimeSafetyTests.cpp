#include "engine/PluginProcessor.h"
#include "support/FakeCaptureBackend.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>

// This executable replaces the global allocation functions, malloc's family
// and pthread_mutex_lock with versions that count calls made on the measuring
// thread while it is inside a measured region. Everything else passes through.

namespace
{
thread_local bool measuring = false;
std::atomic<int> allocations {0};
std::atomic<int> deallocations {0};
std::atomic<int> locks {0};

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

namespace
{
// Keeps the probes below from being optimised away.
void* volatile escape = nullptr;

TEST (RealtimeProbes, CountAllocationsAndLocksInsideTheRegionOnly)
{
    {
        MeasuredRegion region;

        auto* object = new int (5);
        escape = object;
        delete object;

        auto* aligned = new (std::align_val_t (64)) double[4];
        escape = aligned;
        ::operator delete[] (aligned, std::align_val_t (64));

        void* block = std::malloc (32);
        escape = block;
        std::free (block);

        std::mutex mutex;
        mutex.lock();
        mutex.unlock();

        juce::CriticalSection section;
        section.enter();
        section.exit();
    }

    EXPECT_EQ (allocations.load(), 3);
    EXPECT_EQ (deallocations.load(), 3);
    EXPECT_EQ (locks.load(), 2);

    const int before = allocations.load();
    escape = new int (6);
    delete static_cast<int*> (escape);
    EXPECT_EQ (allocations.load(), before);
}

void set (VarnelAudioProcessor& p, const char* id, float value)
{
    auto* param = p.apvts.getParameter (id);
    ASSERT_NE (param, nullptr) << id;
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

TEST (RealtimeSafety, ProcessBlockNeitherAllocatesNorLocks)
{
    constexpr int blockSize = 512;
    juce::ScopedJuceInitialiser_GUI juceInit;

    VarnelAudioProcessor p;
    p.prepareToPlay (48000.0, blockSize);
    set (p, "inputGain", 4.5f);
    set (p, "outputGain", -2.0f);
    set (p, "dim", 1.0f);
    set (p, "dimAmount", 12.0f);

    const auto left = testsignals::sine (48000.0, 997.0, 0.5, 1.0);
    const auto right = testsignals::whiteNoise (48000.0, 0.3, 1.0, 7);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    auto fill = [&] (int block)
    {
        const auto offset = (size_t) (block * blockSize) % (left.size() - blockSize);
        buffer.copyFrom (0, 0, left.data() + offset, blockSize);
        buffer.copyFrom (1, 0, right.data() + offset, blockSize);
    };

    fill (0);
    p.processBlock (buffer, midi); // warm-up

    int block = 0;
    for (int mode = 0; mode <= 4; ++mode)
    {
        set (p, "channelMode", (float) mode);

        {
            MeasuredRegion region;
            for (int i = 0; i < 80; ++i)
            {
                fill (++block);
                p.processBlock (buffer, midi);
            }
        }

        EXPECT_EQ (allocations.load(), 0) << "channel mode " << mode;
        EXPECT_EQ (deallocations.load(), 0) << "channel mode " << mode;
        EXPECT_EQ (locks.load(), 0) << "channel mode " << mode;
    }

    EXPECT_GT (p.loudness.momentary.load(), -100.0f);
    EXPECT_GT (p.peakL.load(), 0.0f);
}

TEST (RealtimeSafety, CaptureCallbackNeitherAllocatesNorLocks)
{
    constexpr int frames = SystemAudioCapture::maxBlockFrames;
    juce::ScopedJuceInitialiser_GUI juceInit;
    FakeCaptureBackend fake;
    fake.rate = 48000.0; // the rate the meter is prepared for: no re-preparing

    VarnelAudioProcessor p;
    p.prepareToPlay (48000.0, 512);
    set (p, "inputGain", 4.5f); // a gain other than 0 dB goes through the scratch blocks
    p.setSystemAudio (true);

    const auto left = testsignals::sine (48000.0, 997.0, 0.5, 1.0);
    const auto right = testsignals::whiteNoise (48000.0, 0.3, 1.0, 7);

    {
        MeasuredRegion region;
        for (size_t start = 0; start + frames <= left.size(); start += frames)
            fake.deliver (left.data() + start, right.data() + start, frames);
    }

    EXPECT_EQ (allocations.load(), 0);
    EXPECT_EQ (deallocations.load(), 0);
    EXPECT_EQ (locks.load(), 0);
    EXPECT_GT (p.loudness.momentary.load(), -100.0f);
    EXPECT_GT (p.peakL.load(), 0.5f);
}
} // namespace
