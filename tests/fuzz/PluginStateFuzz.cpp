// Restores arbitrary bytes as the state of the built Scope plug-in, through
// the entry points of one format as a host calls them: built once for each
// format, as Lv2StateFuzz (the input is the plug-in's state string) and
// Vst3StateFuzz (the input is the component's state). PluginStateCheck says
// what must hold after each input.

#include "FuzzChecks.h"
#include "PluginStateCheck.h"

#if VARNEL_FUZZ_VST3
#include "Vst3StateHost.h"
using Host = Vst3StateHost;
#else
#include "Lv2StateHost.h"
using Host = Lv2StateHost;
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" size_t LLVMFuzzerMutate (uint8_t* data, size_t size, size_t maxSize);

namespace
{
// Never destroyed: the module's statics may be gone when the fuzzer exits.
PluginStateHost* host = nullptr;
PluginStateCheck* stateCheck = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The theme preference is read on every restore: never from the real home.
    fuzzchecks::useTemporaryHome();

    // The module's message thread opens an X display when it finds one, ":0"
    // when none is named: the run needs none, and must not end when one goes.
    setenv ("DISPLAY", "none", 1);

    host = new Host (juce::File (VARNEL_PLUGIN_MODULE));
    stateCheck = new PluginStateCheck (*host);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    stateCheck->run (data, size);
    return 0;
}

// Half the mutations change the processor chunk inside a state that holds
// one and stores the result as the plug-in would: an LV2 state string is
// base-64 text, whose characters the fuzzer would otherwise change without
// knowing the chunk beneath.
extern "C" size_t LLVMFuzzerCustomMutator (uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    if (seed % 2 == 0)
    {
        if (auto chunk = host->chunkOf (data, size))
        {
            const auto chunkSize = chunk->getSize();
            chunk->setSize (std::max (maxSize, chunkSize));
            chunk->setSize (LLVMFuzzerMutate (static_cast<uint8_t*> (chunk->getData()), chunkSize, chunk->getSize()));

            if (const auto state = host->stateAround (*chunk); state.getSize() <= maxSize)
            {
                std::memcpy (data, state.getData(), state.getSize());
                return state.getSize();
            }
        }
    }

    return LLVMFuzzerMutate (data, size, maxSize);
}
