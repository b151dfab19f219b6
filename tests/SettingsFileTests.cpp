/*
 * Checks that a settings file is set aside when its audio set-up could not be read back, and is
 * otherwise left as it was. Each case writes the file into a temporary home, runs
 * SettingsFile::setAsideIfUnreadable() on it and then opens it through juce::PropertiesFile, so
 * the reader meets only what the check has let through.
 */
#include "engine/SettingsFile.h"
#include "engine/VarnelState.h"

#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace
{
/** The standalone wrapper's settings file, checked as the applications check
    it at start-up and then read as the wrapper reads its audio set-up. */
class WrapperSettings : public ::testing::Test
{
protected:
    /** Checks the file, then reads "audioSetup" as the wrapper does. */
    std::unique_ptr<juce::XmlElement> startWith (const juce::String& content) const
    {
        EXPECT_TRUE (file.replaceWithText (content));
        // Must come before the PropertiesFile, whose constructor loads the file. Once the file is
        // set aside there is nothing to load, and getXmlValue() returns null.
        SettingsFile::setAsideIfUnreadable (file, {"audioSetup"});

        juce::PropertiesFile::Options options;
        options.applicationName = "Varnel Suite";
        options.filenameSuffix = ".settings";
        return juce::PropertiesFile (file, options).getXmlValue ("audioSetup");
    }

    TemporaryHome home;
    // Both paths are initialised from home, so home has to stay declared above them.
    const juce::File file = home.folder.getChildFile ("Varnel Suite.settings");
    const juce::File aside = home.folder.getChildFile ("Varnel Suite.settings.unreadable");
};

juce::String settingsWith (const juce::String& values)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?> <PROPERTIES>)" + values + "</PROPERTIES>";
}

// JUCE writes every '>' in a value as "&gt;", so this element, read, holds
// more entities than are read once written again for the wrapper to parse.
const auto manyGreaterThans = juce::String::repeatedString (">", VarnelState::maxEntities + 1);
} // namespace

TEST_F (WrapperSettings, AnAudioSetUpThatWouldNotBeReadSafelySetsTheFileAside)
{
    struct Case
    {
        const char* what;
        juce::String values;
    };

    const std::vector<Case> cases {
        {"processing instruction and text inside the set-up, as text",
         R"(<VALUE name="audioSetup" val="&lt;DEVICESETUP&gt;&lt;?pi?&gt;text&lt;/DEVICESETUP&gt;"/>)"},
        {"a set-up element whose written form holds more entities than are read",
         R"(<VALUE name="audioSetup"><DEVICESETUP deviceType=")" + manyGreaterThans + R"("/></VALUE>)"},
        {"a set-up that is no document", R"(<VALUE name="audioSetup" val="JACK"/>)"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (startWith (settingsWith (c.values)), nullptr);
        // The cases share one home, so from the second round on an older file already lies here;
        // matching the new text shows that it was replaced.
        EXPECT_EQ (aside.loadFileAsString(), settingsWith (c.values));
        EXPECT_FALSE (file.exists());
    }
}

TEST_F (WrapperSettings, ASettingsFileThatIsReadSafelyIsKept)
{
    struct Case
    {
        const char* what;
        juce::String values;
        const char* deviceType; // nullptr: no set-up
    };

    // The last case has as many entities as a rejected one above, but under a key that startWith()
    // does not name to the check, so the file stays.
    const std::vector<Case> cases {
        {"a set-up element", R"(<VALUE name="audioSetup"><DEVICESETUP deviceType="JACK" audioDeviceRate="48000.0"/></VALUE><VALUE name="shouldMuteInput" val="0"/>)", "JACK"},
        {"a set-up as text", R"(<VALUE name="audioSetup" val="&lt;DEVICESETUP deviceType=&quot;ALSA&quot;/&gt;"/>)", "ALSA"},
        {"no set-up", R"(<VALUE name="windowX" val="10"/>)", nullptr},
        {"many '>' in a value the wrapper does not parse", R"(<VALUE name="lastStateFile"><X a=")" + manyGreaterThans + R"("/></VALUE>)", nullptr},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto setUp = startWith (settingsWith (c.values));
        // A set-up must come back exactly when the case names a device type.
        ASSERT_EQ (setUp != nullptr, c.deviceType != nullptr);
        if (setUp != nullptr)
        {
            EXPECT_EQ (setUp->getStringAttribute ("deviceType"), c.deviceType);
        }

        // PropertiesFile saves on destruction only if a value has changed, and reading changes
        // none, so the text must still be the one written.
        EXPECT_EQ (file.loadFileAsString(), settingsWith (c.values));
        EXPECT_FALSE (aside.exists());
    }
}
