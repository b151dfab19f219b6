/*
 * Runs known signals through a VarnelAudioProcessor and checks the block it hands back, the stereo
 * ring buffer it fills for analysis, and its peak and loudness values. The path tests share one
 * pattern: prepare a processor, set parameters through apply, process a block in place, then read
 * the ring with copyLatest. Expected values come from small per-frame functions in double
 * precision, one for the output and one for the analysis, because the two are tapped at different
 * points. The StereoRingBuffer tests drive the ring without a processor, covering the 32-bit wrap
 * of its write position, restarts, and resizes that race with a reader.
 */
#include "engine/PluginProcessor.h"
#include "support/FakeCaptureBackend.h"
#include "support/Signals.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 256;

struct Frame
{
    // Doubles, so that the expectation adds no float rounding of its own to the 1e-6 tolerance.
    double l, r;
};

using FrameMap = std::function<Frame (Frame)>;

struct Setting
{
    const char* id;
    // In the parameter's own units, such as dB or a mode index; apply converts it to the host's 0
    // ... 1 range unless raw is set.
    float value;
    bool raw = false; // stored straight into the parameter's value, as no control can set it
};

enum class Input
{
    independent,
    identical, // R = L
    opposite   // R = -L
};

struct PathCase
{
    const char* name;
    std::vector<Setting> settings;
    Input input;
    FrameMap output;   // what leaves processBlock
    FrameMap analysed; // what the ring buffer and the peaks receive
    bool exact;        // the output must equal the expectation bit for bit
};

double db (double decibels)
{
    return testsignals::dbToGain (decibels);
}

// Sets a parameter either as a host would or by storing into the atomic behind it. The raw route
// skips range conversion, which is how 3.7 or 7 can reach the processor as a channel mode. The
// ASSERT leaves only this function, so with an unknown id the calling test is marked failed but
// carries on.
void apply (VarnelAudioProcessor& p, const Setting& s)
{
    if (s.raw)
    {
        p.apvts.getRawParameterValue (s.id)->store (s.value);
        return;
    }

    auto* param = p.apvts.getParameter (s.id);
    ASSERT_NE (param, nullptr) << s.id;
    param->setValueNotifyingHost (param->convertTo0to1 (s.value));
}

std::vector<float> noise (uint32_t seed)
{
    // The length is given in seconds: 256 / 44100 is about 5.8 ms, one block. sampleRate is a
    // double, so the division is not an integer one that would give 0.
    return testsignals::whiteNoise (sampleRate, 0.5, blockSize / sampleRate, seed);
}

Frame unchanged (Frame f)
{
    return f;
}

Frame scaled (Frame f, double g)
{
    return {f.l * g, f.r * g};
}

Frame mid (Frame f)
{
    const double m = (f.l + f.r) * 0.5;
    return {m, m};
}

// Half the difference, with the right channel inverted. For l = 0.5 and r = 0.1, s is 0.2 and the
// frame becomes {0.2, -0.2}, whereas mid gives 0.3 on both.
Frame side (Frame f)
{
    const double s = (f.l - f.r) * 0.5;
    return {s, -s};
}

