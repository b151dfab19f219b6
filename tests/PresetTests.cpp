/*
 * Pins down how the preset manager changes a live processor: the factory presets, the listing of
 * user files, the loading of good, old and odd files, and the refusal of unusable ones. The usual
 * path is to push the processor away from the expected result, load a preset, then compare
 * parameters, layout and current name. The serialised state serves twice: two snapshots show that
 * nothing changed, and a second processor restored from one shows what travels with it. Files are
 * written straight into the folder under the temporary home, often as raw text, to reach content
 * that a normal save would not produce.
 */
#include "engine/PluginProcessor.h"
#include "engine/PresetManager.h"
#include "engine/VarnelState.h"

#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace
{
// Reads in the parameter's own units, so a choice comes back as its index.
float plain (VarnelAudioProcessor& p, const juce::String& id)
{
    return p.apvts.getRawParameterValue (id)->load();
}

void setPlain (VarnelAudioProcessor& p, const juce::String& id, float value)
{
    // An unknown id would give a null pointer here, so callers have to pass ids that the processor
    // defines.
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// The plain parameter type carries no id, hence the cast. The result is not checked, so this suits
// only parameters that have one.
juce::String idOf (juce::AudioProcessorParameter* p)
{
    return dynamic_cast<juce::AudioProcessorParameterWithID*> (p)->paramID;
}

// The whole state as bytes. Comparing two of these blocks covers everything the processor
// serialises, not just the values a test names.
juce::MemoryBlock saved (VarnelAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

/** Every parameter away from its default. */
void moveEveryParameter (VarnelAudioProcessor& p)
{
    // Works on normalised values: a default of 0.2 goes to 1 and one of 0.5 or more goes to 0, so
    // each parameter moves by at least half its range.
    for (auto* param : p.getParameters())
        param->setValueNotifyingHost (param->getDefaultValue() < 0.5f ? 1.0f : 0.0f);
}

// Filled by position in the tables below, so the order of the fields must not change.
struct Layout
{
    float fracSpec, fracScope, fracSg;
    int meterW;
};

// The fractions are compared with float tolerance, the width exactly. A failure is reported at
// these lines, so calls from a loop need a SCOPED_TRACE to tell which case it was.
void expectLayout (VarnelAudioProcessor& p, const Layout& expected)
{
    EXPECT_FLOAT_EQ (p.uiFracSpec, expected.fracSpec);
    EXPECT_FLOAT_EQ (p.uiFracScope, expected.fracScope);
    EXPECT_FLOAT_EQ (p.uiFracSg, expected.fracSg);
    EXPECT_EQ (p.uiMeterW.load(), expected.meterW);
}

class PresetTest : public ::testing::Test
{
protected:
    /** Writes a preset file the way the save dialog does. */
    static void writePreset (const juce::File& file, const juce::XmlElement& xml)
    {
        // A failed assertion leaves only this helper, not the calling test, which carries on and
        // fails later.
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (xml.writeTo (file));
    }

    juce::ScopedJuceInitialiser_GUI juceInit;
    // Has to come before the manager, which creates its presets folder on construction.
    TemporaryHome home;
    VarnelAudioProcessor processor;
    PresetManager presets {processor};
    const juce::File presetDir = home.folder.getChildFile (".config/Morvel Media/Varnel/Presets");
};

TEST_F (PresetTest, ConstructionCreatesThePresetsFolderInTheUsersConfiguration)
{
    // The test itself creates nothing; the folder is there because the fixture built a manager.
    EXPECT_TRUE (presetDir.isDirectory());
    // The path is worked out from the name alone, as no such file exists yet.
    EXPECT_EQ (presets.userPresetFile ("alpha"), presetDir.getChildFile ("alpha.xml"));
}

TEST_F (PresetTest, FactoryPresetsSetTheirValuesAndResetEverythingElseButTheLook)
{
    // The map holds only what a preset names. A parameter missing from it is expected at its
    // default, which is why "Default" has an empty map.
    struct Expected
    {
        const char* name;
        std::map<juce::String, float> values;
        Layout layout;
    };

    // Values are in each parameter's own units. A new factory preset needs a row at the matching
    // position, as names are compared index by index.
    const std::vector<Expected> table {
        {"Default", {}, {0.56f, 0.6f, 0.5f, 264}},
        {"Mix Bus", {{"tilt", 3}, {"specSmooth", 0.35f}, {"specRefFactory", 1}, {"specPiano", 1}, {"scopeMs", 3000}, {"gonioMode", 1}}, {0.6f, 0.6f, 0.5f, 264}},
        {"Mastering", {{"fftSize", 6}, {"specSmooth", 0.45f}, {"tilt", 4.5f}, {"specRefFactory", 3}, {"specRange", 96}, {"meterScale", 2}, {"meterSpeed", 0.85f}, {"vuRef", -14}, {"scopeMs", 5000}, {"scopePeakHist", 1}, {"gonioMode", 0}, {"gonioPersist", 0.7f}, {"gonioGain", 1.2f}}, {0.68f, 0.62f, 0.5f, 340}},
        {"Streaming", {{"loudTarget", 1}, {"specSmooth", 0.3f}, {"tilt", 3}, {"specRange", 96}, {"specRefFactory", 2}, {"meterSpeed", 0.65f}, {"scopeMs", 3000}, {"gonioMode", 1}}, {0.58f, 0.6f, 0.5f, 320}},
        {"Broadcast", {{"loudTarget", 8}, {"meterScale", 1}, {"meterSpeed", 0.85f}, {"vuRef", -20}, {"specSmooth", 0.45f}, {"tilt", 3}, {"scopeMs", 5000}, {"scopeColorMode", 0}, {"gonioMode", 2}, {"gonioDetect", 1}, {"gonioGain", 1.5f}}, {0.36f, 0.45f, 0.5f, 420}},
        {"Tracking", {{"specBands", 128}, {"specSmooth", 0.1f}, {"specHistory", 0}, {"meterSpeed", 0.1f}, {"vuRef", -18}, {"scopeMs", 120}, {"scopeColorMode", 0}, {"scopeMirror", 1}, {"gonioMode", 0}, {"gonioPersist", 0.35f}, {"gonioGain", 1.4f}}, {0.34f, 0.72f, 0.5f, 400}},
        {"Vocal", {{"specPiano", 1}, {"fftSize", 6}, {"specSmooth", 0.15f}, {"tilt", 1}, {"specRange", 78}, {"scopeMs", 60}, {"loudTarget", 3}, {"gonioMode", 1}}, {0.7f, 0.58f, 0.5f, 264}},
        {"Low End", {{"focus", 1}, {"fftSize", 6}, {"tilt", 0}, {"specRange", 78}, {"specSmooth", 0.4f}, {"gonioMode", 2}, {"gonioDetect", 1}, {"gonioGain", 1.6f}, {"scopeMs", 800}, {"vuRef", -18}}, {0.7f, 0.55f, 0.5f, 264}},
        {"Phase / Stereo", {{"gonioMode", 0}, {"gonioPersist", 0.85f}, {"gonioDotSize", 2}, {"gonioGain", 1.6f}, {"gonioGuides", 1}, {"scopeColorMode", 1}, {"scopeMs", 500}}, {0.32f, 0.3f, 0.5f, 240}},
        {"Sound Design", {{"spectrogram", 1}, {"sgSplit", 1}, {"sgScale", 2}, {"sgColour", 1}, {"sgFloor", -110}, {"sgBias", 0.25f}, {"fftSize", 4}, {"specSmooth", 0.1f}, {"scopeMs", 200}, {"scopeColorMode", 2}, {"scopeColorMap", 3}, {"scopeBright", 2.2f}, {"gonioMode", 2}, {"gonioPersist", 0.85f}, {"gonioGain", 1.5f}}, {0.66f, 0.6f, 0.35f, 240}},
        {"DJ / Club", {{"loudTarget", 7}, {"specBands", 96}, {"tilt", 3.5f}, {"scopeMs", 4000}, {"scopePeakHist", 1}, {"scopeBright", 2.4f}, {"gonioMode", 0}, {"gonioPersist", 0.8f}, {"gonioDotSize", 1}, {"gonioGain", 1.2f}, {"meterSpeed", 0.35f}}, {0.48f, 0.7f, 0.5f, 240}},
    };

    // The menus rely on this order.
    ASSERT_EQ (PresetManager::factoryPresetNames.size(), table.size());
    // The sizes were asserted equal first, so the index is valid in both lists. The names are
    // compared as text, not as pointers.
    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_STREQ (PresetManager::factoryPresetNames[i], table[i].name);

    for (const auto& preset : table)
    {
        SCOPED_TRACE (preset.name);

        // Without this, a parameter that the preset fails to reset could pass by still being at
        // its default.
        moveEveryParameter (processor);
        // Read after the move, so these are values off the default, and a reset of the look would
        // show.
        const float theme = plain (processor, "theme");
        const float staticColor = plain (processor, "staticColor");
        processor.uiFracSpec = 0.3f;
        processor.uiFracScope = 0.3f;
        processor.uiFracSg = 0.3f;
        processor.uiMeterW = 470;
        // Window size and compact mode are not part of a factory preset and have to survive it.
        processor.uiW = 1600;
        processor.uiH = 800;
        processor.uiCompact = 1;

        presets.applyFactory (preset.name);

        for (auto* param : processor.getParameters())
        {
            const auto id = idOf (param);

            if (id == "theme" || id == "staticColor")
                continue;

            const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
            const auto named = preset.values.find (id);
            // The preset's value if it names one, otherwise the default converted from 0 to 1 into
            // plain units. For "tilt" that gives 3 with "Mix Bus" and the default 2 with
            // "Default".
            const float expected = named != preset.values.end() ? named->second : ranged->convertFrom0to1 (ranged->getDefaultValue());
            // The tolerance covers the rounding of a trip through the normalised range.
            EXPECT_NEAR (plain (processor, id), expected, 1.0e-4f) << id;
        }

        EXPECT_EQ (plain (processor, "theme"), theme);
        EXPECT_EQ (plain (processor, "staticColor"), staticColor);
        expectLayout (processor, preset.layout);
        EXPECT_EQ (processor.uiW.load(), 1600);
        EXPECT_EQ (processor.uiH.load(), 800);
        EXPECT_EQ (processor.uiCompact.load(), 1);
        EXPECT_EQ (presets.currentName(), preset.name);
    }
}

TEST_F (PresetTest, AFactoryPresetUndoesWhatThePreviousOneSet)
{
    presets.applyFactory ("Sound Design");
    ASSERT_EQ (plain (processor, "spectrogram"), 1.0f);

    // "Vocal" names neither "spectrogram" nor "sgSplit", both set to 1 by "Sound Design", so they
    // have to fall back to 0, and the split fraction goes from 0.35 to 0.5.
    presets.applyFactory ("Vocal");
    EXPECT_EQ (plain (processor, "spectrogram"), 0.0f);
    EXPECT_EQ (plain (processor, "sgSplit"), 0.0f);
    EXPECT_FLOAT_EQ (processor.uiFracSg, 0.5f);
}

TEST_F (PresetTest, AnUnknownFactoryNameOnlyResetsAndIsTakenAsTheName)
{
    moveEveryParameter (processor);
    processor.uiMeterW = 470;

    // The reset does not depend on the name being known: parameters and layout end up as with
    // "Default", yet the name given is stored as it is.
    presets.applyFactory ("Nope");

    EXPECT_EQ (plain (processor, "tilt"), 2.0f);
    EXPECT_EQ (plain (processor, "spectrogram"), 0.0f);
    expectLayout (processor, {0.56f, 0.6f, 0.5f, 264});
    EXPECT_EQ (presets.currentName(), "Nope");
}

TEST_F (PresetTest, CurrentNameIsDefaultUntilOneIsSetAndTravelsWithTheState)
{
    EXPECT_EQ (presets.currentName(), "Default");
    presets.setCurrentName ("Late Mix");
    EXPECT_EQ (presets.currentName(), "Late Mix");

    const auto chunk = saved (processor);
    VarnelAudioProcessor other;
    other.setStateInformation (chunk.getData(), (int) chunk.getSize());
    // A new manager on the other processor finds the name, so it lives in the processor's state
    // and not in the manager.
    EXPECT_EQ (PresetManager (other).currentName(), "Late Mix");
}

TEST_F (PresetTest, UserPresetsAreTheXmlFilesDirectlyInTheFolderInCaseInsensitiveOrder)
{
    // Two of these must not be listed: "notes.txt" has the wrong extension and "sub/x.xml" lies
    // one level down. The dot file counts as a preset.
    for (const char* name : {"gamma.xml", "alpha.xml", "Beta.xml", "notes.txt", ".hidden.xml", "sub/x.xml"})
        ASSERT_TRUE (presetDir.getChildFile (name).create());

    // A named pipe with a matching name, which must be left out because it is not a regular file.
    ASSERT_EQ (mkfifo (presetDir.getChildFile ("Pipe.xml").getFullPathName().toRawUTF8(), 0600), 0);

    // Ignoring case puts "Beta" between "alpha" and "gamma"; a plain byte order would place it
    // before both.
    EXPECT_EQ (presets.userNames(), juce::StringArray ({".hidden", "alpha", "Beta", "gamma"}));
}

TEST_F (PresetTest, UserPresetFileStaysInsideTheFolder)
{
    struct Case
    {
        const char* name;
        const char* file; // nullptr: refused
    };

    // ".." is accepted because the extension turns it into the ordinary file name "...xml".
    // Separators are refused, the backslash included, and so is a leading tilde.
    const std::vector<Case> cases {
        {"My Mix", "My Mix.xml"},
        {"..", "...xml"},
        {".hidden", ".hidden.xml"},
        {"../escape", nullptr},
        {"sub/x", nullptr},
        {"/tmp/x", nullptr},
        {"~", nullptr},
        {"~/x", nullptr},
        {"a\\..\\..\\b", nullptr},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A default-constructed File stands for a refusal, so callers can tell it from a real
        // path.
        EXPECT_EQ (presets.userPresetFile (c.name), c.file != nullptr ? presetDir.getChildFile (c.file) : juce::File());
    }
}

TEST_F (PresetTest, LoadingAUserPresetKeepsTheLookAndTheStoredSystemAudioSwitch)
{
    // Saved from another instance with other settings.
    VarnelAudioProcessor source;
    // The look is given values that the receiving processor will not have (3 and 1 against 1 and
    // 0), so a look taken from the file would show.
    setPlain (source, "tilt", 4.0f);
    setPlain (source, "fftSize", 2);
    setPlain (source, "theme", 3);
    setPlain (source, "staticColor", 1);
    source.apvts.state.setProperty ("sysAudio", true, nullptr);
    source.apvts.state.setProperty ("flatColour", 12345, nullptr);
    // Must lose to the file name: after loading, the current name is "Mine".
    source.apvts.state.setProperty ("presetName", "Their Name", nullptr);
    // The layout goes into a copy of the tree, so the file gets values that the source processor
    // itself does not hold.
    auto state = source.apvts.copyState();
    state.setProperty ("uiFracSpec", 0.3, nullptr);
    state.setProperty ("uiFracScope", 0.7, nullptr);
    state.setProperty ("uiFracSg", 0.4, nullptr);
    state.setProperty ("uiMeterW", 400, nullptr);
    state.setProperty ("uiW", 3000, nullptr);
    writePreset (presetDir.getChildFile ("Mine.xml"), *state.createXml());

    // The switch is taken from the file only if none is stored. With nothing stored, the file's
    // true arrives; with false stored, false stays. Hence the expected value is the opposite of
    // sysAudioStored.
    for (const bool sysAudioStored : {false, true})
    {
        SCOPED_TRACE (sysAudioStored ? "sysAudio stored before" : "no sysAudio before");

        // Cleared in each round so that only the line below decides whether a value is stored
        // before loading.
        processor.apvts.state.removeProperty ("sysAudio", nullptr);
        if (sysAudioStored)
            processor.apvts.state.setProperty ("sysAudio", false, nullptr);

        setPlain (processor, "theme", 1);
        setPlain (processor, "staticColor", 0);

        presets.loadUser ("Mine");

        EXPECT_EQ (plain (processor, "tilt"), 4.0f);
        EXPECT_EQ (plain (processor, "fftSize"), 2.0f);
        EXPECT_EQ (plain (processor, "theme"), 1.0f);
        EXPECT_EQ (plain (processor, "staticColor"), 0.0f);
        EXPECT_EQ ((bool) processor.apvts.state["sysAudio"], !sysAudioStored);
        // Unlike "theme" and "staticColor", this property does come from the file.
        EXPECT_EQ ((int) processor.apvts.state["flatColour"], 12345);
        expectLayout (processor, {0.3f, 0.7f, 0.4f, 400});
        // The file's 3000 must not reach the window width, which is no part of a preset.
        EXPECT_EQ (processor.uiW.load(), 1200);
        EXPECT_EQ (presets.currentName(), "Mine");
    }
}

TEST_F (PresetTest, LoadingAUserPresetHoldsTheLayoutToItsLimits)
{
    // Each case writes a single attribute as raw text, so values that are not numbers can be tried
    // as well.
    struct Case
    {
        const char* key;
        const char* text; // nullptr: absent
        Layout expected;
    };

    // Inside all the limits, so a load that leaves the layout alone gives back exactly these
    // values.
    const Layout current {0.5f, 0.5f, 0.5f, 300};

    // Out-of-range numbers move to the nearest limit: 1000 becomes 480 and 100 becomes 150. Text
    // without a number reads as 0 and so ends at the lower limit, "abc" giving 150 for the width
    // and 0.2 for uiFracSg. Values that are not finite, and absent ones, leave the current value.
    const std::vector<Case> cases {
        {"uiMeterW", "1000", {0.5f, 0.5f, 0.5f, 480}},
        {"uiMeterW", "100", {0.5f, 0.5f, 0.5f, 150}},
        {"uiMeterW", "abc", {0.5f, 0.5f, 0.5f, 150}},
        {"uiMeterW", "nan", current},
        {"uiFracSpec", "0.1", {0.25f, 0.5f, 0.5f, 300}},
        {"uiFracSpec", "0.95", {0.8f, 0.5f, 0.5f, 300}},
        {"uiFracSpec", "inf", current},
        {"uiFracScope", "0.1", {0.5f, 0.2f, 0.5f, 300}},
        {"uiFracSg", "abc", {0.5f, 0.5f, 0.2f, 300}},
        {"uiFracSg", nullptr, current},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.key) + " = " + (c.text != nullptr ? c.text : "(absent)"));

        // Set again for each case, as the limited result of the previous one would otherwise carry
        // over.
        processor.uiFracSpec = current.fracSpec;
        processor.uiFracScope = current.fracScope;
        processor.uiFracSg = current.fracSg;
        processor.uiMeterW = current.meterW;

        juce::XmlElement xml ("PARAMS");
        if (c.text != nullptr)
            xml.setAttribute (c.key, c.text);
        writePreset (presetDir.getChildFile ("Layout.xml"), xml);

        presets.loadUser ("Layout");
        expectLayout (processor, c.expected);
    }
}

TEST_F (PresetTest, OlderPresetFilesAreMigratedAndALowerCaseRootLoads)
{
    // The root is in lower case and has no "stateSchema", which is how an older file looks. After
    // loading, the state carries schema 2.
    writePreset (presetDir.getChildFile ("Old.xml"), *juce::parseXML (R"(<params><PARAM id="tilt" value="5"/><PARAM id="theme" value="2"/></params>)"));

    presets.loadUser ("Old");

    EXPECT_EQ (plain (processor, "tilt"), 5.0f);
    EXPECT_EQ (plain (processor, "theme"), 0.0f); // the look is kept
    EXPECT_EQ ((int) processor.apvts.state["stateSchema"], 2);
    EXPECT_EQ (presets.currentName(), "Old");
}

TEST_F (PresetTest, BinaryAttributesAreDroppedAndTheRestLoads)
{
    // JUCE reads an attribute with the "base64:" prefix as binary data stored under the rest of
    // its name, so "x" is the property to look for afterwards. The width and the tilt show that
    // the rest of the file still loads.
    ASSERT_TRUE (presetDir.getChildFile ("Binary.xml").replaceWithText (R"(<PARAMS base64:x="-1." uiMeterW="400"><PARAM id="tilt" value="5"/></PARAMS>)"));

    presets.loadUser ("Binary");

    EXPECT_EQ (plain (processor, "tilt"), 5.0f);
    EXPECT_EQ (processor.uiMeterW.load(), 400);
    EXPECT_FALSE (processor.apvts.state.hasProperty ("x"));
    EXPECT_EQ (presets.currentName(), "Binary");
}

TEST_F (PresetTest, APresetCarriesOnlyWhatTheFormatDefinesIntoTheStateSavedAfterIt)
{
    // Filler attributes up to as many '=' as are read, and what the format
    // does not define; the file names no "specRange".
    std::string document = R"(<PARAMS uiMeterW="400" colour="red"><PARAM id="tilt" value="5" unit="dB"><NOTE/></PARAM><PARAM id="gone" value="1"/></PARAMS>)";
    // The document starts with seven '=', so counting from 8 up to the limit brings the total
    // exactly to the limit. Position 7 is just behind "<PARAMS", and the number in each name keeps
    // the attributes distinct, as XML requires.
    for (int count = 8; count <= VarnelState::maxAttributes; ++count)
        document.insert (7, " a" + std::to_string (count) + "=\"\"");

    ASSERT_TRUE (presetDir.getChildFile ("Full.xml").replaceWithData (document.data(), document.size()));
    // The file does not name this parameter, and a user preset leaves such values alone, where a
    // factory preset would reset them.
    setPlain (processor, "specRange", 60.0f);

    presets.loadUser ("Full");
    EXPECT_EQ (plain (processor, "tilt"), 5.0f);
    EXPECT_EQ (processor.uiMeterW.load(), 400);

    // The state saved now holds none of it and restores whole, the value the
    // preset kept included.
    const auto chunk = saved (processor);
    // The XML text sits behind 8 leading bytes and before one closing byte, so a chunk of 109
    // bytes holds 100 bytes of text.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (chunk.getData()) + 8, (int) chunk.getSize() - 9);
    for (const char* undefined : {"a8=", "colour", "unit", "NOTE", "gone"})
        EXPECT_FALSE (text.contains (undefined)) << undefined;

    // Restoring into a fresh processor shows that the saved state is complete in itself, including
    // the 60 that did not come from the preset.
    VarnelAudioProcessor other;
    other.setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_EQ (plain (other, "tilt"), 5.0f);
    EXPECT_EQ (plain (other, "specRange"), 60.0f);
    EXPECT_EQ (PresetManager (other).currentName(), "Full");
}

TEST_F (PresetTest, UnusableOrEscapingPresetFilesChangeNothing)
{
    // Loading any of this would show: it carries another name, another width and another tilt. The
    // cases below each spoil it, or something like it, in one way.
    const juce::String usable = R"(<?xml version="1.0" encoding="UTF-8"?> <PARAMS presetName="Changed" uiMeterW="400"><PARAM id="tilt" value="5"/></PARAMS>)";

    // The usable document padded with white space to a size.
    const auto paddedTo = [&usable] (int size)
    { return usable + juce::String::repeatedString (" ", (size_t) size - usable.getNumBytesAsUTF8()); };

    // The usable document (six '=') with filler attributes, one '=' more than are read.
    auto crowded = usable.toStdString();
    // The loop runs from 6 up to and including the limit, which adds the limit minus 5, so with
    // the first six the total is the limit plus one. The position is searched for because the XML
    // declaration comes before the root.
    for (int count = 6; count <= VarnelState::maxAttributes; ++count)
        crowded.insert (crowded.find ("<PARAMS") + 7, " a" + std::to_string (count) + "=\"\"");

    // The usable document with one entity more than are read.
    auto entities = usable.toStdString();
    // All the entities sit in one attribute, so the number of '=' stays small and only the entity
    // limit can refuse the file.
    entities.insert (entities.find ("<PARAMS") + 7, " e=\"" + juce::String::repeatedString ("&lt;", VarnelState::maxEntities + 1).toStdString() + "\"");

    // Usable files placed where the escaping names point, so that a name let through would find
    // something to load and change the state.
    const auto outside = home.folder.getChildFile ("outside.xml");
    ASSERT_TRUE (outside.replaceWithText (usable));
    ASSERT_TRUE (presetDir.getSiblingFile ("escape.xml").replaceWithText (usable));
    ASSERT_TRUE (presetDir.getChildFile ("sub").createDirectory());
    ASSERT_TRUE (presetDir.getChildFile ("sub/x.xml").replaceWithText (usable));

    // The content is a byte string because one case is not valid UTF-8, which a text type might
    // alter.
    struct Case
    {
        const char* name;
        std::string content; // written to name + ".xml" in the folder when not empty
    };

    // "Empty" holds a space, since empty content means that no file is written. "Nested" opens
    // 100000 elements and closes none, which could exhaust the stack of a recursive parser. The
    // "Overlong" text is split in two because the A that follows would otherwise be read as part
    // of the hex escape.
    const std::vector<Case> cases {
        {"Missing", {}},
        {"Malformed", "<PARAMS presetName=\"Changed\" <PARAM"},
        {"Empty", " "},
        {"Foreign", R"(<FOO presetName="Changed" uiMeterW="400"><PARAM id="tilt" value="5"/></FOO>)"},
        {"Doctype", R"(<?xml version="1.0"?><!DOCTYPE PARAMS [<!ENTITY t "5">]><PARAMS uiMeterW="400"><PARAM id="tilt" value="&t;"/></PARAMS>)"},
        {"Nested", juce::String::repeatedString ("<PARAMS>", 100000).toStdString()},
        {"Instruction", R"(<PARAMS uiMeterW="400"><?pi?>text<PARAM id="tilt" value="5"/></PARAMS>)"},
        {"Oversized", paddedTo (VarnelState::maxDocumentBytes + 1).toStdString()},
        {"Overlong", "<PARAMS uiMeterW=\"400\"><P\xC0\xAD"
                     "AM/><PARAM id=\"tilt\" value=\"5\"/></PARAMS>"},
        {"Crowded", crowded},
        {"Entities", entities},
        {"Pipe", {}}, // a FIFO without a writer, made below
        {"../escape", {}},
        {"sub/x", {}},
        {"~/outside", {}},
        {"/tmp/../outside", {}},
    };

    for (const auto& c : cases)
    {
        if (!c.content.empty())
        {
            // Writes the bytes unchanged, so sizes and invalid sequences reach the disk exactly as
            // given.
            ASSERT_TRUE (presetDir.getChildFile (juce::String (c.name) + ".xml").replaceWithData (c.content.data(), c.content.size()));
        }
    }

    // Opening a pipe for reading normally waits for a writer, so a loader that did not check the
    // file type would hang here.
    ASSERT_EQ (mkfifo (presetDir.getChildFile ("Pipe.xml").getFullPathName().toRawUTF8(), 0600), 0);
    // Exactly at the size limit, one byte less than "Oversized", so the two together fix where the
    // limit lies.
    ASSERT_TRUE (presetDir.getChildFile ("Largest.xml").replaceWithText (paddedTo (VarnelState::maxDocumentBytes)));

    // Set before the snapshot because the name is part of the saved state.
    presets.setCurrentName ("Kept");
    const auto before = saved (processor);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        presets.loadUser (c.name);
        // Compares the complete state with a single snapshot. No case may change anything, so a
        // leak in one also fails those after it; the first failure reported is the one to look at.
        EXPECT_EQ (saved (processor), before);
        EXPECT_EQ (presets.currentName(), "Kept");
    }

    // A file of the largest size read loads, so the cases above fail only by their fault.
    presets.loadUser ("Largest");
    EXPECT_EQ (plain (processor, "tilt"), 5.0f);
    EXPECT_EQ (processor.uiMeterW.load(), 400);
    EXPECT_EQ (presets.currentName(), "Largest");
}
} // namespace
