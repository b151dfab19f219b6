#include "CopyFloor.h"
#include "FocusedRefresh.h"
#include "LiveFrames.h"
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

/** Paints the component on a canvas of its size at a display scale, as its
    window would, and reports the paint's cost against a copy of an opaque
    picture of the same device size, measured in the same run. */
void paintAndCompare (benchmark::State& state, juce::Component& view, int scale)
{
    juce::Image canvas (juce::Image::ARGB, view.getWidth() * scale, view.getHeight() * scale, true);

    std::vector<double> times;
    for (auto _ : state)
    {
        const double start = juce::Time::getMillisecondCounterHiRes();
        {
            juce::Graphics g (canvas);
            g.addTransform (juce::AffineTransform::scale ((float) scale));
            view.paint (g);
        }
        benchmark::ClobberMemory();
        times.push_back (juce::Time::getMillisecondCounterHiRes() - start);
    }

    CopyFloor (canvas.getWidth(), canvas.getHeight()).report (state, times);
}

/** Goniometer refresh at 800 x 600; arguments "gonioMode", "focus" and the analysis rate in kHz. */
void BM_GoniometerRefresh (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    VarnelAudioProcessor p;
    p.prepareToPlay (1000.0 * (double) state.range (2), 512);
    fillRing (p);
    set (p, "gonioMode", (float) state.range (0));
    set (p, "focus", (float) state.range (1));
    GoniometerComponent gonio (p);
    gonio.setSize (800, 600);

    refreshAndCompare (state, p, gonio);
}

/** Goniometer paint; arguments width, height, "gonioMode", twice "gonioDotSize" and the display scale. */
void BM_GoniometerPaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    Theme::applyPalette (Theme::paletteFor (0));
    VarnelAudioProcessor p;
    fillRing (p);
    set (p, "gonioMode", (float) state.range (2));
    set (p, "gonioDotSize", 0.5f * (float) state.range (3));
    GoniometerComponent gonio (p);
    gonio.setSize ((int) state.range (0), (int) state.range (1));
    gonio.refresh();

    paintAndCompare (state, gonio, (int) state.range (4));
}

/** Goniometer frames of live music; arguments width, height, "gonioMode" and twice "gonioDotSize". */
void BM_GoniometerLive (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    Theme::applyPalette (Theme::paletteFor (0));
    VarnelAudioProcessor p;
    set (p, "gonioMode", (float) state.range (2));
    set (p, "gonioDotSize", 0.5f * (float) state.range (3));
    GoniometerComponent gonio (p);
    gonio.setSize ((int) state.range (0), (int) state.range (1));

    liveFrames (state, p, gonio);
}

/** Meter refresh; arguments "focus" and the analysis rate in kHz. */
void BM_MeterRefresh (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    VarnelAudioProcessor p;
    p.prepareToPlay (1000.0 * (double) state.range (1), 512);
    fillRing (p);
    set (p, "focus", (float) state.range (0));
    MeterComponent meter (p);
    meter.setSize (264, 900);

    refreshAndCompare (state, p, meter);
}

/** Meter paint; arguments width, height, the theme (3 is the analog finish) and the display scale. */
void BM_MeterPaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    Theme::applyPalette (Theme::paletteFor ((int) state.range (2)));
    VarnelAudioProcessor p;
    fillRing (p);
    set (p, "loudTarget", 8.0f);
    MeterComponent meter (p);
    meter.setSize ((int) state.range (0), (int) state.range (1));
    meter.refresh();

    paintAndCompare (state, meter, (int) state.range (3));
}
/** Meter frames of live music; arguments width, height and the theme. */
void BM_MeterLive (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    Theme::applyPalette (Theme::paletteFor ((int) state.range (2)));
    VarnelAudioProcessor p;
    p.prepareToPlay (48000.0, 512);
    set (p, "loudTarget", 8.0f);
    MeterComponent meter (p);
    meter.setSize ((int) state.range (0), (int) state.range (1));

    liveFrames (state, p, meter);
}
} // namespace

// Each mode with the full signal, and focused on a band at 48 and 192 kHz.
BENCHMARK (BM_GoniometerRefresh)
    ->Args ({0, 0, 48})
    ->Args ({1, 0, 48})
    ->Args ({2, 0, 48})
    ->Args ({1, 1, 48})
    ->Args ({1, 2, 48})
    ->Args ({1, 2, 192})
    ->Unit (benchmark::kMicrosecond);
// The Suite's goniometer at 1200 x 660 and at 1920 x 1080 (also at display
// scale 2) in each mode, round 2-pixel dots included, and the old 800 x 600.
BENCHMARK (BM_GoniometerPaint)
    ->Args ({362, 253, 0, 3, 1})
    ->Args ({362, 253, 0, 4, 1})
    ->Args ({362, 253, 1, 3, 1})
    ->Args ({362, 253, 2, 3, 1})
    ->Args ({650, 438, 0, 3, 1})
    ->Args ({650, 438, 0, 4, 1})
    ->Args ({650, 438, 1, 3, 1})
    ->Args ({650, 438, 2, 3, 1})
    ->Args ({650, 438, 0, 4, 2})
    ->Args ({800, 600, 0, 3, 1})
    ->Args ({800, 600, 0, 4, 1})
    ->Unit (benchmark::kMicrosecond);
// The full signal, and focused on a band at 48 and 192 kHz.
BENCHMARK (BM_MeterRefresh)->Args ({0, 48})->Args ({1, 48})->Args ({2, 48})->Args ({3, 48})->Args ({2, 192})->Unit (benchmark::kMicrosecond);
// The Suite's meter column at 1200 x 660 and 1920 x 1080, digital and analog.
BENCHMARK (BM_MeterPaint)
    ->Args ({264, 588, 0, 1})
    ->Args ({264, 588, 3, 1})
    ->Args ({264, 1008, 0, 1})
    ->Args ({264, 1008, 3, 1})
    ->Args ({264, 1008, 0, 2})
    ->Unit (benchmark::kMicrosecond);
// The Suite's views at 1200 x 660 as the music moves them; the goniometer
// also in its default mode and dot size (polar samples, dots of one pixel).
BENCHMARK (BM_GoniometerLive)
    ->Args ({362, 253, 0, 3})
    ->Args ({362, 253, 0, 8})
    ->Args ({362, 253, 1, 3})
    ->Args ({362, 253, 1, 1})
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_MeterLive)->Args ({264, 588, 0})->Args ({264, 588, 3})->Unit (benchmark::kMicrosecond);
