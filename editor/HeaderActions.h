#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VarnelAudioProcessor;

/**
    What the header's controls and their stand-ins on the MAIN settings page
    do to the processor. Message thread only.
*/
namespace HeaderActions
{
/** Whether system-audio capture is offered: in the standalone application,
    on a system that can capture what it plays. */
bool systemAudioOffered (const VarnelAudioProcessor&);

/** Sets the monitoring channel mode to the choice index (0 stereo ... 4 right). */
void selectChannel (VarnelAudioProcessor&, int index);

/** Takes a picked colour as the user's flat colour: the Theme's, and the
    state property "flatColour" (ARGB as a signed integer). */
void storeFlatColour (VarnelAudioProcessor&, juce::Colour colour);

/** Switches system-audio capture to the opposite of its state and shows the
    result on the header's SYSTEM button, without notification. */
void toggleSystemAudio (VarnelAudioProcessor&, juce::Button& systemButton);
} // namespace HeaderActions
