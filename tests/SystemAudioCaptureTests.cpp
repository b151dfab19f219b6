/*
 * Drives a processor and a fake capture by hand: the fake's settings decide whether a capture
 * starts and at what rate, captured blocks are delivered directly, and host blocks go through
 * processBlock. Both paths can feed the same ring, peaks, meter and analysis rate, so the cases
 * check which of them does so after a switch-on, a failed start, a prepareToPlay or a switch-off.
 * Cases that check the captured rate deliver a block first. Expected values come from a second
 * meter or from plain arithmetic on the input.
 */
#include "engine/PluginProcessor.h"
#include "support/FakeCaptureBackend.h"
#include "support/Signals.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr int blockSize = 512;

// Member order matters: destruction runs in reverse, so the processor goes first, with any capture
// it still owns, while the fake still exists. The JUCE initialiser is declared first and therefore
// outlives them all.
class SystemAudioSwitch : public ::testing::Test
{
protected:
    void setParameter (const char* id, float value)
    {
        // Takes the value in the parameter's own units, such as decibels, and normalises it,
        // because setValueNotifyingHost expects 0 to 1. A missing id ends only this helper, not
        // the calling test.
        auto* parameter = p.apvts.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    /** Feeds a signal through the started capture in blocks, as its thread would. */
    void capture (const std::vector<float>& left, const std::vector<float>& right, int frames = blockSize)
    {
        // Only the left length bounds the loop, so the right channel must be at least as long. The
        // last block may be short: 48000 samples in blocks of 512 give 93 full blocks and one of
        // 384. Delivery must succeed, so a capture has to be running.
        for (size_t start = 0; start < left.size(); start += (size_t) frames)
        {
            const int n = (int) std::min ((size_t) frames, left.size() - start);
            ASSERT_TRUE (fake.deliver (left.data() + start, right.data() + start, n));
        }
    }

    std::vector<float> latest (int n, bool leftChannel = true)
    {
        // Both channels are copied whichever one is wanted. A refused copy fails the test but
        // still returns a vector of n samples, so callers can index it.
        std::vector<float> l ((size_t) n), r ((size_t) n);
        EXPECT_TRUE (p.ring.copyLatest (l.data(), r.data(), n));
        return leftChannel ? l : r;
    }

    juce::ScopedJuceInitialiser_GUI juceInit;
    TemporaryHome home; // the processor reads the theme preference
    FakeCaptureBackend fake;
    VarnelAudioProcessor p;
};

float largestMagnitude (const std::vector<float>& x)
{
    // Starting at zero makes an empty vector read as silence.
    float peak = 0.0f;
    for (const float v : x)
        peak = std::max (peak, std::abs (v));

    return peak;
}

/** A meter fed the same blocks from a fresh start at one rate. */
void feedInBlocks (LoudnessMeter& meter, const std::vector<float>& left, const std::vector<float>& right)
{
    // Splits the signal just as capture() does by default, short last block included, so that
    // block counts of the two meters can be compared exactly.
    for (size_t start = 0; start < left.size(); start += (size_t) blockSize)
        meter.process (left.data() + start, right.data() + start, (int) std::min ((size_t) blockSize, left.size() - start));
}
} // namespace

TEST_F (SystemAudioSwitch, TwoSwitchOnsBuildOneCaptureSizedBeforeItStarts)
{
    p.setSystemAudio (true);
    const auto* first = p.capture.get();
    p.setSystemAudio (true);

    // Without this check, two failed switch-ons would compare null with null below and pass.
    EXPECT_NE (first, nullptr);
    EXPECT_EQ (p.capture.get(), first);
    EXPECT_EQ (fake.starts, 1);
    EXPECT_TRUE (p.sysAudioActive.load());
    EXPECT_TRUE ((bool) p.apvts.state.getProperty ("sysAudio"));

    // Blocks are capped by the capture, and its scratch already holds the largest one.
    EXPECT_EQ (fake.lastMaxFrames, SystemAudioCapture::maxBlockFrames);
    EXPECT_EQ (p.captureL.size(), (size_t) SystemAudioCapture::maxBlockFrames);
    EXPECT_EQ (p.captureR.size(), (size_t) SystemAudioCapture::maxBlockFrames);
}

