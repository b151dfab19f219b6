#pragma once

#include "PluginStateHost.h"
#include "tests/support/Lv2HostFeatures.h"

#include <lv2/state/state.h>

#include <array>
#include <string>
#include <vector>

/**
    The built LV2 module driven as an LV2 host drives it: the descriptor of
    lv2_descriptor instantiated with the URID map, bounded block length and
    options (the largest block) features; the state stored and retrieved
    through the state interface as the plug-in's state string, JUCE's
    base-64 text of the processor chunk; the ports connected, and blocks run.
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
    static LV2_State_Status store (LV2_State_Handle self, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t flags);
    static const void* retrieve (LV2_State_Handle self, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags);

    Lv2HostFeatures features {maxFrames};
    const LV2_URID stringType = features.map (LV2_ATOM__String);
    const LV2_URID sequenceType = features.map (LV2_ATOM__Sequence);
    const LV2_URID chunkType = features.map (LV2_ATOM__Chunk);
    LV2_URID stateKey = 0;

    void* module = nullptr;
    const LV2_Descriptor* descriptor = nullptr;
    const LV2_State_Interface* state = nullptr;
    LV2_Handle instance = nullptr;

    /** What the plug-in last stored, and the string that it retrieves next. */
    std::string stored, toRetrieve;

    // The ports' buffers: the audio, the event sequences, and the controls.
    std::array<std::array<float, maxFrames>, 4> audio {};
    LV2_Atom_Sequence events {};
    std::vector<uint8_t> notifications;
    float latency = 0.0f, freeWheeling = 0.0f, enabled = 1.0f;
};
