/*
 * Checks the split of a signal into low, mid and high bands by two one-pole filters, and the ring
 * reader that copies recorded samples. Stepping sample by sample through a State serves as the
 * yardstick: the block, stereo and skipping forms have to end with the same values, exactly or
 * within rounding. The block forms carry no state between calls, so a window needs a pre-roll of
 * earlier samples to settle its filters, and several tests pin down how long that is and how well
 * it works.
 */
#include "views/FocusBands.h"
#include "views/RingReader.h"

#include "support/BandResponse.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// Root mean square from index from to the end, summed in double so that long signals lose little
// precision. The index must lie below the size, or the division is by zero.
double rms (const std::vector<float>& v, size_t from)
{
    double sum = 0.0;
    for (size_t i = from; i < v.size(); ++i)
        sum += (double) v[i] * v[i];
    return std::sqrt (sum / (double) (v.size() - from));
}
} // namespace

TEST (FocusBands, CoefficientsMatchTheOnePoleFormulaAtCommonRates)
{
    struct Row
    {
        double rate, low, high;
    };
    // 1 - exp(-2 pi fc / fs) for fc = 200 Hz and 2 kHz.
    const Row rows[] = {{44100.0, 0.028093013, 0.247949434},
                        {48000.0, 0.025840215, 0.230334588},
                        {96000.0, 0.013004668, 0.122694231}};

    for (const auto& row : rows)
    {
        const auto c = FocusBands::coefficients (row.rate);
        // The reference values are rounded to nine decimals, well inside the tolerance of 1e-6.
        EXPECT_NEAR (c.lowCoeff, row.low, 1e-6) << row.rate;
        EXPECT_NEAR (c.highCoeff, row.high, 1e-6) << row.rate;
    }
}

TEST (FocusBands, BandsAddBackUpToTheInputAndSettleOnDc)
{
    const auto c = FocusBands::coefficients (48000.0);
    FocusBands::State state;

    // The state is carried from sample to sample, so the sum is checked while both filters are
    // moving and not just at rest.
    for (float x : testsignals::whiteNoise (48000.0, 1.0, 0.1, 7))
    {
        const auto b = FocusBands::step (state, c, x);
        EXPECT_NEAR (b.low + b.mid + b.high, x, 1e-6f);
    }

    // Starts again from zero, then feeds a constant 1 for 48000 samples. The slower filter leaves
    // a share of about 0.974 of its error per sample, so nothing measurable remains and the whole
    // level sits in the low band.
    state = {};
    FocusBands::Bands b;
    for (int i = 0; i < 48000; ++i)
        b = FocusBands::step (state, c, 1.0f);

    EXPECT_NEAR (b.low, 1.0f, 1e-5f);
    EXPECT_NEAR (b.mid, 0.0f, 1e-5f);
    EXPECT_NEAR (b.high, 0.0f, 1e-5f);
}

TEST (FocusBands, FullFocusLeavesTheBufferBitIdentical)
{
    auto samples = testsignals::whiteNoise (48000.0, 1.0, 0.05, 3);
    // A denormal and a negative zero are values that arithmetic could alter unnoticed: a filter
    // may flush the first, and adding zero turns the second positive.
    samples[10] = std::numeric_limits<float>::denorm_min();
    samples[11] = -0.0f;
    const auto before = samples;

    // Values outside 1 to 3 mean the full signal. The same buffer goes through the three calls, as
    // none of them may change it.
    for (int focus : {0, -1, 4})
    {
        FocusBands::filterBlock (samples.data(), (int) samples.size(), focus, FocusBands::coefficients (48000.0));
        // Compares bytes because -0.0f == 0.0f holds, so a comparison of floats would miss a lost
        // sign.
        EXPECT_EQ (0, std::memcmp (before.data(), samples.data(), before.size() * sizeof (float))) << focus;
    }
}

TEST (FocusBands, SinesLandInTheirBandsWithTheOnePoleResponse)
{
    const double fs = 48000.0;
    const auto c = FocusBands::coefficients (fs);

    struct Row
    {
        double frequency;
        int band; // 1 low, 2 mid, 3 high
    };

    // 630 Hz lies near the geometric middle of 200 Hz and 2 kHz, about 632 Hz, where the mid band
    // is strongest.
    for (const Row row : {Row {50.0, 1}, Row {630.0, 2}, Row {10000.0, 3}})
    {
        const auto input = testsignals::sine (fs, row.frequency, 0.5, 1.0);

        double level[3] {};
        for (int focus = 1; focus <= 3; ++focus)
        {
            auto filtered = input;
            FocusBands::filterBlock (filtered.data(), (int) filtered.size(), focus, c);
            // Leaves out the first 24000 samples, half a second, so that the start of the filters
            // from zero does not colour the measured gain.
            level[focus - 1] = rms (filtered, 24000) / rms (input, 24000);
            EXPECT_NEAR (level[focus - 1], bandresponse::gain (focus, row.frequency, fs), 0.01) << row.frequency << " Hz, focus " << focus;
        }

        // One-pole slopes are shallow and the bands overlap, so the test asks that a sine be
        // loudest in its own band, not that the others be silent.
        for (int other = 1; other <= 3; ++other)
        {
            if (other != row.band)
            {
                EXPECT_GT (level[row.band - 1], level[other - 1]) << row.frequency << " Hz";
            }
        }
    }
}

