/*
 * Runs a loudness meter on synthetic signals and compares its public fields with levels worked out
 * by hand or with libebur128 fed the same samples. A test calls prepare with a rate first, since
 * that sets the window lengths, then pushes samples through process and reads the fields directly.
 * feed cuts a signal into blocks, and read copies the fields into a snapshot that can be compared
 * whole. Requesting a reset restarts the statistics but leaves the sliding windows as they are, so
 * tests that reset depend on what was fed before.
 */
#include "engine/LoudnessMeter.h"
#include "support/Signals.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
using testsignals::dbToGain;
using Steps = std::vector<std::pair<double, double>>;

constexpr double toneHz = 1000.0;
// Not a divisor of the 4800-sample hop at 48 kHz (4800 / 512 = 9.375), so hops end inside blocks
// as well as at their edges.
constexpr int blockSize = 512;

/** Feeds a signal block by block; a null right channel feeds it as mono. */
void feed (LoudnessMeter& meter, const std::vector<float>& left, const std::vector<float>* right)
{
    // Only the left length bounds the loop, so a right channel must be at least as long. An empty
    // signal makes no call at all.
    for (size_t pos = 0; pos < left.size(); pos += blockSize)
    {
        // The last block takes what is left: 48000 samples give 93 blocks of 512 and one of 384.
        const int n = (int) std::min<size_t> (blockSize, left.size() - pos);
        // The offset is added only to a real right channel; a null one must reach the meter still
        // null, because that is what selects mono.
        meter.process (left.data() + pos, right != nullptr ? right->data() + pos : nullptr, n);
    }
}

/** The same signal in both channels, as the EBU test signals are. */
void feedStereo (LoudnessMeter& meter, const std::vector<float>& signal)
{
    feed (meter, signal, &signal);
}

// Plain copies, so a snapshot keeps its values while the meter runs on.
struct Readings
{
    float momentary, shortTerm, integrated, maxMomentary, maxShortTerm, truePeakMax, loudnessRange;
    int gatedBlocks;

    // Exact comparison without a tolerance. A NaN in either snapshot makes them unequal, so a test
    // that expects equality also fails on NaN.
    bool operator== (const Readings& o) const
    {
        return momentary == o.momentary && shortTerm == o.shortTerm && integrated == o.integrated && maxMomentary == o.maxMomentary && maxShortTerm == o.maxShortTerm && truePeakMax == o.truePeakMax && loudnessRange == o.loudnessRange && gatedBlocks == o.gatedBlocks;
    }
};

Readings read (const LoudnessMeter& m)
{
    // Filled by position: the order must follow the declaration in Readings, as two swapped floats
    // would still compile.
    return {m.momentary, m.shortTerm, m.integrated, m.maxMomentary, m.maxShortTerm, m.truePeakMax, m.loudnessRange, m.gatedBlocks};
}

void expectAllFinite (const LoudnessMeter& m)
{
    const auto r = read (m);
    // The block count is an integer and needs no check. EXPECT rather than ASSERT lets one run
    // report every bad value.
    for (float v : {r.momentary, r.shortTerm, r.integrated, r.maxMomentary, r.maxShortTerm, r.truePeakMax, r.loudnessRange})
        EXPECT_TRUE (std::isfinite (v)) << v;
}

std::string rateName (double rate)
{
    // The cast drops the decimals that to_string would print for a double. It needs a finite rate
    // within int range, which is why the test of unusable rates prints the double itself.
    return "at " + std::to_string ((int) rate) + " Hz";
}

/** libebur128 measuring alongside the meter, fed the same float blocks. */
class Reference
{
public:
    // The mode flags decide which queries libebur128 will answer; a new query needs its flag here
    // or it returns an error. add always writes two channels, so channels has to be 2.
    Reference (unsigned channels, double rate) :
        state (ebur128_init (channels, (unsigned long) rate, EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK))
    {
    }

    ~Reference() { ebur128_destroy (&state); }

