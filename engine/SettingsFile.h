#pragma once

#include <juce_core/juce_core.h>

/**
    The settings files that JUCE's PropertiesFile reads: the shared theme
    preference and the standalone wrapper's own. A crafted file can make
    JUCE's parser loop for ever or take minutes, so each one is checked as
    states and presets are (VarnelState::readDocument) before JUCE opens it.
    A file that fails is set aside and so counts as absent: the program goes
    on with defaults, and the next save writes a new file.
*/
namespace SettingsFile
{
/**
    Moves the file aside, to its name with ".unreadable" added (replacing
    an earlier one there), unless it is absent or JUCE may read it: one XML
    document that VarnelState::readDocument accepts, in which each value
    stored under one of xmlKeys, which its reader parses again as a document
    of its own, is empty or accepted by VarnelState::parseDocument as JUCE
    hands it over.

    Returns whether the file may now be read: false only for a file that
    fails and cannot be moved.
*/
bool setAsideIfUnreadable (const juce::File& file, const juce::StringArray& xmlKeys = {});
} // namespace SettingsFile