TEST_F (SystemAudioSwitch, SwitchIsOnOnlyWhileACaptureRunsAndTheChoiceIsRecordedAsMade)
{
    struct Case
    {
        const char* name;
        // The first two fields set up the fake and the third is the choice made by the user;
        // active is the outcome, true only when all three are true.
        bool supported, startSucceeds, on;
        bool active;
    };

    const Case cases[] {
        {"capture runs", true, true, true, true},
        {"start fails", true, false, true, false},
        {"build without capture", false, true, true, false},
        {"switched off", true, true, false, false},
        {"switched off in a build without capture", false, true, false, false},
    };

    // A 1 kHz sine of peak 0.1 on both channels reads -20 LUFS.
    const auto tone = testsignals::sine (44100.0, 1000.0, 0.1, 1.0);
    // The division drops the tail: 44100 samples make 86 whole blocks, or 44032 samples, still
    // well beyond the 400 ms that a momentary reading covers.
    const int blocks = (int) tone.size() / blockSize;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Undo the previous case's settings before switching off and preparing, so that each case
        // starts from an empty history and a fresh meter. The fake's start counter runs on across
        // cases, hence the difference taken from startsBefore.
        fake.supported = true;
        fake.startSucceeds = true;
        p.setSystemAudio (false);
        p.prepareToPlay (44100.0, blockSize);
        const int startsBefore = fake.starts;

        fake.supported = c.supported;
        fake.startSucceeds = c.startSucceeds;
        p.setSystemAudio (c.on);

        EXPECT_EQ (p.sysAudioActive.load(), c.active);
        EXPECT_EQ (p.capture != nullptr, c.active);
        EXPECT_EQ (fake.starts - startsBefore, c.active ? 1 : 0);
        // A property that was never set would also read as false, so its presence is checked
        // before its value.
        ASSERT_TRUE (p.apvts.state.hasProperty ("sysAudio"));
        EXPECT_EQ ((bool) p.apvts.state.getProperty ("sysAudio"), c.on);

        // Without a running capture the device input feeds the history and the meter.
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            buffer.copyFrom (0, 0, tone.data() + b * blockSize, blockSize);
            buffer.copyFrom (1, 0, tone.data() + b * blockSize, blockSize);
            p.processBlock (buffer, midi);
        }

        // The same host blocks are played in every case, but no captured block is delivered. With
        // a capture running, the history therefore stays empty and the meter stays at its -100
        // floor; otherwise all 44032 samples arrive.
        EXPECT_EQ (p.ring.writePos.load(), c.active ? 0u : (uint32_t) (blocks * blockSize));
        EXPECT_EQ (p.analysisRate.load(), 44100.0);
        if (c.active)
            EXPECT_EQ (p.loudness.momentary.load(), -100.0f);
        else
            EXPECT_NEAR (p.loudness.momentary.load(), -20.0f, 0.1f);
    }
}

TEST_F (SystemAudioSwitch, FailedStartHandsTheAnalysisBackAndALaterStartTakesItAgain)
{
    p.prepareToPlay (44100.0, blockSize);
    fake.rate = 48000.0;
    fake.startSucceeds = false;

    // The hand-back runs in the order of a switch-off: the failed capture is
    // destroyed while the switch still keeps the audio thread away from the meter.
    bool switchAtDestruction = false;
    // Called while the capture is being destroyed, the only moment at which the order of the
    // hand-back can be seen from outside.
    fake.onDestroy = [&]
    { switchAtDestruction = p.sysAudioActive.load(); };
    p.setSystemAudio (true);
    // The hook refers to a local variable, and the capture started below lives until the fixture
    // is torn down, after that local is gone.
    fake.onDestroy = nullptr;

    EXPECT_TRUE (switchAtDestruction);
    EXPECT_FALSE (p.sysAudioActive.load());
    EXPECT_EQ (p.capture, nullptr);
    EXPECT_EQ (p.loudness.getSampleRate(), 44100.0);
    // With no capture left there is nobody to receive a block; zero frames make the null pointers
    // a mere probe.
    EXPECT_FALSE (fake.deliver (nullptr, nullptr, 0));

    fake.startSucceeds = true;
    p.setSystemAudio (true);
    ASSERT_TRUE (p.sysAudioActive.load());
    const auto tone = testsignals::sine (48000.0, 1000.0, 0.1, 1.0);
    capture (tone, tone);
    EXPECT_EQ (p.analysisRate.load(), 48000.0);
    // A sine of peak 0.1 has a mean square of 0.005 per channel; the two channels sum to 0.01,
    // which is -20 dB.
    EXPECT_NEAR (p.loudness.momentary.load(), -20.0f, 0.1f);
}

