#include "RealFft.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace
{
// FFTW's planner may be used by one thread at a time; its plans run on any.
std::mutex& plannerLock()
{
    static std::mutex lock;
    return lock;
}
} // namespace

void RealFft::DestroyPlan::operator() (fftwf_plan p) const noexcept
{
    const std::lock_guard<std::mutex> lock (plannerLock());
    fftwf_destroy_plan (p);
}

RealFft::RealFft (int order) :
    size (1 << order),
    input (fftwf_alloc_real ((size_t) size)),
    spectrum (fftwf_alloc_complex ((size_t) (size / 2 + 1)))
{
    // Estimated rather than measured, so that a transform, and so every picture made from it, is the same from
    // run to run.
    const std::lock_guard<std::mutex> lock (plannerLock());
    plan.reset (fftwf_plan_dft_r2c_1d (size, input.get(), spectrum.get(), FFTW_ESTIMATE | FFTW_DESTROY_INPUT));
}

void RealFft::powers (float* data) const noexcept
{
    std::copy (data, data + size, input.get());
    fftwf_execute (plan.get());

    const auto* bins = spectrum.get();
    for (int k = 0; k < size / 2; ++k)
        data[k] = bins[k][0] * bins[k][0] + bins[k][1] * bins[k][1];
}

void RealFft::magnitudes (float* data) const noexcept
{
    powers (data);

    for (int k = 0; k < size / 2; ++k)
        data[k] = std::sqrt (data[k]);
}
