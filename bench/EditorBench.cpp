#include "CopyFloor.h"
#include "editor/PluginEditor.h"
#include "engine/PluginProcessor.h"
#include "support/TemporaryHome.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

namespace
{
constexpr int samplesPerFrame = 800; // 48 kHz at 60 frames per second

/** One window of an edition at the given size with a ring full of
    music-like signal, its settings kept in a temporary home folder, drawn at
    a display scale. */
struct WindowRig
{
    WindowRig (int width, int height, int displayScale, bool heaviest, Edition edition = Edition::Suite) :
        scale (displayScale)
    {
        processor = std::make_unique<VarnelAudioProcessor> (edition);
        processor->uiW = width;
        processor->uiH = height;

        std::mt19937 rng (1);
        std::uniform_real_distribution<float> noise (-0.05f, 0.05f);
        signal.resize (1 << 20);
        for (size_t i = 0; i < signal.size(); ++i)
            signal[i] = 0.3f * (float) std::sin (0.0131 * (double) i) + 0.1f * (float) std::sin (0.31 * (double) i) + noise (rng);

        feed ((int) (1 << 19));

        if (heaviest)
            setHeaviest();

        editor = std::make_unique<VarnelAudioProcessorEditor> (*processor);
        editor->clock = [this]
        { return now; };
        image = juce::Image (juce::Image::ARGB, editor->getWidth() * scale, editor->getHeight() * scale, true);

        if (heaviest)
            hoverX = 0.5f * (float) editor->spectrum.getWidth();

        // Past the first theme fade and the spectrum's axes easing onto their range (about 30 frames), into the
        // steady state: a short run, such as a display scale of 2 gets, would otherwise time the transient.
        for (int i = 0; i < 60; ++i)
            frame();
    }

    /** The most expensive settings the views offer: the spectrum with its
        piano strip, a reference curve and the difference to it, the split
        spectrogram, the goniometer's largest (round) dots and the triggered
        scope with its peak history; the pointer hovers over the spectrum. */
    void setHeaviest()
    {
        const std::pair<const char*, float> values[] = {{"specPiano", 1.0f}, {"specRefFactory", 1.0f}, {"specRefDiff", 1.0f}, {"spectrogram", 1.0f}, {"sgSplit", 1.0f}, {"gonioDotSize", 4.0f}, {"scopeMs", 20.0f}, {"scopePeakHist", 1.0f}};

        for (const auto& [id, value] : values)
        {
            auto* param = processor->apvts.getParameter (id);
            param->setValueNotifyingHost (param->convertTo0to1 (value));
        }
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

        if (hoverX >= 0.0f)
            editor->spectrum.hoverX = hoverX;

        const double start = juce::Time::getMillisecondCounterHiRes();
        editor->tick();
        const double ticked = juce::Time::getMillisecondCounterHiRes();

        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale ((float) scale));

            if (liveOnly)
            {
                // As the window has it in a steady frame: what the views asked to repaint is cleared and painted.
                const auto repainted = liveAreas();
                for (const auto& area : repainted)
                    image.clear (area * scale);
                g.reduceClipRegion (repainted);
            }

            editor->paintEntireComponent (g, true);
        }

        const double painted = juce::Time::getMillisecondCounterHiRes();
        tickMs += ticked - start;
        paintMs += painted - ticked;
        frameMs.push_back (painted - start);
    }

    /** What the shown views asked to repaint in the last tick, in the editor's coordinates. */
    juce::RectangleList<int> liveAreas() const
    {
        juce::RectangleList<int> areas;
        const auto add = [&] (const auto& view)
        {
            if (view.isVisible())
                for (const auto& area : view.liveRepaint.lastRepainted())
                    areas.add (editor->getLocalArea (&view, area));
        };

        add (editor->spectrum);
        add (editor->splitSpectrogram);
        add (editor->scope);
        add (editor->gonio);
        add (editor->meter);
        return areas;
    }

    juce::ScopedJuceInitialiser_GUI juceInit;
    TemporaryHome home;
    std::unique_ptr<VarnelAudioProcessor> processor;
    std::unique_ptr<VarnelAudioProcessorEditor> editor;
    std::vector<float> signal;
    int position = 0;
    double now = 1000.0;
    const int scale;
    float hoverX = -1.0f;
    bool liveOnly = false; // paint only what the views asked to repaint, not the whole window
    juce::Image image;
    double tickMs = 0.0, paintMs = 0.0;
    std::vector<double> frameMs;
};

