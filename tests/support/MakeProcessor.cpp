/*
 * Sets the type JUCE gives the next processor constructed, then resets it so that later ones are
 * unaffected.
 */
#include "MakeProcessor.h"

std::unique_ptr<VarnelAudioProcessor> makeProcessor (juce::AudioProcessor::WrapperType type, Edition edition)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    auto p = std::make_unique<VarnelAudioProcessor> (edition);
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return p;
}
