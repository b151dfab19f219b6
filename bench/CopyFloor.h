#pragma once

#include <juce_graphics/juce_graphics.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

/**
    The floor that every frame drawn by JUCE's software renderer pays: one
    copy of an opaque picture of the frame's size, with
    Graphics::drawImageAt, into an ARGB image such as the window's back
    buffer. Benchmarks of drawing report their time as a multiple of it,
    measured in the same run.

    Both sides are medians of single runs, so that a moment of interference
    from other processes moves neither.
*/
class CopyFloor
{
public:
    /** A floor for frames of width x height device pixels. */
    CopyFloor (int width, int height) :
        picture (juce::Image::RGB, width, height, false),
        target (juce::Image::ARGB, width, height, true)
    {
        juce::Graphics g (picture);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff202430), 0.0f, 0.0f, juce::Colour (0xff101214), 0.0f, (float) height, false));
        g.fillAll();
    }

    /** The median of n values (which it reorders). */
    static double median (std::vector<double>& values)
    {
        if (values.empty())
            return 0.0;

        const auto middle = values.begin() + (long) values.size() / 2;
        std::nth_element (values.begin(), middle, values.end());
        return *middle;
    }

    /** Milliseconds per copy, the median of 60. */
    double milliseconds()
    {
        std::vector<double> times;

        for (int i = 0; i < 60; ++i)
        {
            const double start = juce::Time::getMillisecondCounterHiRes();
            {
                juce::Graphics g (target);
                g.drawImageAt (picture, 0, 0);
            }
            benchmark::ClobberMemory();
            times.push_back (juce::Time::getMillisecondCounterHiRes() - start);
        }

        return median (times);
    }

    /** Sets the counters copy_ms, median_ms and x_copy (the median time of
        what was measured divided by the floor) from the times of the runs measured. */
    void report (benchmark::State& state, std::vector<double>& measuredMs)
    {
        const double floor = milliseconds();
        const double measured = median (measuredMs);
        state.counters["copy_ms"] = floor;
        state.counters["median_ms"] = measured;
        state.counters["x_copy"] = measured / floor;
    }

private:
    juce::Image picture, target;
};
