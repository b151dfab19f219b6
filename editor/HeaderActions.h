#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VarnelAudioProcessor;

/**
    What the header's controls and their stand-ins on the MAIN settings page
    do to the processor. Message thread only.
*/
namespace HeaderActions
{
/** Whether the system-audio switch is offered: in the standalone application
    of a build that captures. Whether a sound server answers does not matter:
    a capture switched on before there is one starts when it appears. */
bool systemAudioOffered (const VarnelAudioProcessor&);

/** Sets the monitoring channel mode to the choice index (0 stereo ... 4 right). */
void selectChannel (VarnelAudioProcessor&, int index);

/** Takes a picked colour as the user's flat colour: the Theme's, and the
    state property "flatColour" (ARGB as a signed integer). */
void storeFlatColour (VarnelAudioProcessor&, juce::Colour colour);

/** Switches system-audio capture to the opposite of its state and shows on
    the header's SYSTEM button, without notification, whether capture is on:
    a capture that could not start leaves the button off. */
void toggleSystemAudio (VarnelAudioProcessor&, juce::Button& systemButton);
} // namespace HeaderActions