TEST_F (SystemAudioSwitch, CaptureThatCannotRestartAtPrepareToPlayHandsTheAnalysisToTheNewHostRate)
{
    fake.rate = 48000.0;
    p.prepareToPlay (44100.0, blockSize);
    p.setSystemAudio (true);
    const auto tone = testsignals::sine (48000.0, 1000.0, 0.1, 1.0);
    capture (tone, tone);
    // The meter must first be at the capture's rate, or finding the host rate later would not show
    // that it was prepared again.
    ASSERT_EQ (p.loudness.getSampleRate(), 48000.0);

    // prepareToPlay stops the running capture and tries to start it again, so this makes the
    // restart fail, not the first start.
    fake.startSucceeds = false;
    p.prepareToPlay (96000.0, blockSize);

    EXPECT_FALSE (p.sysAudioActive.load());
    EXPECT_EQ (p.capture, nullptr);
    EXPECT_EQ (fake.stops, 1);
    EXPECT_EQ (p.analysisRate.load(), 96000.0);
    EXPECT_EQ (p.loudness.getSampleRate(), 96000.0);
    EXPECT_EQ (p.loudness.gatedBlocks.load(), 0);
    EXPECT_TRUE ((bool) p.apvts.state.getProperty ("sysAudio")) << "the choice stays for the next start";

    // A silent host block is enough to show that processBlock feeds the history again. The
    // position equals one block only because the captured samples were cleared as well.
    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    EXPECT_EQ (p.ring.writePos.load(), (uint32_t) blockSize);
}

TEST_F (SystemAudioSwitch, SwitchingOffDestroysTheCaptureThenPreparesTheMeterForTheHostRateThenClearsTheSwitch)
{
    p.prepareToPlay (44100.0, blockSize);
    fake.rate = 48000.0;
    p.setSystemAudio (true);

    const auto tone = testsignals::sine (48000.0, 1000.0, 0.1, 1.0);
    capture (tone, tone);
    ASSERT_EQ (p.loudness.getSampleRate(), 48000.0);
    // A count above zero makes the zero expected after the switch-off proof of a reset.
    ASSERT_GT (p.loudness.gatedBlocks.load(), 0);

    bool switchAtDestruction = false;
    double meterRateAtDestruction = 0.0;
    // At destruction the switch must still be on and the meter still at 48000. Preparing the meter
    // earlier could collide with a capture thread still feeding it, and clearing the switch
    // earlier would let the audio thread in beside it.
    fake.onDestroy = [&]
    {
        switchAtDestruction = p.sysAudioActive.load();
        meterRateAtDestruction = p.loudness.getSampleRate();
    };

    p.setSystemAudio (false);
    fake.onDestroy = nullptr;

    EXPECT_TRUE (switchAtDestruction);
    EXPECT_EQ (meterRateAtDestruction, 48000.0);
    EXPECT_EQ (fake.stops, 1);
    EXPECT_EQ (p.capture, nullptr);
    EXPECT_FALSE (p.sysAudioActive.load());
    EXPECT_FALSE ((bool) p.apvts.state.getProperty ("sysAudio"));
    EXPECT_EQ (p.analysisRate.load(), 44100.0);
    EXPECT_EQ (p.loudness.getSampleRate(), 44100.0);
    EXPECT_EQ (p.loudness.gatedBlocks.load(), 0);
    EXPECT_EQ (p.loudness.integrated.load(), -100.0f);
}

TEST_F (SystemAudioSwitch, FirstBlockAtANewRatePreparesTheMeterOnceAndARestartAtThatRateKeepsMeasuring)
{
    // No prepareToPlay has run here, so 48000 is the processor's initial rate and the 44100 of the
    // first block is a real change.
    ASSERT_EQ (p.analysisRate.load(), 48000.0);
    fake.rate = 44100.0;
    p.setSystemAudio (true);

    const auto first = testsignals::sine (44100.0, 1000.0, 0.1, 2.0);
    capture (first, first);
    EXPECT_EQ (p.analysisRate.load(), 44100.0);
    EXPECT_EQ (p.loudness.getSampleRate(), 44100.0);

    // A meter prepared once, before the first block, counts exactly what a fresh one counts.
    LoudnessMeter reference;
    // A second prepare partway through the signal would discard blocks already counted and leave
    // the processor's meter behind this one.
    reference.prepare (44100.0);
    feedInBlocks (reference, first, first);
    EXPECT_GT (reference.gatedBlocks.load(), 0);
    EXPECT_EQ (p.loudness.gatedBlocks.load(), reference.gatedBlocks.load());
    EXPECT_NEAR (p.loudness.integrated.load(), -20.0f, 0.1f);

    // The host changes rate; the capture restarts at its own rate and the measurement goes on.
    p.prepareToPlay (96000.0, blockSize);
    const auto more = testsignals::sine (44100.0, 1000.0, 0.1, 1.0);
    capture (more, more);
    // The reference is not prepared again, so equal counts show that the restart neither reset the
    // processor's meter nor lost its partly filled block.
    feedInBlocks (reference, more, more);
    EXPECT_EQ (p.loudness.getSampleRate(), 44100.0);
    EXPECT_EQ (p.loudness.gatedBlocks.load(), reference.gatedBlocks.load());
}

