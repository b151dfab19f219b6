// The entry point of one deliverable: JUCE's wrappers create the processor
// here, with the edition this deliverable is built as (VARNEL_EDITION).

#include "../engine/PluginProcessor.h"

#include <string_view>

static_assert (std::string_view (JucePlugin_Name) == Editions::facts (VARNEL_EDITION).name,
               "The wrapper's name for this deliverable must be its edition's name");

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VarnelAudioProcessor (VARNEL_EDITION);
}
