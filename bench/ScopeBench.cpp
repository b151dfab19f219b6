#include "CopyFloor.h"
#include "FocusedRefresh.h"
#include "engine/PluginProcessor.h"
#include "views/ScopeComponent.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr int width = 1200, height = 400;
constexpr int samplesPerFrame = 800; // 48 kHz at 60 frames per second

/** A processor at an analysis rate with a full ring of music-like signal and a 1200 x 400 scope. */
struct ScopeRig
{
    ScopeRig (float scopeMs, float zoom, bool peakHistory, int colourMode = 1, double rate = 48000.0)
    {
        processor.prepareToPlay (rate, 512);
        set ("scopeMs", scopeMs);
        set ("scopeZoom", zoom);
        set ("scopePeakHist", peakHistory ? 1.0f : 0.0f);
        set ("scopeColorMode", (float) colourMode);

        std::mt19937 rng (1);
        std::uniform_real_distribution<float> noise (-0.1f, 0.1f);
        signal.resize (1 << 19);
        for (size_t i = 0; i < signal.size(); ++i)
            signal[i] = 0.4f * (float) std::sin (0.0081 * (double) i) + 0.2f * (float) std::sin (0.19 * (double) i) + noise (rng);

        advance ((int) signal.size());
        scope.setSize (width, height);
        scope.refresh(); // creates the rolling image
        advance (samplesPerFrame);
        scope.refresh();
    }

    void set (const char* id, float value)
    {
        auto* param = processor.apvts.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    void advance (int n)
    {
        while (n > 0)
        {
            const int chunk = std::min (n, (int) signal.size() - offset);
            processor.ring.write (signal.data() + offset, signal.data() + offset, chunk);
            offset = (offset + chunk) % (int) signal.size();
            n -= chunk;
        }
    }

    juce::ScopedJuceInitialiser_GUI juceInit;
    VarnelAudioProcessor processor;
    ScopeComponent scope {processor};
    std::vector<float> signal;
    int offset = 0;
};

/** One display frame of data work: 800 new samples, then refresh(). */
void refreshFrames (benchmark::State& state, float scopeMs, float zoom, int colourMode = 1)
{
    ScopeRig rig (scopeMs, zoom, false, colourMode);

    for (auto _ : state)
    {
        rig.advance (samplesPerFrame);
        rig.scope.refresh();
        benchmark::ClobberMemory();
    }
}

void BM_ScopeRefreshTriggered (benchmark::State& state)
{
    refreshFrames (state, 50.0f, 1.0f, (int) state.range (0)); // 2400 samples: triggered at 1200 px
}

/** The triggered frame focused on a band, against the full signal's in the
    same run; arguments "scopeMs", "focus" and the analysis rate in kHz. */
void BM_ScopeRefreshTriggeredFocused (benchmark::State& state)
{
    ScopeRig rig ((float) state.range (0), 1.0f, false, 1, 1000.0 * (double) state.range (2));
    rig.set ("focus", (float) state.range (1));
    rig.scope.refresh();

    refreshAndCompare (state, rig.processor, rig.scope);
}

void BM_ScopeRefreshRolling (benchmark::State& state)
{
    refreshFrames (state, 3000.0f, 1.0f); // the default window, 144000 samples
}

/** The frame after a long stall: the whole 1184-column image is redrawn from
    519776 samples (the longest window, 520192 samples). */
void BM_ScopeRefreshRollingCatchUp (benchmark::State& state)
{
    ScopeRig rig (5000.0f, 0.25f, false);

    for (auto _ : state)
    {
        rig.scope.lastWritePos = rig.processor.ring.writePos.load() - (uint32_t) ScopeComponent::maxSamples;
        rig.scope.refresh();
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * rig.scope.imageW);
}

/** Paints of the scope after a frame's refresh at a display scale, each as a
    multiple of copying a picture of the scope's size in device pixels (x_copy). */
void paintFrames (benchmark::State& state, float scopeMs, bool peakHistory, int colourMode)
{
    ScopeRig rig (scopeMs, 1.0f, peakHistory, colourMode);
    const int scale = (int) state.range (1);
    juce::Image target (juce::Image::ARGB, width * scale, height * scale, true);
    std::vector<double> paintMs;

    for (auto _ : state)
    {
        const double start = juce::Time::getMillisecondCounterHiRes();
        {
            juce::Graphics g (target);
            g.addTransform (juce::AffineTransform::scale ((float) scale));
            rig.scope.paint (g);
        }
        benchmark::ClobberMemory();
        paintMs.push_back (juce::Time::getMillisecondCounterHiRes() - start);
    }

    CopyFloor (width * scale, height * scale).report (state, paintMs);
}

void BM_ScopePaintTriggered (benchmark::State& state)
{
    paintFrames (state, 50.0f, false, (int) state.range (0));
}

void BM_ScopePaintRolling (benchmark::State& state)
{
    paintFrames (state, 3000.0f, state.range (0) != 0, 1);
}
} // namespace

BENCHMARK (BM_ScopeRefreshTriggered)->ArgName ("colourMode")->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
// Scope Time 10 ms (480 samples at 48 kHz, 1920 at 192 kHz) and 50 ms, each band.
BENCHMARK (BM_ScopeRefreshTriggeredFocused)
    ->Args ({10, 1, 48})
    ->Args ({10, 2, 48})
    ->Args ({10, 3, 48})
    ->Args ({50, 1, 48})
    ->Args ({10, 1, 192})
    ->Args ({10, 3, 192})
    ->ArgNames ({"scopeMs", "focus", "kHz"})
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ScopeRefreshRolling)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ScopeRefreshRollingCatchUp)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ScopePaintTriggered)->ArgsProduct ({{0, 1, 2, 3}, {1, 2}})->ArgNames ({"colourMode", "scale"})->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ScopePaintRolling)->ArgsProduct ({{0, 1}, {1, 2}})->ArgNames ({"peakHistory", "scale"})->Unit (benchmark::kMicrosecond);