const std::vector<PathCase> pathCases {
    {"unity gains leave the audio bit-identical", {}, Input::independent, unchanged, unchanged, true},
    {"input gain +6 dB reaches output and analysis", {{"inputGain", 6.0f}}, Input::independent, [] (Frame f)
     { return scaled (f, db (6.0)); },
     [] (Frame f)
     { return scaled (f, db (6.0)); },
     false},
    {"output gain -6 dB reaches the output only", {{"outputGain", -6.0f}}, Input::independent, [] (Frame f)
     { return scaled (f, db (-6.0)); },
     unchanged,
     false},
    {"dim by 6 dB", {{"dim", 1.0f}, {"dimAmount", 6.0f}}, Input::independent, [] (Frame f)
     { return scaled (f, db (-6.0)); },
     unchanged,
     false},
    {"dim value of exactly 0.5 is off", {{"dim", 0.5f, true}, {"dimAmount", 20.0f}}, Input::independent, unchanged, unchanged, true},
    {"mid averages the channels", {{"channelMode", 1.0f}}, Input::independent, mid, unchanged, false},
    {"mid of opposite channels is silence", {{"channelMode", 1.0f}}, Input::opposite, [] (Frame)
     { return Frame {0.0, 0.0}; },
     unchanged,
     true},
    {"side of identical channels is silence", {{"channelMode", 2.0f}}, Input::identical, [] (Frame)
     { return Frame {0.0, 0.0}; },
     unchanged,
     true},
    {"side puts the difference on both channels, right inverted", {{"channelMode", 2.0f}}, Input::independent, side, unchanged, false},
    {"left mode copies left, the ring keeps both channels after input gain", {{"channelMode", 3.0f}, {"inputGain", 6.0f}}, Input::independent, [] (Frame f)
     { return Frame {f.l * db (6.0), f.l * db (6.0)}; },
     [] (Frame f)
     { return scaled (f, db (6.0)); },
     false},
    {"right mode copies right", {{"channelMode", 4.0f}}, Input::independent, [] (Frame f)
     { return Frame {f.r, f.r}; },
     unchanged,
     true},
    {"a fractional mode value truncates", {{"channelMode", 3.7f, true}}, Input::independent, [] (Frame f)
     { return Frame {f.l, f.l}; },
     unchanged,
     true},
    {"an unknown mode leaves the audio alone", {{"channelMode", 7.0f, true}}, Input::independent, unchanged, unchanged, true},
    {"gains, side and dim together", {{"inputGain", -3.0f}, {"outputGain", 2.5f}, {"channelMode", 2.0f}, {"dim", 1.0f}, {"dimAmount", 12.0f}}, Input::independent, [] (Frame f)
     { return scaled (side (scaled (f, db (-3.0))), db (2.5) * db (-12.0)); },
     [] (Frame f)
     { return scaled (f, db (-3.0)); },
     false},
};

// GoogleTest builds a new fixture for each test. Members are constructed in order, so JUCE is
// running and the temporary home is in place before a test body creates its processor, and both
// outlast it.
class AudioPath : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juceInit;
    TemporaryHome home; // a processor reads the theme preference
};

void expectSample (double expected, float actual, bool exact, const char* what, int i)
{
    // The cast loses nothing for a passed-through sample, since its expectation is a float widened
    // to double. EXPECT_EQ also treats -0.0 and 0.0 as equal, so silence may carry either sign.
    if (exact)
        EXPECT_EQ (actual, (float) expected) << what << " sample " << i;
    else
        EXPECT_NEAR (actual, expected, 1.0e-6) << what << " sample " << i;
}

