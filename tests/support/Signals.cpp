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

        for (size_t i = 0; i < n; ++i)
            out.push_back ((float) (gain * std::sin (w * (double) out.size())));
    }

    return out;
}

void fadeIn (std::vector<float>& signal, size_t length)
{
    length = std::min (length, signal.size());

    for (size_t i = 0; i < length; ++i)
        signal[i] *= (float) (0.5 - 0.5 * std::cos (M_PI * (double) i / (double) length));
}

void append (std::vector<float>& a, const std::vector<float>& b)
{
    a.insert (a.end(), b.begin(), b.end());
}
} // namespace testsignals