    // libebur128 takes interleaved frames, so the channels are woven together as L0, R0, L1, R1
    // and so on. Unlike the meter, this needs a right channel that is not null.
    void add (const float* left, const float* right, int n)
    {
        interleaved.resize ((size_t) n * 2);
        for (int i = 0; i < n; ++i)
        {
            interleaved[(size_t) i * 2] = left[i];
            interleaved[(size_t) i * 2 + 1] = right[i];
        }
        // The length counts frames, not floats: 512 for a buffer of 1024 values.
        ebur128_add_frames_float (state, interleaved.data(), (size_t) n);
    }

    double momentary() { return query (ebur128_loudness_momentary); }
    double shortTerm() { return query (ebur128_loudness_shortterm); }
    double integrated() { return query (ebur128_loudness_global); }
    double range() { return query (ebur128_loudness_range); }

    // libebur128 keeps one true peak per channel, as linear gain, while the meter publishes a
    // single figure, so the larger one is compared.
    double truePeak()
    {
        double left = 0.0, right = 0.0;
        ebur128_true_peak (state, 0, &left);
        ebur128_true_peak (state, 1, &right);
        return std::max (left, right);
    }

private:
    // The loudness queries share one signature, so they are passed in as functions. An error
    // status fails the running test without stopping it.
    double query (int (*fn) (ebur128_state*, double*))
    {
        double out = 0.0;
        EXPECT_EQ (fn (state, &out), EBUR128_SUCCESS);
        return out;
    }

    // Owned by this object from construction to destruction, so a Reference must not be copied.
    ebur128_state* state;
    std::vector<float> interleaved;
};

/** Feeds a stereo signal to the meter and to libebur128 and checks that they
    agree on the window values every half second and on the final statistics. */
void expectAgreementWithLibebur128 (double rate, const std::vector<float>& left, const std::vector<float>& right, double truePeakToleranceDb = 0.3)
{
    LoudnessMeter meter;
    meter.prepare (rate);
    Reference ref (2, rate);

    // Half a second in samples: 24000 at 48 kHz, 22050 at 44.1 kHz.
    const auto checkEvery = (size_t) (rate / 2);
    size_t nextCheck = checkEvery;

    for (size_t pos = 0; pos < left.size(); pos += blockSize)
    {
        const int n = (int) std::min<size_t> (blockSize, left.size() - pos);
        meter.process (left.data() + pos, right.data() + pos, n);
        // Both must have taken in the same block before any comparison, or their windows would end
        // on different samples.
        ref.add (left.data() + pos, right.data() + pos, n);

        // Checks wait for the end of the block that crosses the mark: 24000 is checked at 24064,
        // after 47 blocks. A block is shorter than the interval, so it crosses one mark at most
        // and a single step forward is enough.
        if (pos + (size_t) n >= nextCheck)
        {
            nextCheck += checkEvery;
            SCOPED_TRACE ("after " + std::to_string (pos + (size_t) n) + " samples");

            // libebur128 reports minus infinity for a window without energy, which no tolerance
            // could match, so windows at or below -70 are left out.
            if (const double m = ref.momentary(); m > -70.0)
            {
                EXPECT_NEAR (meter.momentary, m, 0.05);
            }
            // At the first checks the 3 s window is only partly filled. Agreement there means that
            // both count the unfilled part as silence.
            if (const double s = ref.shortTerm(); s > -70.0)
            {
                EXPECT_NEAR (meter.shortTerm, s, 0.05);
            }
        }
    }

    EXPECT_NEAR (meter.integrated, ref.integrated(), 0.05);
    EXPECT_NEAR (meter.loudnessRange, ref.range(), 0.2);
    // Compares linear gains as a ratio in dB: 0.3 dB allows from about 0.966 to 1.035 times the
    // reference. Both peaks have to be above zero, so the signals must not be silent.
    EXPECT_NEAR (20.0 * std::log10 (meter.truePeakMax / ref.truePeak()), 0.0, truePeakToleranceDb);
}

