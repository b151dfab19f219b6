#pragma once

#include <cstddef>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace testsignals
{
/** A sine of the given peak amplitude (linear), frequency and phase (radians). */
std::vector<float> sine (double sampleRate, double frequency, double amplitude, double seconds, double phase = 0.0);

/** Peak amplitude for a level in dBFS. */
double dbToGain (double db);

/** Uniform white noise in [-amplitude, amplitude], reproducible from the seed. */
std::vector<float> whiteNoise (double sampleRate, double amplitude, double seconds, uint32_t seed);

/** One sine of continuous phase whose level steps through the given
    (level in dBFS, seconds) pairs; the level is the peak amplitude. */
std::vector<float> steppedSine (double sampleRate, double frequency, const std::vector<std::pair<double, double>>& levelsAndSeconds);

/** Raises the first `length` samples from silence with a raised-cosine ramp,
    so that the signal does not start with a step. */
void fadeIn (std::vector<float>& signal, size_t length);

/** Pink noise (-3 dB per octave within 0.05 dB above 10 Hz), reproducible from the seed. */
std::vector<float> pinkNoise (size_t n, uint32_t seed);

/** A sine that runs on from one block to the next. */
class ContinuousSine
{
public:
    ContinuousSine (double sampleRate, double frequency, double amplitude);

    /** The next n samples. */
    std::vector<float> next (size_t n);

private:
    double step, amplitude;
    size_t position = 0;
};

/** Appends b to a. */
void append (std::vector<float>& a, const std::vector<float>& b);
} // namespace testsignals