TEST_F (SystemAudioSwitch, InputGainScalesTheCapturedBlockAndUnityGainUsesItWithoutACopy)
{
    struct Case
    {
        float gainDb;
        double expectedGain;
        bool copied;
    };

    const Case cases[] {
        {0.0f, 1.0, false},
        {6.0f, std::pow (10.0, 6.0 / 20.0), true},
        {-3.5f, std::pow (10.0, -3.5 / 20.0), true},
        {-6.0f, std::pow (10.0, -6.0 / 20.0), true},
    };

    const auto left = testsignals::whiteNoise (48000.0, 0.5, 0.01, 7);
    const auto right = testsignals::whiteNoise (48000.0, 0.25, 0.01, 8);
    // 0.01 s at 48000 is 480 samples, delivered below as one block, so the newest n samples in the
    // ring are exactly that block and the peaks are those of the whole signal.
    const int n = (int) left.size();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.gainDb);
        p.setSystemAudio (false);
        p.prepareToPlay (48000.0, blockSize);
        // The gain is set before the switch-on and is expected in full from the first sample, with
        // no ramp: 6 dB multiplies by about 1.995, -6 dB by about 0.501.
        setParameter ("inputGain", c.gainDb);
        p.setSystemAudio (true);

        capture (left, right, n);

        const auto ringL = latest (n, true);
        const auto ringR = latest (n, false);
        for (int i = 0; i < n; ++i)
        {
            EXPECT_NEAR (ringL[(size_t) i], left[(size_t) i] * c.expectedGain, 1.0e-6) << i;
            EXPECT_NEAR (ringR[(size_t) i], right[(size_t) i] * c.expectedGain, 1.0e-6) << i;
        }

        EXPECT_NEAR (p.peakL.load(), largestMagnitude (left) * c.expectedGain, 1.0e-6);
        EXPECT_NEAR (p.peakR.load(), largestMagnitude (right) * c.expectedGain, 1.0e-6);

        // The scratch blocks are zeroed at switch-on and only a copy writes them.
        EXPECT_EQ (largestMagnitude (p.captureL) > 0.0f, c.copied);
        EXPECT_EQ (largestMagnitude (p.captureR) > 0.0f, c.copied);
    }
}

TEST_F (SystemAudioSwitch, PrepareToPlayWhileCapturingRestartsOnceAndClearsHistoryAndPeaksOnly)
{
    fake.rate = 44100.0;
    p.prepareToPlay (48000.0, blockSize);
    p.setSystemAudio (true);

    const auto tone = testsignals::sine (44100.0, 1000.0, 0.5, 0.5);
    capture (tone, tone);
    ASSERT_GT (p.ring.writePos.load(), 0u);
    ASSERT_GT (p.peakL.load(), 0.0f);
    const auto* running = p.capture.get();
    // Half a second of tone is longer than one 400 ms gating block, so there is a measurement that
    // a reset would lose.
    const int gated = p.loudness.gatedBlocks.load();

    p.prepareToPlay (96000.0, 1024);

    EXPECT_EQ (fake.stops, 1);
    EXPECT_EQ (fake.starts, 2);
    EXPECT_EQ (p.capture.get(), running);
    EXPECT_TRUE (p.sysAudioActive.load());
    EXPECT_EQ (p.hostRate, 96000.0);
    EXPECT_EQ (p.ring.writePos.load(), 0u);
    // The 22050 captured samples more than cover this window, so anything left uncleared would
    // show up here.
    EXPECT_EQ (largestMagnitude (latest (8192)), 0.0f);
    EXPECT_EQ (p.peakL.load(), 0.0f);
    EXPECT_EQ (p.peakR.load(), 0.0f);
    // The new host rate is stored in hostRate only; the analysis keeps the capture's rate, since
    // the capture still feeds it.
    EXPECT_EQ (p.analysisRate.load(), 44100.0);
    EXPECT_EQ (p.loudness.getSampleRate(), 44100.0);
    EXPECT_EQ (p.loudness.gatedBlocks.load(), gated);

    capture (tone, tone);
    EXPECT_EQ (p.ring.writePos.load(), (uint32_t) tone.size());
}