TEST_F (AudioPath, ProcessBlockAppliesGainsChannelModeAndDimAfterFeedingTheAnalysis)
{
    const auto left = noise (1);
    const auto right = noise (2);

    for (const auto& c : pathCases)
    {
        SCOPED_TRACE (c.name);

        // A new processor for each row, so neither parameters nor a decaying peak carry over from
        // the row before.
        VarnelAudioProcessor p;
        p.prepareToPlay (sampleRate, blockSize);
        // Settings go in after prepareToPlay and the first block is compared from sample 0, so the
        // test requires a gain to be fully in force at once; a ramp towards it would fail.
        for (const auto& s : c.settings)
            apply (p, s);

        juce::AudioBuffer<float> buffer (2, blockSize);
        // processBlock overwrites the buffer, so the input is kept here for computing the
        // expectations.
        std::vector<Frame> in ((size_t) blockSize);
        for (int i = 0; i < blockSize; ++i)
        {
            const float l = left[(size_t) i];
            const float r = c.input == Input::independent ? right[(size_t) i] : c.input == Input::identical ? l
                                                                                                            : -l;
            buffer.setSample (0, i, l);
            buffer.setSample (1, i, r);
            in[(size_t) i] = {l, r};
        }

        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);

        std::vector<float> ringL ((size_t) blockSize), ringR ((size_t) blockSize);
        ASSERT_TRUE (p.ring.copyLatest (ringL.data(), ringR.data(), blockSize));

        double peakL = 0.0, peakR = 0.0;
        for (int i = 0; i < blockSize; ++i)
        {
            const Frame out = c.output (in[(size_t) i]);
            expectSample (out.l, buffer.getSample (0, i), c.exact, "output L", i);
            expectSample (out.r, buffer.getSample (1, i), c.exact, "output R", i);

            const Frame seen = c.analysed (in[(size_t) i]);
            // The ring is held to the tolerance even in exact rows; the exact flag speaks for the
            // output alone.
            expectSample (seen.l, ringL[(size_t) i], false, "ring L", i);
            expectSample (seen.r, ringR[(size_t) i], false, "ring R", i);
            // Peaks are expected from the analysed signal, not from the output. In the row where
            // mid cancels opposite channels the output is silent, yet both peaks must show the
            // level of the input.
            peakL = std::max (peakL, std::abs (seen.l));
            peakR = std::max (peakR, std::abs (seen.r));
        }

        EXPECT_NEAR (p.peakL.load(), peakL, 1.0e-6);
        EXPECT_NEAR (p.peakR.load(), peakR, 1.0e-6);
    }
}

// Mode 2 is side, which would silence a signal with equal left and right. The mono output must
// still carry the full 6 dB of gain, which shows that the mode was passed over.
TEST_F (AudioPath, MonoBlockFeedsBothHistoriesAndIgnoresTheChannelMode)
{
    VarnelAudioProcessor p;
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    // The layout is changed before prepareToPlay, as a processor is expected to be reconfigured
    // only while it is not prepared for playing.
    ASSERT_TRUE (p.setBusesLayout (mono));

    p.prepareToPlay (sampleRate, blockSize);
    apply (p, {"channelMode", 2.0f});
    apply (p, {"inputGain", 6.0f});

    const auto signal = noise (3);
    juce::AudioBuffer<float> buffer (1, blockSize);
    buffer.copyFrom (0, 0, signal.data(), blockSize);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);

    std::vector<float> ringL ((size_t) blockSize), ringR ((size_t) blockSize);
    ASSERT_TRUE (p.ring.copyLatest (ringL.data(), ringR.data(), blockSize));

    for (int i = 0; i < blockSize; ++i)
    {
        const double expected = signal[(size_t) i] * db (6.0);
        EXPECT_NEAR (buffer.getSample (0, i), expected, 1.0e-6) << i;
        // The output gain keeps its default here, so the output and the left history must agree to
        // the bit, and the right history must be a copy of the left.
        EXPECT_EQ (ringL[(size_t) i], buffer.getSample (0, i)) << i;
        EXPECT_EQ (ringR[(size_t) i], ringL[(size_t) i]) << i;
    }

    EXPECT_GT (p.peakL.load(), 0.0f);
    EXPECT_EQ (p.peakR.load(), p.peakL.load());
}

