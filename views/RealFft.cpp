#include "RealFft.h"

#include <cmath>

RealFft::RealFft (int order) :
    size (1 << order),
    half (order - 1),
    twiddleRe ((size_t) (size / 2)),
    twiddleIm ((size_t) (size / 2))
{
    for (int k = 0; k < size / 2; ++k)
    {
        const double angle = -2.0 * juce::MathConstants<double>::pi * k / size;
        twiddleRe[(size_t) k] = (float) std::cos (angle);
        twiddleIm[(size_t) k] = (float) std::sin (angle);
    }
}

void RealFft::powers (float* data) const noexcept
{
    const int n = size / 2;

    // z[m] = x[2m] + i x[2m + 1], transformed into the upper half of data as
    // interleaved real and imaginary parts.
    using Complex = juce::dsp::Complex<float>;
    half.perform (reinterpret_cast<const Complex*> (data), reinterpret_cast<Complex*> (data + size), false);
    const float* spectrum = data + size;

    // With Z the transform of z: E[k] = (Z[k] + conj Z[n - k]) / 2 is the
    // spectrum of the even samples, O[k] = (Z[k] - conj Z[n - k]) / 2i that of
    // the odd ones, and X[k] = E[k] + w^k O[k] with w = e^(-2 pi i / size).
    // Since E[n - k] = conj E[k], O[n - k] = conj O[k] and w^(n - k) = -conj w^k,
    // |X[n - k]| = |E[k] - w^k O[k]|: each pair of bins shares its arithmetic.
    const float dc = spectrum[0] + spectrum[1];
    data[0] = dc * dc;

    for (int k = 1; k <= n / 2; ++k)
    {
        const float aRe = spectrum[2 * k], aIm = spectrum[2 * k + 1];
        const float bRe = spectrum[2 * (n - k)], bIm = spectrum[2 * (n - k) + 1];
        const float wRe = twiddleRe[(size_t) k], wIm = twiddleIm[(size_t) k];

        const float evenRe = 0.5f * (aRe + bRe), evenIm = 0.5f * (aIm - bIm);
        const float oddRe = 0.5f * (aIm + bIm), oddIm = -0.5f * (aRe - bRe);
        const float turnedRe = wRe * oddRe - wIm * oddIm, turnedIm = wRe * oddIm + wIm * oddRe;

        const float sumRe = evenRe + turnedRe, sumIm = evenIm + turnedIm;
        const float differenceRe = evenRe - turnedRe, differenceIm = evenIm - turnedIm;

        data[k] = sumRe * sumRe + sumIm * sumIm;
        data[n - k] = differenceRe * differenceRe + differenceIm * differenceIm;
    }
}

void RealFft::magnitudes (float* data) const noexcept
{
    powers (data);

    for (int k = 0; k < size / 2; ++k)
        data[k] = std::sqrt (data[k]);
}