TEST_F (SystemAudioSwitch, WhileCapturingTheProgramPlaysNothingAndLeavesTheAnalysisAloneAndSwitchingOffBringsItsOutputBack)
{
    p.prepareToPlay (48000.0, blockSize);
    setParameter ("inputGain", -3.0f);
    setParameter ("outputGain", 2.0f);
    setParameter ("channelMode", 2.0f); // side

    const auto left = testsignals::whiteNoise (48000.0, 0.5, (double) blockSize / 48000.0, 3);
    const auto right = testsignals::whiteNoise (48000.0, 0.5, (double) blockSize / 48000.0, 4);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // Refills the buffer on each call, because processBlock works in place and the first call
    // leaves it silent.
    const auto process = [&]
    {
        for (int i = 0; i < blockSize; ++i)
        {
            buffer.setSample (0, i, left[(size_t) i]);
            buffer.setSample (1, i, right[(size_t) i]);
        }

        p.processBlock (buffer, midi);
    };

    // The capture hears what the program plays: while it runs, nothing leaves the program.
    p.setSystemAudio (true);
    process();

    // No captured block is delivered, so any change in the history, peaks or loudness could only
    // have come from processBlock.
    EXPECT_EQ (buffer.getMagnitude (0, blockSize), 0.0f);
    EXPECT_EQ (p.ring.writePos.load(), 0u);
    EXPECT_EQ (p.peakL.load(), 0.0f);
    EXPECT_EQ (p.peakR.load(), 0.0f);
    EXPECT_EQ (p.loudness.momentary.load(), -100.0f);

    // Switched off, the input passes with its gains and channel mode again.
    p.setSystemAudio (false);
    process();

    const double in = std::pow (10.0, -3.0 / 20.0), out = std::pow (10.0, 2.0 / 20.0);
    for (int i = 0; i < blockSize; ++i)
    {
        // Side is half the difference, sent to the left as it is and to the right inverted. With
        // left 0.4 and right -0.2, 0.6 * 0.708 * 0.5 * 1.259 gives about 0.267, and the right
        // output is -0.267.
        const double side = (left[(size_t) i] - right[(size_t) i]) * in * 0.5 * out;
        EXPECT_NEAR (buffer.getSample (0, i), side, 1.0e-6) << i;
        EXPECT_NEAR (buffer.getSample (1, i), -side, 1.0e-6) << i;
    }
}

// The frame count is the smaller of half the samples, rounded down, and the limit: 7 samples with
// a limit of 16 give 3 frames, 8 samples with a limit of 2 give 2.
TEST (SystemAudioCaptureBackend, DeinterleavingTakesWholeStereoFramesUpToTheLimit)
{
    struct Case
    {
        size_t samples;
        int maxFrames;
        int frames;
    };

    const Case cases[] {
        {8, 16, 4},
        {7, 16, 3}, // a half frame at the end: the right channel is never read past the data
        {1, 16, 0},
        {8, 2, 2},
        {8, 0, 0},
    };

    const float interleaved[] {1, -1, 2, -2, 3, -3, 4, -4};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.samples);
        // The filler 99 does not occur in the input, so a write beyond the returned frame count is
        // noticed.
        std::vector<float> left (16, 99.0f), right (16, 99.0f);
        EXPECT_EQ (SystemAudioCaptureBackend::deinterleaveStereo (interleaved, c.samples, left.data(), right.data(), c.maxFrames), c.frames);

        for (int i = 0; i < 16; ++i)
        {
            // Frame i holds i + 1 on the left and its negative on the right, so swapped or shifted
            // channels fail too.
            EXPECT_EQ (left[(size_t) i], i < c.frames ? (float) (i + 1) : 99.0f) << i;
            EXPECT_EQ (right[(size_t) i], i < c.frames ? (float) -(i + 1) : 99.0f) << i;
        }
    }
}
