#include "LoudnessMeter.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <limits>
#include <utility>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double lowestRate = 8000.0;
constexpr double highestRate = 768000.0;

// BS.1770-4 K-weighting: a high shelf and a high-pass, designed for any rate
// so that 48 kHz reproduces the coefficients tabled in the standard.
constexpr double shelfFrequency = 1681.974450955532;
constexpr double shelfGainDb = 3.99984385397;
constexpr double shelfQ = 0.7071752369554193;
constexpr double shelfBandExponent = 0.4996667741545416;
constexpr double highPassFrequency = 38.13547087613982;
constexpr double highPassQ = 0.5003270373253953;

// Kaiser window (beta 9) normalisation for the true-peak interpolator.
constexpr double kaiserBeta = 9.0;
constexpr double besselI0OfBeta = 1093.5883545113745;

constexpr double binLevel (int bin) noexcept { return bin * 0.1 - 70.0; }

/** Mean square that each histogram bin stands for, computed once. */
const std::array<double, LoudnessMeter::integratedBins>& binEnergies()
{
    static const auto table = []
    {
        std::array<double, LoudnessMeter::integratedBins> t {};
        for (int k = 0; k < LoudnessMeter::integratedBins; ++k)
            t[(size_t) k] = std::pow (10.0, (binLevel (k) + 0.691) / 10.0);
        return t;
    }();
    return table;
}

double safeRate (double sampleRate) noexcept
{
    if (!std::isfinite (sampleRate))
        return 48000.0;

    return std::clamp (sampleRate, lowestRate, highestRate);
}

// Independent partial results: the reductions below run several chains at
// once, which the compiler may pack into vector registers.
constexpr int lanes = 8;

/** Sum of n values. */
double laneSum (const double* x, int n) noexcept
{
    double lane[lanes] {};
    int i = 0;

    for (; i + lanes <= n; i += lanes)
        for (int k = 0; k < lanes; ++k)
            lane[k] += x[i + k];

    double total = 0.0;
    for (double v : lane)
        total += v;
    for (; i < n; ++i)
        total += x[i];

    return total;
}

/** Largest of n values, and 0 when all are below 0. */
double laneMax (const double* x, int n) noexcept
{
    double lane[lanes] {};
    int i = 0;

    for (; i + lanes <= n; i += lanes)
        for (int k = 0; k < lanes; ++k)
            lane[k] = std::max (lane[k], x[i + k]);

    double largest = 0.0;
    for (double v : lane)
        largest = std::max (largest, v);
    for (; i < n; ++i)
        largest = std::max (largest, x[i]);

    return largest;
}

/** The samples as doubles, non-finite ones as silence; a select the
    compiler vectorises. */
void loadFinite (const float* x, double* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const double v = x[i];
        out[i] = std::abs (v) <= (double) std::numeric_limits<float>::max() ? v : 0.0;
    }
}

/** Writes n energies, whose sum is added, into a window ring and keeps its
    running sum. Each turn restarts the running sum from the ring's contents,
    so the rounding left behind by a huge sample leaves with it. */
void pushEnergies (std::vector<double>& ring, int length, int& pos, int& fill, double& sum, double& turnSum, const double* e, int n, double added) noexcept
{
    double* segment = ring.data() + pos;
    sum += added - laneSum (segment, n);
    std::copy (e, e + n, segment);
    turnSum += added;
    pos += n;

    if (pos == length)
    {
        pos = 0;
        sum = std::exchange (turnSum, 0.0);
    }

    fill = std::min (fill + n, length);
}

// Left and right side by side in one register (a vector type of GCC and clang).
using Pair = double __attribute__ ((vector_size (2 * sizeof (double))));

/** Runs the K-weighting over a chunk of both channels at once and writes each
    sample's energy: the sum of the squared outputs, or the left one's alone
    for a mono chunk. Both stages are transposed direct form II biquads;
    state holds s1 and s2 of the shelf, then of the high-pass, per channel.
    A mono chunk leaves the right channel's state as it was. */
