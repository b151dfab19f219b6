/*
 * Compares RealFft's magnitudes with JUCE's transform on the same noise at sizes from 4 to 32768
 * points, then with spectra known in advance. Both transforms work in place: the samples go in at
 * the front of a buffer twice their number, and the magnitudes replace them.
 */
#include "views/RealFft.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
TEST (RealFft, MatchesJucesRealTransformAtEverySize)
{
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    for (int order = 2; order <= 15; ++order)
    {
        const int size = 1 << order;
        std::vector<float> ours ((size_t) (2 * size)), theirs ((size_t) (2 * size));
        for (int i = 0; i < size; ++i)
            ours[(size_t) i] = theirs[(size_t) i] = noise (rng);

        RealFft (order).magnitudes (ours.data());
        juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (theirs.data(), true);

        // At 1024 points the scale is 32, so a bin may differ by 6.4e-4.
        const float scale = std::sqrt ((float) size); // the typical magnitude of noise
        for (int k = 0; k < size / 2; ++k)
            ASSERT_NEAR (ours[(size_t) k], theirs[(size_t) k], 2e-5f * scale) << size << " points, bin " << k;
    }
}

TEST (RealFft, KnownSpectra)
{
    constexpr int order = 10, size = 1 << order;
    const RealFft fft (order);
    std::vector<float> data ((size_t) (2 * size));

    // A unit impulse has a flat spectrum of 1.
    data[0] = 1.0f;
    fft.magnitudes (data.data());
    for (int k = 0; k < size / 2; ++k)
        ASSERT_NEAR (data[(size_t) k], 1.0f, 1e-6f) << k;

    // A cosine on bin 37 puts size/2 there and nothing elsewhere; a constant goes to bin 0.
    for (int i = 0; i < size; ++i)
        data[(size_t) i] = 0.25f + std::cos (2.0 * M_PI * 37.0 * i / size);
    // The first result overwrote the input, so the loop above refills all the samples. 37 whole
    // cycles leave no leakage; the unit cosine gives 1024 / 2 = 512 and the constant 0.25 * 1024 =
    // 256.
    fft.magnitudes (data.data());
    EXPECT_NEAR (data[0], 0.25f * size, 1e-3f);
    EXPECT_NEAR (data[37], size / 2.0f, 1e-3f);
    for (int k = 1; k < size / 2; ++k)
    {
        if (k != 37)
        {
            ASSERT_LT (data[(size_t) k], 1e-3f) << k;
        }
    }
}
} // namespace
