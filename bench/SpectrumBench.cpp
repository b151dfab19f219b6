#include "CopyFloor.h"
#include "LiveFrames.h"
#include "engine/PluginProcessor.h"
#include "style/Theme.h"
#include "views/FocusBands.h"
#include "views/RingReader.h"
#include "views/SpectrogramEngine.h"
#include "views/SpectrumComponent.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

// The per-frame costs of the spectrum view: the analysis in refresh() at each
// FFT size, the spectrogram frame (three FFTs and one picture column) and
// paint() into an image for each look at two view sizes and display scales.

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

/**
    One spectrogram frame of a view (the three FFTs and one picture column)
    beside the three FFTs alone on the same samples, alternating in the same
    run; x_analysis is the frame's median as a multiple of the analysis's, so
    what the column adds shows above 1.
*/
void spectrogramFrame (benchmark::State& state)
{
    Rig rig;
    set (rig.processor, "spectrogram", 1.0f);
    rig.settle ((int) state.range (0), (int) state.range (1));

    constexpr int n = SpectrogramEngine::historySize;
    std::vector<float> left (n), right (n), mono (n);
    double rate = 0.0;
    RingReader::copyLatest (rig.processor.ring, rig.processor.analysisRate, left.data(), right.data(), n, rate);
    FocusBands::mixBlock (mono.data(), left.data(), right.data(), n, 0);
    SpectrogramEngine analysis;

    std::vector<double> frameMs, analysisMs;
    for (auto _ : state)
    {
        const double start = juce::Time::getMillisecondCounterHiRes();
        rig.view.refresh();
        frameMs.push_back (juce::Time::getMillisecondCounterHiRes() - start);

        state.PauseTiming();
        const double analysisStart = juce::Time::getMillisecondCounterHiRes();
        analysis.analyse (mono.data(), n);
        benchmark::ClobberMemory();
        analysisMs.push_back (juce::Time::getMillisecondCounterHiRes() - analysisStart);
        state.ResumeTiming();
    }

    state.counters["rows"] = rig.view.sgImageH;
    state.counters["analysis_ms"] = CopyFloor::median (analysisMs);
    state.counters["median_ms"] = CopyFloor::median (frameMs);
    state.counters["x_analysis"] = state.counters["median_ms"] / state.counters["analysis_ms"];
}
// A full view at two sizes and the compact strip's spectrogram (105 rows).
BENCHMARK (spectrogramFrame)->Args ({960, 540})->Args ({1800, 800})->Args ({480, 154})->Unit (benchmark::kMicrosecond);

enum Look
{
    curve,
    heaviest,
    bars,
    spectrogram
};

/**
    paint() of each look into an image of the view's size times the display
    scale, reported with its ratio to a plain copy of an opaque picture of
    that size, measured in the same run (x_copy, from the median times).
*/
void paint (benchmark::State& state)
{
    Rig rig;
    const auto look = (Look) state.range (0);
    const int w = (int) state.range (1), h = (int) state.range (2), scale = (int) state.range (3);

    if (look == heaviest)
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
    juce::Image image (juce::Image::ARGB, w * scale, h * scale, true, juce::SoftwareImageType());
    const auto paintOnce = [&]
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale ((float) scale));
        rig.view.paint (g);
    };

    // The kept pictures are made in the first frames, as in the running view.
    for (int i = 0; i < 3; ++i)
        paintOnce();

    std::vector<double> times;
    for (auto _ : state)
    {
        const double start = juce::Time::getMillisecondCounterHiRes();
        paintOnce();
        times.push_back (juce::Time::getMillisecondCounterHiRes() - start);
    }

    CopyFloor (w * scale, h * scale).report (state, times);

    static const char* const names[] = {"curve", "curve+piano+reference+difference+hover", "bars (320)", "spectrogram"};
    state.SetLabel (std::string (names[look]) + " at scale " + std::to_string (scale));
}
BENCHMARK (paint)
    ->ArgsProduct ({{curve, heaviest, bars, spectrogram}, {960}, {540}, {1, 2}})
    ->ArgsProduct ({{curve, heaviest, bars, spectrogram}, {1800}, {800}, {1, 2}})
    ->Unit (benchmark::kMicrosecond);

/** Frames of live music as the running Suite has them, in the default look; arguments width and height. */
void live (benchmark::State& state)
{
    Rig rig;
    rig.processor.prepareToPlay (48000.0, 512);
    rig.settle ((int) state.range (0), (int) state.range (1));
    liveFrames (state, rig.processor, rig.view);
}
// The Suite's spectrum at 1200 x 660.
BENCHMARK (live)->Args ({910, 329})->Unit (benchmark::kMicrosecond);
} // namespace
