// Loads arbitrary bytes as a user preset file, and resolves them as a preset
// name: nothing may crash, the look and the window must stay as they were,
// the layout within its limits, every parameter finite, the state saved
// afterwards one that is accepted, and a resolved preset file directly
// inside the presets folder.

#include "FuzzChecks.h"

#include "engine/PluginProcessor.h"
#include "engine/PresetManager.h"
#include "engine/VarnelState.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using namespace fuzzchecks;

namespace
{
struct Instance
{
    Instance()
    {
        auto* theme = processor.apvts.getParameter ("theme");
        theme->setValueNotifyingHost (theme->convertTo0to1 (2.0f));
        processor.apvts.getParameter ("staticColor")->setValueNotifyingHost (1.0f);
    }

    juce::ScopedJuceInitialiser_GUI juceInit;
    VarnelAudioProcessor processor;
    PresetManager presets {processor};
    const juce::File file = presets.userPresetFile ("fuzz");
};

// Never destroyed: JUCE's own statics may be gone when the fuzzer exits.
Instance& instance()
{
    static auto* i = new Instance();
    return *i;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The presets folder lies in the home folder: never the real one.
    useTemporaryHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& [juceInit, p, presets, file] = instance();

    check (file.replaceWithData (data, size));
    presets.loadUser ("fuzz");

    check (p.apvts.getRawParameterValue ("theme")->load() == 2.0f);
    check (p.apvts.getRawParameterValue ("staticColor")->load() == 1.0f);
    check (p.uiW == 1200 && p.uiH == 660 && p.uiCompact == 0);
    checkPanesWithinLimits (p);

    for (auto* param : p.getParameters())
        check (std::isfinite (param->getValue()));

    juce::MemoryBlock chunk;
    p.getStateInformation (chunk);
    check (VarnelState::xmlFromChunk (chunk.getData(), (int) chunk.getSize()) != nullptr);

    const auto name = juce::String::createStringFromData (data, (int) std::min<size_t> (size, 256));
    const auto resolved = presets.userPresetFile (name);
    check (resolved == juce::File() || resolved.getParentDirectory() == file.getParentDirectory());
    return 0;
}