TEST (FocusBands, BlockFiltersMatchTheStreamingSplitFromZero)
{
    const auto c = FocusBands::coefficients (44100.0);
    const auto input = testsignals::whiteNoise (44100.0, 1.0, 0.02, 11);
    const auto other = testsignals::whiteNoise (44100.0, 0.5, 0.02, 12);
    const int n = (int) input.size();

    for (int focus = 1; focus <= 3; ++focus)
    {
        auto block = input;
        FocusBands::filterBlock (block.data(), n, focus, c);

        // Two channels at once, each with its own filters: the second the
        // other signal, after a pre-roll of the first half of each.
        auto left = input, right = other;
        // The filters run over the first half without output and then over the second half in
        // place, so they have seen the whole signal by the end. The length n - n / 2 takes in the
        // extra sample when n is odd.
        FocusBands::filterStereo (left.data() + n / 2, right.data() + n / 2, n - n / 2, focus, c, input.data(), other.data(), n / 2);

        FocusBands::State state, leftState, rightState;
        for (size_t i = 0; i < input.size(); ++i)
        {
            const auto band = [focus, &c] (FocusBands::State& s, float x)
            { return FocusBands::select (FocusBands::step (s, c, x), x, focus); };

            // Exact equality is intended: the block form has to give the same floats as the
            // stepping form.
            ASSERT_EQ (block[i], band (state, input[i])) << focus << " @ " << i;

            const float l = band (leftState, input[i]), r = band (rightState, other[i]);
            // The first half served as pre-roll and was not filtered in place, so there is nothing
            // to compare before n / 2.
            if (i >= (size_t) n / 2)
            {
                ASSERT_EQ (left[i], l) << focus << " @ " << i;
                ASSERT_EQ (right[i], r) << focus << " @ " << i;
            }
        }
    }
}

TEST (FocusBands, AdvancingOverSamplesEndsWhereSteppingDoes)
{
    // From a state of its own, over whole strides of four samples and over a
    // remainder, at the lowest and highest common rates: both filters end
    // where stepping sample by sample ends, but for float rounding.
    const auto input = testsignals::whiteNoise (48000.0, 1.0, 0.2, 21);

    for (const double rate : {44100.0, 192000.0})
    {
        const auto c = FocusBands::coefficients (rate);

        // Covers no samples, a remainder alone, one stride alone, 635 strides with 2 left over,
        // and 1200 strides with 1 left over.
        for (const int n : {0, 3, 4, 2542, 4801})
        {
            // Both begin from the same non-zero state, so an advance that started from zero would
            // show, above all at n = 0.
            FocusBands::State stepped {0.25f, -0.5f}, advanced = stepped;
            for (int i = 0; i < n; ++i)
                FocusBands::step (stepped, c, input[(size_t) i]);

            FocusBands::advance (advanced, c, input.data(), n);
            EXPECT_NEAR (advanced.lp200, stepped.lp200, 1e-6f) << rate << " Hz, " << n << " samples";
            EXPECT_NEAR (advanced.lp2000, stepped.lp2000, 1e-6f) << rate << " Hz, " << n << " samples";
        }
    }
}

TEST (FocusBands, AWindowAfterItsPreRollHoldsTheSettledBandAtEveryRate)
{
    // A loud bass under quiet mids and highs, and an offset: each band's
    // window, filtered from zero over its pre-roll, against the same window
    // of a split that has run for a second. Where the bands are far quieter
    // than the input, a filter's start from zero would outweigh them.
    for (const double fs : {44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0})
    {
        // One second of run-in for the settled split, then the window of 4096 samples.
        std::vector<float> input ((size_t) fs + 4096);
        for (size_t i = 0; i < input.size(); ++i)
        {
            const double t = (double) i / fs;
            input[i] = (float) (0.05 + 0.8 * std::sin (2.0 * M_PI * 40.0 * t) + 0.003 * std::sin (2.0 * M_PI * 700.0 * t) + 0.003 * std::sin (2.0 * M_PI * 9000.0 * t));
        }

        const auto c = FocusBands::coefficients (fs);
        const size_t start = input.size() - 4096;

        for (int focus = 1; focus <= 3; ++focus)
        {
            std::vector<float> settled (4096);
            FocusBands::State state;
            for (size_t i = 0; i < input.size(); ++i)
            {
                const float band = FocusBands::select (FocusBands::step (state, c, input[i]), input[i], focus);
                if (i >= start)
                    settled[i - start] = band;
            }

            const int preRoll = FocusBands::preRollFor (fs, focus);
            ASSERT_LE (preRoll, FocusBands::maxPreRoll) << fs;
            std::vector<float> window (input.begin() + (long) start, input.end());
            // The pre-roll is the stretch directly before the window, so it may not be longer than
            // start, or the pointer would fall before the data.
            FocusBands::filterBlock (window.data(), 4096, focus, c, input.data() + start - (size_t) preRoll, preRoll);

            // Within 0.001 dB of the band's peak at every sample, far inside the 0.1 dB a reading shows.
            float peak = 0.0f, worst = 0.0f;
            for (size_t i = 0; i < 4096; ++i)
            {
                peak = std::max (peak, std::abs (settled[i]));
                worst = std::max (worst, std::abs (window[i] - settled[i]));
            }

            // A deviation of 1.2e-4 of the peak is 20 log10 (1.00012), about 0.001 dB. Measuring
            // against the band's own peak keeps the limit strict for the quiet bands.
            EXPECT_LT (worst, 1.2e-4f * peak) << fs << " Hz, focus " << focus << ": " << worst << " against a peak of " << peak;
        }
    }
}

