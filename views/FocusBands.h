#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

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
inline constexpr double twoPi = 2.0 * 3.14159265358979323846;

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
        return (float) (1.0 - std::exp (-(twoPi * fc) / sampleRate));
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

/** Advances both low-passes over n samples whose bands are not wanted, such
    as a pre-roll, in a fraction of the time of stepping through them: four
    samples at a time, a filter's output four samples on is its output now
    times (1 - a)^4 plus the four inputs' share, which does not wait on that
    output. It ends where stepping would, but for float rounding. */
inline void advance (State& state, const Coefficients& c, const float* x, int n) noexcept
{
    struct Stride
    {
        float decay, w0, w1, w2, w3; // (1 - a)^4 and the four inputs' weights
    };

    const auto strideOf = [] (float a)
    {
        const float b = 1.0f - a;
        return Stride {b * b * b * b, a * b * b * b, a * b * b, a * b, a};
    };

    const auto low = strideOf (c.lowCoeff), high = strideOf (c.highCoeff);
    int i = 0;

    for (; i + 4 <= n; i += 4)
    {
        const float* q = x + i;
        state.lp200 = state.lp200 * low.decay + (low.w0 * q[0] + low.w1 * q[1] + low.w2 * q[2] + low.w3 * q[3]);
        state.lp2000 = state.lp2000 * high.decay + (high.w0 * q[0] + high.w1 * q[1] + high.w2 * q[2] + high.w3 * q[3]);
    }

    for (; i < n; ++i)
        step (state, c, x[i]);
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

/** The time constant in samples of a crossover's low-pass, whose start
    from zero falls by e^-1 over it: fs / (2 pi fc). */
constexpr double timeConstant (double crossoverHz, double sampleRate) noexcept
{
    return sampleRate / (twoPi * crossoverHz);
}

/** How many time constants a filter runs before its start from zero has
    fallen below a float's resolution of the signal (2^-24, e^-16.6). */
inline constexpr double settlingTimeConstants = 24.0 * 0.69314718055994531;

/** The highest analysis rate at which a pre-roll is as long as it needs to
    be; above it the pre-roll stops at its length there. */
inline constexpr double highestSettledRate = 192000.0;

/** The longest pre-roll: that of the 200 Hz filter at the highest settled rate. */
inline constexpr int maxPreRoll = (int) (settlingTimeConstants * timeConstant (lowCrossoverHz, highestSettledRate)) + 1;

/** The samples to filter before a window so that a focus band's filters,
    started from zero, have settled when the window begins: the slowest
    filter the band runs for settlingTimeConstants of its time constant, at
    most maxPreRoll. None for focus 0 (or any unknown value) and for a rate
    that is not positive. */
inline int preRollFor (double sampleRate, int focus) noexcept
{
    if (focus < 1 || focus > 3 || !(sampleRate > 0.0))
        return 0;

    // The high band runs only the 2 kHz filter.
    const double slowest = focus == 3 ? highCrossoverHz : lowCrossoverHz;
    const double samples = std::ceil (settlingTimeConstants * timeConstant (slowest, sampleRate));
    return (int) std::min (samples, (double) maxPreRoll);
}

/** filterBlock for a number of channels at once, each with filters of its
    own. Their filters run side by side, sample by sample, which takes about
    the time of one channel: each filter waits on its own last output. */
template <size_t channels>
void filterChannels (float* const* samples, int n, int focus, const Coefficients& c, const float* const* preRoll, int preRollLength) noexcept
{
    if (focus < 1 || focus > 3)
        return;

    State s[channels];
    for (int i = 0; i < preRollLength; ++i)
        for (size_t ch = 0; ch < channels; ++ch)
            step (s[ch], c, preRoll[ch][i]);

    // An overflow in the pre-roll does not carry into the window.
    for (auto& state : s)
        resetIfNotFinite (state);

    switch (focus)
    {
        case 1:
            for (int i = 0; i < n; ++i)
                for (size_t ch = 0; ch < channels; ++ch)
                {
                    auto& [lp200, lp2000] = s[ch];
                    lp200 += (samples[ch][i] - lp200) * c.lowCoeff;
                    samples[ch][i] = lp200;
                }
            break;

        case 2:
            for (int i = 0; i < n; ++i)
                for (size_t ch = 0; ch < channels; ++ch)
                {
                    auto& [lp200, lp2000] = s[ch];
                    const float x = samples[ch][i];
                    lp200 += (x - lp200) * c.lowCoeff;
                    lp2000 += (x - lp2000) * c.highCoeff;
                    samples[ch][i] = lp2000 - lp200;
                }
            break;

        default:
            for (int i = 0; i < n; ++i)
                for (size_t ch = 0; ch < channels; ++ch)
                {
                    auto& [lp200, lp2000] = s[ch];
                    const float x = samples[ch][i];
                    lp2000 += (x - lp2000) * c.highCoeff;
                    samples[ch][i] = x - lp2000;
                }
            break;
    }
}

/** Replaces n samples in place by their focused band. The filters start
    from zero at the first of the preRollLength samples that come just before
    the window (read, not changed); after preRollFor() of them the window
    holds the band as filters that had run all along would. Focus 0 (or any
    unknown value) leaves the buffer untouched. */
inline void filterBlock (float* samples, int n, int focus, const Coefficients& c, const float* preRoll = nullptr, int preRollLength = 0) noexcept
{
    filterChannels<1> (&samples, n, focus, c, &preRoll, preRollLength);
}

/** filterBlock for the left and right channels of a window, in about the time of one. */
inline void filterStereo (float* left, float* right, int n, int focus, const Coefficients& c, const float* preRollLeft, const float* preRollRight, int preRollLength) noexcept
{
    float* const samples[] {left, right};
    const float* const preRoll[] {preRollLeft, preRollRight};
    filterChannels<2> (samples, n, focus, c, preRoll, preRollLength);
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
