#pragma once

#include <atomic>
#include <vector>

/**
    K-weighted loudness meter after ITU-R BS.1770-4 and EBU R128.

    Measures momentary (400 ms) and short-term (3 s) loudness, gated integrated
    loudness, loudness range and a 4x oversampled true-peak maximum. One thread
    feeds it through process(); any thread may read the published atomics.
    A reset of the statistics is a handshake: requestReset() clears the
    readings and raises resetRequested, the feeding thread clears its
    histograms at the start of its next process() call.
*/
class LoudnessMeter
{
public:
    LoudnessMeter() = default;
    ~LoudnessMeter() = default;

    LoudnessMeter (const LoudnessMeter&) = delete;
    LoudnessMeter& operator= (const LoudnessMeter&) = delete;

    /** Designs the filters for the rate and starts a fresh measurement.
        Rates that are not finite or lie outside 8 kHz ... 768 kHz are replaced
        by the nearest usable rate (48 kHz for non-finite ones). */
    void prepare (double sampleRate);

    /** Feeds n samples; right may be null for a mono signal, n may be 0.
        Non-finite samples are measured as silence. Works through the samples
        in chunks of up to chunkLength, stage by stage. */
    void process (const float* left, const float* right, int n) noexcept;

    /** Clears the statistics from any thread (the message thread in practice);
        momentary and short-term are live values and stay. */
    void requestReset() noexcept;

    /** Modified Bessel function of the first kind, order 0. */
    static double besselI0 (double x) noexcept;

    /** The sample rate the filters were designed for. */
    double getSampleRate() const noexcept { return designedRate; }

    static constexpr int integratedBins = 800;
    static constexpr int rangeBins = 700;
    static constexpr int truePeakTaps = 12;
    static constexpr int truePeakPhases = 4;
    static constexpr int chunkLength = 512;

    // Filter coefficients b0, b1, b2, a1, a2 (normalised by a0).
    double shelf[5] {1.0, 0.0, 0.0, 0.0, 0.0};
    double highPass[5] {1.0, 0.0, 0.0, 0.0, 0.0};

    std::atomic<float> momentary {-100.0f};
    std::atomic<float> shortTerm {-100.0f};
    std::atomic<float> integrated {-100.0f};
    std::atomic<float> maxMomentary {-100.0f};
    std::atomic<float> maxShortTerm {-100.0f};
    std::atomic<float> truePeakMax {0.0f};
    std::atomic<float> loudnessRange {0.0f};
    std::atomic<bool> resetRequested {false};
    std::atomic<int> gatedBlocks {0};

    int momentaryLength = 1, shortTermLength = 1;
    int hopLength = 1, shortTermHop = 1;

private:
    /** Publishes the statistics' starting values; momentary and short-term stay. */
    void clearReadings() noexcept;

    void processChunk (const float* left, const float* right, int n) noexcept;
    void weightChunk (int n, bool stereo) noexcept;
    void feedWindows (int n) noexcept;
    double interpolatedPeak (const double* input, int n) noexcept;
    void integratedStep() noexcept;
    void rangeStep() noexcept;
    static double windowLoudness (double sum, int length) noexcept;

    double filterState[8] {};
    double truePeakTapTable[truePeakPhases][truePeakTaps] {};

    // Per channel, the last truePeakTaps - 1 input samples followed by the
    // current chunk: the true-peak history and the chunk's input in one run.
    std::vector<double> chunkInput[2];
    std::vector<double> chunkEnergy, chunkPeaks;

    int momentaryPos = 0, shortTermPos = 0;
    std::vector<double> momentaryRing, shortTermRing;
    double momentarySum = 0.0, shortTermSum = 0.0;
    double momentaryTurnSum = 0.0, shortTermTurnSum = 0.0; // energies written in the ring's current turn
    int momentaryHopCount = 0;
    int momentaryFill = 0, shortTermFill = 0;
    std::vector<int> integratedHist, rangeHist;
    int shortTermHopCount = 0;

    double designedRate = 0.0;
};
