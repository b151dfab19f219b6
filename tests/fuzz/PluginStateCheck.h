#pragma once

#include "PluginStateHost.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>
#include <memory>

/**
    Restores arbitrary bytes into a plug-in through a host of its format and
    checks what follows; a broken check stops the run (libFuzzer then keeps
    the input that broke it). Every input starts from the state that the
    instance saved when the check began, and:
    - a state that the plug-in refuses changes nothing, the host's bypass
      included; one that states a size of its own that its bytes cannot hold
      is refused, and so is one whose processor chunk holds no parameter
      tree that the plug-in reads;
    - the same state restored a second time is answered and saved as the
      first time;
    - whatever the plug-in then saves, it takes, and saves again byte for byte;
    - one block of audio comes out as the saved state says: through the input
      gain, the channel mode, the output gain and the dim of its parameters,
      or as it went in while the state has the host's bypass on.
*/
class PluginStateCheck
{
public:
    explicit PluginStateCheck (PluginStateHost& host);

    /** Restores the data and checks the plug-in afterwards. */
    void run (const void* data, size_t size);

private:
    void checkPlaysAsSaved (const juce::MemoryBlock& saved);

    PluginStateHost& host;
    const juce::MemoryBlock initial;

    /** The parameters of the initial state: their defaults. */
    std::unique_ptr<juce::XmlElement> defaults;

    /** The block played through the plug-in: two different waves. */
    std::array<std::array<float, PluginStateHost::maxFrames>, 2> input;
};
