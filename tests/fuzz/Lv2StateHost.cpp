#include "Lv2StateHost.h"

#include "FuzzChecks.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

using fuzzchecks::check;

namespace
{
/** The module's ports, as its description numbers them. */
enum Port : uint32_t
{
    leftIn,
    rightIn,
    leftOut,
    rightOut,
    control,
    notify,
    latencyOut,
    freeWheelingIn,
    enabledIn
};

/** The room for what the plug-in tells the host in a block: at least the
    size that the description asks of the port. */
constexpr size_t notificationBytes = 16384;
} // namespace

Lv2StateHost::Lv2StateHost (const juce::File& moduleFile) :
    notifications (notificationBytes)
{
    module = dlopen (moduleFile.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    check (module != nullptr);
    auto* entry = reinterpret_cast<const LV2_Descriptor* (*) (uint32_t)> (dlsym (module, "lv2_descriptor"));
    check (entry != nullptr);
    descriptor = entry (0);
    check (descriptor != nullptr);
    state = static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface));
    check (state != nullptr);
    stateKey = features.map ((std::string (descriptor->URI) + ":StateString").c_str());

    const auto bundlePath = moduleFile.getParentDirectory().getFullPathName() + "/";
    instance = descriptor->instantiate (descriptor, sampleRate, bundlePath.toRawUTF8(), features.list());
    check (instance != nullptr);

    for (auto port : {leftIn, rightIn, leftOut, rightOut})
        descriptor->connect_port (instance, port, audio[port].data());

    descriptor->connect_port (instance, control, &events);
    descriptor->connect_port (instance, notify, notifications.data());
    descriptor->connect_port (instance, latencyOut, &latency);
    descriptor->connect_port (instance, freeWheelingIn, &freeWheeling);
    descriptor->connect_port (instance, enabledIn, &enabled);
    descriptor->activate (instance);
}

Lv2StateHost::~Lv2StateHost()
{
    descriptor->deactivate (instance);
    descriptor->cleanup (instance);
}

bool Lv2StateHost::restore (const void* data, size_t size)
{
    toRetrieve.assign (static_cast<const char*> (data), size);
    return state->restore (instance, retrieve, this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.list()) == LV2_STATE_SUCCESS;
}

juce::MemoryBlock Lv2StateHost::save()
{
    stored.clear();
    check (state->save (instance, store, this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.list()) == LV2_STATE_SUCCESS);
    return {stored.data(), stored.size()};
}

std::optional<juce::MemoryBlock> Lv2StateHost::chunkOf (const void* data, size_t size) const
{
    // The decoder makes room for the stated size before it reads the text.
    if (statesMoreThanItHolds (data, size))
        return {};

    juce::MemoryBlock chunk;
    chunk.fromBase64Encoding (juce::String (static_cast<const char*> (data), size));
    return chunk;
}

bool Lv2StateHost::bypassedIn (const juce::MemoryBlock&) const
{
    // The host bypasses the plug-in through its "enabled" port, which is on.
    return false;
}

juce::MemoryBlock Lv2StateHost::stateAround (const juce::MemoryBlock& chunk) const
{
    const auto text = chunk.toBase64Encoding();
    return {text.toRawUTF8(), text.getNumBytesAsUTF8()};
}

bool Lv2StateHost::statesMoreThanItHolds (const void* data, size_t size) const
{
    // The text, which ends at the first zero byte, is "<size>.<characters>":
    // each character carries six bits at the most.
    const std::string_view text (static_cast<const char*> (data), strnlen (static_cast<const char*> (data), size));
    const auto dot = text.find ('.');

    if (dot == std::string_view::npos || dot == 0)
        return true;

    const auto most = (text.size() - dot - 1) * 6 / 8;
    size_t stated = 0;

    for (const auto c : text.substr (0, dot))
        if (c < '0' || c > '9' || (stated = stated * 10 + (size_t) (c - '0')) > most)
            return true;

    return false;
}

void Lv2StateHost::play (const float* const* input, float* const* output, int frames)
{
    check (frames <= maxFrames);

    for (int c = 0; c < 2; ++c)
        std::copy (input[c], input[c] + frames, audio[(size_t) c].begin());

    // No events come in; the plug-in's own go out into the whole buffer.
    events.atom = {sizeof (LV2_Atom_Sequence_Body), sequenceType};
    events.body = {0, 0};
    auto* out = reinterpret_cast<LV2_Atom_Sequence*> (notifications.data());
    out->atom = {(uint32_t) (notificationBytes - sizeof (LV2_Atom)), chunkType};

    descriptor->run (instance, (uint32_t) frames);

    for (int c = 0; c < 2; ++c)
        std::copy (audio[(size_t) c + 2].begin(), audio[(size_t) c + 2].begin() + frames, output[c]);
}

LV2_State_Status Lv2StateHost::store (LV2_State_Handle self, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t)
{
    auto& host = *static_cast<Lv2StateHost*> (self);

    // The state string is stored as a string atom, which ends in a zero byte.
    check (key == host.stateKey && type == host.stringType && size > 0 && static_cast<const char*> (value)[size - 1] == 0);
    host.stored.assign (static_cast<const char*> (value), size - 1);
    return LV2_STATE_SUCCESS;
}

const void* Lv2StateHost::retrieve (LV2_State_Handle self, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
{
    auto& host = *static_cast<Lv2StateHost*> (self);

    if (key != host.stateKey)
        return nullptr;

    *size = host.toRetrieve.size() + 1;
    *type = host.stringType;
    *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    return host.toRetrieve.c_str();
}
