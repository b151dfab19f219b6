#include "engine/PluginProcessor.h"
#include "style/Theme.h"
#include "views/SpectrumComponent.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

// The per-frame costs of the spectrum view: the analysis in refresh() at each
// FFT size, the spectrogram frame (three FFTs and one picture column) and
// paint() into an image for each look at two window sizes.

namespace
{
void set (VarnelAudioProcessor& p, const char* id, float value)
{
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

/** A processor whose ring holds a second of noise with two tones, and a view of it. */
struct Rig
{
    Rig()
    {
        std::vector<float> signal (48000);
        std::mt19937 rng (7);
        std::uniform_real_distribution<float> noise (-0.05f, 0.05f);
        for (size_t i = 0; i < signal.size(); ++i)
            signal[i] = noise (rng) + 0.3f * std::sin (0.1309f * (float) i) + 0.2f * std::sin (0.0144f * (float) i);

        processor.ring.write (signal.data(), signal.data(), (int) signal.size());
    }

    /** Settles the view's easing and smoothing. */
    void settle (int w, int h)
    {
        view.setSize (w, h);
        for (int i = 0; i < 60; ++i)
            view.refresh();
    }

    juce::ScopedJuceInitialiser_GUI juceInit;
    VarnelAudioProcessor processor;
    SpectrumComponent view {processor};
};

void spectrumRefresh (benchmark::State& state)
{
    Rig rig;
    set (rig.processor, "fftSize", (float) state.range (0));
    rig.settle (960, 540);

    for (auto _ : state)
        rig.view.refresh();

    state.SetLabel (std::to_string (rig.view.fftSize) + " points");
}
BENCHMARK (spectrumRefresh)->DenseRange (0, 6)->Unit (benchmark::kMicrosecond);

void spectrogramFrame (benchmark::State& state)
{
    Rig rig;
    set (rig.processor, "spectrogram", 1.0f);
    rig.settle ((int) state.range (0), (int) state.range (1));

    for (auto _ : state)
        rig.view.refresh();
}
BENCHMARK (spectrogramFrame)->Args ({960, 540})->Args ({1800, 800})->Unit (benchmark::kMicrosecond);

enum Look
{
    curve,
    curveWithOverlays,
    bars,
    spectrogram
};

void paint (benchmark::State& state)
{
    Rig rig;
    const auto look = (Look) state.range (0);
    const int w = (int) state.range (1), h = (int) state.range (2);

    if (look == curveWithOverlays)
    {
        set (rig.processor, "specPiano", 1.0f);
        set (rig.processor, "specRefFactory", 1.0f);
        set (rig.processor, "specRefDiff", 1.0f);
        rig.view.hoverX = (float) w / 2.0f;
    }

    if (look == bars)
        set (rig.processor, "specBands", 320.0f);

    if (look == spectrogram)
        set (rig.processor, "spectrogram", 1.0f);

    rig.settle (w, h);
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        rig.view.paint (g);
    }

    static const char* const names[] = {"curve", "curve+piano+reference+hover", "bars (320)", "spectrogram"};
    state.SetLabel (names[look]);
}
BENCHMARK (paint)
    ->ArgsProduct ({{curve, curveWithOverlays, bars, spectrogram}, {960}, {540}})
    ->ArgsProduct ({{curve, curveWithOverlays, bars, spectrogram}, {1800}, {800}})
    ->Unit (benchmark::kMicrosecond);
} // namespace
