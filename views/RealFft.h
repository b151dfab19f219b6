#pragma once

#include <fftw3.h>

#include <memory>
#include <type_traits>

/**
    The forward FFT of a real signal, planned once with FFTW and run without
    allocating.

    FFTW plans its transform for buffers of its own, aligned for the
    processor's vector instructions: JUCE's FFT plans every transform for
    unaligned data, which leaves FFTW's vector code unused and costs several
    times as much for the sizes the views use.

    A transform is run by one thread at a time; transforms of their own may
    run on any thread.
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
    struct FreeBuffer
    {
        void operator() (void* buffer) const noexcept { fftwf_free (buffer); }
    };

    struct DestroyPlan
    {
        void operator() (fftwf_plan plan) const noexcept;
    };

    int size;
    std::unique_ptr<float[], FreeBuffer> input;
    std::unique_ptr<fftwf_complex[], FreeBuffer> spectrum; // size / 2 + 1 bins
    std::unique_ptr<std::remove_pointer_t<fftwf_plan>, DestroyPlan> plan;
};
