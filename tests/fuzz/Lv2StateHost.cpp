#include "Lv2StateHost.h"

#include "FuzzChecks.h"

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
    plugin (moduleFile, sampleRate, maxFrames),
    notifications (notificationBytes)
{
    check (plugin.loaded());
    const auto& descriptor = *plugin.descriptor;

    for (auto port : {leftIn, rightIn, leftOut, rightOut})
        descriptor.connect_port (plugin.handle, port, audio[port].data());

    descriptor.connect_port (plugin.handle, control, &events);
    descriptor.connect_port (plugin.handle, notify, notifications.data());
    descriptor.connect_port (plugin.handle, latencyOut, &latency);
    descriptor.connect_port (plugin.handle, freeWheelingIn, &freeWheeling);
    descriptor.connect_port (plugin.handle, enabledIn, &enabled);
    descriptor.activate (plugin.handle);
}

Lv2StateHost::~Lv2StateHost()
{
    plugin.descriptor->deactivate (plugin.handle);
}

bool Lv2StateHost::restore (const void* data, size_t size)
{
    return plugin.restore ({static_cast<const char*> (data), size}) == LV2_STATE_SUCCESS;
}

juce::MemoryBlock Lv2StateHost::save()
{
    const auto stored = plugin.store();
    check (stored.has_value());
    return {stored->data(), stored->size()};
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

    plugin.descriptor->run (plugin.handle, (uint32_t) frames);

    for (int c = 0; c < 2; ++c)
        std::copy (audio[(size_t) c + 2].begin(), audio[(size_t) c + 2].begin() + frames, output[c]);
}
