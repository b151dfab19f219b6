#include "engine/PluginProcessor.h"
#include "support/Signals.h"
#include "support/TemporaryHome.h"
#include "views/SpectrumComponent.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <memory>

// This executable replaces malloc's family (and so operator new) with versions
// that count the calls made on the measuring thread inside a Region. Under a
// sanitizer, which brings its own allocator, nothing is replaced and the
// tests are skipped.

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

/** Counts the current thread's allocations while alive. */
struct Region
{
    Region() noexcept
    {
        counted = 0;
        measuring = true;
    }

    ~Region() { measuring = false; }

    int allocations() const noexcept { return counted; }
};
} // namespace

#if VARNEL_COUNT_ALLOCATIONS
namespace
{
void note() noexcept
{
    if (measuring)
        ++counted;
}
} // namespace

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

namespace
{
// A frame of the view runs at the display rate on the message thread, beside
// every other view: once a size has been set up, refresh() allocates nothing.
class SpectrumFrame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (VARNEL_COUNT_ALLOCATIONS == 0)
            GTEST_SKIP() << "allocations are not counted under a sanitizer";

        processor = std::make_unique<VarnelAudioProcessor>();
        view = std::make_unique<SpectrumComponent> (*processor);
        view->setSize (960, 540);

        const auto tone = testsignals::sine (48000.0, 1000.0, 0.5, 1.0);
        processor->ring.write (tone.data(), tone.data(), (int) tone.size());
    }

    void TearDown() override
    {
        view.reset();
        processor.reset();
    }

    void set (const char* id, float value)
    {
        auto* p = processor->apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    /** Allocations made by a few frames after a first one. */
    int allocationsOfLaterFrames()
    {
        view->refresh();
        Region region;
        for (int i = 0; i < 5; ++i)
            view->refresh();
        return region.allocations();
    }

    juce::ScopedJuceInitialiser_GUI juceInit;
    TemporaryHome home;
    std::unique_ptr<VarnelAudioProcessor> processor;
    std::unique_ptr<SpectrumComponent> view;
};

TEST_F (SpectrumFrame, SpectrumFramesAllocateNothingAtEveryFftSize)
{
    set ("specRefFactory", 1.0f); // the reference fit runs every frame too

    for (int index = 0; index <= 6; ++index)
    {
        set ("fftSize", (float) index);
        EXPECT_EQ (allocationsOfLaterFrames(), 0) << (512 << index) << " points";
    }

    set ("specHistory", 0.0f);
    set ("channelMode", 2.0f);
    set ("focus", 1.0f);
    EXPECT_EQ (allocationsOfLaterFrames(), 0) << "easing towards a new band";
}

TEST_F (SpectrumFrame, SpectrogramFramesAllocateNothingOnceThePictureExists)
{
    set ("spectrogram", 1.0f);
    EXPECT_EQ (allocationsOfLaterFrames(), 0);

    set ("sgScale", 2.0f);
    set ("sgColour", 3.0f);
    EXPECT_EQ (allocationsOfLaterFrames(), 0);

    set ("sgFreeze", 1.0f);
    EXPECT_EQ (allocationsOfLaterFrames(), 0);
}
} // namespace
