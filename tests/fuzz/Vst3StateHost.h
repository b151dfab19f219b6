#pragma once

#include "PluginStateHost.h"
#include "tests/support/Vst3Component.h"

#include <array>

/**
    The built VST3 module driven as a VST3 host drives it: the component of
    its audio effect class (tests/support/Vst3Component.h) with its
    processing set up and switched on; the state saved and restored as the
    component's state on a memory stream, and blocks processed. The state is
    laid out as JUCE's wrapper lays it out (tests/support/Vst3StateLayout.h).
*/
class Vst3StateHost final : public PluginStateHost
{
public:
    /** Loads the module and creates an instance of its audio effect. */
    explicit Vst3StateHost (const juce::File& module);
    ~Vst3StateHost() override;

    bool restore (const void* data, size_t size) override;
    juce::MemoryBlock save() override;
    std::optional<juce::MemoryBlock> chunkOf (const void* data, size_t size) const override;
    bool bypassedIn (const juce::MemoryBlock& saved) const override;
    juce::MemoryBlock stateAround (const juce::MemoryBlock& chunk) const override;
    bool statesMoreThanItHolds (const void* data, size_t size) const override;
    void play (const float* const* input, float* const* output, int frames) override;

private:
    Vst3Component plugin;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;

    /** The private data of the state that the instance saved when created. */
    juce::MemoryBlock initialPrivateData;

    std::array<std::array<float, maxFrames>, 4> audio {};
};