void kWeightedEnergy (const double* shelf, const double* highPass, double* state, const double* left, const double* right, bool stereo, double* e, int n) noexcept
{
    const double b0 = shelf[0], b1 = shelf[1], b2 = shelf[2], a1 = shelf[3], a2 = shelf[4];
    const double hb0 = highPass[0], hb1 = highPass[1], hb2 = highPass[2], ha1 = highPass[3], ha2 = highPass[4];
    Pair s1 {state[0], state[4]}, s2 {state[1], state[5]};
    Pair hs1 {state[2], state[6]}, hs2 {state[3], state[7]};

    for (int i = 0; i < n; ++i)
    {
        const Pair in {left[i], right[i]};

        // The feedback products come last: one multiply and one subtraction
        // stand between an output and the state that the next one needs.
        const Pair shelved = b0 * in + s1;
        s1 = (b1 * in + s2) - a1 * shelved;
        s2 = b2 * in - a2 * shelved;

        const Pair y = hb0 * shelved + hs1;
        hs1 = (hb1 * shelved + hs2) - ha1 * y;
        hs2 = hb2 * shelved - ha2 * y;

        const Pair squares = y * y;
        e[i] = stereo ? squares[0] + squares[1] : squares[0];
    }

    const int channels = stereo ? 2 : 1;
    for (int c = 0; c < channels; ++c)
    {
        state[4 * c] = s1[c];
        state[4 * c + 1] = s2[c];
        state[4 * c + 2] = hs1[c];
        state[4 * c + 3] = hs2[c];
    }
}
} // namespace

double LoudnessMeter::besselI0 (double x) noexcept
{
    double sum = 1.0, term = 1.0;
    const double halfSquared = (x * 0.5) * (x * 0.5);

    for (int k = 1; k <= 29; ++k)
    {
        term *= halfSquared / ((double) k * k);
        sum += term;

        if (term < 1e-14 * sum)
            break;
    }

    return sum;
}

double LoudnessMeter::windowLoudness (double sum, int length) noexcept
{
    // Running sums can drift a hair below zero over long runs.
    return 10.0 * std::log10 (std::max (0.0, sum) / length + 1e-12) - 0.691;
}

void LoudnessMeter::prepare (double sampleRate)
{
    const double fs = safeRate (sampleRate);
    designedRate = fs;

    {
        const double K = std::tan (pi * shelfFrequency / fs);
        const double Vh = std::pow (10.0, shelfGainDb / 20.0);
        const double Vb = std::pow (Vh, shelfBandExponent);
        const double a0 = 1.0 + K / shelfQ + K * K;
        shelf[0] = (Vh + Vb * K / shelfQ + K * K) / a0;
        shelf[1] = 2.0 * (K * K - Vh) / a0;
        shelf[2] = (Vh - Vb * K / shelfQ + K * K) / a0;
        shelf[3] = 2.0 * (K * K - 1.0) / a0;
        shelf[4] = (1.0 - K / shelfQ + K * K) / a0;
    }

    {
        const double K = std::tan (pi * highPassFrequency / fs);
        const double a0 = 1.0 + K / highPassQ + K * K;
        highPass[0] = 1.0;
        highPass[1] = -2.0;
        highPass[2] = 1.0;
        highPass[3] = 2.0 * (K * K - 1.0) / a0;
        highPass[4] = (1.0 - K / highPassQ + K * K) / a0;
    }

    momentaryLength = std::max (1, (int) (0.4 * fs));
    shortTermLength = std::max (1, (int) (3.0 * fs));
    momentaryRing.assign ((size_t) momentaryLength, 0.0);
    shortTermRing.assign ((size_t) shortTermLength, 0.0);
    momentaryPos = shortTermPos = 0;
    momentarySum = shortTermSum = 0.0;
    momentaryTurnSum = shortTermTurnSum = 0.0;
    momentaryFill = shortTermFill = 0;
    momentaryHopCount = shortTermHopCount = 0;

    const int hop = (int) (0.1 * fs);
    hopLength = shortTermHop = hop < 2 ? 1 : hop;

    integratedHist.assign (integratedBins, 0);
    rangeHist.assign (rangeBins, 0);

    std::fill (std::begin (filterState), std::end (filterState), 0.0);
    for (auto& input : chunkInput)
        input.assign ((size_t) (truePeakTaps - 1 + chunkLength), 0.0);
    chunkEnergy.assign ((size_t) chunkLength, 0.0);
    chunkPeaks.assign ((size_t) chunkLength, 0.0);

    for (int phase = 0; phase < truePeakPhases; ++phase)
    {
        const double p = phase * 0.25;
        double sum = 0.0;

        for (int k = 0; k < truePeakTaps; ++k)
        {
            const double x = 2.0 * k / (truePeakTaps - 1) - 1.0;
            const double w = besselI0 (kaiserBeta * std::sqrt (std::max (0.0, 1.0 - x * x))) / besselI0OfBeta;
            const double t = (k - 5) - p;
            const double sinc = std::abs (t) < 1e-9 ? 1.0 : std::sin (pi * t) / (pi * t);
            truePeakTapTable[phase][k] = w * sinc;
            sum += w * sinc;
        }

        if (sum != 0.0)
            for (auto& tap : truePeakTapTable[phase])
                tap /= sum;
    }

    momentary = -100.0f;
    shortTerm = -100.0f;
    clearReadings();
}

