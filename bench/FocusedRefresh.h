#pragma once

#include "CopyFloor.h"
#include "engine/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

/** Times a view's refresh as set up, and reports it against the refresh of
    the full signal (focus off) measured in the same run: the counters
    median_us and x_full, from medians of single refreshes. */
template <typename View>
void refreshAndCompare (benchmark::State& state, VarnelAudioProcessor& p, View& view)
{
    const auto timed = [&view]
    {
        const auto start = std::chrono::steady_clock::now();
        view.refresh();
        benchmark::ClobberMemory();
        return std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count();
    };

    std::vector<double> times;
    for (auto _ : state)
        times.push_back (timed());

    auto* focusParam = p.apvts.getParameter ("focus");
    const float focus = focusParam->getValue();
    focusParam->setValueNotifyingHost (0.0f);
    std::vector<double> full;
    for (int i = 0; i < 300; ++i)
        full.push_back (timed());
    focusParam->setValueNotifyingHost (focus);

    const double measured = CopyFloor::median (times);
    state.counters["median_us"] = measured;
    state.counters["x_full"] = measured / CopyFloor::median (full);
}
