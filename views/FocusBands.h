#pragma once

#include <cmath>

/**
    The focus band split shared by the oscilloscope, the goniometer and the
    level meter.

    Two first-order low-passes at 200 Hz and 2 kHz run in parallel on the same
    input; the low band is the 200 Hz output, the mid band the difference of the
    two outputs and the high band what the 2 kHz filter leaves, so the three
    bands always add back up to the input sample.

    Focus index: 0 the full signal, 1 low, 2 mid, 3 high.
    Channel mode: 0 stereo, 1 mid, 2 side, 3 left, 4 right.
*/
namespace FocusBands
{
inline constexpr double lowCrossoverHz = 200.0;
inline constexpr double highCrossoverHz = 2000.0;

struct Coefficients
{
    float lowCoeff = 0.0f;
    float highCoeff = 0.0f;
};

/** The two low-pass outputs after the last sample; zero when fresh. */
struct State
{
    float lp200 = 0.0f;
    float lp2000 = 0.0f;
};

struct Bands
{
    float low = 0.0f;
    float mid = 0.0f;
    float high = 0.0f;
};

/** One-pole coefficient 1 - exp(-2 pi fc / fs) of each crossover. */
inline Coefficients coefficients (double sampleRate) noexcept
{
    const auto coeff = [sampleRate] (double fc)
    {
        return (float) (1.0 - std::exp (-(2.0 * 3.14159265358979323846 * fc) / sampleRate));
    };

    return {coeff (lowCrossoverHz), coeff (highCrossoverHz)};
}

/** Advances both low-passes by x and returns the three bands of x. */
inline Bands step (State& state, const Coefficients& c, float x) noexcept
{
    state.lp200 += (x - state.lp200) * c.lowCoeff;
    state.lp2000 += (x - state.lp2000) * c.highCoeff;
    return {state.lp200, state.lp2000 - state.lp200, x - state.lp2000};
}

/** A state that went non-finite (an overflow) returns to zero, so that one
    bad sample cannot hold every later output at NaN. */
inline void resetIfNotFinite (State& state) noexcept
{
    if (!(std::isfinite (state.lp200) && std::isfinite (state.lp2000)))
        state = {};
}

/** x for focus 0, else the focused band. */
inline float select (const Bands& b, float x, int focus) noexcept
{
    switch (focus)
    {
        case 1: return b.low;
        case 2: return b.mid;
        case 3: return b.high;
        default: return x;
    }
}

/** Replaces n samples in place by their focused band, the filters starting
    from zero. Focus 0 (or any unknown value) leaves the buffer untouched. */
inline void filterBlock (float* samples, int n, int focus, const Coefficients& c) noexcept
{
    float lp200 = 0.0f, lp2000 = 0.0f;

    switch (focus)
    {
        case 1:
            for (int i = 0; i < n; ++i)
            {
                lp200 += (samples[i] - lp200) * c.lowCoeff;
                samples[i] = lp200;
            }
            break;

        case 2:
            for (int i = 0; i < n; ++i)
            {
                const float x = samples[i];
                lp200 += (x - lp200) * c.lowCoeff;
                lp2000 += (x - lp2000) * c.highCoeff;
                samples[i] = lp2000 - lp200;
            }
            break;

        case 3:
            for (int i = 0; i < n; ++i)
            {
                const float x = samples[i];
                lp2000 += (x - lp2000) * c.highCoeff;
                samples[i] = x - lp2000;
            }
            break;

        default: break;
    }
}

/** One mono sample of a stereo pair for a channel mode. */
inline float monoMix (float left, float right, int channelMode) noexcept
{
    switch (channelMode)
    {
        case 2: return (left - right) * 0.5f;
        case 3: return left;
        case 4: return right;
        default: return (left + right) * 0.5f;
    }
}

/** monoMix with a fixed channel mode, which lets the compiler vectorise the loop. */
template <int channelMode>
void mixBlockAs (float* mono, const float* left, const float* right, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        mono[i] = monoMix (left[i], right[i], channelMode);
}

/** The mono mix of n stereo pairs for a channel mode, chosen once per block; mono may be left itself. */
inline void mixBlock (float* mono, const float* left, const float* right, int n, int channelMode) noexcept
{
    switch (channelMode)
    {
        case 2: mixBlockAs<2> (mono, left, right, n); break;
        case 3: mixBlockAs<3> (mono, left, right, n); break;
        case 4: mixBlockAs<4> (mono, left, right, n); break;
        default: mixBlockAs<0> (mono, left, right, n); break;
    }
}
} // namespace FocusBands
