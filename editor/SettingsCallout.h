#pragma once

#include "SettingsPages.h"

class VarnelAudioProcessorEditor;

/**
    The settings call-out of the editor's gear button, and the page actions
    that act on the editor.

    Every action holds a safe pointer to the editor and does nothing once
    the editor is gone. Message thread only.
*/
namespace SettingsCallout
{
/** Opens the tabbed settings ("SPEC", "SCOPE", "GONIO", "LEVELS", "MAIN",
    starting at SPEC) in a call-out pointing at the gear button. */
void open (VarnelAudioProcessorEditor&);

/** The page actions, bound to the editor. */
SettingsPages::Actions actionsFor (VarnelAudioProcessorEditor&);

/** The editor's state that the MAIN page is built from, as it is now. */
SettingsPages::MainState mainStateFor (const VarnelAudioProcessorEditor&);

/** Opens the flat-colour picker in a call-out pointing at the gear button;
    every colour picked in it reaches the editor's change callback. */
void pickFlatColour (VarnelAudioProcessorEditor&);
} // namespace SettingsCallout