/** A programme of several tones per channel whose level changes in steps. */
std::vector<float> multiToneProgramme (double rate, const std::vector<double>& frequencies, const std::vector<double>& stepLevelsDb, double stepSeconds)
{
    // The output is a whole number of steps long, which keeps i / stepLength inside the level
    // list. At 48 kHz with 5 s steps a step is 240000 samples, so sample 240000 is the first at
    // the second level.
    const auto stepLength = (size_t) (rate * stepSeconds);
    std::vector<float> out (stepLength * stepLevelsDb.size());

    for (size_t i = 0; i < out.size(); ++i)
    {
        // Time runs on across the steps, so the tones keep their phase and only the gain jumps.
        const double t = (double) i / rate;
        double x = 0.0;
        // The offset of k radians keeps the tones from starting together, and dividing by their
        // number keeps the sum within -1 to 1 before the step's gain.
        for (size_t k = 0; k < frequencies.size(); ++k)
            x += std::sin (2.0 * M_PI * frequencies[k] * t + (double) k) / (double) frequencies.size();

        out[i] = (float) (dbToGain (stepLevelsDb[i / stepLength]) * x);
    }

    return out;
}
} // namespace

TEST (LoudnessMeterKWeighting, CoefficientsAt48kHzAreTheBs1770Table)
{
    LoudnessMeter meter;
    meter.prepare (48000.0);

    // In the order b0, b1, b2, a1, a2, with a0 taken as 1; the meter's arrays have to keep the
    // same order.
    const double shelf[] {1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585};
    const double highPass[] {1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};

    for (int k = 0; k < 5; ++k)
    {
        EXPECT_NEAR (meter.shelf[k], shelf[k], 1e-9) << "shelf coefficient " << k;
        EXPECT_NEAR (meter.highPass[k], highPass[k], 1e-9) << "high-pass coefficient " << k;
    }
}

TEST (LoudnessMeterKWeighting, FullScaleToneReadsZeroInStereoAndOneChannelThreeDbLess)
{
    const auto tone = testsignals::sine (48000.0, toneHz, 1.0, 1.0);

    LoudnessMeter stereo, mono;
    stereo.prepare (48000.0);
    mono.prepare (48000.0);
    feedStereo (stereo, tone);
    feed (mono, tone, nullptr);

    // A full-scale sine has a mean square of 0.5. Two channels add up to 1.0, which is 0 dB; one
    // alone gives 0.5, or -3.01 dB.
    EXPECT_NEAR (stereo.momentary, 0.0, 0.02);
    EXPECT_NEAR (mono.momentary, -3.01, 0.02);
    // Mono counts the left channel's energy once: exactly half the power.
    EXPECT_NEAR (stereo.momentary - mono.momentary, 10.0 * std::log10 (2.0), 1e-3);
    // One second fills only a third of the short-term window, so its absolute value is not
    // checked. The difference does not depend on how full the window is.
    EXPECT_NEAR (stereo.shortTerm - mono.shortTerm, 10.0 * std::log10 (2.0), 1e-3);
}

TEST (LoudnessMeterCalibration, SteadyToneReadsItsLevelInEveryMeasure)
{
    for (const double rate : {48000.0, 44100.0})
    {
        for (const double db : {-23.0, -33.0})
        {
            SCOPED_TRACE (std::to_string ((int) db) + " dBFS " + rateName (rate));
            LoudnessMeter meter;
            meter.prepare (rate);
            // 20 s is far longer than the 3 s window, so every measure has settled, and the maxima
            // must not have overshot at the start.
            feedStereo (meter, testsignals::sine (rate, toneHz, dbToGain (db), 20.0));

            EXPECT_NEAR (meter.momentary, db, 0.1);
            EXPECT_NEAR (meter.shortTerm, db, 0.1);
            EXPECT_NEAR (meter.integrated, db, 0.1);
            EXPECT_NEAR (meter.maxMomentary, db, 0.1);
            EXPECT_NEAR (meter.maxShortTerm, db, 0.1);
        }
    }
}

