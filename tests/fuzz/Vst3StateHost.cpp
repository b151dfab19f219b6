#include "Vst3StateHost.h"

#include "FuzzChecks.h"

#include <juce_data_structures/juce_data_structures.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor")
#include <public.sdk/source/common/memorystream.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <string_view>

using fuzzchecks::check;
using namespace Steinberg;

namespace
{
constexpr std::string_view mark ("JUCEPrivateData");
constexpr size_t sizeBytes = sizeof (juce::uint64);

/** The bytes around the private data: eight zero bytes, its size and the mark. */
constexpr size_t framing = sizeBytes + sizeBytes + mark.size();

bool endsInMark (const char* bytes, size_t size)
{
    return size >= mark.size() && std::string_view (bytes + size - mark.size(), mark.size()) == mark;
}

/** The number in the eight bytes from the given one on, least significant first. */
juce::uint64 numberAt (const char* bytes)
{
    juce::uint64 number;
    std::memcpy (&number, bytes, sizeBytes);
    return juce::ByteOrder::swapIfBigEndian (number);
}

/** The size of the private data, stated in the eight bytes in front of the mark. */
juce::uint64 statedSize (const char* bytes, size_t size)
{
    return numberAt (bytes + size - mark.size() - sizeBytes);
}

template <typename Function>
Function symbol (void* module, const char* name)
{
    auto* found = reinterpret_cast<Function> (dlsym (module, name));
    check (found != nullptr);
    return found;
}
} // namespace

Vst3StateHost::Vst3StateHost (const juce::File& moduleFile)
{
    module = dlopen (moduleFile.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    check (module != nullptr);
    check (symbol<bool (*) (void*)> (module, "ModuleEntry") (module));
    factory = symbol<IPluginFactory* (*) ()> (module, "GetPluginFactory")();
    check (factory != nullptr);

    for (int32 i = 0; i < factory->countClasses() && component == nullptr; ++i)
    {
        PClassInfo info;

        if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            check (factory->createInstance (info.cid, Vst::IComponent_iid, reinterpret_cast<void**> (&component)) == kResultOk);
    }

    check (component != nullptr);
    check (component->initialize (nullptr) == kResultOk);
    check (component->queryInterface (Vst::IAudioProcessor_iid, reinterpret_cast<void**> (&processor)) == kResultOk);

    Vst::ProcessSetup setup {Vst::kRealtime, Vst::kSample32, maxFrames, sampleRate};
    check (processor->setupProcessing (setup) == kResultOk);
    check (component->activateBus (Vst::kAudio, Vst::kInput, 0, true) == kResultOk);
    check (component->activateBus (Vst::kAudio, Vst::kOutput, 0, true) == kResultOk);
    check (component->setActive (true) == kResultOk);
    check (processor->setProcessing (true) == kResultOk);

    const auto initial = save();
    const auto parts = split (initial.getData(), initial.getSize());
    check (parts.has_value());
    initialPrivateData = parts->second;
}

Vst3StateHost::~Vst3StateHost()
{
    processor->setProcessing (false);
    component->setActive (false);
    processor->release();
    component->terminate();
    component->release();
    factory->release();
    symbol<bool (*)()> (module, "ModuleExit")();
}

bool Vst3StateHost::restore (const void* data, size_t size)
{
    // The stream only reads from the data.
    MemoryStream stream (const_cast<void*> (data), (TSize) size);
    return component->setState (&stream) == kResultOk;
}

juce::MemoryBlock Vst3StateHost::save()
{
    MemoryStream stream;
    check (component->getState (&stream) == kResultOk);
    return {stream.getData(), (size_t) stream.getSize()};
}

std::optional<juce::MemoryBlock> Vst3StateHost::chunkOf (const void* data, size_t size) const
{
    if (const auto parts = split (data, size))
        return parts->first;

    return {};
}

bool Vst3StateHost::bypassedIn (const juce::MemoryBlock& saved) const
{
    const auto parts = split (saved.getData(), saved.getSize());
    check (parts.has_value());
    const auto& privateData = parts->second;
    return juce::ValueTree::readFromData (privateData.getData(), privateData.getSize()).getProperty ("Bypass", false);
}

juce::MemoryBlock Vst3StateHost::stateAround (const juce::MemoryBlock& chunk) const
{
    return withPrivateData (chunk, initialPrivateData);
}

bool Vst3StateHost::statesMoreThanItHolds (const void* data, size_t size) const
{
    // The wrapper looks for private data behind a processor chunk when the
    // state ends in the mark with room for a size in front of it.
    const auto* bytes = static_cast<const char*> (data);

    if (size < mark.size() + sizeBytes || !endsInMark (bytes, size))
        return false;

    return size < framing || statedSize (bytes, size) > size - framing;
}

void Vst3StateHost::play (const float* const* input, float* const* output, int frames)
{
    check (frames <= maxFrames);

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

juce::MemoryBlock Vst3StateHost::withPrivateData (const juce::MemoryBlock& chunk, const juce::MemoryBlock& privateData)
{
    juce::MemoryOutputStream state;
    state.write (chunk.getData(), chunk.getSize());
    state.writeInt64 (0);
    state.write (privateData.getData(), privateData.getSize());
    state.writeInt64 ((juce::int64) privateData.getSize());
    state.write (mark.data(), mark.size());
    return state.getMemoryBlock();
}

std::optional<std::pair<juce::MemoryBlock, juce::MemoryBlock>> Vst3StateHost::split (const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*> (data);

    if (size < framing || !endsInMark (bytes, size) || statedSize (bytes, size) > size - framing)
        return {};

    const auto dataSize = (size_t) statedSize (bytes, size);
    const auto dataStart = size - mark.size() - sizeBytes - dataSize;

    if (numberAt (bytes + dataStart - sizeBytes) != 0)
        return {};

    return std::pair {juce::MemoryBlock (bytes, dataStart - sizeBytes), juce::MemoryBlock (bytes + dataStart, dataSize)};
}
