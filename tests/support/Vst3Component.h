#pragma once

#include "Vst3Module.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor")
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <public.sdk/source/common/memorystream.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <optional>

/** A memory stream that also tells its size, as many hosts' streams do:
    the VST3 wrapper reads a stream of known size in one piece, and any
    other block by block. */
class SizedMemoryStream : public Steinberg::MemoryStream, public Steinberg::ISizeableStream
{
public:
    using MemoryStream::MemoryStream;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override
    {
        if (!Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::ISizeableStream::iid))
            return MemoryStream::queryInterface (iid, object);

        addRef();
        *object = static_cast<Steinberg::ISizeableStream*> (this);
        return Steinberg::kResultOk;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return MemoryStream::addRef(); }
    Steinberg::uint32 PLUGIN_API release() override { return MemoryStream::release(); }

    Steinberg::tresult PLUGIN_API getStreamSize (Steinberg::int64& streamSize) override
    {
        streamSize = getSize();
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API setStreamSize (Steinberg::int64 streamSize) override
    {
        setSize (streamSize);
        return Steinberg::kResultOk;
    }
};

/**
    The audio effect of a VST3 module driven by hand as a host drives it:
    the module's one audio effect class created as a component and
    initialised; its state saved and restored through IComponent, whose
    answer to a restore JUCE's host does not pass on. The component is
    terminated and released, and the module left, when this is destroyed.
*/
class Vst3Component
{
public:
    explicit Vst3Component (const juce::File& moduleFile) :
        module (moduleFile)
    {
        const auto classes = module.audioClasses();
        if (classes.size() == 1 && module.factory->createInstance (classes[0].cid, Steinberg::Vst::IComponent_iid, reinterpret_cast<void**> (&component)) == Steinberg::kResultOk)
            initialised = component->initialize (nullptr) == Steinberg::kResultOk;
    }

    ~Vst3Component()
    {
        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
    }

    Vst3Component (const Vst3Component&) = delete;
    Vst3Component& operator= (const Vst3Component&) = delete;

    /** Whether the component was created and initialised. */
    bool loaded() const { return initialised; }

    Steinberg::Vst::IComponent& get() const { return *component; }

    /** The state that the component saves; nothing when it fails to. */
    std::optional<juce::MemoryBlock> save()
    {
        Steinberg::MemoryStream stream;
        if (component->getState (&stream) != Steinberg::kResultOk)
            return {};

        return juce::MemoryBlock (stream.getData(), (size_t) stream.getSize());
    }

    /** The answer to a restore from a stream that tells its size or not. */
    Steinberg::tresult restore (const void* data, size_t size, bool sized)
    {
        // The streams only read from the data.
        auto* bytes = const_cast<void*> (data);

        if (sized)
        {
            SizedMemoryStream stream (bytes, (Steinberg::TSize) size);
            return component->setState (&stream);
        }

        Steinberg::MemoryStream stream (bytes, (Steinberg::TSize) size);
        return component->setState (&stream);
    }

    Steinberg::tresult restore (const juce::MemoryBlock& state, bool sized)
    {
        return restore (state.getData(), state.getSize(), sized);
    }

private:
    Vst3Module module;
    Steinberg::Vst::IComponent* component = nullptr;
    bool initialised = false;
};
