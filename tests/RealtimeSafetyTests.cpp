/*
 * Runs the audio callbacks inside a MeasuredRegion and expects the global counts of allocations,
 * deallocations and locks to read zero afterwards. The first test shows that the counters do
 * react, and only inside a region; the other two drive processBlock and the system capture
 * callback. Set-up, parameter changes and assertions stay outside the regions, since they may
 * allocate or lock themselves.
 */
#include "engine/PluginProcessor.h"
#include "support/AllocationCounter.h"
#include "support/FakeCaptureBackend.h"
#include "support/Signals.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>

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

        // Over-aligned new goes through an operator of its own, so it is probed apart from plain
        // new; the matching delete has to be given the same alignment.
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

    // The three are the plain new, the aligned new and malloc; the two locks are the std::mutex
    // and the CriticalSection.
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
    TemporaryHome home; // the processor reads the theme preference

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
        // Wraps so that a block stays within the signal: with 48000 samples the modulus is 47488,
        // and block 93 starts at 47616 - 47488 = 128.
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
            // 80 blocks of 512 samples are about 0.85 s, longer than the 400 ms window of
            // momentary loudness.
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

    // Zero counts would also come from a callback that did nothing, so the meters must show that
    // audio got through.
    EXPECT_GT (p.loudness.momentary.load(), -100.0f);
    EXPECT_GT (p.peakL.load(), 0.0f);
}

TEST (RealtimeSafety, CaptureCallbackNeitherAllocatesNorLocks)
{
    constexpr int frames = SystemAudioCapture::maxBlockFrames;
    juce::ScopedJuceInitialiser_GUI juceInit;
    TemporaryHome home; // the processor reads the theme preference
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
    // The sine peaks at 0.5 and 4.5 dB raises it to about 0.84, so a reading above 0.5 shows that
    // the gain was applied.
    EXPECT_GT (p.peakL.load(), 0.5f);
}
} // namespace
