#include "RealFft.h"

#include <cmath>

RealFft::RealFft (int order) :
    size (1 << order),
    half (order - 1),
    twiddles ((size_t) (size / 2))
{
    for (int k = 0; k < size / 2; ++k)
    {
        const double angle = -2.0 * juce::MathConstants<double>::pi * k / size;
        twiddles[(size_t) k] = {(float) std::cos (angle), (float) std::sin (angle)};
    }
}

void RealFft::magnitudes (float* data) const noexcept
{
    using Complex = juce::dsp::Complex<float>;
    const int n = size / 2;

    // z[m] = x[2m] + i x[2m + 1], transformed into the upper half of data.
    const auto* z = reinterpret_cast<const Complex*> (data);
    auto* spectrum = reinterpret_cast<Complex*> (data + size);
    half.perform (z, spectrum, false);

    // With Z the transform of z: E[k] = (Z[k] + conj Z[n - k]) / 2 is the
    // spectrum of the even samples, O[k] = (Z[k] - conj Z[n - k]) / 2i that of
    // the odd ones, and X[k] = E[k] + w^k O[k] with w = e^(-2 pi i / size).
    // Since E[n - k] = conj E[k], O[n - k] = conj O[k] and w^(n - k) = -conj w^k,
    // |X[n - k]| = |E[k] - w^k O[k]|: each pair of bins shares its arithmetic.
    data[0] = std::abs (spectrum[0].real() + spectrum[0].imag());

    for (int k = 1; k <= n / 2; ++k)
    {
        const Complex a = spectrum[k], b = spectrum[n - k], w = twiddles[(size_t) k];

        const float evenRe = 0.5f * (a.real() + b.real()), evenIm = 0.5f * (a.imag() - b.imag());
        const float oddRe = 0.5f * (a.imag() + b.imag()), oddIm = -0.5f * (a.real() - b.real());
        const float turnedRe = w.real() * oddRe - w.imag() * oddIm, turnedIm = w.real() * oddIm + w.imag() * oddRe;

        const float sumRe = evenRe + turnedRe, sumIm = evenIm + turnedIm;
        const float differenceRe = evenRe - turnedRe, differenceIm = evenIm - turnedIm;

        data[k] = std::sqrt (sumRe * sumRe + sumIm * sumIm);
        data[n - k] = std::sqrt (differenceRe * differenceRe + differenceIm * differenceIm);
    }
}