// Each block multiplies the held peak by 0.85 and the block's own maximum replaces it if higher.
// Left goes 1.0, 0.85, 0.7225, 0.614125, then 0.9, because 0.9 exceeds 0.614125 * 0.85 = 0.522.
// Right ends on a decay, since 0.1 is below 0.3070625 * 0.85 = 0.261. The 4096-sample block and
// the empty one each count as one step.
TEST_F (AudioPath, PeaksDecayByOneStepPerBlockWhateverItsLength)
{
    VarnelAudioProcessor p;
    p.prepareToPlay (sampleRate, blockSize);
    juce::MidiBuffer midi;

    auto process = [&] (int length, float left, float right)
    {
        juce::AudioBuffer<float> buffer (2, length);
        // A new AudioBuffer of this kind has undefined contents, so without the clear stray values
        // could become the peak.
        buffer.clear();
        // An empty block has no sample to set; it is still sent on, since it must decay the peaks
        // too.
        if (length > 0)
        {
            // One impulse per channel at different places, at 32 and 21 in a block of 64, so that
            // the peak has to come from a scan of the whole block.
            buffer.setSample (0, length / 2, left);
            buffer.setSample (1, length / 3, right);
        }
        p.processBlock (buffer, midi);
    };

    struct Step
    {
        int length;
        float left, right;
        double peakL, peakR;
    };

    for (const auto& s : {Step {64, 1.0f, -0.5f, 1.0, 0.5},
                          Step {64, 0.0f, 0.0f, 0.85, 0.425},
                          Step {4096, 0.0f, 0.0f, 0.7225, 0.36125},
                          Step {0, 0.0f, 0.0f, 0.614125, 0.3070625},
                          Step {16, -0.9f, 0.1f, 0.9, 0.3070625 * 0.85}})
    {
        process (s.length, s.left, s.right);
        EXPECT_NEAR (p.peakL.load(), s.peakL, 1.0e-6) << "after a block of " << s.length;
        EXPECT_NEAR (p.peakR.load(), s.peakR, 1.0e-6) << "after a block of " << s.length;
    }
}

// Peaks must come from the finite samples alone: 0.25 on the left and 0.5, from -0.5, on the
// right. The left NaN comes before the finite sample and the right one after it, so a maximum that
// lets NaN win in either order is caught. The 40 blocks make about 0.46 s of signal, and the
// loudness values are read once at the end.
TEST_F (AudioPath, NonFiniteInputKeepsPeaksAndLoudnessFinite)
{
    VarnelAudioProcessor p;
    p.prepareToPlay (sampleRate, 512);
    juce::MidiBuffer midi;

    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();

    for (int block = 0; block < 40; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        buffer.setSample (0, 10, nan);
        buffer.setSample (0, 20, inf);
        buffer.setSample (0, 30, 0.25f);
        buffer.setSample (0, 40, -inf);
        buffer.setSample (1, 50, -0.5f);
        buffer.setSample (1, 60, nan);
        p.processBlock (buffer, midi);

        // The same input returns every time, so the decayed peak, 0.25 * 0.85, stays below the new
        // maximum and the value holds steady.
        ASSERT_FLOAT_EQ (p.peakL.load(), 0.25f) << "block " << block;
        ASSERT_FLOAT_EQ (p.peakR.load(), 0.5f) << "block " << block;
    }

    EXPECT_TRUE (std::isfinite (p.loudness.momentary.load()));
    EXPECT_TRUE (std::isfinite (p.loudness.shortTerm.load()));
    EXPECT_TRUE (std::isfinite (p.loudness.integrated.load()));
    EXPECT_TRUE (std::isfinite (p.loudness.truePeakMax.load()));
}

// The size is the smallest power of two that holds four blocks, but at least 524288. Four blocks
// of 131072 fit that exactly; 131073 needs 524292 and so moves up to 1048576, as does 200000 with
// 800000. A power of two lets a position be turned into an index with a mask.
TEST_F (AudioPath, RingHoldsAtLeastFourBlocksAsAPowerOfTwo)
{
    struct Case
    {
        int block, size;
    };

    VarnelAudioProcessor p;
    // The ring has its minimum size from construction, before prepareToPlay is called.
    EXPECT_EQ (p.ring.capacity(), 524288);

    // The same processor is prepared for each case, and the last one repeats 512 after a larger
    // block to check that the ring shrinks again.
    for (const auto& c : {Case {512, 524288}, Case {131072, 524288}, Case {131073, 1048576}, Case {200000, 1048576}, Case {512, 524288}})
    {
        SCOPED_TRACE (c.block);
        EXPECT_EQ (VarnelAudioProcessor::ringSizeForBlock (c.block), c.size);

        p.prepareToPlay (sampleRate, c.block);
        EXPECT_EQ (p.ring.size, c.size);
        EXPECT_EQ (p.ring.capacity(), c.size);
        EXPECT_EQ ((int) p.ring.left.size(), c.size);
        EXPECT_EQ ((int) p.ring.right.size(), c.size);
    }
}

