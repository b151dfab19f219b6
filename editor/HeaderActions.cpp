/*
 * Applies header control actions to the processor, keeping what the interface shows in step with
 * the processor's parameters, state and capture flag.
 */
#include "HeaderActions.h"

#include "../engine/PluginProcessor.h"
#include "../style/Theme.h"

namespace HeaderActions
{
namespace
{
bool isStandalone (const VarnelAudioProcessor& processor)
{
    return processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
}
} // namespace

bool systemAudioOffered (const VarnelAudioProcessor& processor)
{
    return isStandalone (processor) && SystemAudioCapture::isSupported();
}

void selectChannel (VarnelAudioProcessor& processor, int index)
{
    // The host takes normalised values: of choices 0 to 4, index 2 is sent as 0.5.
    if (auto* parameter = processor.apvts.getParameter ("channelMode"))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) index));
}

void storeFlatColour (VarnelAudioProcessor& processor, juce::Colour colour)
{
    Theme::flatColour = colour;
    // The cast keeps the bits, so opaque white is stored as -1; the null undo manager keeps the
    // change out of undo.
    processor.apvts.state.setProperty ("flatColour", (int) colour.getARGB(), nullptr);
}

void toggleSystemAudio (VarnelAudioProcessor& processor, juce::Button& systemButton)
{
    processor.setSystemAudio (!processor.sysAudioActive.load());
    systemButton.setToggleState (processor.sysAudioActive.load(), juce::dontSendNotification);
}
} // namespace HeaderActions
