/*
 * Makes test signals as vectors of float samples for one channel. Lengths in seconds become the
 * nearest whole number of samples. The sines work out each sample's phase from its index instead
 * of adding up steps, so rounding errors do not build up. Where a sine must run on across level
 * changes or blocks, that index carries on too.
 */
#include "Signals.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace testsignals
{
std::vector<float> sine (double sampleRate, double frequency, double amplitude, double seconds, double phase)
{
    const auto n = (size_t) std::llround (sampleRate * seconds);
    std::vector<float> out (n);
    const double w = 2.0 * M_PI * frequency / sampleRate;

    for (size_t i = 0; i < n; ++i)
        out[i] = (float) (amplitude * std::sin (w * (double) i + phase));

    return out;
}

double dbToGain (double db)
{
    // Amplitude takes 20 dB per factor of ten: -20 dB gives 0.1, and -6 dB about 0.501.
    return std::pow (10.0, db / 20.0);
}

std::vector<float> whiteNoise (double sampleRate, double amplitude, double seconds, uint32_t seed)
{
    const auto n = (size_t) std::llround (sampleRate * seconds);
    std::vector<float> out (n);
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist ((float) -amplitude, (float) amplitude);

    for (auto& x : out)
        x = dist (rng);

    return out;
}

std::vector<float> steppedSine (double sampleRate, double frequency, const std::vector<std::pair<double, double>>& levelsAndSeconds)
{
    std::vector<float> out;
    const double w = 2.0 * M_PI * frequency / sampleRate;

    for (const auto& [db, seconds] : levelsAndSeconds)
    {
        const double gain = dbToGain (db);
        const auto n = (size_t) std::llround (sampleRate * seconds);

        // out.size() is the index in the whole signal, while i only counts within this level, so
        // the phase does not restart.
        for (size_t i = 0; i < n; ++i)
            out.push_back ((float) (gain * std::sin (w * (double) out.size())));
    }

    return out;
}

void fadeIn (std::vector<float>& signal, size_t length)
{
    // A length of zero, given or from an empty signal, skips the loop and its division. For a
    // length of 4 the factors are 0, 0.146, 0.5 and 0.854, and sample 4 is the first left
    // unchanged.
    length = std::min (length, signal.size());

    for (size_t i = 0; i < length; ++i)
        signal[i] *= (float) (0.5 - 0.5 * std::cos (M_PI * (double) i / (double) length));
}

std::vector<float> pinkNoise (size_t n, uint32_t seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> white (-1.0f, 1.0f);
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    std::vector<float> out (n);

    for (auto& x : out)
    {
        // The same white sample feeds six one-pole filters of different decay, whose sum
        // approximates the pink slope.
        const double w = white (rng);
        b0 = 0.99886 * b0 + w * 0.0555179;
        b1 = 0.99332 * b1 + w * 0.0750759;
        b2 = 0.96900 * b2 + w * 0.1538520;
        b3 = 0.86650 * b3 + w * 0.3104856;
        b4 = 0.55000 * b4 + w * 0.5329522;
        b5 = -0.7616 * b5 - w * 0.0168980;
        x = (float) ((b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362) * 0.05);
        // Set after the output is formed, so b6 contributes the previous sample's noise.
        b6 = w * 0.115926;
    }

    return out;
}

ContinuousSine::ContinuousSine (double sampleRate, double frequency, double a) :
    step (2.0 * M_PI * frequency / sampleRate),
    amplitude (a)
{
}

// position outlives the call, so two calls for 512 samples return the same as one for 1024.
std::vector<float> ContinuousSine::next (size_t n)
{
    std::vector<float> out (n);
    for (auto& x : out)
        x = (float) (amplitude * std::sin (step * (double) position++));

    return out;
}

void append (std::vector<float>& a, const std::vector<float>& b)
{
    a.insert (a.end(), b.begin(), b.end());
}
} // namespace testsignals
