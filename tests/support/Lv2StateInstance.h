#pragma once

#include "Lv2HostFeatures.h"

#include <juce_core/juce_core.h>

#include <lv2/state/state.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

/**
    The plug-in of a built LV2 module instantiated by hand as a host does it,
    with the features of Lv2HostFeatures; its state stored and restored
    through its state interface as the plug-in's state string (JUCE's base-64
    text of the processor chunk, a string atom under "<URI>:StateString"),
    whose answer to a restore JUCE's host does not pass on. The instance is
    cleaned up, and the module closed, when this is destroyed.
*/
class Lv2StateInstance
{
public:
    /** Loads the module, which lies in its bundle, and instantiates its plug-in. */
    Lv2StateInstance (const juce::File& moduleFile, double sampleRate, int32_t largestBlock) :
        features (largestBlock)
    {
        if (!module.open (moduleFile.getFullPathName()))
            return;

        auto* entry = reinterpret_cast<const LV2_Descriptor* (*) (uint32_t)> (module.getFunction ("lv2_descriptor"));
        descriptor = entry != nullptr ? entry (0) : nullptr;
        if (descriptor == nullptr)
            return;

        stateInterface = static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface));
        stateKey = features.map ((std::string (descriptor->URI) + ":StateString").c_str());
        const auto bundlePath = moduleFile.getParentDirectory().getFullPathName() + "/";
        handle = descriptor->instantiate (descriptor, sampleRate, bundlePath.toRawUTF8(), features.list());
    }

    ~Lv2StateInstance()
    {
        if (handle != nullptr)
            descriptor->cleanup (handle);
    }

    Lv2StateInstance (const Lv2StateInstance&) = delete;
    Lv2StateInstance& operator= (const Lv2StateInstance&) = delete;

    /** Whether the plug-in was instantiated and has a state interface. */
    bool loaded() const { return handle != nullptr && stateInterface != nullptr; }

    /** The state string that the plug-in stores; nothing when the save fails
        or stores anything but its state string as a string atom. */
    std::optional<std::string> store()
    {
        stored.reset();
        wellFormed = true;

        if (stateInterface->save (handle, storeValue, this, flags, features.list()) != LV2_STATE_SUCCESS || !wellFormed)
            return {};

        return stored;
    }

    /** The plug-in's answer to a restore of the given state string. */
    LV2_State_Status restore (std::string_view text)
    {
        toRetrieve.assign (text);
        return stateInterface->restore (handle, retrieveValue, this, flags, features.list());
    }

    Lv2HostFeatures features;
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle handle = nullptr;

private:
    static constexpr uint32_t flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;

    static LV2_State_Status storeValue (LV2_State_Handle self, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t)
    {
        auto& host = *static_cast<Lv2StateInstance*> (self);
        const auto* text = static_cast<const char*> (value);

        // A string atom ends in a zero byte.
        if (key != host.stateKey || type != host.features.map (LV2_ATOM__String) || size == 0 || text[size - 1] != 0 || host.stored.has_value())
            host.wellFormed = false;
        else
            host.stored.emplace (text, size - 1);

        return LV2_STATE_SUCCESS;
    }

    static const void* retrieveValue (LV2_State_Handle self, uint32_t key, size_t* size, uint32_t* type, uint32_t* retrievedFlags)
    {
        auto& host = *static_cast<Lv2StateInstance*> (self);
        if (key != host.stateKey)
            return nullptr;

        *size = host.toRetrieve.size() + 1;
        *type = host.features.map (LV2_ATOM__String);
        *retrievedFlags = flags;
        return host.toRetrieve.c_str();
    }

    juce::DynamicLibrary module;
    const LV2_State_Interface* stateInterface = nullptr;
    LV2_URID stateKey = 0;
    std::optional<std::string> stored;
    bool wellFormed = true;
    std::string toRetrieve;
};

/** A state string that a host may hand back forged, and what it states. */
struct ForgedLv2StateString
{
    const char* what;
    const char* text;
};

/** State strings that state a negative size, 2 GB in a few characters, no
    number, one byte more than their characters hold, or no size at all. */
inline constexpr std::array<ForgedLv2StateString, 6> forgedLv2StateStrings {{
    {"negative-size", "-1.AAAA"},
    {"2-gb", "2000000000.AAAA"},
    {"size-no-number", "many.AAAA"},
    {"size-empty", ".AAAA"},
    {"size-one-byte-over", "4.AAAAA"},
    {"no-size", "AAAA"},
}};
