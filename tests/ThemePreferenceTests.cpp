#include "engine/PluginProcessor.h"
#include "engine/ThemePreference.h"

#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

namespace
{
/** A fresh temporary HOME for each test, with no earlier choice remembered. */
class ThemePreferenceFile : public ::testing::Test
{
protected:
    void SetUp() override { ThemePreference::current = -1; }

    juce::File settingsFile() const
    {
        return home.folder.getChildFile (".config").getChildFile ("Morvel Media").getChildFile ("Varnel.settings");
    }

    /** Writes the settings file by hand, as JUCE's XML properties format has it. */
    void writeTheme (const juce::String& value) const
    {
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (settingsFile().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"theme\" val=\"" + value + "\"/>\n</PROPERTIES>\n"));
    }

    juce::ScopedJuceInitialiser_GUI juceInit;
    TemporaryHome home;
};
} // namespace

TEST_F (ThemePreferenceFile, LivesInTheUsersConfigFolderUnderTheMakersName)
{
    EXPECT_EQ (ThemePreference::options().getDefaultFile(), settingsFile());
}

TEST_F (ThemePreferenceFile, WithoutAFileNothingIsStored)
{
    ThemePreference::current = 2;
    const auto generation = ThemePreference::generation.load();

    EXPECT_EQ (ThemePreference::load(), -1);
    EXPECT_EQ (ThemePreference::current, -1);
    EXPECT_EQ (ThemePreference::generation, generation);
    EXPECT_FALSE (settingsFile().exists());
}

TEST_F (ThemePreferenceFile, ReadsAStoredThemeAndRejectsValuesOutsideTheThemes)
{
    struct Case
    {
        const char* stored;
        int loaded;
    };

    // Text that is no number reads as 0, as JUCE converts it.
    for (const auto& c : {Case {"2", 2}, Case {"0", 0}, Case {"3", 3}, Case {"7", -1}, Case {"-1", -1}, Case {"4", -1},
                          Case {"Vintage", 0}})
    {
        SCOPED_TRACE (c.stored);
        writeTheme (c.stored);
        EXPECT_EQ (ThemePreference::load(), c.loaded);
        EXPECT_EQ (ThemePreference::current, c.loaded);
    }
}

TEST_F (ThemePreferenceFile, AnUnreadableFileGivesNone)
{
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (settingsFile().replaceWithText ("not a settings file"));

    EXPECT_EQ (ThemePreference::load(), -1);
}

TEST_F (ThemePreferenceFile, StoringWritesTheThemeAsAnXmlPropertyAndRaisesGeneration)
{
    const auto generation = ThemePreference::generation.load();

    ThemePreference::store (2);

    EXPECT_EQ (ThemePreference::generation, generation + 1);
    const auto xml = juce::parseXML (settingsFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PROPERTIES"));
    auto* value = xml->getChildByAttribute ("name", "theme");
    ASSERT_NE (value, nullptr);
    EXPECT_TRUE (value->hasTagName ("VALUE"));
    EXPECT_EQ (value->getStringAttribute ("val"), "2");

    EXPECT_EQ (ThemePreference::load(), 2);
}

TEST_F (ThemePreferenceFile, RecordingAChoiceStoresItOnlyWhenItChanges)
{
    const auto generation = ThemePreference::generation.load();

    ThemePreference::record (1);
    EXPECT_EQ (ThemePreference::current, 1);
    EXPECT_EQ (ThemePreference::generation, generation + 1);
    ASSERT_TRUE (settingsFile().existsAsFile());

    // The same choice again does not touch the file.
    ASSERT_TRUE (settingsFile().deleteFile());
    ThemePreference::record (1);
    EXPECT_FALSE (settingsFile().exists());
    EXPECT_EQ (ThemePreference::generation, generation + 1);

    ThemePreference::record (3);
    EXPECT_EQ (ThemePreference::generation, generation + 2);
    EXPECT_EQ (ThemePreference::load(), 3);
}

TEST_F (ThemePreferenceFile, RecordingSomethingThatIsNoThemeChangesNothing)
{
    ThemePreference::record (2);
    const auto generation = ThemePreference::generation.load();

    for (int theme : {-1, 4, 100})
    {
        ThemePreference::record (theme);
        EXPECT_EQ (ThemePreference::current, 2);
        EXPECT_EQ (ThemePreference::generation, generation);
    }

    EXPECT_EQ (ThemePreference::load(), 2);
}

TEST_F (ThemePreferenceFile, ANewProcessorTakesTheStoredThemeOverItsDefault)
{
    const auto themeOf = [] (VarnelAudioProcessor& p)
    { return (int) p.apvts.getRawParameterValue ("theme")->load(); };

    {
        VarnelAudioProcessor plain;
        EXPECT_EQ (themeOf (plain), 0);
    }

    ThemePreference::store (3);
    {
        VarnelAudioProcessor vintage;
        EXPECT_EQ (themeOf (vintage), 3);
        EXPECT_EQ (ThemePreference::current, 3);
    }

    writeTheme ("7");
    {
        VarnelAudioProcessor unusable;
        EXPECT_EQ (themeOf (unusable), 0);
    }
}
