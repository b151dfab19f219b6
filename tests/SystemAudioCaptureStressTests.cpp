// Switching system-audio capture on and off while the audio thread runs.
// Built with -DVARNEL_SANITIZE=thread this is the data-race check of the
// hand-over between the audio thread and the capture thread.

#include "engine/PluginProcessor.h"
#include "support/FakeCaptureBackend.h"
#include "support/Signals.h"
#include "views/RingReader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace
{
bool allFinite (const std::vector<float>& x)
{
    for (const float v : x)
        if (!std::isfinite (v))
            return false;

    return true;
}
} // namespace

TEST (SystemAudioCaptureStress, SwitchingCaptureWhileTheAudioThreadRunsKeepsOneAnalysisWriter)
{
    constexpr int switches = 300; // every third switch-on fails to start and hands straight back
    constexpr int blockSize = 512;

    juce::ScopedJuceInitialiser_GUI juceInit;
    FakeCaptureBackend fake;
    fake.rate = 44100.0; // every switch-on re-prepares the meter on the capture thread
    fake.streamedBlock = testsignals::sine (44100.0, 997.0, 0.25, 256.0 / 44100.0);

    VarnelAudioProcessor p;
    p.prepareToPlay (48000.0, blockSize);

    std::atomic<bool> done {false};
    std::atomic<int> audioBlocks {0};
    std::atomic<bool> audioFinite {true};

    const auto audioThread = [&]
    {
        const auto input = testsignals::sine (48000.0, 440.0, 0.5, blockSize / 48000.0);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        while (!done.load())
        {
            buffer.copyFrom (0, 0, input.data(), blockSize);
            buffer.copyFrom (1, 0, input.data(), blockSize);
            p.processBlock (buffer, midi);

            if (!std::isfinite (buffer.getMagnitude (0, blockSize)))
                audioFinite = false;

            ++audioBlocks;
        }
    };

    std::thread audio (audioThread);

    // Bounded waits for the other threads to make progress between switches.
    const auto waitFor = [] (const std::atomic<int>& counter, int atLeast)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (2);
        while (counter.load() < atLeast && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    };

    std::vector<float> l (4096), r (4096);

    for (int i = 0; i < switches; ++i)
    {
        const bool on = i % 2 == 0;
        fake.startSucceeds = (i / 2) % 3 != 1;
        p.setSystemAudio (on);

        if (p.sysAudioActive.load() != (on && fake.startSucceeds))
        {
            ADD_FAILURE() << "the switch does not follow the capture after switch " << i;
            break;
        }

        if (p.sysAudioActive.load())
            waitFor (fake.blocksStreamed, fake.blocksStreamed.load() + 3);
        else
            waitFor (audioBlocks, audioBlocks.load() + 3);

        // What the editor reads each frame.
        p.ring.copyLatest (l.data(), r.data(), (int) l.size());
        const float readings[] {p.loudness.momentary.load(), p.loudness.shortTerm.load(), p.loudness.integrated.load(),
                                p.loudness.truePeakMax.load(), p.peakL.load(), p.peakR.load()};

        if (!allFinite (l) || !allFinite (r) || !allFinite ({std::begin (readings), std::end (readings)}))
        {
            ADD_FAILURE() << "a non-finite reading after switch " << i;
            break;
        }
    }

    done = true;
    audio.join();

    EXPECT_TRUE (audioFinite.load());
    EXPECT_FALSE (p.sysAudioActive.load());
    EXPECT_EQ (fake.starts, switches / 3);
    EXPECT_EQ (fake.stops, switches / 3);
    EXPECT_GT (fake.blocksStreamed.load(), 0);
    EXPECT_EQ (p.analysisRate.load(), 48000.0);
}

TEST (SystemAudioCaptureStress, ViewsReadingWhileTheCaptureChangesRateGetEverySampleWithTheRateItWasRecordedAt)
{
    // The capture thread follows the computer between outputs of two rates;
    // each rate's blocks hold a value of its own. Every window a view accepts
    // must hold that value of the rate it came with, or silence.
    constexpr double rates[] {44100.0, 96000.0};
    constexpr int blockSize = 256, blocksPerRate = 16, window = 2048;
    const auto valueAt = [] (double rate)
    { return (float) (rate / 100000.0); };

    juce::ScopedJuceInitialiser_GUI juceInit;
    FakeCaptureBackend fake;
    fake.rate = rates[0];

    // A long history, which the capture fills once without going round: the
    // view and the capture then meet only where a change of rate meets a copy.
    VarnelAudioProcessor p;
    p.prepareToPlay (48000.0, 1 << 21);
    const int blocks = (p.ring.size - window) / blockSize - 1;
    p.setSystemAudio (true);
    ASSERT_TRUE (p.sysAudioActive.load());

    std::atomic<bool> done {false};
    std::thread captureThread ([&]
                               {
                                   std::vector<float> block (blockSize);
                                   for (int i = 0; i < blocks; ++i)
                                   {
                                       fake.rate = rates[i / blocksPerRate % 2];
                                       std::fill (block.begin(), block.end(), valueAt (fake.rate));
                                       fake.deliver (block.data(), block.data(), blockSize);
                                   }

                                   done = true; });

    int accepted = 0, skipped = 0, mismatched = 0;
    std::vector<float> l (window), r (window);

    while (!done.load())
    {
        double rate = 0.0;
        if (!RingReader::copyLatest (p.ring, p.analysisRate, l.data(), r.data(), window, rate))
        {
            ++skipped;
            continue;
        }

        ++accepted;
        for (const auto* channel : {&l, &r})
            for (const float v : *channel)
                mismatched += v != 0.0f && v != valueAt (rate) ? 1 : 0;
    }

    captureThread.join();
    p.setSystemAudio (false);

    EXPECT_EQ (mismatched, 0);
    EXPECT_GT (accepted, 0);
    EXPECT_GE (skipped, 20) << "too few copies overlapped a change of rate";
}
