#pragma once

#include "SettingsPages.h"
#include "SettingsTabs.h"

class VarnelAudioProcessorEditor;

/**
    The settings call-out of the editor's gear button, and the page actions
    that act on the editor.

    Every action holds a safe pointer to the editor and does nothing once
    the editor is gone. Message thread only.
*/
namespace SettingsCallout
{
/** Opens the tabbed settings of the editor's edition (the Suite: a page for
    each view and the main page; a single-view window: its view's page and the
    main page), on the first tab, in a call-out pointing at the gear button. */
void open (VarnelAudioProcessorEditor&);

/** The factory of one tab's page, bound to the editor. */
SettingsTabs::PageFactory pageFactory (VarnelAudioProcessorEditor&, Editions::Tab);

/** The page actions, bound to the editor. */
SettingsPages::Actions actionsFor (VarnelAudioProcessorEditor&);

/** The editor's state that the MAIN page is built from, as it is now. */
SettingsPages::MainState mainStateFor (const VarnelAudioProcessorEditor&);

/** Builds the MAIN page of the open settings call-out again from the state
    of this moment, when that page is the one shown; otherwise does nothing. */
void rebuildMainPage (VarnelAudioProcessorEditor&);

/** Opens the flat-colour picker in a call-out pointing at the gear button;
    every colour picked in it reaches the editor's change callback. */
void pickFlatColour (VarnelAudioProcessorEditor&);
} // namespace SettingsCallout
