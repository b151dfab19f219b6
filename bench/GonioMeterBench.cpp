#include "engine/PluginProcessor.h"
#include "style/Theme.h"
#include "views/GoniometerComponent.h"
#include "views/MeterComponent.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
void set (VarnelAudioProcessor& p, const char* id, float value)
{
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

/** Half a second of a wide stereo mix: two tones and decorrelated noise. */
void fillRing (VarnelAudioProcessor& p)
{
    constexpr int n = 24000;
    std::vector<float> left (n), right (n);
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> noise (-0.2f, 0.2f);

    for (int i = 0; i < n; ++i)
    {
        const float tone = 0.4f * (float) std::sin (0.031 * i) + 0.2f * (float) std::sin (0.27 * i);
        left[(size_t) i] = tone + noise (rng);
        right[(size_t) i] = 0.8f * tone + noise (rng);
    }

    p.ring.write (left.data(), right.data(), n);
}

juce::Image canvasFor (const juce::Component& c)
{
    return juce::Image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
}

/** Goniometer refresh at 800 x 600; the argument is "gonioMode". */
void BM_GoniometerRefresh (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    VarnelAudioProcessor p;
    fillRing (p);
    set (p, "gonioMode", (float) state.range (0));
    GoniometerComponent gonio (p);
    gonio.setSize (800, 600);

    for (auto _ : state)
    {
        gonio.refresh();
        benchmark::DoNotOptimize (gonio.correlation);
    }
}

/** Goniometer paint at 800 x 600; arguments "gonioMode" and twice "gonioDotSize". */
void BM_GoniometerPaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    Theme::applyPalette (Theme::paletteFor (0));
    VarnelAudioProcessor p;
    fillRing (p);
    set (p, "gonioMode", (float) state.range (0));
    set (p, "gonioDotSize", 0.5f * (float) state.range (1));
    GoniometerComponent gonio (p);
    gonio.setSize (800, 600);
    gonio.refresh();

    auto canvas = canvasFor (gonio);
    for (auto _ : state)
    {
        juce::Graphics g (canvas);
        gonio.paint (g);
        benchmark::ClobberMemory();
    }
}

/** Meter refresh; the argument is "focus". */
void BM_MeterRefresh (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    VarnelAudioProcessor p;
    fillRing (p);
    set (p, "focus", (float) state.range (0));
    MeterComponent meter (p);
    meter.setSize (264, 900);

    for (auto _ : state)
    {
        meter.refresh();
        benchmark::DoNotOptimize (meter.rmsBar[0]);
    }
}

/** Meter paint at 264 x 900; the argument is the theme (3 is the analog finish). */
void BM_MeterPaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    Theme::applyPalette (Theme::paletteFor ((int) state.range (0)));
    VarnelAudioProcessor p;
    fillRing (p);
    set (p, "loudTarget", 8.0f);
    MeterComponent meter (p);
    meter.setSize (264, 900);
    meter.refresh();

    auto canvas = canvasFor (meter);
    for (auto _ : state)
    {
        juce::Graphics g (canvas);
        meter.paint (g);
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK (BM_GoniometerRefresh)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_GoniometerPaint)->Args ({0, 1})->Args ({1, 1})->Args ({2, 1})->Args ({0, 4})->Args ({1, 4})->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_MeterRefresh)->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_MeterPaint)->Arg (0)->Arg (3)->Unit (benchmark::kMicrosecond);
