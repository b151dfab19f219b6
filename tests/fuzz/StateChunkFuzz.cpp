// Restores arbitrary bytes as a saved state: nothing may crash, the layout
// must stay within its limits, every parameter finite, and whatever is then
// saved must be accepted and restore again to the same values.

#include "FuzzChecks.h"

#include "engine/PluginProcessor.h"
#include "engine/VarnelState.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using namespace fuzzchecks;

namespace
{
struct Instance
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    VarnelAudioProcessor processor;
};

// Never destroyed: JUCE's own statics may be gone when the fuzzer exits.
VarnelAudioProcessor& processor()
{
    static auto* i = new Instance();
    return i->processor;
}

std::vector<float> valuesOf (VarnelAudioProcessor& p)
{
    std::vector<float> values;
    for (auto* param : p.getParameters())
        values.push_back (param->getValue());

    return values;
}

std::vector<double> layoutOf (VarnelAudioProcessor& p)
{
    return {(double) p.uiW, (double) p.uiH, (double) p.uiMeterW, (double) p.uiFracSpec,
            (double) p.uiFracScope, (double) p.uiFracSg, (double) p.uiCompact};
}

juce::MemoryBlock saved (VarnelAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The theme preference is read on every restore: never from the real home.
    useTemporaryHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;

    auto& p = processor();
    p.setStateInformation (data, (int) size);

    checkWithin (p.uiW.load(), Editions::facts (Edition::Suite).window.width);
    checkWithin (p.uiH.load(), Editions::facts (Edition::Suite).window.height);
    checkPanesWithinLimits (p);
    check (p.uiCompact == 0 || p.uiCompact == 1);

    for (const auto value : valuesOf (p))
        check (std::isfinite (value));

    // A saved chunk restores to the values it was saved from and saves again
    // byte for byte. (The first save may differ from the input, which can
    // hold what the format does not keep, such as repeated attributes.)
    const auto chunk = saved (p);
    check (VarnelState::xmlFromChunk (chunk.getData(), (int) chunk.getSize()) != nullptr);
    p.setStateInformation (chunk.getData(), (int) chunk.getSize());
    const auto values = valuesOf (p);
    const auto layout = layoutOf (p);
    const auto again = saved (p);

    p.setStateInformation (again.getData(), (int) again.getSize());
    check (valuesOf (p) == values);
    check (layoutOf (p) == layout);
    check (saved (p) == again);
    return 0;
}
