#pragma once

#include <complex>

/**
    The focus bands' response at a frequency, worked out from the analytic
    response of the two one-pole low-passes y += (x - y) a at the crossover
    coefficients: H200 for the low band, H2000 - H200 for the mid band,
    1 - H2000 for the high band and 1 for the full signal (focus 0). A band
    settles for a steady sine at the sine scaled by its magnitude (gain) and
    advanced by its angle.
*/
namespace bandresponse
{
std::complex<double> response (int focus, double frequency, double sampleRate);

double gain (int focus, double frequency, double sampleRate);
} // namespace bandresponse