TEST (LoudnessMeterIntegrated, GatesQuietPassagesOut)
{
    // In the first programme the ungated mean is about -24.2, which puts the relative gate near
    // -34.2 and drops the -36 passages; without that gate the reading would miss the tolerance.
    // The second adds -72 passages, which fall below the absolute gate at -70.
    const Steps programmes[] {
        {{-36.0, 10.0}, {-23.0, 60.0}, {-36.0, 10.0}},
        {{-72.0, 10.0}, {-36.0, 10.0}, {-23.0, 60.0}, {-36.0, 10.0}, {-72.0, 10.0}},
    };

    for (const double rate : {48000.0, 44100.0})
    {
        for (const auto& steps : programmes)
        {
            SCOPED_TRACE (std::to_string (steps.size()) + " steps " + rateName (rate));
            LoudnessMeter meter;
            meter.prepare (rate);
            feedStereo (meter, testsignals::steppedSine (rate, toneHz, steps));

            EXPECT_NEAR (meter.integrated, -23.0, 0.1);
        }
    }
}

TEST (LoudnessMeterRange, StepsOfLevelGiveTheirSpread)
{
    // The range spans the 10th to the 95th percentile of gated short-term loudness. In the last
    // case the mean is about -26.7, so the gate 20 LU below it, near -46.7, removes the -50 steps
    // and leaves -35 to -20, a range of 15. In the third the gate lies near -43, and -40 still
    // counts.
    const struct
    {
        Steps steps;
        double range;
    } cases[] {
        {{{-20.0, 20.0}, {-30.0, 20.0}}, 10.0},
        {{{-20.0, 20.0}, {-15.0, 20.0}}, 5.0},
        {{{-40.0, 20.0}, {-20.0, 20.0}}, 20.0},
        {{{-50.0, 20.0}, {-35.0, 20.0}, {-20.0, 20.0}, {-35.0, 20.0}, {-50.0, 20.0}}, 15.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("expected range " + std::to_string (c.range));
        LoudnessMeter meter;
        meter.prepare (48000.0);
        feedStereo (meter, testsignals::steppedSine (48000.0, toneHz, c.steps));

        EXPECT_NEAR (meter.loudnessRange, c.range, 1.0);
    }
}

TEST (LoudnessMeterTruePeak, LoneFullScaleSamplePassesThrough)
{
    // The zeros after the impulse give it time to pass through the interpolator. Values
    // interpolated around it must not rise above the sample itself.
    std::vector<float> impulse (100, 0.0f);
    impulse[50] = 1.0f;

    LoudnessMeter meter;
    meter.prepare (48000.0);
    feed (meter, impulse, nullptr);

    EXPECT_NEAR (meter.truePeakMax, 1.0f, 1e-6f);
}

TEST (LoudnessMeterTruePeak, FindsThePeakBetweenSamples)
{
    // Sines whose samples all miss the peak; at fs/4 and 45 degrees by 3 dB.
    const struct
    {
        // At fs/4 and 45 degrees the samples are all 0.707 of the peak, 3 dB low. At fs/6 and 60
        // degrees the highest are 0.866, and at fs/8 and 67.5 degrees 0.924.
        double divisor, phaseDegrees;
    } cases[] {{4.0, 45.0}, {4.0, 60.0}, {6.0, 60.0}, {8.0, 67.5}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("fs/" + std::to_string ((int) c.divisor) + ", " + std::to_string (c.phaseDegrees) + " degrees");
        auto tone = testsignals::sine (48000.0, 48000.0 / c.divisor, 0.5, 1.0, c.phaseDegrees * M_PI / 180.0);
        testsignals::fadeIn (tone, 480); // a sudden start would overshoot of its own

        LoudnessMeter meter;
        meter.prepare (48000.0);
        feedStereo (meter, tone);

        // Measured against the sine's true amplitude of 0.5. Taking the highest sample alone would
        // give about -3 dB in the first case and fail the lower bound.
        const double errorDb = 20.0 * std::log10 (meter.truePeakMax / 0.5);
        EXPECT_LE (errorDb, 0.2);
        EXPECT_GE (errorDb, -0.4);
    }
}

TEST (LoudnessMeterAgreement, MatchesLibebur128OnWhiteNoise)
{
    const auto left = testsignals::whiteNoise (48000.0, 0.5, 20.0, 1);
    const auto right = testsignals::whiteNoise (48000.0, 0.25, 20.0, 2);
    // Noise reaching up to Nyquist is where short interpolators part: near
    // 18 kHz the 12-tap one reads up to 0.7 dB lower than libebur128's.
    expectAgreementWithLibebur128 (48000.0, left, right, 1.0);
}

TEST (LoudnessMeterAgreement, MatchesLibebur128OnPinkNoise)
{
    // The length is in samples here, 960000 for 20 s, where whiteNoise takes a rate and seconds.
    auto left = testsignals::pinkNoise (48000 * 20, 3);
    auto right = testsignals::pinkNoise (48000 * 20, 4);
    for (auto& x : right)
        x *= 0.5f;

    expectAgreementWithLibebur128 (48000.0, left, right);
}

TEST (LoudnessMeterAgreement, MatchesLibebur128OnAMultiToneProgramme)
{
    const std::vector<double> levels {-30.0, -18.0, -24.0, -12.0, -40.0, -20.0, -27.0, -15.0};

    for (const double rate : {48000.0, 44100.0})
    {
        SCOPED_TRACE (rateName (rate));
        const auto left = multiToneProgramme (rate, {55.0, 440.0, 1000.0, 3150.0, 11025.0}, levels, 5.0);
        auto rightLevels = levels;
        // Shifts the levels by one step, so the right channel is at -18 while the left is at -30,
        // and the two change level at the same moments but by different amounts.
        std::rotate (rightLevels.begin(), rightLevels.begin() + 1, rightLevels.end());
        const auto right = multiToneProgramme (rate, {110.0, 997.0, 6000.0, 15000.0}, rightLevels, 5.0);
        expectAgreementWithLibebur128 (rate, left, right);
    }
}

TEST (LoudnessMeterWindows, LengthsFollowTheRate)
{
    const struct
    {
        // The windows last 0.4 s, 3 s and 0.1 s, which come to whole samples at both rates: 44100
        // x 0.4 = 17640.
        double rate;
        int momentary, shortTerm, hop;
    } cases[] {{48000.0, 19200, 144000, 4800}, {44100.0, 17640, 132300, 4410}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (rateName (c.rate));
        LoudnessMeter meter;
        meter.prepare (c.rate);

        EXPECT_EQ (meter.momentaryLength, c.momentary);
        EXPECT_EQ (meter.shortTermLength, c.shortTerm);
        EXPECT_EQ (meter.hopLength, c.hop);
        EXPECT_EQ (meter.shortTermHop, c.hop);
    }
}

TEST (LoudnessMeterIntegrated, FirstValueWaitsForAFullMomentaryWindow)
{
    for (const double rate : {48000.0, 44100.0})
    {
        SCOPED_TRACE (rateName (rate));
        LoudnessMeter meter;
        meter.prepare (rate);
        const auto tone = testsignals::sine (rate, toneHz, dbToGain (-23.0), 1.0);
        const int window = meter.momentaryLength;

        // One sample short of a full window: no block may count yet, and -100 stands for no
        // reading.
        meter.process (tone.data(), tone.data(), window - 1);
        EXPECT_EQ (meter.integrated, -100.0f);
        EXPECT_EQ (meter.gatedBlocks, 0);

        // The sample that completes the window counts the first gating block. With a single block,
        // integrated and momentary loudness describe the same stretch of audio.
        meter.process (tone.data() + window - 1, tone.data() + window - 1, 1);
        EXPECT_EQ (meter.gatedBlocks, 1);
        EXPECT_NEAR (meter.integrated, meter.momentary, 0.05);

        // Later blocks overlap and come one hop apart, so at 48 kHz the second is due at sample
        // 24000 (19200 + 4800) and not one sample sooner.
        meter.process (tone.data() + window, tone.data() + window, meter.hopLength - 1);
        EXPECT_EQ (meter.gatedBlocks, 1);
        meter.process (tone.data() + window + meter.hopLength - 1, tone.data() + window + meter.hopLength - 1, 1);
        EXPECT_EQ (meter.gatedBlocks, 2);
    }
}

TEST (LoudnessMeterSilence, DigitalSilenceReadsTheFloorAndCountsNothing)
{
    LoudnessMeter meter;
    meter.prepare (48000.0);
    const std::vector<float> silence (blockSize, 0.0f);

    meter.process (silence.data(), silence.data(), blockSize);
    // Equals -0.691 + 10 log10 (1e-12), a finite floor for the window values. The statistics rest
    // at -100 instead, as checked below.
    EXPECT_NEAR (meter.momentary, -120.691f, 1e-3f);
    EXPECT_NEAR (meter.shortTerm, -120.691f, 1e-3f);

    feedStereo (meter, std::vector<float> (48000 * 5, 0.0f));
    EXPECT_NEAR (meter.momentary, -120.691f, 1e-3f);
    EXPECT_EQ (meter.integrated, -100.0f);
    EXPECT_EQ (meter.gatedBlocks, 0);
    EXPECT_EQ (meter.loudnessRange, 0.0f);
    EXPECT_EQ (meter.maxMomentary, -100.0f);
    EXPECT_EQ (meter.maxShortTerm, -100.0f);
    EXPECT_EQ (meter.truePeakMax, 0.0f);
}

TEST (LoudnessMeterReset, StatisticsRestartFromTheBlocksAfterTheReset)
{
    LoudnessMeter meter;
    meter.prepare (48000.0);
    // Loud then quiet: the quiet half is gated out, so the total reads near -13.
    const auto programme = testsignals::steppedSine (48000.0, toneHz, {{-13.0, 5.0}, {-33.0, 10.0}});
    const auto half = programme.size() / 3 * 2; // 10 s in, 5 s of -33 in the windows
    // Ends at sample 480000, with 5 s at -13 and 5 s at -33 behind it, so both windows already
    // hold nothing but the quiet tone.
    feedStereo (meter, std::vector<float> (programme.begin(), programme.begin() + (long) half));
    ASSERT_NEAR (meter.integrated, -13.0, 0.2);

    const float momentary = meter.momentary, shortTerm = meter.shortTerm;
    // The statistics must read as cleared at once, before another block is processed, while the
    // window values stay exactly as they were.
    meter.requestReset();

    EXPECT_EQ (meter.integrated, -100.0f);
    EXPECT_EQ (meter.maxMomentary, -100.0f);
    EXPECT_EQ (meter.maxShortTerm, -100.0f);
    EXPECT_EQ (meter.truePeakMax, 0.0f);
    EXPECT_EQ (meter.loudnessRange, 0.0f);
    EXPECT_EQ (meter.gatedBlocks, 0);
    EXPECT_EQ (meter.momentary, momentary);
    EXPECT_EQ (meter.shortTerm, shortTerm);

    // 10 s is a whole number of steps: the next one is a full hop away.
    const float* rest = programme.data() + half;
    meter.process (rest, rest, meter.hopLength - 1);
    EXPECT_EQ (meter.integrated, -100.0f);
    EXPECT_EQ (meter.gatedBlocks, 0);

    // The momentary window stayed full through the reset, so one hop is enough for the first new
    // block; a meter that had just been prepared would need the whole window.
    meter.process (rest + meter.hopLength - 1, rest + meter.hopLength - 1, 1);
    EXPECT_EQ (meter.gatedBlocks, 1);
    EXPECT_NEAR (meter.integrated, -33.0, 0.1);

    // Skips the hop already fed. The maxima can reach -33 only if nothing of the -13 passage is
    // left in them or in the windows.
    feedStereo (meter, std::vector<float> (programme.begin() + (long) half + meter.hopLength, programme.end()));
    EXPECT_NEAR (meter.integrated, -33.0, 0.1);
    EXPECT_NEAR (meter.maxMomentary, -33.0, 0.1);
    EXPECT_NEAR (meter.maxShortTerm, -33.0, 0.1);
    // Three percent of the linear gain is about 0.26 dB.
    EXPECT_NEAR (meter.truePeakMax, dbToGain (-33.0), dbToGain (-33.0) * 0.03);
}

TEST (LoudnessMeterBlocks, EmptyBlockRepublishesUnchanged)
{
    LoudnessMeter meter;
    meter.prepare (48000.0);
    // The drop in level sets the maxima apart from the current window values, so an empty block
    // that disturbed either would show.
    const auto tone = testsignals::steppedSine (48000.0, toneHz, {{-20.0, 4.0}, {-30.0, 1.0}});
    feedStereo (meter, tone);

    const auto before = read (meter);
    meter.process (tone.data(), tone.data(), 0);
    meter.process (tone.data(), nullptr, 0);
    EXPECT_TRUE (read (meter) == before);
}

TEST (LoudnessMeterBlocks, BlockLengthsDoNotChangeTheReadings)
{
    // Single samples, lengths that fall across the windows' steps and the
    // rings' ends, and blocks longer than the meter works through at once.
    const auto left = testsignals::steppedSine (48000.0, toneHz, {{-30.0, 4.0}, {-15.0, 3.0}, {-40.0, 2.0}});
    const auto right = testsignals::whiteNoise (48000.0, 0.3, 9.0, 5);

    const auto measure = [&] (int length)
    {
        LoudnessMeter meter;
        meter.prepare (48000.0);
        for (size_t pos = 0; pos < left.size(); pos += (size_t) length)
        {
            const int n = (int) std::min<size_t> ((size_t) length, left.size() - pos);
            meter.process (left.data() + pos, right.data() + pos, n);
        }
        return read (meter);
    };

    const auto reference = measure (1);

    // 4799 is one short of the hop, so block edges shift by one sample against the hops each time.
    // 65536 is longer than many hops together.
    for (const int length : {7, 511, 4799, 65536})
    {
        SCOPED_TRACE ("blocks of " + std::to_string (length));
        const auto r = measure (length);

        // Loudness may differ by rounding when sums are split differently, but the block count and
        // the true peak must match exactly.
        EXPECT_NEAR (r.momentary, reference.momentary, 1e-4);
        EXPECT_NEAR (r.shortTerm, reference.shortTerm, 1e-4);
        EXPECT_NEAR (r.integrated, reference.integrated, 1e-4);
        EXPECT_NEAR (r.loudnessRange, reference.loudnessRange, 1e-4);
        EXPECT_EQ (r.gatedBlocks, reference.gatedBlocks);
        EXPECT_EQ (r.truePeakMax, reference.truePeakMax);
    }
}

TEST (LoudnessMeterBadInput, NonFiniteSamplesAreMeasuredAsSilence)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    auto left = testsignals::sine (48000.0, toneHz, dbToGain (-23.0), 6.0);
    auto right = left;

    // A block of NaN in both channels, then scattered infinities in either.
    for (size_t i = 48000 * 5; i < 48000 * 5 + blockSize; ++i)
        left[i] = right[i] = nan;
    // The step of 7 alternates odd and even positions, so both channels are hit, never at the same
    // sample: 242000 puts +inf in the left, 242007 puts -inf in the right.
    for (size_t i = 48000 * 5 + 2000; i < 48000 * 5 + 3000; i += 7)
        (i % 2 == 0 ? left : right)[i] = i % 3 == 0 ? -inf : inf;

    const auto zeroed = [] (std::vector<float> v)
    {
        std::replace_if (
            v.begin(), v.end(), [] (float x)
            { return !std::isfinite (x); },
            0.0f);
        return v;
    };
    const auto cleanLeft = zeroed (left), cleanRight = zeroed (right);

    LoudnessMeter meter, clean;
    meter.prepare (48000.0);
    clean.prepare (48000.0);

    // Written out instead of calling feedStereo so that the readings can be checked after every
    // block, including those that hold the bad samples.
    for (size_t pos = 0; pos < left.size(); pos += blockSize)
    {
        const int n = (int) std::min<size_t> (blockSize, left.size() - pos);
        meter.process (left.data() + pos, right.data() + pos, n);
        clean.process (cleanLeft.data() + pos, cleanRight.data() + pos, n);
        expectAllFinite (meter);
    }

    // Exact equality requires each bad sample to count as 0.0 on its own: the other channel and
    // the neighbouring samples must still be measured.
    EXPECT_TRUE (read (meter) == read (clean));

    // Measures correctly again once the windows have refilled, and after a reset.
    const auto tone = testsignals::sine (48000.0, toneHz, dbToGain (-23.0), 5.0);
    feedStereo (meter, tone);
    EXPECT_NEAR (meter.momentary, -23.0, 0.1);
    EXPECT_NEAR (meter.shortTerm, -23.0, 0.1);
    // Drops the statistics gathered over the bad stretch, so the integrated value answers for the
    // new tone alone.
    meter.requestReset();
    feedStereo (meter, tone);
    EXPECT_NEAR (meter.integrated, -23.0, 0.1);
    expectAllFinite (meter);
}

