#pragma once

#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

/**
    The forward FFT of a real signal through JUCE's FFT, without allocating
    per call.

    FFTW's in-place real transform, which juce::dsp::FFT uses for real data,
    allocates a scratch buffer on every call. This transform instead runs
    JUCE's out-of-place complex FFT of half the size on the samples taken in
    pairs (even samples as real values, odd samples as imaginary values) and
    then separates the two interleaved spectra, the textbook "two for one"
    real FFT. The results are those of the real FFT to float precision.
*/
class RealFft
{
public:
    /** A transform of 2^order points; order is at least 2. */
    explicit RealFft (int order);

    int getSize() const noexcept { return size; }

    /**
        Transforms the size real samples at the start of data, which holds
        2 * size floats, and writes |X_k| for k = 0 ... size/2 - 1 to
        data[0 ... size/2 - 1]. The rest of data is scratch.
    */
    void magnitudes (float* data) const noexcept;

    /** As magnitudes(), but writes the powers |X_k|^2, which need no square root. */
    void powers (float* data) const noexcept;

private:
    int size;
    juce::dsp::FFT half;
    std::vector<float> twiddleRe, twiddleIm; // e^(-2 pi i k / size), k < size/2
};
