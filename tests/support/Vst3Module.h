#pragma once

#include <juce_core/juce_core.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor")
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <vector>

/**
    A VST3 module opened as a host opens it: entered through ModuleEntry,
    with the factory of GetPluginFactory, and left through ModuleExit when
    destroyed. A module that cannot be opened or entered has no factory.
*/
class Vst3Module
{
public:
    explicit Vst3Module (const juce::File& file)
    {
        if (!library.open (file.getFullPathName()))
            return;

        auto* entry = reinterpret_cast<bool (*) (void*)> (library.getFunction ("ModuleEntry"));
        auto* getFactory = reinterpret_cast<Steinberg::IPluginFactory* (*) ()> (library.getFunction ("GetPluginFactory"));
        exit = reinterpret_cast<bool (*)()> (library.getFunction ("ModuleExit"));
        if (entry == nullptr || getFactory == nullptr || exit == nullptr || !entry (library.getNativeHandle()))
            return;

        factory = getFactory();
    }

    ~Vst3Module()
    {
        if (factory != nullptr)
        {
            factory->release();
            exit();
        }
    }

    Vst3Module (const Vst3Module&) = delete;
    Vst3Module& operator= (const Vst3Module&) = delete;

    /** The classes of its audio effects. */
    std::vector<Steinberg::PClassInfo> audioClasses() const
    {
        std::vector<Steinberg::PClassInfo> found;
        for (Steinberg::int32 i = 0; factory != nullptr && i < factory->countClasses(); ++i)
        {
            Steinberg::PClassInfo info;
            if (factory->getClassInfo (i, &info) == Steinberg::kResultOk && juce::String (info.category) == kVstAudioEffectClass)
                found.push_back (info);
        }

        return found;
    }

    Steinberg::IPluginFactory* factory = nullptr;

private:
    juce::DynamicLibrary library;
    bool (*exit)() = nullptr;
};
