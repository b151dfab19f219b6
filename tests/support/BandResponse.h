#pragma once

/**
    The focus bands' gain at a frequency, worked out from the analytic
    response of the two one-pole low-passes y += (x - y) a at the crossover
    coefficients: |H200| for the low band, |H2000 - H200| for the mid band,
    |1 - H2000| for the high band and 1 for the full signal (focus 0). This
    is the level that a band settles at for a steady sine.
*/
namespace bandresponse
{
double gain (int focus, double frequency, double sampleRate);
} // namespace bandresponse