void LoudnessMeter::requestReset() noexcept
{
    clearReadings();
    resetRequested = true;
}

void LoudnessMeter::clearReadings() noexcept
{
    integrated = -100.0f;
    maxMomentary = -100.0f;
    maxShortTerm = -100.0f;
    truePeakMax = 0.0f;
    loudnessRange = 0.0f;
    gatedBlocks = 0;
}

void LoudnessMeter::process (const float* left, const float* right, int n) noexcept
{
    if (resetRequested.exchange (false))
    {
        std::fill (integratedHist.begin(), integratedHist.end(), 0);
        std::fill (rangeHist.begin(), rangeHist.end(), 0);
    }

    if (!momentaryRing.empty() && !shortTermRing.empty())
        for (int done = 0; done < n; done += chunkLength)
            processChunk (left + done, right != nullptr ? right + done : nullptr, std::min (chunkLength, n - done));

    const float m = (float) windowLoudness (momentarySum, momentaryLength);
    const float s = (float) windowLoudness (shortTermSum, shortTermLength);
    momentary = m;
    shortTerm = s;

    if (maxMomentary.load() < m)
        maxMomentary = m;
    if (maxShortTerm.load() < s)
        maxShortTerm = s;
}

void LoudnessMeter::integratedStep() noexcept
{
    const double blockLoudness = windowLoudness (momentarySum, momentaryLength);

    if (blockLoudness >= -70.0)
    {
        const auto bin = std::clamp ((int) std::lround ((blockLoudness + 70.0) / 0.1), 0, integratedBins - 1);
        ++integratedHist[(size_t) bin];
    }

    const auto& energies = binEnergies();
    long long count = 0;
    double energy = 0.0;

    for (int k = 0; k < integratedBins; ++k)
    {
        if (const int c = integratedHist[(size_t) k])
        {
            count += c;
            energy += c * energies[(size_t) k];
        }
    }

    gatedBlocks = (int) std::min<long long> (count, INT_MAX);

    if (count == 0)
    {
        integrated = -100.0f;
        return;
    }

    const double gate = 10.0 * std::log10 (energy / (double) count) - 0.691 - 10.0;
    long long gatedCount = 0;
    double gatedEnergy = 0.0;

    for (int k = 0; k < integratedBins; ++k)
    {
        if (const int c = integratedHist[(size_t) k]; c != 0 && binLevel (k) >= gate)
        {
            gatedCount += c;
            gatedEnergy += c * energies[(size_t) k];
        }
    }

    integrated = gatedCount == 0 ? -100.0f
                                 : (float) (10.0 * std::log10 (gatedEnergy / (double) gatedCount + 1e-12) - 0.691);
}

void LoudnessMeter::rangeStep() noexcept
{
    const double stLoudness = windowLoudness (shortTermSum, shortTermLength);

    if (stLoudness >= -70.0)
    {
        const auto bin = std::clamp ((int) ((stLoudness + 70.0) * 10.0), 0, rangeBins - 1);
        ++rangeHist[(size_t) bin];
    }

    const auto& energies = binEnergies();
    long long count = 0;
    double energy = 0.0;

    for (int k = 0; k < rangeBins; ++k)
    {
        count += rangeHist[(size_t) k];
        energy += rangeHist[(size_t) k] * energies[(size_t) k];
    }

    if (count < 20)
    {
        loudnessRange = 0.0f;
        return;
    }

    const double gate = 10.0 * std::log10 (energy / (double) count) - 0.691 - 20.0;
    long long aboveGate = 0;

    for (int k = 0; k < rangeBins; ++k)
        if (binLevel (k) >= gate)
            aboveGate += rangeHist[(size_t) k];

    if (aboveGate < 20)
    {
        loudnessRange = 0.0f;
        return;
    }

    double low = 0.0, high = 0.0;
    bool lowFound = false;
    long long total = 0;

    for (int k = 0; k < rangeBins; ++k)
    {
        if (binLevel (k) < gate)
            continue;

        total += rangeHist[(size_t) k];

        if (!lowFound && (double) total >= 0.1 * (double) aboveGate)
        {
            low = binLevel (k);
            lowFound = true;
        }

        if ((double) total >= 0.95 * (double) aboveGate)
        {
            high = binLevel (k);
            break;
        }
    }

    loudnessRange = (float) std::max (0.0, high - low);
}

