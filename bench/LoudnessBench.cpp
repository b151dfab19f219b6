/*
 * Measures the speed of a stereo loudness meter against libebur128 on the same white noise, first
 * each alone, then by turns within one iteration. The benchmarks share one noise buffer, built
 * once, and step through it block by block, wrapping at its end. Each sets up its meter or library
 * state before its loop, and that state carries over from block to block.
 */
#include "engine/LoudnessMeter.h"

#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <chrono>
#include <random>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
// 94 blocks of 512 make 48128 samples, just over a second at 48 kHz. The count is even, so going
// first still alternates when block 93 wraps to block 0.
constexpr int blocks = 94; // about one second of programme, cycled

/** One second of independent white noise per channel, in whole blocks. */
struct Noise
{
    std::vector<float> left, right, interleaved;

    Noise()
    {
        std::mt19937 rng (7);
        std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
        left.resize ((size_t) (blockSize * blocks));
        right.resize (left.size());
        interleaved.resize (left.size() * 2);

        for (size_t i = 0; i < left.size(); ++i)
        {
            // One draw fills both layouts, so the meter and the library get identical samples;
            // frame i lies at 2i and 2i + 1 of the interleaved copy.
            left[i] = interleaved[i * 2] = dist (rng);
            right[i] = interleaved[i * 2 + 1] = dist (rng);
        }
    }
};

const Noise& noise()
{
    // Built on the first call, which the benchmarks make before their loops, so generating the
    // noise is not timed.
    static const Noise n;
    return n;
}

// The caller owns the returned state and must release it with ebur128_destroy.
ebur128_state* makeReference()
{
    return ebur128_init (2, (unsigned long) rate, EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
}

void LoudnessMeterProcess (benchmark::State& state)
{
    const auto& n = noise();
    LoudnessMeter meter;
    meter.prepare (rate);
    int block = 0;

    for (auto _ : state)
    {
        const auto offset = (size_t) (block * blockSize);
        meter.process (n.left.data() + offset, n.right.data() + offset, blockSize);
        block = (block + 1) % blocks;
    }

    benchmark::DoNotOptimize (meter.integrated.load());
    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (LoudnessMeterProcess);

void Libebur128AddFrames (benchmark::State& state)
{
    const auto& n = noise();
    auto* st = makeReference();
    int block = 0;

    for (auto _ : state)
    {
        // The offset counts floats but the length counts frames: block 3 starts at float 3072, and
        // its 512 frames span 1024 floats.
        ebur128_add_frames_float (st, n.interleaved.data() + (size_t) (block * blockSize * 2), blockSize);
        block = (block + 1) % blocks;
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
    ebur128_destroy (&st);
}
BENCHMARK (Libebur128AddFrames);

/** Seconds that fn takes. */
template <typename Fn>
double secondsOf (Fn&& fn)
{
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

/** The meter and libebur128 take turns on the same blocks, each going first
    every other block, so both run under the same load. The time is the
    meter's; libebur128_ratio tells how many times longer libebur128 takes
    for the same block. */
void LoudnessMeterAgainstLibebur128 (benchmark::State& state)
{
    const auto& n = noise();
    LoudnessMeter meter;
    meter.prepare (rate);
    auto* st = makeReference();
    int block = 0;
    double meterSeconds = 0.0, referenceSeconds = 0.0;

    for (auto _ : state)
    {
        const auto offset = (size_t) (block * blockSize);
        const auto runMeter = [&]
        { return secondsOf ([&]
                            { meter.process (n.left.data() + offset, n.right.data() + offset, blockSize); }); };
        const auto runReference = [&]
        { return secondsOf ([&]
                            { ebur128_add_frames_float (st, n.interleaved.data() + offset * 2, blockSize); }); };

        double seconds = 0.0;
        if (block % 2 == 0)
        {
            seconds = runMeter();
            referenceSeconds += runReference();
        }
        else
        {
            referenceSeconds += runReference();
            seconds = runMeter();
        }

        meterSeconds += seconds;
        // With manual time, only the meter's seconds count as the iteration's time; the library's
        // go into the ratio alone.
        state.SetIterationTime (seconds);
        block = (block + 1) % blocks;
    }

    benchmark::DoNotOptimize (meter.integrated.load());
    state.SetItemsProcessed (state.iterations() * blockSize);
    // A ratio of summed times, so longer blocks weigh more than in a mean of ratios per block; it
    // stays 0 if no meter time was recorded.
    state.counters["libebur128_ratio"] = meterSeconds > 0.0 ? referenceSeconds / meterSeconds : 0.0;
    ebur128_destroy (&st);
}
BENCHMARK (LoudnessMeterAgainstLibebur128)->UseManualTime();
} // namespace
