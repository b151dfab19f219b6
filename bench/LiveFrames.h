#pragma once

#include "CopyFloor.h"
#include "engine/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

/** Music for frames that move: a bass and a melody that drift across the
    stereo field, over a noise floor, in phrases that swell and fade. */
class Music
{
public:
    /** Writes the next n samples into the history and through the loudness
        meter, as the audio thread would. */
    void feed (VarnelAudioProcessor& p, int n)
    {
        left.resize ((size_t) n);
        right.resize ((size_t) n);

        for (int i = 0; i < n; ++i, ++position)
        {
            const double t = (double) position;
            const float phrase = 0.55f + 0.45f * (float) std::sin (t * 1.3e-4);
            const float pan = 0.5f + 0.4f * (float) std::sin (t * 3.1e-5);
            const float bass = 0.5f * (float) std::sin (0.0123 * t), melody = 0.3f * (float) std::sin (0.061 * t + 2.0 * std::sin (t * 2.0e-4));
            left[(size_t) i] = phrase * (bass + (1.0f - pan) * melody) + hiss (rng);
            right[(size_t) i] = phrase * (0.9f * bass + pan * melody) + hiss (rng);
        }

        p.ring.write (left.data(), right.data(), n);
        p.loudness.process (left.data(), right.data(), n);
    }

private:
    std::vector<float> left, right;
    std::mt19937 rng {11};
    std::uniform_real_distribution<float> hiss {-0.05f, 0.05f};
    long position = 0;
};

constexpr int samplesPerFrame = 800; // 48 kHz at 60 frames per second

/**
    Frames of a view as the running Suite has them, reported as
    paintAndCompare() reports paints: before each frame a frame's worth of
    music enters the history (and the loudness meter), untimed; the frame is
    the view's refresh and then, as the window does, the clearing and
    painting of what it asked to repaint.
*/
template <typename View>
inline void liveFrames (benchmark::State& state, VarnelAudioProcessor& p, View& view)
{
    Music music;
    music.feed (p, 48000);
    juce::Image canvas (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);

    std::vector<double> times;
    for (auto _ : state)
    {
        state.PauseTiming();
        music.feed (p, samplesPerFrame);
        state.ResumeTiming();

        // As the window does: the view's frame update, then its repaint clears and paints what it asked for.
        const double start = juce::Time::getMillisecondCounterHiRes();
        view.refresh();
        const auto repainted = view.liveRepaint.lastRepainted();
        for (const auto& area : repainted)
            canvas.clear (area);
        {
            juce::Graphics g (canvas);
            g.reduceClipRegion (repainted);
            view.paint (g);
        }
        benchmark::ClobberMemory();
        times.push_back (juce::Time::getMillisecondCounterHiRes() - start);
    }

    CopyFloor (canvas.getWidth(), canvas.getHeight()).report (state, times);
}
