#pragma once

#include "PluginStateHost.h"
#include "tests/support/Lv2StateInstance.h"

#include <lv2/atom/atom.h>

#include <array>
#include <vector>

/**
    The built LV2 module driven as an LV2 host drives it: its plug-in
    instantiated, its state stored and retrieved as the plug-in's state
    string (Lv2StateInstance), its ports connected, and blocks run.
*/
class Lv2StateHost final : public PluginStateHost
{
public:
    /** Loads the module, which lies in its bundle, and instantiates its plug-in. */
    explicit Lv2StateHost (const juce::File& module);
    ~Lv2StateHost() override;

    bool restore (const void* data, size_t size) override;
    juce::MemoryBlock save() override;
    std::optional<juce::MemoryBlock> chunkOf (const void* data, size_t size) const override;
    bool bypassedIn (const juce::MemoryBlock& saved) const override;
    juce::MemoryBlock stateAround (const juce::MemoryBlock& chunk) const override;
    bool statesMoreThanItHolds (const void* data, size_t size) const override;
    void play (const float* const* input, float* const* output, int frames) override;

private:
    Lv2StateInstance plugin;
    const LV2_URID sequenceType = plugin.features.map (LV2_ATOM__Sequence);
    const LV2_URID chunkType = plugin.features.map (LV2_ATOM__Chunk);

    // The ports' buffers: the audio, the event sequences, and the controls.
    std::array<std::array<float, maxFrames>, 4> audio {};
    LV2_Atom_Sequence events {};
    std::vector<uint8_t> notifications;
    float latency = 0.0f, freeWheeling = 0.0f, enabled = 1.0f;
};
