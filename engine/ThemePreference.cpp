/*
 * Keeps the theme choice in a settings file: load() copies it into current, and record() passes on
 * to store() only a valid choice that differs from current.
 */
#include "ThemePreference.h"

#include "SettingsFile.h"

namespace ThemePreference
{
namespace
{
bool isTheme (int theme)
{
    return theme >= 0 && theme <= 3;
}

/** Whether the file may be opened: one that JUCE could not read safely is set aside. */
bool canOpen()
{
    return SettingsFile::setAsideIfUnreadable (options().getDefaultFile());
}
} // namespace

juce::PropertiesFile::Options options()
{
    juce::PropertiesFile::Options o;
    o.applicationName = "Varnel";
    o.filenameSuffix = "settings";
#if JUCE_LINUX || JUCE_BSD
    // Linux desktops keep settings under ~/.config.
    o.folderName = "~/.config/Morvel Media";
#else
    o.folderName = "Morvel Media";
#endif
    o.osxLibrarySubFolder = "Application Support";
    o.commonToAllUsers = false;
    o.ignoreCaseOfKeyNames = false;
    o.doNotSave = false;
    o.millisecondsBeforeSaving = 3000;
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    o.processLock = nullptr;
    return o;
}

int load()
{
    // A missing key reads as -1, like a file that cannot be opened; a stored 7 also ends as -1.
    const auto stored = canOpen() ? juce::PropertiesFile (options()).getIntValue ("theme", -1) : -1;
    const auto theme = isTheme (stored) ? stored : -1;
    current.store (theme);
    return theme;
}

void store (int theme)
{
    if (canOpen())
    {
        juce::PropertiesFile file (options());
        file.setValue ("theme", theme);
        // Saves now rather than after the 3000 ms delay.
        file.saveIfNeeded();
    }

    ++generation;
}

void record (int theme)
{
    if (!isTheme (theme))
        return;

    // Swapping and comparing in one atomic step lets only one of two threads recording the same
    // new theme store it.
    if (current.exchange (theme) != theme)
        store (theme);
}
} // namespace ThemePreference