// The first block is processed on purpose before prepareToPlay, at the initial rate of 48000, to
// leave samples and peaks that the later call has to clear.
TEST_F (AudioPath, PrepareToPlayTakesTheHostRateAndClearsHistoryAndPeaks)
{
    VarnelAudioProcessor p;
    EXPECT_EQ (p.analysisRate.load(), 48000.0);

    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    buffer.setSample (0, 5, 0.8f);
    buffer.setSample (1, 6, 0.7f);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    // Confirms that there is a history to clear; otherwise the zeros checked below would prove
    // nothing.
    ASSERT_EQ (p.ring.writePos.load(), 512u);

    p.prepareToPlay (44100.0, 512);

    EXPECT_EQ (p.analysisRate.load(), 44100.0);
    EXPECT_EQ (p.loudness.getSampleRate(), 44100.0);
    EXPECT_EQ (p.hostRate, 44100.0);
    EXPECT_EQ (p.ring.writePos.load(), 0u);
    EXPECT_EQ (p.peakL.load(), 0.0f);
    EXPECT_EQ (p.peakR.load(), 0.0f);

    std::vector<float> l (512), r (512);
    // Nothing has been written since the reset, yet the copy must succeed and deliver silence, not
    // report failure.
    ASSERT_TRUE (p.ring.copyLatest (l.data(), r.data(), 512));
    for (int i = 0; i < 512; ++i)
        ASSERT_TRUE (l[(size_t) i] == 0.0f && r[(size_t) i] == 0.0f) << i;
}

// Input and output must be the same set, and that set must be mono or stereo. Equality alone is
// not enough: 5.1 to 5.1 matches and is still refused.
TEST_F (AudioPath, SupportsMatchingMonoOrStereoBusesOnly)
{
    using Set = juce::AudioChannelSet;

    struct Case
    {
        const char* name;
        std::vector<Set> inputs, outputs;
        bool supported;
    };

    const std::vector<Case> cases {
        {"mono to mono", {Set::mono()}, {Set::mono()}, true},
        {"stereo to stereo", {Set::stereo()}, {Set::stereo()}, true},
        {"stereo to mono", {Set::stereo()}, {Set::mono()}, false},
        {"mono to stereo", {Set::mono()}, {Set::stereo()}, false},
        {"no input bus", {}, {Set::stereo()}, false},
        {"surround", {Set::create5point1()}, {Set::create5point1()}, false},
    };

    VarnelAudioProcessor p;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        for (const auto& s : c.inputs)
            layout.inputBuses.add (s);
        for (const auto& s : c.outputs)
            layout.outputBuses.add (s);

        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.supported) << c.name;
    }
}

TEST_F (AudioPath, PluginProcessorLeavesTheSystemAudioChoiceUnrecorded)
{
    VarnelAudioProcessor p;
    EXPECT_NE (p.wrapperType, juce::AudioProcessor::wrapperType_Standalone);
    // A missing property differs from one set to false: it means that no choice has been recorded
    // yet.
    EXPECT_FALSE (p.apvts.state.hasProperty ("sysAudio"));
    EXPECT_FALSE (p.sysAudioActive.load());
}

TEST_F (AudioPath, DeclinedSystemAudioKeepsTheChoiceAndTheAudioPathKeepsFeedingTheAnalysis)
{
    // Declared first, so it is there before either processor is constructed and is destroyed after
    // both.
    FakeCaptureBackend unsupported;
    unsupported.supported = false;

    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    VarnelAudioProcessor standalone;
    // The type set above stays in force for later processors on this thread, so it is put back
    // before the plugin is created.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    VarnelAudioProcessor plugin;
    // The standalone processor records the choice during construction, while the plugin does so
    // only through this call. From here on the same expectations hold for both.
    plugin.setSystemAudio (true);

    for (auto* p : {&standalone, &plugin})
    {
        ASSERT_TRUE (p->apvts.state.hasProperty ("sysAudio"));
        EXPECT_TRUE ((bool) p->apvts.state.getProperty ("sysAudio"));
        // The wish and the actual state are separate: the property stays true although no capture
        // is running.
        EXPECT_FALSE (p->sysAudioActive.load());
        EXPECT_EQ (p->capture, nullptr);

        p->prepareToPlay (sampleRate, blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);
        buffer.clear();
        juce::MidiBuffer midi;
        p->processBlock (buffer, midi);
        EXPECT_EQ (p->ring.writePos.load(), (uint32_t) blockSize);
    }
}

