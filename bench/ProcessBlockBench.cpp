#include "engine/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace
{
constexpr int blockSize = 512;
constexpr double sampleRate = 48000.0;

void set (VarnelAudioProcessor& p, const char* id, float value)
{
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

/** Stereo processBlock cost; items are samples per channel. Each block gets
    fresh input, as from a host, so the gains never drive the signal away.
    A loudness meter of its own measures the same input in turns with the
    processor, each going first every other block: the time is
    processBlock's, meter_ratio tells how many times the meter alone
    processBlock costs. */
void processStereoBlocks (benchmark::State& state, bool nonUnity)
{
    using Clock = std::chrono::steady_clock;
    juce::ScopedJuceInitialiser_GUI juceInit;
    VarnelAudioProcessor p;
    p.prepareToPlay (sampleRate, blockSize);
    LoudnessMeter meter;
    meter.prepare (sampleRate);

    if (nonUnity)
    {
        set (p, "inputGain", 3.0f);
        set (p, "outputGain", -4.5f);
        set (p, "channelMode", 1.0f);
    }

    std::vector<float> left (blockSize), right (blockSize);
    for (int i = 0; i < blockSize; ++i)
    {
        left[(size_t) i] = 0.5f * (float) std::sin (0.13 * i);
        right[(size_t) i] = 0.4f * (float) std::sin (0.029 * i + 1.0);
    }

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    double processSeconds = 0.0, meterSeconds = 0.0;
    bool processFirst = true;

    const auto seconds = [] (Clock::time_point from, Clock::time_point to)
    { return std::chrono::duration<double> (to - from).count(); };

    for (auto _ : state)
    {
        buffer.copyFrom (0, 0, left.data(), blockSize);
        buffer.copyFrom (1, 0, right.data(), blockSize);

        const auto runProcess = [&]
        {
            const auto start = Clock::now();
            p.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
            benchmark::ClobberMemory();
            return seconds (start, Clock::now());
        };
        const auto runMeter = [&]
        {
            const auto start = Clock::now();
            meter.process (left.data(), right.data(), blockSize);
            benchmark::ClobberMemory();
            return seconds (start, Clock::now());
        };

        double processTime = 0.0;
        if (processFirst)
        {
            processTime = runProcess();
            meterSeconds += runMeter();
        }
        else
        {
            meterSeconds += runMeter();
            processTime = runProcess();
        }

        processFirst = !processFirst;
        processSeconds += processTime;
        state.SetIterationTime (processTime);
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters["meter_ratio"] = meterSeconds > 0.0 ? processSeconds / meterSeconds : 0.0;
}

void BM_ProcessBlockDefaults (benchmark::State& state)
{
    processStereoBlocks (state, false);
}

void BM_ProcessBlockGainsAndMid (benchmark::State& state)
{
    processStereoBlocks (state, true);
}
} // namespace

BENCHMARK (BM_ProcessBlockDefaults)->UseManualTime();
BENCHMARK (BM_ProcessBlockGainsAndMid)->UseManualTime();
