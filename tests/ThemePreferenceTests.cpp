/*
 * Follows a theme choice from ThemePreference::store or record into a settings file, back through
 * load, and into the theme parameter of a newly built processor. The tests share two static
 * values: current, which is -1 when no theme is stored, and generation, a counter that the fixture
 * does not reset and that is therefore compared with a reading taken earlier in the same test.
 * Content that is missing, out of range or rejected ends as -1, and a processor then starts with
 * theme 0.
 */
#include "engine/PluginProcessor.h"
#include "engine/ThemePreference.h"
#include "engine/VarnelState.h"

#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <vector>

#include <sys/stat.h>

namespace
{
/** A fresh temporary HOME for each test, with no earlier choice remembered. */
class ThemePreferenceFile : public ::testing::Test
{
protected:
    // current is static and outlives a test, so a theme left by the previous one has to be cleared
    // here.
    void SetUp() override { ThemePreference::current = -1; }

    juce::File settingsFile() const
    {
        // The path is spelled out here rather than taken from ThemePreference::options(), so the
        // first test can compare the two.
        return home.folder.getChildFile (".config").getChildFile ("Morvel Media").getChildFile ("Varnel.settings");
    }

    /** Writes the settings file by hand, as JUCE's XML properties format has it. */
    void writeTheme (const juce::String& value) const
    {
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
        // The value goes into the attribute unescaped, so it must be plain text without quotes,
        // ampersands or angle brackets.
        ASSERT_TRUE (settingsFile().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"theme\" val=\"" + value + "\"/>\n</PROPERTIES>\n"));
    }

    // Members are destroyed in reverse order, so JUCE is still initialised while the temporary
    // home is torn down.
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
    // A leftover choice in memory, which load has to reset to -1 when it finds no file.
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
        // Each case overwrites the file of the one before, and load must take up the new content:
        // after "3" has given 3, "7" has to give -1 and not leave 3 in current.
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
    // Parsing the file directly checks the format itself, which a round trip through load alone
    // would not show.
    const auto xml = juce::parseXML (settingsFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PROPERTIES"));
    // The element belongs to xml, so the pointer is valid only while xml lives.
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
    // The file was deleted just before, so a write would have brought it back.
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

    // -1 and 4 lie just outside the range 0 to 3. As -1 also stands for no theme in current,
    // recording it must not clear the choice.
    for (int theme : {-1, 4, 100})
    {
        ThemePreference::record (theme);
        EXPECT_EQ (ThemePreference::current, 2);
        EXPECT_EQ (ThemePreference::generation, generation);
    }

    // load reads from disk, so this shows that the file still holds 2, not just the value in
    // memory.
    EXPECT_EQ (ThemePreference::load(), 2);
}

TEST_F (ThemePreferenceFile, ANewProcessorTakesTheStoredThemeOverItsDefault)
{
    const auto themeOf = [] (VarnelAudioProcessor& p)
    { return (int) p.apvts.getRawParameterValue ("theme")->load(); };

    {
        // Each processor lives in its own block, so it is gone before the file changes and the
        // next one is built.
        VarnelAudioProcessor plain;
        EXPECT_EQ (themeOf (plain), 0);
    }

    ThemePreference::store (3);
    {
        VarnelAudioProcessor vintage;
        EXPECT_EQ (themeOf (vintage), 3);
        EXPECT_EQ (ThemePreference::current, 3);
    }

    // 7 is no theme, so the next processor falls back to 0 rather than to the 3 stored before.
    writeTheme ("7");
    {
        VarnelAudioProcessor unusable;
        EXPECT_EQ (themeOf (unusable), 0);
    }
}

TEST_F (ThemePreferenceFile, AFileThatJuceCannotReadSafelyIsSetAsideAndTheThemeIsStoredAnew)
{
    const auto text = [] (const juce::String& t)
    { return juce::MemoryBlock (t.toRawUTF8(), t.getNumBytesAsUTF8()); };

    // JUCE's binary properties: its magic, a count, then keys and values,
    // each key looked up among all those before it.
    juce::MemoryOutputStream binary;
    binary.write ("PROP", 4);
    binary.writeInt (60000);
    // With such a lookup, 60,000 distinct keys cost about 1.8 billion comparisons (60,000 × 59,999
    // / 2), so a small file would take very long to read.
    for (int i = 0; i < 60000; ++i)
    {
        binary.writeString ("k" + juce::String (i));
        binary.writeString ("1");
    }

    struct Case
    {
        const char* what;
        juce::MemoryBlock content; // empty: a FIFO
    };

    // The XML cases all carry theme 2, so a processor that accepted one would show 2 instead of 0.
    // The entity case goes over VarnelState::maxEntities by exactly one.
    const std::vector<Case> cases {
        {"processing instruction and text inside the root", text (R"(<PROPERTIES><?pi?>text<VALUE name="theme" val="2"/></PROPERTIES>)")},
        {"more entities than are read", text (R"(<PROPERTIES><VALUE name="theme" val="2" x=")" + juce::String::repeatedString ("&lt;", VarnelState::maxEntities + 1) + R"("/></PROPERTIES>)")},
        {"DOCTYPE", text (R"(<!DOCTYPE PROPERTIES [<!ENTITY t "2">]><PROPERTIES><VALUE name="theme" val="&t;"/></PROPERTIES>)")},
        {"binary properties of 60,000 keys", binary.getMemoryBlock()},
        {"a FIFO", {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());

        if (c.content.isEmpty())
        {
            // Opening a FIFO for reading normally blocks until a writer comes, and there is none
            // here, so a plain read would hang the test.
            ASSERT_EQ (mkfifo (settingsFile().getFullPathName().toRawUTF8(), 0600), 0);
        }
        else
        {
            ASSERT_TRUE (settingsFile().replaceWithData (c.content.getData(), c.content.getSize()));
        }

        // A processor is built as if no theme were stored, the file kept aside.
        ThemePreference::current = 3;
        {
            VarnelAudioProcessor p;
            EXPECT_EQ (p.apvts.getRawParameterValue ("theme")->load(), 0.0f);
        }
        // current was set to 3 above, so -1 shows that building the processor looked at the stored
        // preference and found none.
        EXPECT_EQ (ThemePreference::current, -1);

        const auto aside = settingsFile().getSiblingFile ("Varnel.settings.unreadable");
        EXPECT_FALSE (settingsFile().exists());
        // A FIFO has no bytes to compare, and reading it here would block.
        if (!c.content.isEmpty())
        {
            juce::MemoryBlock kept;
            ASSERT_TRUE (aside.loadFileAsData (kept));
            EXPECT_EQ (kept, c.content);
        }

        // The next choice goes into a new file.
        ThemePreference::store (2);
        EXPECT_EQ (ThemePreference::load(), 2);
        // Both files go, so that the next case starts with neither in the folder.
        ASSERT_TRUE (settingsFile().deleteFile());
        ASSERT_TRUE (aside.deleteFile());
    }
}
