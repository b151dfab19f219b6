#include "engine/PluginProcessor.h"
#include "engine/PresetManager.h"
#include "engine/VarnelState.h"
#include "support/TemporaryHome.h"

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>

// Choosing a user preset, then saving the state (as closing the window does),
// and restoring a state as a host does: an ordinary preset or state saved
// from a fresh instance, against the same one made about 1 MB large (under
// the largest document read) by
// - 100,000 attributes of unknown names on its root ("Crowded"), or
// - a "presetName" of 200,000 times "a&lt;" ("Entities"), which the parser
//   decodes into a value that it grows by a few bytes for each piece, or
// - a "presetName" of as many letters as fit, ending in as many "ab&lt;" as
//   are read ("Heaviest"): the most of that work a document that is read
//   can ask for.

namespace
{
constexpr int unknownAttributes = 100000;
constexpr int entities = 200000;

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

/** A document with more put in just after its root's tag name. */
std::string withOnRoot (std::string document, const std::string& more)
{
    document.insert (document.find ("<PARAMS") + 7, more);
    return document;
}

/** A processor and its preset manager with their settings in a temporary
    home folder, the preset files, and the state chunks. */
struct PresetRig
{
    PresetRig()
    {
        processor.emplace();
        presets.emplace (*processor);

        const auto ordinary = processor->apvts.copyState().createXml()->toString().toStdString();

        std::string attributes;
        for (int i = 0; i < unknownAttributes; ++i)
            attributes += " " + scatteredName (i) + "=\"0\"";

        std::string entityName = " presetName=\"";
        for (int i = 0; i < entities; ++i)
            entityName += "a&lt;";

        std::string heavyEnd;
        for (int i = 0; i < VarnelState::maxEntities; ++i)
            heavyEnd += "ab&lt;";

        const auto heavyName = " presetName=\"" + std::string (VarnelState::maxDocumentBytes - ordinary.size() - heavyEnd.size() - 100, 'a') + heavyEnd;

        const std::map<juce::String, std::string> documents {
            {"Ordinary", ordinary},
            {"Crowded", withOnRoot (ordinary, attributes)},
            {"Entities", withOnRoot (ordinary, entityName + "\"")},
            {"Heaviest", withOnRoot (ordinary, heavyName + "\"")},
        };

        for (const auto& [presetName, document] : documents)
        {
            presets->userPresetFile (presetName).replaceWithText (document);
            chunks[presetName] = chunkOf (document);
        }
    }

    /** JUCE's binary XML block around a document, as a host keeps it. */
    static juce::MemoryBlock chunkOf (const std::string& document)
    {
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.writeInt ((int) document.size());
        out << document.c_str();
        out.writeByte (0);
        return out.getMemoryBlock();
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

    /** Seconds to restore the state chunk of that name. */
    double secondsToRestore (const juce::String& name)
    {
        const auto& chunk = chunks[name];
        const auto start = juce::Time::getMillisecondCounterHiRes();
        processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
        return (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    }

    juce::ScopedJuceInitialiser_GUI juceInit;
    TemporaryHome home;
    std::optional<VarnelAudioProcessor> processor;
    std::optional<PresetManager> presets;
    std::map<juce::String, juce::MemoryBlock> chunks;
};

/** Times one measure of the rig on the preset or state of that name, and
    reports it against the same measure on the ordinary one. */
void againstOrdinary (benchmark::State& state, const char* name, double (PresetRig::*measure) (const juce::String&))
{
    PresetRig rig;
    double large = 0.0, ordinary = 0.0;

    for (auto _ : state)
    {
        const auto seconds = (rig.*measure) (name);
        state.SetIterationTime (seconds);
        large += seconds;
        ordinary += (rig.*measure) ("Ordinary");
    }

    state.counters["vs ordinary"] = large / ordinary;
}

void loadPreset (benchmark::State& state, const char* name)
{
    againstOrdinary (state, name, &PresetRig::secondsToLoad);
}

void saveStateAfterPreset (benchmark::State& state, const char* name)
{
    againstOrdinary (state, name, &PresetRig::secondsToSaveAfter);
}

void restoreState (benchmark::State& state, const char* name)
{
    againstOrdinary (state, name, &PresetRig::secondsToRestore);
}

BENCHMARK_CAPTURE (loadPreset, crowded, "Crowded")->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (saveStateAfterPreset, crowded, "Crowded")->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (loadPreset, entities, "Entities")->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (restoreState, entities, "Entities")->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (loadPreset, heaviest, "Heaviest")->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (restoreState, heaviest, "Heaviest")->UseManualTime()->Unit (benchmark::kMillisecond);
} // namespace
