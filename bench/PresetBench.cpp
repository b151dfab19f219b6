#include "engine/PluginProcessor.h"
#include "engine/PresetManager.h"
#include "support/TemporaryHome.h"

#include <benchmark/benchmark.h>

#include <optional>
#include <string>

// Choosing a user preset, then saving the state (as closing the window does):
// a preset saved from a fresh instance, against the same preset carrying
// 100,000 attributes of unknown names on its root (about 1 MB, under the
// size read).

namespace
{
constexpr int unknownAttributes = 100000;

/** A name of five characters for each index below 36^4, in scattered order. */
std::string scatteredName (int index)
{
    constexpr int digits = 36 * 36 * 36 * 36;
    auto n = (int) (((long long) index * 7919) % digits);
    std::string name = "k";

    for (int i = 0; i < 4; ++i, n /= 36)
        name += "0123456789abcdefghijklmnopqrstuvwxyz"[n % 36];

    return name;
}

/** A processor and its preset manager with their settings in a temporary
    home folder, and the two preset files. */
struct PresetRig
{
    PresetRig()
    {
        processor.emplace();
        presets.emplace (*processor);

        const auto ordinary = processor->apvts.copyState().createXml()->toString().toStdString();
        presets->userPresetFile ("Ordinary").replaceWithText (ordinary);

        std::string attributes;
        for (int i = 0; i < unknownAttributes; ++i)
            attributes += " " + scatteredName (i) + "=\"0\"";

        auto crowded = ordinary;
        crowded.insert (crowded.find ("<PARAMS") + 7, attributes);
        presets->userPresetFile ("Crowded").replaceWithText (crowded);
    }

    /** Seconds to load the preset of that name. */
    double secondsToLoad (const juce::String& name)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        presets->loadUser (name);
        return (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    }

    /** Seconds to save the state after loading the preset of that name. */
    double secondsToSaveAfter (const juce::String& name)
    {
        presets->loadUser (name);
        juce::MemoryBlock chunk;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        processor->getStateInformation (chunk);
        benchmark::DoNotOptimize (chunk.getData());
        return (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    }

    juce::ScopedJuceInitialiser_GUI juceInit;
    TemporaryHome home;
    std::optional<VarnelAudioProcessor> processor;
    std::optional<PresetManager> presets;
};

template <typename Measure>
void crowdedAgainstOrdinary (benchmark::State& state, Measure measure)
{
    PresetRig rig;
    double crowded = 0.0, ordinary = 0.0;

    for (auto _ : state)
    {
        const auto seconds = measure (rig, "Crowded");
        state.SetIterationTime (seconds);
        crowded += seconds;
        ordinary += measure (rig, "Ordinary");
    }

    state.counters["vs ordinary"] = crowded / ordinary;
}

void loadCrowdedPreset (benchmark::State& state)
{
    crowdedAgainstOrdinary (state, [] (PresetRig& rig, const char* name)
                            { return rig.secondsToLoad (name); });
}
BENCHMARK (loadCrowdedPreset)->UseManualTime()->Unit (benchmark::kMillisecond);

void saveStateAfterCrowdedPreset (benchmark::State& state)
{
    crowdedAgainstOrdinary (state, [] (PresetRig& rig, const char* name)
                            { return rig.secondsToSaveAfter (name); });
}
BENCHMARK (saveStateAfterCrowdedPreset)->UseManualTime()->Unit (benchmark::kMillisecond);
} // namespace
