// The entry of the standalone applications: JUCE's standalone application
// (StandaloneFilterApp), started once the settings file that its wrapper
// reads at start-up is one that JUCE can read safely. A file that is not is
// set aside, so the application starts with defaults and writes a new one.

#include "../engine/SettingsFile.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

// Defined by JUCE's standalone wrapper: creates its StandaloneFilterApp.
juce::JUCEApplicationBase* juce_CreateApplication();

namespace
{
/** The file StandaloneFilterApp keeps its settings in: the application's
    name with ".settings", in the user's settings folder. */
juce::File wrapperSettingsFile()
{
    juce::PropertiesFile::Options options;
    options.applicationName = JucePlugin_Name;
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
    options.folderName = "~/.config";
#endif
    return options.getDefaultFile();
}
} // namespace

extern "C" JUCE_MAIN_FUNCTION
{
    // The wrapper parses the stored audio device set-up again on its own.
    SettingsFile::setAsideIfUnreadable (wrapperSettingsFile(), {"audioSetup"});

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (JUCE_MAIN_FUNCTION_ARGS);
}
