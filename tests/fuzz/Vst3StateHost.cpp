/*
 * Takes one VST3 component through a host's life cycle: set up, activated and processing from the
 * constructor on, and stopped in reverse order by the destructor. State bytes pass through the
 * component's own restore and save, while the vst3state functions split them into processor chunk
 * and private data or join them again. Audio passes through the object's own buffers.
 */
#include "Vst3StateHost.h"

#include "FuzzChecks.h"
#include "tests/support/Vst3StateLayout.h"

#include <algorithm>

using fuzzchecks::check;
using namespace Steinberg;

Vst3StateHost::Vst3StateHost (const juce::File& module) :
    plugin (module)
{
    check (plugin.loaded());
    auto& component = plugin.get();
    // The query adds a reference, which the destructor releases.
    check (component.queryInterface (Vst::IAudioProcessor_iid, reinterpret_cast<void**> (&processor)) == kResultOk);

    // The setup has to come before setActive, as VST3 allows it only while the component is
    // inactive.
    Vst::ProcessSetup setup {Vst::kRealtime, Vst::kSample32, maxFrames, sampleRate};
    check (processor->setupProcessing (setup) == kResultOk);
    check (component.activateBus (Vst::kAudio, Vst::kInput, 0, true) == kResultOk);
    check (component.activateBus (Vst::kAudio, Vst::kOutput, 0, true) == kResultOk);
    check (component.setActive (true) == kResultOk);
    check (processor->setProcessing (true) == kResultOk);

    // Taken before any restore, so stateAround always adds the private data of a fresh instance.
    const auto initial = save();
    const auto parts = vst3state::split (initial.getData(), initial.getSize());
    check (parts.has_value());
    initialPrivateData = parts->privateData;
}

Vst3StateHost::~Vst3StateHost()
{
    processor->setProcessing (false);
    plugin.get().setActive (false);
    // Released here because the plugin member is destroyed only after this body.
    processor->release();
}

bool Vst3StateHost::restore (const void* data, size_t size)
{
    // On a stream that does not tell its size.
    return plugin.restore (data, size, false) == kResultOk;
}

juce::MemoryBlock Vst3StateHost::save()
{
    const auto saved = plugin.save();
    check (saved.has_value());
    return *saved;
}

std::optional<juce::MemoryBlock> Vst3StateHost::chunkOf (const void* data, size_t size) const
{
    if (const auto parts = vst3state::split (data, size))
        return parts->processorChunk;

    return {};
}

bool Vst3StateHost::bypassedIn (const juce::MemoryBlock& saved) const
{
    const auto parts = vst3state::split (saved.getData(), saved.getSize());
    check (parts.has_value());
    const auto& privateData = parts->privateData;
    // Data that holds no readable tree gives an invalid one, whose property falls back to false:
    // not bypassed.
    return juce::ValueTree::readFromData (privateData.getData(), privateData.getSize()).getProperty ("Bypass", false);
}

juce::MemoryBlock Vst3StateHost::stateAround (const juce::MemoryBlock& chunk) const
{
    return vst3state::withPrivateData (chunk, initialPrivateData);
}

bool Vst3StateHost::statesMoreThanItHolds (const void* data, size_t size) const
{
    return vst3state::statesMoreThanItHolds (data, size);
}

void Vst3StateHost::play (const float* const* input, float* const* output, int frames)
{
    check (frames <= maxFrames);

    // The first two buffers are inputs, the last two outputs. The input is copied because the bus
    // takes pointers to non-const samples.
    std::array<float*, 2> in {audio[0].data(), audio[1].data()}, out {audio[2].data(), audio[3].data()};
    for (int c = 0; c < 2; ++c)
        std::copy (input[c], input[c] + frames, in[(size_t) c]);

    Vst::AudioBusBuffers inputs, outputs;
    inputs.numChannels = outputs.numChannels = 2;
    inputs.channelBuffers32 = in.data();
    outputs.channelBuffers32 = out.data();

    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.numSamples = frames;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &inputs;
    data.outputs = &outputs;
    check (processor->process (data) == kResultOk);

    for (int c = 0; c < 2; ++c)
        std::copy (out[(size_t) c], out[(size_t) c] + frames, output[c]);
}
