/*
 * Computes a focus band's complex response at one frequency by combining two one-pole low-passes
 * built from FocusBands' own coefficients; gain takes its magnitude.
 */
#include "BandResponse.h"

#include "views/FocusBands.h"

#include <cmath>
#include <complex>

namespace bandresponse
{
namespace
{
std::complex<double> onePole (double a, double frequency, double sampleRate)
{
    // One sample of delay, as a phase turn. At frequency 0 it is 1, so each low-pass gives a / a =
    // 1 and the mid and high bands give 0.
    const auto z1 = std::polar (1.0, -2.0 * M_PI * frequency / sampleRate);
    return a / (1.0 - (1.0 - a) * z1);
}
} // namespace

std::complex<double> response (int focus, double frequency, double sampleRate)
{
    const auto c = FocusBands::coefficients (sampleRate);
    const auto h200 = onePole (c.lowCoeff, frequency, sampleRate), h2000 = onePole (c.highCoeff, frequency, sampleRate);

    switch (focus)
    {
        case 1: return h200;
        case 2: return h2000 - h200;
        case 3: return 1.0 - h2000;
        default: return 1.0;
    }
}

double gain (int focus, double frequency, double sampleRate)
{
    return std::abs (response (focus, frequency, sampleRate));
}
} // namespace bandresponse