// Positions are free-running 32-bit counters and may overflow. Since 1024 divides 2^32, masking
// stays continuous across the wrap: the first 100 samples land in slots 924 to 1023 and the other
// 200 in slots 0 to 199, leaving the write position at 200.
TEST (StereoRingBuffer, WritePositionWrapsAroundTwoToTheThirtyTwo)
{
    StereoRingBuffer ring;
    ring.prepare (1024);
    const uint32_t start = 0xffffffffu - 99u; // 2^32 - 100
    ring.writePos.store (start);

    std::vector<float> l (300), r (300);
    for (int i = 0; i < 300; ++i)
    {
        // Every sample differs and the right channel is negated, so an offset of one or a swap of
        // channels shows up.
        l[(size_t) i] = (float) (i + 1);
        r[(size_t) i] = -(float) (i + 1);
    }
    ring.write (l.data(), r.data(), 300);

    EXPECT_EQ (ring.writePos.load(), 200u);

    std::vector<float> outL (300), outR (300);
    ASSERT_TRUE (ring.copyLatest (outL.data(), outR.data(), 300));
    EXPECT_EQ (outL, l);
    EXPECT_EQ (outR, r);

    // The sample written k samples ago sits at (writePos - 1 - k) & mask, across the wrap too.
    for (uint32_t k = 0; k < 300; ++k)
        ASSERT_EQ (ring.left[(ring.writePos.load() - 1u - k) & (uint32_t) ring.mask], l[299 - k]) << k;
}

// A restart turns what was written before it into silence without moving the write position. The
// generation is odd while the restart is under way and even once it has settled, so a complete
// restart adds two.
TEST (StereoRingBuffer, RestartSilencesTheEarlierSamplesAndPublishesWhileReadersSkip)
{
    // Across the wrap of the write position too: the restart lies 100 samples before 2^32.
    StereoRingBuffer ring;
    ring.prepare (1024);
    ring.writePos.store (0xffffffffu - 299u);
    const std::vector<float> ones (200, 1.0f), twos (300, 2.0f);
    ring.write (ones.data(), ones.data(), 200);

    const auto before = ring.generation();
    bool publishedWhileUnderWay = false;
    ring.restart ([&]
                  { publishedWhileUnderWay = (ring.generation() & 1u) == 1u; });

    EXPECT_TRUE (publishedWhileUnderWay);
    EXPECT_EQ (ring.generation(), before + 2u);
    EXPECT_EQ (ring.writePos.load(), 0xffffffffu - 99u);

    ring.write (twos.data(), twos.data(), 300);
    std::vector<float> l (500), r (500);
    // Of the 500 samples requested, the oldest 200 are the ones from before the restart and must
    // read as 0, while the 300 written since read as 2.
    ASSERT_TRUE (ring.copyLatest (l.data(), r.data(), 500));
    for (size_t i = 0; i < 500; ++i)
    {
        ASSERT_EQ (l[i], i < 200 ? 0.0f : 2.0f) << i;
        ASSERT_EQ (r[i], i < 200 ? 0.0f : 2.0f) << i;
    }

    // Once the storage has gone round, all of it is history again.
    for (int i = 0; i < 4; ++i)
        ring.write (twos.data(), twos.data(), 300);
    std::vector<float> whole (1024);
    // 300 + 4 * 300 = 1500 samples have followed the restart, more than the 1024 slots. Both
    // channels hold the same values, so one destination can serve for both.
    ASSERT_TRUE (ring.copyLatest (whole.data(), whole.data(), 1024));
    EXPECT_EQ (whole, std::vector<float> (1024, 2.0f));
}

