/*
 * Puts each input through a host's restore and save, compares the answers and the saved bytes,
 * then works out one block of audio from the saved parameters and compares it with what the
 * plug-in plays. The constructor takes from the host both the state that every run returns to and
 * the fallback parameter values, so the host must not have restored anything else before.
 */
#include "PluginStateCheck.h"

#include "FuzzChecks.h"

#include "engine/VarnelState.h"

#include <cmath>

using fuzzchecks::check;

namespace
{
constexpr int frames = PluginStateHost::maxFrames;

/** The processor's state inside a state that the plug-in saved. */
std::unique_ptr<juce::XmlElement> processorState (const PluginStateHost& host, const juce::MemoryBlock& saved)
{
    const auto chunk = host.chunkOf (saved.getData(), saved.getSize());
    check (chunk.has_value());
    return VarnelState::xmlFromChunk (chunk->getData(), (int) chunk->getSize());
}

double gainOf (double decibels)
{
    return std::pow (10.0, decibels / 20.0);
}
} // namespace

PluginStateCheck::PluginStateCheck (PluginStateHost& h) :
    host (h), initial (h.save())
{
    defaults = processorState (host, initial);
    check (defaults != nullptr);

    // The channels differ in level, frequency and phase: with equal ones, Stereo, Mid, Left and
    // Right would all sound the same and a wrong mode would pass.
    for (int i = 0; i < frames; ++i)
    {
        input[0][(size_t) i] = 0.5f * (float) std::sin (0.05 * i);
        input[1][(size_t) i] = 0.4f * (float) std::sin (0.13 * i + 1.0);
    }
}

void PluginStateCheck::run (const void* data, size_t size)
{
    // From the same state each time, an input that breaks a check breaks it
    // again on its own.
    check (host.restore (initial.getData(), initial.getSize()));

    const bool taken = host.restore (data, size);
    const auto saved = host.save();
    check (taken || saved == initial);
    check (!taken || !host.statesMoreThanItHolds (data, size));

    // This holds in one direction only: a chunk without a PARAMS tree must be refused, but a
    // readable one may still be refused for the rest of the state.
    if (const auto chunk = host.chunkOf (data, size))
    {
        const auto state = VarnelState::xmlFromChunk (chunk->getData(), (int) chunk->getSize());
        check (!taken || (state != nullptr && state->getTagName().equalsIgnoreCase ("PARAMS")));
    }

    // Restored again, the state is answered and saved as the first time.
    check (host.restore (data, size) == taken);
    check (host.save() == saved);

    check (host.restore (saved.getData(), saved.getSize()));
    check (host.save() == saved);

    checkPlaysAsSaved (saved);
}

void PluginStateCheck::checkPlaysAsSaved (const juce::MemoryBlock& saved)
{
    const auto state = processorState (host, saved);
    check (state != nullptr);

    // A parameter whose value the state leaves out has its default.
    const auto value = [&] (const char* id)
    {
        // The saved state comes first, so a default counts only where the parameter or its value
        // attribute is missing.
        for (const auto* xml : {state.get(), defaults.get()})
            if (const auto* param = xml->getChildByAttribute ("id", id); param != nullptr && param->hasAttribute ("value"))
                return param->getDoubleAttribute ("value");

        check (false);
        return 0.0;
    };

    // A choice is saved as the index of one of its items, a switch as 0 or 1.
    const auto mode = value ("channelMode");
    const auto dim = value ("dim");
    // Also makes the cast to int in the switch below exact: 0.8, 5.0 and NaN all stop here.
    check (mode == std::floor (mode) && mode >= 0.0 && mode <= 4.0);
    check (dim == 0.0 || dim == 1.0);
    const auto inputGain = gainOf (value ("inputGain"));
    // With an output gain of 0 dB and a dim of 20 dB this is 1.0 * 0.1 = 0.1.
    const auto outputGain = gainOf (value ("outputGain")) * (dim == 1.0 ? gainOf (-value ("dimAmount")) : 1.0);

    std::array<std::array<float, frames>, 2> output;
    const std::array<const float*, 2> in {input[0].data(), input[1].data()};
    const std::array<float*, 2> out {output[0].data(), output[1].data()};
    host.play (in.data(), out.data(), frames);

    const bool bypassed = host.bypassedIn (saved);

    for (size_t i = 0; i < (size_t) frames; ++i)
    {
        double left = input[0][i], right = input[1][i];

        if (!bypassed)
        {
            left *= inputGain;
            right *= inputGain;

            switch ((int) mode)
            {
                case 1: left = right = (left + right) / 2.0; break;        // Mid
                // The right channel is the negated new left, so the order matters: 0.5 and 0.3
                // give 0.1 and -0.1.
                case 2: left = (left - right) / 2.0, right = -left; break; // Side
                case 3: right = left; break;                               // Left
                case 4: left = right; break;                               // Right
                default: break;                                            // Stereo
            }

            left *= outputGain;
            right *= outputGain;
        }

        // The tolerance is absolute near silence and relative for loud samples: 0.0001 at 0,
        // 0.0101 at 100. A NaN in the output fails the comparison too.
        check (std::abs (output[0][i] - left) <= 1.0e-4 * (1.0 + std::abs (left)));
        check (std::abs (output[1][i] - right) <= 1.0e-4 * (1.0 + std::abs (right)));
    }
}
