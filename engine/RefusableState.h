#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/**
    A processor that refuses a state chunk it cannot use and says so, so
    that a plug-in wrapper answers the host's restore truly and applies none
    of a refused state, its own part included (JUCE's
    AudioProcessor::setStateInformation returns nothing). The wrappers of
    this project are mended to ask it (cmake/JuceWrapperPatches.cmake).
*/
class RefusableState
{
public:
    virtual ~RefusableState() = default;

    /** Restores the processor from a state chunk; false when the chunk is
        refused, which then changes nothing. The answer is this call's own,
        whatever thread the host calls from. */
    virtual bool restoreState (const void* data, int sizeInBytes) = 0;

    /** Restores a plug-in's processor from its part of a state: false when
        the processor refused it. A processor that cannot refuse is handed
        any part that is not empty and counts as taking it, as in JUCE's
        own wrappers. */
    static bool restore (juce::AudioProcessor& processor, const void* data, int sizeInBytes)
    {
        if (auto* refusable = dynamic_cast<RefusableState*> (&processor))
            return refusable->restoreState (data, sizeInBytes);

        if (sizeInBytes > 0)
            processor.setStateInformation (data, sizeInBytes);

        return true;
    }
};