TEST (StereoRingBuffer, StaleReadPositionAfterAResizeReadsTheNewHistoryOnly)
{
    StereoRingBuffer ring;
    ring.prepare (8192);

    std::vector<float> ones (4000, 1.0f);
    ring.write (ones.data(), nullptr, 4000);
    // The position a reader might have noted just before the resize below.
    const uint32_t stale = ring.writePos.load();

    ring.prepare (2048);
    std::vector<float> twos (2048, 2.0f);
    ring.write (twos.data(), twos.data(), 2048);
    ASSERT_EQ (ring.capacity(), 2048);

    // A reader that still holds the old position asks for more than the new history holds.
    std::vector<float> l (4096, -1.0f), r (4096, -1.0f);
    // The request is for twice the new capacity. The copy must still succeed, with silence in the
    // older 2048 places and the new history in the later ones; the -1 fill would expose any place
    // left unwritten.
    ASSERT_TRUE (ring.copyEndingAt (stale, l.data(), r.data(), 4096));

    for (size_t i = 0; i < 4096; ++i)
    {
        const float expected = i < 2048 ? 0.0f : 2.0f;
        ASSERT_EQ (l[i], expected) << i;
        ASSERT_EQ (r[i], expected) << i;
    }
}

TEST (StereoRingBuffer, ReaderLearnsOfAResizeDuringItsCopy)
{
    // The writer's thread keeps resizing between two sizes and fills each
    // history with its own value; a copy accepted by the reader must come
    // from one history only.
    StereoRingBuffer ring;
    ring.prepare (1024);

    std::atomic<bool> stop {false};
    // Atomic because the writer's loop polls the first two while the reader is still counting.
    std::atomic<int> accepted {0}, rejected {0}, mixed {0};

    std::thread reader ([&]
                        {
                            std::vector<float> l (1024), r (1024);
                            while (!stop.load())
                            {
                                // False means that the copy may have been overtaken by a resize,
                                // so its contents are dropped unread.
                                if (!ring.copyLatest (l.data(), r.data(), 1024))
                                {
                                    ++rejected;
                                    continue;
                                }

                                bool sawOne = false, sawTwo = false;
                                for (size_t i = 0; i < l.size(); ++i)
                                    for (float v : {l[i], r[i]})
                                    {
                                        sawOne = sawOne || v == 1.0f;
                                        sawTwo = sawTwo || v == 2.0f;
                                        // Zero is legitimate, as a newly prepared history is
                                        // silent until it has been filled. Anything other than 0,
                                        // 1 or 2 was never written by this test.
                                        if (v != 0.0f && v != 1.0f && v != 2.0f)
                                            ++mixed;
                                    }

                                if (sawOne && sawTwo)
                                    ++mixed;
                                ++accepted;
                            } });

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    // How often a resize hits a copy depends on thread scheduling, so the loop runs until both
    // outcomes have occurred 200 times. The 20 s deadline turns a lack of either into a failed
    // expectation, not a hang.
    for (int cycle = 0; (accepted.load() < 200 || rejected.load() < 200) && std::chrono::steady_clock::now() < deadline; ++cycle)
    {
        const bool small = (cycle & 1) == 0;
        ring.prepare (small ? 1024 : 4096);

        const std::vector<float> block (256, small ? 1.0f : 2.0f);
        // 8 * 256 = 2048 samples fill the small ring twice and the large one halfway, more than
        // the 1024 a reader takes, so a late copy consists of one value throughout.
        for (int i = 0; i < 8; ++i)
            ring.write (block.data(), block.data(), 256);
    }

    // Must come before join, as the reader leaves its loop only on this flag.
    stop = true;
    reader.join();

    EXPECT_EQ (mixed.load(), 0);
    EXPECT_GE (accepted.load(), 200);
    EXPECT_GE (rejected.load(), 200);
}
} // namespace
