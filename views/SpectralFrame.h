#pragma once

#include <juce_dsp/juce_dsp.h>

#include "RealFft.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

/**
    The steps every spectral analysis of the views shares: a Hann-windowed
    FFT of real samples whose bin magnitudes are scaled by 2/N (a full-scale sine
    centred on a bin reads 1, or 0 dB), and the conversion of a magnitude to
    a level floored at -120 dB, also done for whole spectra at once.

    The window is JUCE's Hann (0.5 - 0.5 cos(2 pi i / (N - 1))) normalised so
    that its samples sum to N.
*/
namespace SpectralFrame
{
inline constexpr float floorDb = -120.0f;

/** 20 log10(m), raised to -120 when below; -120 when m is 0, negative or not finite. */
inline float levelDb (float magnitude) noexcept
{
    if (!(magnitude > 0.0f) || !std::isfinite (magnitude))
        return floorDb;

    return std::max (floorDb, 20.0f * std::log10 (magnitude));
}

/**
    10 log10(p) for a normal finite p > 0, within 3e-5 dB of std::log10
    between -140 and +40 dB. It has no branches and calls no library
    function, so that a loop over a whole spectrum vectorises.

    p = 2^e m with m in [sqrt(1/2), sqrt(2)), and ln m = 2 atanh(s) with
    s = (m - 1) / (m + 1): as |s| < 0.172, the series s + s^3/3 + ... + s^9/9
    is exact to float precision.
*/
inline float powerDb (float p) noexcept
{
    constexpr std::uint32_t halfRoot2 = 0x3f3504f3; // the bits of sqrt(1/2)

    std::uint32_t bits;
    std::memcpy (&bits, &p, sizeof (bits));
    const auto e = (std::int32_t) (bits - halfRoot2) >> 23;
    bits -= (std::uint32_t) e << 23;

    float m;
    std::memcpy (&m, &bits, sizeof (m));

    const float s = (m - 1.0f) / (m + 1.0f), s2 = s * s;
    const float lnM = 2.0f * s * (1.0f + s2 * (1.0f / 3.0f + s2 * (1.0f / 5.0f + s2 * (1.0f / 7.0f + s2 * (1.0f / 9.0f)))));

    constexpr float ln2 = 0.693147181f, dbPerNeper = 4.34294482f; // 10 / ln 10
    return dbPerNeper * ((float) e * ln2 + lnM);
}

/** levelDb of the magnitude sqrt(power), taken from the power. */
inline float powerLevelDb (float power) noexcept
{
    // Below the floor, and when not finite, the floor: only normal floats are converted. The
    // selection has no branch, so that the loops calling this vectorise.
    const float db = powerDb (power);
    const bool shown = (power >= 1.0e-12f) & (power <= std::numeric_limits<float>::max()) & (db > floorDb);
    return shown ? db : floorDb;
}

/** A Hann window of n points whose samples sum to n. */
inline std::unique_ptr<juce::dsp::WindowingFunction<float>> makeWindow (int n)
{
    return std::make_unique<juce::dsp::WindowingFunction<float>> ((size_t) n, juce::dsp::WindowingFunction<float>::hann, true);
}

/**
    Windows and transforms the first fft.getSize() samples of data (which
    holds 2 * size floats) and leaves in data[0 ... size/2 - 1] the scaled
    magnitude 2 |X_k| / size of every bin below Nyquist. The rest of data is
    scratch.
*/
inline void magnitudes (const RealFft& fft, const juce::dsp::WindowingFunction<float>& window, float* data) noexcept
{
    const int size = fft.getSize();
    window.multiplyWithWindowingTable (data, (size_t) size);
    fft.magnitudes (data);
    juce::FloatVectorOperations::multiply (data, 2.0f / (float) size, size / 2);
}

/**
    As magnitudes(), but leaves in data[0 ... size/2 - 1] the level of every
    bin below Nyquist: levelDb of its scaled magnitude, to within 1e-4 dB.
*/
inline void levels (const RealFft& fft, const juce::dsp::WindowingFunction<float>& window, float* data) noexcept
{
    const int size = fft.getSize();
    window.multiplyWithWindowingTable (data, (size_t) size);
    fft.powers (data);

    // (2 / size)^2 is a power of two: the scaling is exact.
    const float scale = 4.0f / ((float) size * (float) size);
    for (int k = 0; k < size / 2; ++k)
        data[k] = powerLevelDb (scale * data[k]);
}

/** The FFT bin nearest to f, clamped to 1 ... numBins - 1. */
inline int binOf (float f, int fftSize, int numBins, double sampleRate) noexcept
{
    const double k = std::round ((double) f * fftSize / sampleRate);
    if (!(k >= 1.0))
        return 1;

    return (int) std::min<double> (k, numBins - 1);
}
} // namespace SpectralFrame
