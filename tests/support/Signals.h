#pragma once

#include <cstdint>
#include <vector>

namespace testsignals
{
/** A sine of the given peak amplitude (linear), frequency and phase (radians). */
std::vector<float> sine (double sampleRate, double frequency, double amplitude, double seconds, double phase = 0.0);

/** Peak amplitude for a level in dBFS. */
double dbToGain (double db);

/** Uniform white noise in [-amplitude, amplitude], reproducible from the seed. */
std::vector<float> whiteNoise (double sampleRate, double amplitude, double seconds, uint32_t seed);

/** Appends b to a. */
void append (std::vector<float>& a, const std::vector<float>& b);
} // namespace testsignals
