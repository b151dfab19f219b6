#include "views/FocusBands.h"
#include "views/RingReader.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
double rms (const std::vector<float>& v, size_t from)
{
    double sum = 0.0;
    for (size_t i = from; i < v.size(); ++i)
        sum += (double) v[i] * v[i];
    return std::sqrt (sum / (double) (v.size() - from));
}

// Magnitude of the one-pole low-pass y += (x - y) a at frequency f.
std::complex<double> onePole (double a, double f, double fs)
{
    const auto z1 = std::polar (1.0, -2.0 * M_PI * f / fs);
    return a / (1.0 - (1.0 - a) * z1);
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
        EXPECT_NEAR (c.lowCoeff, row.low, 1e-6) << row.rate;
        EXPECT_NEAR (c.highCoeff, row.high, 1e-6) << row.rate;
    }
}

TEST (FocusBands, BandsAddBackUpToTheInputAndSettleOnDc)
{
    const auto c = FocusBands::coefficients (48000.0);
    FocusBands::State state;

    for (float x : testsignals::whiteNoise (48000.0, 1.0, 0.1, 7))
    {
        const auto b = FocusBands::step (state, c, x);
        EXPECT_NEAR (b.low + b.mid + b.high, x, 1e-6f);
    }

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
    samples[10] = std::numeric_limits<float>::denorm_min();
    samples[11] = -0.0f;
    const auto before = samples;

    for (int focus : {0, -1, 4})
    {
        FocusBands::filterBlock (samples.data(), (int) samples.size(), focus, FocusBands::coefficients (48000.0));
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

    for (const Row row : {Row {50.0, 1}, Row {630.0, 2}, Row {10000.0, 3}})
    {
        const auto input = testsignals::sine (fs, row.frequency, 0.5, 1.0);
        const auto h200 = onePole (c.lowCoeff, row.frequency, fs);
        const auto h2000 = onePole (c.highCoeff, row.frequency, fs);
        const double expected[] = {std::abs (h200), std::abs (h2000 - h200), std::abs (1.0 - h2000)};

        double level[3] {};
        for (int focus = 1; focus <= 3; ++focus)
        {
            auto filtered = input;
            FocusBands::filterBlock (filtered.data(), (int) filtered.size(), focus, c);
            level[focus - 1] = rms (filtered, 24000) / rms (input, 24000);
            EXPECT_NEAR (level[focus - 1], expected[focus - 1], 0.01) << row.frequency << " Hz, focus " << focus;
        }

        for (int other = 1; other <= 3; ++other)
        {
            if (other != row.band)
            {
                EXPECT_GT (level[row.band - 1], level[other - 1]) << row.frequency << " Hz";
            }
        }
    }
}

TEST (FocusBands, BlockFilterMatchesTheStreamingSplitFromZero)
{
    const auto c = FocusBands::coefficients (44100.0);
    const auto input = testsignals::whiteNoise (44100.0, 1.0, 0.02, 11);

    for (int focus = 1; focus <= 3; ++focus)
    {
        auto block = input;
        FocusBands::filterBlock (block.data(), (int) block.size(), focus, c);

        FocusBands::State state;
        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_EQ (block[i], FocusBands::select (FocusBands::step (state, c, input[i]), input[i], focus)) << focus << " @ " << i;
    }
}

TEST (FocusBands, HighFocusStartsFromAZeroStateEachBlock)
{
    std::vector<float> block {1.0f, 0.0f, 0.0f};
    FocusBands::filterBlock (block.data(), 3, 3, FocusBands::coefficients (48000.0));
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

    ASSERT_TRUE (RingReader::copyEndingAt (ring, rate, ring.writePos.load() - 2, outL, outR, 2, recordedAt));
    EXPECT_EQ (outL[0], 0.5f);
    EXPECT_EQ (outR[1], -0.5f);
}