void LoudnessMeter::processChunk (const float* left, const float* right, int n) noexcept
{
    constexpr int held = truePeakTaps - 1;
    double* xl = chunkInput[0].data() + held;
    double* xr = chunkInput[1].data() + held;

    loadFinite (left, xl, n);
    if (right != nullptr)
        loadFinite (right, xr, n);
    else
        std::copy (xl, xl + n, xr); // the true peak reads a mono signal in both channels

    weightChunk (n, right != nullptr);
    feedWindows (n);

    const double peak = std::max (interpolatedPeak (chunkInput[0].data(), n), interpolatedPeak (chunkInput[1].data(), n));

    // Interpolating near-full-range floats can overshoot what a float holds.
    const auto p = (float) std::min (peak, (double) std::numeric_limits<float>::max());

    if (truePeakMax.load() < p)
        truePeakMax = p;

    // The newest samples become the next chunk's history.
    for (auto& input : chunkInput)
        std::copy (input.begin() + n, input.begin() + n + held, input.begin());
}

void LoudnessMeter::weightChunk (int n, bool stereo) noexcept
{
    kWeightedEnergy (shelf, highPass, filterState, chunkInput[0].data() + truePeakTaps - 1, chunkInput[1].data() + truePeakTaps - 1, stereo, chunkEnergy.data(), n);
}

void LoudnessMeter::feedWindows (int n) noexcept
{
    const double* e = chunkEnergy.data();

    for (int i = 0; i < n;)
    {
        // Up to the next step or the end of either ring, whichever comes first.
        const int length = std::min ({n - i, hopLength - momentaryHopCount, shortTermHop - shortTermHopCount, momentaryLength - momentaryPos, shortTermLength - shortTermPos});
        const double added = laneSum (e + i, length);
        pushEnergies (momentaryRing, momentaryLength, momentaryPos, momentaryFill, momentarySum, momentaryTurnSum, e + i, length, added);
        pushEnergies (shortTermRing, shortTermLength, shortTermPos, shortTermFill, shortTermSum, shortTermTurnSum, e + i, length, added);
        i += length;

        if ((momentaryHopCount += length) >= hopLength)
        {
            momentaryHopCount = 0;
            if (momentaryFill == momentaryLength)
                integratedStep();
        }

        if ((shortTermHopCount += length) >= shortTermHop)
        {
            shortTermHopCount = 0;
            if (shortTermFill == shortTermLength)
                rangeStep();
        }
    }
}

double LoudnessMeter::interpolatedPeak (const double* input, int n) noexcept
{
    // Local taps: the compiler then knows that nothing written here changes them.
    double taps[truePeakPhases][truePeakTaps];
    std::copy (&truePeakTapTable[0][0], &truePeakTapTable[0][0] + truePeakPhases * truePeakTaps, &taps[0][0]);
    double* peaks = chunkPeaks.data();

    // Straight-line work per sample, so that the loop over the samples vectorises.
    // Phase 0 passes the sample at its sinc's peak through (its other taps
    // are zero to rounding), the three others interpolate.
    constexpr int sincPeak = 5;

    for (int i = 0; i < n; ++i)
    {
        const double* window = input + i;
        double y1 = 0.0, y2 = 0.0, y3 = 0.0;

        for (int k = 0; k < truePeakTaps; ++k)
        {
            y1 += window[k] * taps[1][k];
            y2 += window[k] * taps[2][k];
            y3 += window[k] * taps[3][k];
        }

        peaks[i] = std::max (std::max (std::abs (window[sincPeak]), std::abs (y1)), std::max (std::abs (y2), std::abs (y3)));
    }

    return laneMax (peaks, n);
}
