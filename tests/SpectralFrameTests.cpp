/*
 * Checks the level conversions of SpectralFrame against independent arithmetic. One test sweeps
 * powerDb() against std::log10, one feeds powerLevelDb() ordinary powers as well as zero, infinity
 * and NaN, and the last sends the same samples through levels() and through magnitudes() followed
 * by levelDb(), which must agree bin by bin.
 */
#include "views/SpectralFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
TEST (SpectralFrame, PowerDbMatchesLog10OverEveryLevelConverted)
{
    // Every power from 140 dB below full scale to 40 dB above, on a fine
    // logarithmic grid and at random mantissas.
    std::mt19937 rng (3);
    std::uniform_real_distribution<double> exponent (-14.0, 4.0);
    std::vector<double> powers;
    // The grid has 200001 points, 18 / 200000 = 0.00009 decades apart: i = 0 gives 1e-14, which is
    // -140 dB, and i = 200000 gives 1e4, which is +40 dB.
    for (int i = 0; i <= 200000; ++i)
        powers.push_back (std::pow (10.0, -14.0 + 18.0 * i / 200000.0));
    for (int i = 0; i < 200000; ++i)
        powers.push_back (std::pow (10.0, exponent (rng)));

    double worst = 0.0;
    for (double p : powers)
    {
        // The reference takes the logarithm of the rounded float, not of p, so the rounding of the
        // input is not counted as an error of powerDb().
        const float f = (float) p;
        worst = std::max (worst, std::abs ((double) SpectralFrame::powerDb (f) - 10.0 * std::log10 ((double) f)));
    }

    // Twice the rounding of 10 * std::log10 in float, and far below the 0.01 dB that any view shows.
    EXPECT_LT (worst, 3.0e-5) << "dB";
}

TEST (SpectralFrame, PowerLevelIsTheLevelOfTheMagnitude)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float power, levelDb;
    };

    // A power of 0.25 belongs to a magnitude of 0.5, so 10 * log10 (0.25) = -6.0206 dB. Powers at
    // or below 1e-12 stop at -120 dB, and zero, infinity and NaN read as that floor too.
    const Case cases[] = {
        {1.0f, 0.0f},
        {0.25f, -6.0206f},
        {100.0f, 20.0f},
        {1.0e-12f, -120.0f},
        {0.9e-12f, -120.0f},
        {1.0e-20f, -120.0f},
        {std::numeric_limits<float>::denorm_min(), -120.0f},
        {0.0f, -120.0f},
        {inf, -120.0f},
        {std::numeric_limits<float>::quiet_NaN(), -120.0f},
    };

    for (const auto& c : cases)
        EXPECT_NEAR (SpectralFrame::powerLevelDb (c.power), c.levelDb, 1.0e-4f) << c.power;
}

TEST (SpectralFrame, LevelsOfASpectrumMatchTheLevelsOfItsMagnitudes)
{
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    for (int order : {9, 11, 13, 15})
    {
        const int size = 1 << order;
        const RealFft fft (order);
        const auto window = SpectralFrame::makeWindow (size);

        // Tones from full scale down to below the floor, over quiet noise; then silence.
        for (float noiseLevel : {1.0e-3f, 1.0e-8f, 0.0f})
        {
            // Both calls work in place: the samples fill the first size entries, and the results
            // are read back from the first size / 2.
            std::vector<float> levels ((size_t) (2 * size)), magnitudes ((size_t) (2 * size));
            for (int i = 0; i < size; ++i)
            {
                const float tones = 0.9f * std::sin (0.05f * (float) i) + 1.0e-5f * std::sin (0.7f * (float) i) + 1.0e-7f * std::sin (1.9f * (float) i);
                // The noise is drawn once and stored in both buffers, so the two paths see
                // identical samples. A noise level of 0 drops the tones as well, which makes the
                // silent case.
                levels[(size_t) i] = magnitudes[(size_t) i] = noiseLevel > 0.0f ? tones + noiseLevel * noise (rng) : 0.0f;
            }

            SpectralFrame::levels (fft, *window, levels.data());
            SpectralFrame::magnitudes (fft, *window, magnitudes.data());

            for (int k = 0; k < size / 2; ++k)
                ASSERT_NEAR (levels[(size_t) k], SpectralFrame::levelDb (magnitudes[(size_t) k]), 1.0e-4f) << size << " points, bin " << k;
        }
    }
}
} // namespace
