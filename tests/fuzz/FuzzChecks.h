#pragma once

// What the fuzz targets share: checks that stop the run on a broken
// invariant (libFuzzer then keeps the input that broke it), and a home
// folder of their own.

#include "engine/PluginProcessor.h"
#include "engine/VarnelState.h"

#include <cstdio>
#include <cstdlib>

namespace fuzzchecks
{
/** Stops the run, naming the check's place, when the condition is false. */
inline void check (bool condition, const char* file = __builtin_FILE(), int line = __builtin_LINE())
{
    if (!condition)
    {
        std::fprintf (stderr, "%s:%d: check failed\n", file, line);
        std::abort();
    }
}

template <typename Type>
void checkWithin (Type value, const VarnelState::Limits<Type>& limits)
{
    check (value >= limits.lowest && value <= limits.highest);
}

/** The meter width and the pane fractions lie within their limits. */
inline void checkPanesWithinLimits (const VarnelAudioProcessor& p)
{
    checkWithin (p.uiMeterW.load(), VarnelState::meterWidth);
    checkWithin (p.uiFracSpec.load(), VarnelState::specFraction);
    checkWithin (p.uiFracScope.load(), VarnelState::scopeFraction);
    checkWithin (p.uiFracSg.load(), VarnelState::spectrogramFraction);
}

/** Points HOME at a new temporary folder for the rest of the run, so that
    nothing a target reads or writes there is the real home's. */
inline void useTemporaryHome()
{
    const auto home = juce::File::createTempFile ("home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
}
} // namespace fuzzchecks