TEST (LoudnessMeterBadInput, RecoversFromAHugeFiniteBurst)
{
    // What an unstable filter upstream sends on its way to infinity.
    std::vector<float> burst (blockSize);
    // Starts at 1000 and grows tenfold every 10 samples, reaching the largest float near sample
    // 356, with the sign flipping each time. The limit is applied in double, before the
    // conversion, so every value stays finite.
    for (size_t i = 0; i < burst.size(); ++i)
        burst[i] = (i % 2 == 0 ? 1.0f : -1.0f) * (float) std::min (1e3 * std::pow (10.0, (double) i * 0.1), (double) std::numeric_limits<float>::max());

    LoudnessMeter meter;
    meter.prepare (48000.0);
    const auto tone = testsignals::sine (48000.0, toneHz, dbToGain (-23.0), 7.0);
    feedStereo (meter, std::vector<float> (tone.begin(), tone.begin() + 48000));
    feedStereo (meter, burst);
    expectAllFinite (meter);

    // 7 s outlasts the 3 s window, so nothing of the burst may remain in the window readings, not
    // even as rounding error in a sum. The integrated value and the true peak still cover the
    // burst and are checked only after the reset.
    feedStereo (meter, tone);
    expectAllFinite (meter);
    EXPECT_NEAR (meter.momentary, -23.0, 0.1);
    EXPECT_NEAR (meter.shortTerm, -23.0, 0.1);

    meter.requestReset();
    feedStereo (meter, tone);
    EXPECT_NEAR (meter.integrated, -23.0, 0.1);
    EXPECT_NEAR (meter.truePeakMax, dbToGain (-23.0), dbToGain (-23.0) * 0.03);
}

