#include "editor/PluginEditor.h"
#include "engine/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr int samplesPerFrame = 800; // 48 kHz at 60 frames per second

/** One Suite window of the given size with a ring full of music-like signal,
    its settings kept in a temporary home folder. */
struct SuiteRig
{
    SuiteRig (int width, int height)
    {
        if (const char* previous = std::getenv ("HOME"))
            savedHome = previous;
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

        processor = std::make_unique<VarnelAudioProcessor>();
        processor->uiW = width;
        processor->uiH = height;

        std::mt19937 rng (1);
        std::uniform_real_distribution<float> noise (-0.05f, 0.05f);
        signal.resize (1 << 20);
        for (size_t i = 0; i < signal.size(); ++i)
            signal[i] = 0.3f * (float) std::sin (0.0131 * (double) i) + 0.1f * (float) std::sin (0.31 * (double) i) + noise (rng);

        feed ((int) (1 << 19));

        editor = std::make_unique<VarnelAudioProcessorEditor> (*processor);
        editor->clock = [this]
        { return now; };
        image = juce::Image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);

        // Past the first theme fade, into the steady state.
        for (int i = 0; i < 12; ++i)
            frame();
    }

    ~SuiteRig()
    {
        editor.reset();
        processor.reset();
        setenv ("HOME", savedHome.c_str(), 1);
        home.deleteRecursively();
    }

    void feed (int n)
    {
        while (n > 0)
        {
            const int block = std::min (n, (int) signal.size() - position);
            processor->ring.write (signal.data() + position, signal.data() + position, block);
            processor->loudness.process (signal.data() + position, signal.data() + position, block);
            position = (position + block) % (int) signal.size();
            n -= block;
        }
    }

    /** One display frame: new audio, the tick with every view's refresh, and a paint of the whole window. */
    void frame()
    {
        feed (samplesPerFrame);
        now += 1000.0 / 60.0;

        const double start = juce::Time::getMillisecondCounterHiRes();
        editor->tick();
        const double ticked = juce::Time::getMillisecondCounterHiRes();

        juce::Graphics g (image);
        editor->paintEntireComponent (g, true);

        tickMs += ticked - start;
        paintMs += juce::Time::getMillisecondCounterHiRes() - ticked;
    }

    juce::ScopedJuceInitialiser_GUI juceInit;
    juce::File home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("varnel-editor-bench", "");
    std::string savedHome;
    std::unique_ptr<VarnelAudioProcessor> processor;
    std::unique_ptr<VarnelAudioProcessorEditor> editor;
    std::vector<float> signal;
    int position = 0;
    double now = 1000.0;
    juce::Image image;
    double tickMs = 0.0, paintMs = 0.0;
};

void suiteFrame (benchmark::State& state)
{
    SuiteRig rig ((int) state.range (0), (int) state.range (1));
    rig.tickMs = rig.paintMs = 0.0;

    for (auto _ : state)
        rig.frame();

    // How the frame divides between the tick (analysis) and the paint.
    const auto frames = (double) std::max<benchmark::IterationCount> (state.iterations(), 1);
    state.counters["tick_ms"] = rig.tickMs / frames;
    state.counters["paint_ms"] = rig.paintMs / frames;
}
} // namespace

BENCHMARK (suiteFrame)->Args ({1200, 660})->Args ({1920, 1080})->Unit (benchmark::kMillisecond);
