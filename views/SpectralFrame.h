#pragma once

#include <juce_dsp/juce_dsp.h>

#include "RealFft.h"

#include <algorithm>
#include <cmath>

/**
    The steps every spectral analysis of the views shares: a Hann-windowed
    FFT of real samples whose bin magnitudes are scaled by 2/N (a full-scale sine
    centred on a bin reads 1, or 0 dB), and the conversion of a magnitude to
    a level floored at -120 dB.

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

/** The FFT bin nearest to f, clamped to 1 ... numBins - 1. */
inline int binOf (float f, int fftSize, int numBins, double sampleRate) noexcept
{
    const double k = std::round ((double) f * fftSize / sampleRate);
    if (!(k >= 1.0))
        return 1;

    return (int) std::min<double> (k, numBins - 1);
}
} // namespace SpectralFrame
