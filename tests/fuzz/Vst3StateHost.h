#pragma once

#include "PluginStateHost.h"

#include <juce_core/juce_core.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor")
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <array>

/**
    The built VST3 module driven as a VST3 host drives it: the module entered,
    the audio effect class of GetPluginFactory created and initialised, its
    processing set up and switched on; the state saved and restored as the
    component's state on a memory stream, and blocks processed.

    The state that JUCE's VST3 wrapper saves is the processor chunk followed
    by the wrapper's private data: eight zero bytes, the data (a value tree),
    its size in eight bytes and the mark "JUCEPrivateData".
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

    /** A state laid out as the wrapper lays it out, from a processor chunk
        and private data. */
    static juce::MemoryBlock withPrivateData (const juce::MemoryBlock& chunk, const juce::MemoryBlock& privateData);

private:
    /** A state's processor chunk and private data, as laid out; nothing for
        a state not laid out so. */
    static std::optional<std::pair<juce::MemoryBlock, juce::MemoryBlock>> split (const void* data, size_t size);

    void* module = nullptr;
    Steinberg::IPluginFactory* factory = nullptr;
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;

    /** The private data of the state that the instance saved when created. */
    juce::MemoryBlock initialPrivateData;

    std::array<std::array<float, maxFrames>, 4> audio {};
};
