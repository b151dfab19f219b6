#pragma once

#include <juce_graphics/juce_graphics.h>

#include <benchmark/benchmark.h>

#include <algorithm>

/**
    The floor that every frame drawn by JUCE's software renderer pays: one
    copy of an opaque picture of the frame's size, with
    Graphics::drawImageAt, into an ARGB image such as the window's back
    buffer. Benchmarks of drawing report their time as a multiple of it,
    measured in the same run.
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

    /** Milliseconds per copy: the fastest of a few rounds of copies, so that
        the floor is not raised by a moment of interference. */
    double milliseconds()
    {
        double best = 1.0e9;

        for (int round = 0; round < 5; ++round)
        {
            constexpr int copies = 10;
            const double start = juce::Time::getMillisecondCounterHiRes();

            for (int i = 0; i < copies; ++i)
            {
                juce::Graphics g (target);
                g.drawImageAt (picture, 0, 0);
                benchmark::ClobberMemory();
            }

            best = std::min (best, (juce::Time::getMillisecondCounterHiRes() - start) / copies);
        }

        return best;
    }

    /** Sets the counters copy_ms and x_copy (ms per iteration of what was measured, divided by the floor). */
    void report (benchmark::State& state, double measuredMsPerIteration)
    {
        const double floor = milliseconds();
        state.counters["copy_ms"] = floor;
        state.counters["x_copy"] = measuredMsPerIteration / floor;
    }

private:
    juce::Image picture, target;
};