TEST (FocusBands, PreRollIsNoneForTheFullSignalAndBoundedAtAnyRate)
{
    EXPECT_EQ (FocusBands::preRollFor (48000.0, 0), 0);
    EXPECT_EQ (FocusBands::preRollFor (48000.0, 4), 0);

    // The 2 kHz filter settles ten times sooner than the 200 Hz one, which the low and mid bands run.
    EXPECT_EQ (FocusBands::preRollFor (48000.0, 1), FocusBands::preRollFor (48000.0, 2));
    // The lengths are whole samples, so the ratio of ten holds to within one sample.
    EXPECT_NEAR (FocusBands::preRollFor (48000.0, 3), 0.1 * FocusBands::preRollFor (48000.0, 1), 1.0);

    // Rates that are zero, negative, not finite or absurdly high must still give a length that a
    // caller can use as a buffer size.
    for (const double fs : {0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1.0e12})
        for (int focus = 1; focus <= 3; ++focus)
        {
            const int preRoll = FocusBands::preRollFor (fs, focus);
            EXPECT_GE (preRoll, 0) << fs;
            EXPECT_LE (preRoll, FocusBands::maxPreRoll) << fs;
        }
}

TEST (FocusBands, HighFocusStartsFromAZeroStateEachBlock)
{
    std::vector<float> block {1.0f, 0.0f, 0.0f};
    FocusBands::filterBlock (block.data(), 3, 3, FocusBands::coefficients (48000.0));
    // From zero, the 2 kHz filter moves to 0.2303 on the first sample, and the high band is what
    // remains of the input: 1 - 0.2303 = 0.7697.
    EXPECT_NEAR (block[0], 1.0f - 0.230334588f, 1e-6f);
}

TEST (FocusBands, MonoMixFollowsTheChannelMode)
{
    struct Row
    {
        int mode;
        float expected;
    };
    // left 0.75, right -0.25
    for (const Row row : {Row {0, 0.25f}, Row {1, 0.25f}, Row {2, 0.5f}, Row {3, 0.75f}, Row {4, -0.25f}, Row {5, 0.25f}, Row {-1, 0.25f}})
        EXPECT_EQ (FocusBands::monoMix (0.75f, -0.25f, row.mode), row.expected) << row.mode;
}

TEST (FocusBands, NonFiniteStateIsResetAndFiniteStateKept)
{
    // One bad filter is enough to clear both: the finite 0.5 goes to zero as well.
    FocusBands::State bad {std::numeric_limits<float>::quiet_NaN(), 0.5f};
    FocusBands::resetIfNotFinite (bad);
    EXPECT_EQ (bad.lp200, 0.0f);
    EXPECT_EQ (bad.lp2000, 0.0f);

    FocusBands::State good {0.25f, -0.5f};
    FocusBands::resetIfNotFinite (good);
    EXPECT_EQ (good.lp200, 0.25f);
    EXPECT_EQ (good.lp2000, -0.5f);
}

TEST (RingReader, CopiesTurnNonFiniteSamplesIntoZero)
{
    StereoRingBuffer ring;
    ring.prepare (1024);

    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Bad values sit at different places in the two channels, so the test also shows that a bad
    // sample on one side leaves its finite partner alone.
    const float l[] = {0.5f, nan, -inf, 0.25f};
    const float r[] = {inf, -0.5f, nan, 1.0f};
    ring.write (l, r, 4);

    const std::atomic<double> rate {44100.0};
    double recordedAt = 0.0;
    float outL[4], outR[4];
    ASSERT_TRUE (RingReader::copyLatest (ring, rate, outL, outR, 4, recordedAt));

    const float expectedL[] = {0.5f, 0.0f, 0.0f, 0.25f};
    const float expectedR[] = {0.0f, -0.5f, 0.0f, 1.0f};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (outL[i], expectedL[i]) << i;
        EXPECT_EQ (outR[i], expectedR[i]) << i;
    }

    // Ending two frames before the write position gives frames 0 and 1 of the four, so the left
    // starts with 0.5 and the right ends with -0.5.
    ASSERT_TRUE (RingReader::copyEndingAt (ring, rate, ring.writePos.load() - 2, outL, outR, 2, recordedAt));
    EXPECT_EQ (outL[0], 0.5f);
    EXPECT_EQ (outR[1], -0.5f);
}
