#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>

/**
    The user's theme choice, shared by every edition and instance.

    It lives in one small settings file, so the theme picked last is used
    everywhere, and in two process-wide atomics through which the instances
    of one process follow each other.
*/
namespace ThemePreference
{
/** The theme index last read from or written to the file; -1 for none. */
inline std::atomic<int> current {-1};

/** Raised each time a choice is written to the file. */
inline std::atomic<int> generation {0};

/** Where and how the settings file is kept: "Varnel.settings" in the "Morvel Media" folder. */
juce::PropertiesFile::Options options();

/** Reads the stored choice into current and returns it (0 ... 3, or -1 when
    none is usable). A file that JUCE could not read safely is set aside
    (SettingsFile) and counts as absent. */
int load();

/** Writes a choice to the file and raises generation; the caller has already
    exchanged current. A file that JUCE could not read safely is set aside
    first, and the choice goes into a new one. */
void store (int theme);

/**
    Records a choice the user made: a theme 0 ... 3 that current does not
    already hold becomes current and is stored. Anything else changes nothing.
*/
void record (int theme);
} // namespace ThemePreference