/** Whole frames (tick and paint) of the Suite; x_copy is the frame as a
    multiple of copying a picture of the window's size in device pixels. */
void suiteFrame (benchmark::State& state)
{
    WindowRig rig ((int) state.range (0), (int) state.range (1), (int) state.range (2), state.range (3) != 0);
    rig.tickMs = rig.paintMs = 0.0;
    rig.frameMs.clear();

    for (auto _ : state)
        rig.frame();

    // How the frame divides between the tick (analysis) and the paint.
    const auto frames = (double) std::max<benchmark::IterationCount> (state.iterations(), 1);
    state.counters["tick_ms"] = rig.tickMs / frames;
    state.counters["paint_ms"] = rig.paintMs / frames;
    CopyFloor (rig.image.getWidth(), rig.image.getHeight()).report (state, rig.frameMs);
}
} // namespace

BENCHMARK (suiteFrame)
    ->ArgNames ({"w", "h", "scale", "heaviest"})
    ->Args ({1200, 660, 1, 0})
    ->Args ({1920, 1080, 1, 0})
    ->Args ({1200, 660, 1, 1})
    ->Args ({1920, 1080, 1, 1})
    ->Args ({1920, 1080, 2, 0})
    ->Args ({1920, 1080, 2, 1})
    ->Unit (benchmark::kMillisecond);

namespace
{
/** Steady frames of the Suite as its window has them: the tick, then the
    clearing and painting of what the views asked to repaint; x_copy as for
    whole frames. */
void suiteLiveFrame (benchmark::State& state)
{
    WindowRig rig ((int) state.range (0), (int) state.range (1), 1, false);
    rig.liveOnly = true;
    rig.frameMs.clear();

    for (auto _ : state)
        rig.frame();

    CopyFloor (rig.image.getWidth(), rig.image.getHeight()).report (state, rig.frameMs);
}
} // namespace

BENCHMARK (suiteLiveFrame)->ArgNames ({"w", "h"})->Args ({1200, 660})->Args ({1920, 1080})->Unit (benchmark::kMillisecond);

namespace
{
/** A whole frame of each edition's window at its default size beside one of
    the Suite's at its own, alternating in the same run; x_suite is the
    edition's median frame as a multiple of the Suite's. */
void editionFrame (benchmark::State& state)
{
    const auto edition = (Edition) state.range (0);
    const auto& window = Editions::facts (edition).window;
    WindowRig rig (window.width.defaultValue, window.height.defaultValue, 1, false, edition);
    const auto& suiteWindow = Editions::facts (Edition::Suite).window;
    WindowRig suite (suiteWindow.width.defaultValue, suiteWindow.height.defaultValue, 1, false);
    rig.frameMs.clear();
    suite.frameMs.clear();

    for (auto _ : state)
    {
        rig.frame();
        state.PauseTiming();
        suite.frame();
        state.ResumeTiming();
    }

    state.SetLabel (Editions::facts (edition).name);
    state.counters["suite_ms"] = CopyFloor::median (suite.frameMs);
    const double suiteMs = state.counters["suite_ms"];
    CopyFloor (rig.image.getWidth(), rig.image.getHeight()).report (state, rig.frameMs);
    state.counters["x_suite"] = state.counters["median_ms"] / suiteMs;
}
} // namespace

BENCHMARK (editionFrame)
    ->ArgName ("edition")
    ->DenseRange ((int) Edition::Levels, (int) Edition::Scope)
    ->Unit (benchmark::kMillisecond);
