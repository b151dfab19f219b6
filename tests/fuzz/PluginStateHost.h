#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>

/**
    A host of one plug-in format, as the plug-in state fuzz targets drive the
    built module: one instance, whose state the host restores and saves in
    the form that the format stores it, and through which it plays audio.
*/
class PluginStateHost
{
public:
    virtual ~PluginStateHost() = default;

    /** Hands the data to the plug-in as a state to restore; whether the
        plug-in answers that it took it. */
    virtual bool restore (const void* data, size_t size) = 0;

    /** The state that the plug-in saves, as the host stores it. */
    virtual juce::MemoryBlock save() = 0;

    /** The processor chunk inside a state laid out as the format lays it
        out, read no further than that layout; nothing for other data. */
    virtual std::optional<juce::MemoryBlock> chunkOf (const void* data, size_t size) const = 0;

    /** Whether a state that the plug-in saved switches the host's bypass of
        the plug-in on. */
    virtual bool bypassedIn (const juce::MemoryBlock& saved) const = 0;

    /** The state that the plug-in would save around a processor chunk. */
    virtual juce::MemoryBlock stateAround (const juce::MemoryBlock& chunk) const = 0;

    /** Whether the data states a size of its own that its bytes cannot hold,
        which marks it as damaged in the format. */
    virtual bool statesMoreThanItHolds (const void* data, size_t size) const = 0;

    /** The frames in one block that play() takes at the most. */
    static constexpr int maxFrames = 256;

    /** The sample rate that the instance runs at. */
    static constexpr double sampleRate = 48000.0;

    /** Plays one block of stereo audio through the plug-in. */
    virtual void play (const float* const* input, float* const* output, int frames) = 0;
};