TEST (LoudnessMeterBadInput, UnusableRatesFallBackToSafeOnes)
{
    const struct
    {
        // A rate that is not finite becomes 48000; finite ones are held between 8000 and 768000.
        // The lengths follow the rate used: 8000 x 0.4 = 3200.
        double requested, used;
        int momentary, shortTerm, hop;
    } cases[] {
        {std::numeric_limits<double>::quiet_NaN(), 48000.0, 19200, 144000, 4800},
        {std::numeric_limits<double>::infinity(), 48000.0, 19200, 144000, 4800},
        {0.0, 8000.0, 3200, 24000, 800},
        {-44100.0, 8000.0, 3200, 24000, 800},
        {1e9, 768000.0, 307200, 2304000, 76800},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("requested " + std::to_string (c.requested));
        LoudnessMeter meter;
        meter.prepare (c.requested);

        EXPECT_EQ (meter.getSampleRate(), c.used);
        EXPECT_EQ (meter.momentaryLength, c.momentary);
        EXPECT_EQ (meter.shortTermLength, c.shortTerm);
        EXPECT_EQ (meter.hopLength, c.hop);

        // Generated at the rate the meter really uses, or the tone would land at another
        // frequency. One second fills the momentary window but not the short-term one, so only the
        // former is compared.
        feedStereo (meter, testsignals::sine (c.used, toneHz, dbToGain (-23.0), 1.0));
        expectAllFinite (meter);
        EXPECT_NEAR (meter.momentary, -23.0, 0.5);
        EXPECT_GT (meter.gatedBlocks, 0);
    }
}
