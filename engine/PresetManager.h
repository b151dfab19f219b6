#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

class VarnelAudioProcessor;

/**
    Factory presets, and the user presets kept as XML files in the presets
    folder, over the processor's parameter tree and layout values.

    A preset covers every parameter except "theme" and "staticColor", and the
    layout values uiFracSpec, uiFracScope, uiFracSg and uiMeterW; never the
    window size or compact mode. The name of the preset last applied is the
    state property "presetName". Message thread only.
*/
class PresetManager
{
public:
    /** Binds to the processor and creates the presets folder
        (user application data / "Morvel Media" / "Varnel" / "Presets"). */
    explicit PresetManager (VarnelAudioProcessor& processor);

    /** The factory presets in menu order: item id = position + 1. */
    static constexpr std::array<const char*, 11> factoryPresetNames {
        "Default", "Mix Bus", "Mastering", "Streaming", "Broadcast", "Tracking",
        "Vocal", "Low End", "Phase / Stereo", "Sound Design", "DJ / Club"};

    /** "presetName" of the state, or "Default" when it has none. */
    juce::String currentName() const;

    /** Sets "presetName" of the state. */
    void setCurrentName (const juce::String& name);

    /** Resets every parameter but the theme and the static-colour switch, and
        the four layout values, then applies the factory preset of that name
        (a name outside the list only resets) and takes the name. */
    void applyFactory (const juce::String& name);

    /** The user presets: the regular "*.xml" files directly inside the
        presets folder (no FIFOs, devices or sockets), hidden ones included,
        without extension, in case-insensitive order. */
    juce::StringArray userNames() const;

    /** Loads a user preset file. A file that VarnelState::readDocument does
        not read (missing, oversized, unreadable, malformed, no regular file),
        a foreign one, or a name that leads out of the folder, changes
        nothing. The theme, the static-colour switch and a stored "sysAudio"
        stay as they are; the four layout values are held to their limits. */
    void loadUser (const juce::String& name);

    /** The file of a user preset: name + ".xml" directly inside the presets
        folder. A name that would lead elsewhere (a path separator, or a
        leading '~') gives File(). */
    juce::File userPresetFile (const juce::String& name) const;

private:
    void setPlain (const juce::String& id, float value);

    VarnelAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& apvts;
    const juce::File presetDir;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
