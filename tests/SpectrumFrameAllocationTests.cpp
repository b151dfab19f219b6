#include "engine/PluginProcessor.h"
#include "support/AllocationCounter.h"
#include "support/Signals.h"
#include "support/TemporaryHome.h"
#include "views/SpectrumComponent.h"

#include <gtest/gtest.h>

#include <memory>

// Allocations are counted by replacing this executable's allocation
// functions (support/AllocationCounter.h). Under a sanitizer, which brings
// its own allocator, nothing is replaced and the tests are skipped.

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
        {
            MeasuredRegion region;
            for (int i = 0; i < 5; ++i)
                view->refresh();
        }
        return allocations.load();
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
