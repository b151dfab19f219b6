/*
 * Runs the preset menu against a real processor and a presets folder under a temporary home. The
 * tests fill the lists, save under typed names and feed menu ids back in, then look at the
 * parameters, the current name and the files on disk. Saving and loading share one processor, so a
 * test stores a value, moves the parameter away and reads the stored value back after loading. The
 * dialog tests add a real modal window, driven by key presses and clicks, and must run the message
 * loop before they can see the result.
 */
#include "editor/PresetMenu.h"
#include "engine/PluginProcessor.h"
#include "engine/PresetManager.h"

#include "support/DesktopWindows.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <optional>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
using Items = std::vector<std::pair<int, juce::String>>;

// Flattens a menu into id and text pairs in menu order, so a single comparison checks ids, texts
// and order together. Separators are dropped, so these tests do not pin down where they stand.
Items itemsOf (const juce::PopupMenu& menu)
{
    Items items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (!it.getItem().isSeparator)
            items.emplace_back (it.getItem().itemID, it.getItem().text);
    return items;
}

// Numbers the manager's own names from 1 in their stored order, which makes "Mastering" id 3 and
// "DJ / Club" id 11.
Items factoryItems()
{
    Items items;
    int id = 1;
    for (const auto* name : PresetManager::factoryPresetNames)
        items.emplace_back (id++, name);
    return items;
}

class PresetMenuTest : public ::testing::Test
{
protected:
    // Gives the value in the parameter's own units rather than the normalised 0 to 1. The id has
    // to exist, since the pointer is dereferenced unchecked.
    float plain (const char* id) const { return processor.apvts.getRawParameterValue (id)->load(); }

    void setPlain (const char* id, float value)
    {
        // The host-facing setter takes a normalised value, so the plain one is converted first.
        auto* p = processor.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    /** Every .xml file under the temporary home. */
    juce::Array<juce::File> xmlFilesInHome() const
    {
        return home.folder.findChildFiles (juce::File::findFiles, true, "*.xml");
    }

    // Declaration order matters: JUCE has to be running before the processor exists, and the
    // manager holds on to the processor. Destruction goes the other way round, so JUCE shuts down
    // last.
    juce::ScopedJuceInitialiser_GUI juceInit;
    TemporaryHome home;
    VarnelAudioProcessor processor;
    PresetManager presets {processor};
    // Spelled out here instead of asked from the manager, so a change of location in the manager
    // makes the tests fail.
    const juce::File presetDir = home.folder.getChildFile (".config/Morvel Media/Varnel/Presets");
};

TEST_F (PresetMenuTest, BoxListsFactoryThenUserPresetsThenSaveWithTheSharedIds)
{
    juce::ComboBox box;
    // An entry from an earlier filling. The comparison below covers the whole box, so fillBox has
    // to clear it.
    box.addItem ("stale", 42);

    PresetMenu::fillBox (box, {"alpha", "Beta"});
    auto expected = factoryItems();
    // User presets take ids from 100 in list order, so index 0 is 100 and index 1 is 101.
    expected.emplace_back (100, "alpha");
    expected.emplace_back (101, "Beta");
    expected.emplace_back (9999, "Save current...");
    EXPECT_EQ (itemsOf (*box.getRootMenu()), expected);

    PresetMenu::fillBox (box, {});
    expected = factoryItems();
    expected.emplace_back (9999, "Save current...");
    EXPECT_EQ (itemsOf (*box.getRootMenu()), expected);
    // Id 0 means that nothing is selected in a JUCE combo box, so refilling picks no entry.
    EXPECT_EQ (box.getSelectedId(), 0);

    // The popup holds the same presets without the save entry.
    expected = factoryItems();
    expected.emplace_back (100, "alpha");
    EXPECT_EQ (itemsOf (PresetMenu::popup ({"alpha"})), expected);
    EXPECT_EQ (itemsOf (PresetMenu::popup ({})), factoryItems());
}

TEST_F (PresetMenuTest, SavedNamesBecomeFileNamesInsideThePresetsFolder)
{
    // Outer white space is trimmed, and separators, quotes and control characters are removed
    // rather than replaced: "A/B" becomes "AB", and the tab in the fourth row vanishes without
    // leaving a space. Inner spaces and trailing dots stay.
    const struct
    {
        juce::String typed;
        PresetMenu::SaveResult result;
        juce::String name; // the file name without extension, and the current name after saving
    } cases[] {
        {"  Mix Bus  ", PresetMenu::SaveResult::saved, "Mix Bus"},
        {"A/B", PresetMenu::SaveResult::saved, "AB"},
        {"back\\slash: \"quoted\"", PresetMenu::SaveResult::saved, "backslash quoted"},
        {"Tab\tand bell\a ", PresetMenu::SaveResult::saved, "Taband bell"},
        {"Dots..", PresetMenu::SaveResult::saved, "Dots.."},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        EXPECT_EQ (PresetMenu::save (presets, processor, c.typed), c.result);
        EXPECT_TRUE (presetDir.getChildFile (c.name + ".xml").existsAsFile());
        EXPECT_EQ (presets.currentName(), c.name);
    }

    // The whole home is searched, so a file written outside the presets folder would raise the
    // count above the five cases.
    EXPECT_EQ (xmlFilesInHome().size(), (int) std::size (cases));
}

TEST_F (PresetMenuTest, BlankIllegalAndEscapingNamesSaveNothing)
{
    // Blank means that nothing but white space was typed. Rejected means that there was something,
    // but either no usable character remains or the name begins with a tilde.
    const struct
    {
        juce::String typed;
        PresetMenu::SaveResult result;
    } cases[] {
        {"", PresetMenu::SaveResult::blank},
        {"   \t ", PresetMenu::SaveResult::blank},
        {"?", PresetMenu::SaveResult::rejected},
        {"/", PresetMenu::SaveResult::rejected},
        {" ?/ ", PresetMenu::SaveResult::rejected},
        {"\x01\x02", PresetMenu::SaveResult::rejected},
        {"~", PresetMenu::SaveResult::rejected},
        {"~/evil", PresetMenu::SaveResult::rejected},
        {"~root", PresetMenu::SaveResult::rejected},
    };

    // Differs from "Default", so a refused save that reset the name would be noticed.
    presets.setCurrentName ("Before");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        EXPECT_EQ (PresetMenu::save (presets, processor, c.typed), c.result);
        EXPECT_EQ (presets.currentName(), "Before");
    }

    EXPECT_TRUE (xmlFilesInHome().isEmpty());
    EXPECT_TRUE (presets.userNames().isEmpty());
}

TEST_F (PresetMenuTest, SavedPresetHoldsTheStateAndLayoutAndLoadsBack)
{
    setPlain ("tilt", 4.5f);
    setPlain ("meterScale", 2.0f);
    setPlain ("sgFreeze", 1.0f);
    // The layout values differ from those the Default preset sets (0.56, 0.6, 0.5 and 264), so
    // finding them after the reload shows that they came from the file.
    processor.uiFracSpec = 0.7f;
    processor.uiFracScope = 0.3f;
    processor.uiFracSg = 0.25f;
    processor.uiMeterW = 400;

    // Neighbours for the listing: "Mix Bus" belongs between them only if case is ignored, as its
    // capital would otherwise put it first.
    ASSERT_TRUE (presetDir.getChildFile ("alpha.xml").replaceWithText ("<PARAMS/>"));
    ASSERT_TRUE (presetDir.getChildFile ("zeta.xml").replaceWithText ("<PARAMS/>"));
    ASSERT_EQ (PresetMenu::save (presets, processor, "Mix Bus"), PresetMenu::SaveResult::saved);
    EXPECT_EQ (presets.userNames(), (juce::StringArray {"alpha", "Mix Bus", "zeta"}));

    const auto xml = juce::parseXML (presetDir.getChildFile ("Mix Bus.xml"));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMS");
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Mix Bus");
    EXPECT_EQ (xml->getIntAttribute ("stateSchema"), 2);
    EXPECT_NEAR (xml->getDoubleAttribute ("uiFracSpec"), 0.7, 1e-6);
    EXPECT_NEAR (xml->getDoubleAttribute ("uiFracScope"), 0.3, 1e-6);
    EXPECT_NEAR (xml->getDoubleAttribute ("uiFracSg"), 0.25, 1e-6);
    EXPECT_EQ (xml->getStringAttribute ("uiMeterW"), "400");
    // The saved state has as many child elements as the processor has parameters, those at their
    // defaults included.
    EXPECT_EQ (xml->getNumChildElements(), processor.getParameters().size());

    // Moves the live values away first; otherwise the load could pass by finding them still in
    // place.
    presets.applyFactory ("Default");
    ASSERT_FLOAT_EQ (plain ("tilt"), 2.0f);

    presets.loadUser ("Mix Bus");
    EXPECT_FLOAT_EQ (plain ("tilt"), 4.5f);
    EXPECT_FLOAT_EQ (plain ("meterScale"), 2.0f);
    EXPECT_FLOAT_EQ (plain ("sgFreeze"), 1.0f);
    EXPECT_FLOAT_EQ (processor.uiFracSpec, 0.7f);
    EXPECT_FLOAT_EQ (processor.uiFracScope, 0.3f);
    EXPECT_FLOAT_EQ (processor.uiFracSg, 0.25f);
    EXPECT_EQ (processor.uiMeterW.load(), 400);
    EXPECT_EQ (presets.currentName(), "Mix Bus");

    // Saving the name again replaces the file.
    setPlain ("tilt", 1.0f);
    ASSERT_EQ (PresetMenu::save (presets, processor, "Mix Bus"), PresetMenu::SaveResult::saved);
    // A third value tells the outcomes apart: 1.0 means the new file was loaded, 4.5 the old one,
    // and 3.0 that nothing was loaded.
    setPlain ("tilt", 3.0f);
    presets.loadUser ("Mix Bus");
    EXPECT_FLOAT_EQ (plain ("tilt"), 1.0f);
}

TEST_F (PresetMenuTest, UnwritableFolderNamesThePresetDefault)
{
    const bool root = geteuid() == 0;

    const struct
    {
        const char* name;
        // Returns whether the obstacle was really set up, so a folder that stayed writable stops
        // the test at the assertion.
        bool (*makeUnwritable) (const juce::File&);
        bool needsUnprivileged;
    } cases[] {
        {"read-only folder", [] (const juce::File& dir)
         { return dir.setReadOnly (true); },
         true},
        {"a file where the folder should be", [] (const juce::File& dir)
         { return dir.deleteRecursively() && dir.replaceWithText ("not a folder"); },
         false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        if (c.needsUnprivileged && root)
            continue; // permissions do not stop the superuser

        // Starts each case from an empty folder. The call removes a plain file too, so a case may
        // follow the one that puts a file in the folder's place.
        presetDir.deleteRecursively();
        ASSERT_TRUE (presetDir.createDirectory());
        presets.setCurrentName ("Before");
        ASSERT_TRUE (c.makeUnwritable (presetDir));

        EXPECT_EQ (PresetMenu::save (presets, processor, "Mix Bus"), PresetMenu::SaveResult::failed);
        // A failed write resets the name to "Default", unlike a blank or rejected name, which
        // leaves the current one alone.
        EXPECT_EQ (presets.currentName(), "Default");
        EXPECT_FALSE (presetDir.getChildFile ("Mix Bus.xml").exists());

        // Restores write permission so that the folder can be changed and removed again.
        presetDir.setReadOnly (false);
    }
}

TEST_F (PresetMenuTest, BoxChoicesApplyFactoryAndUserPresetsOrAskToSave)
{
    using Choice = PresetMenu::BoxChoice;
    // "mine" stores a tilt of 1.0, which stands out against the 6.0 set before each choice.
    setPlain ("tilt", 1.0f);
    ASSERT_EQ (PresetMenu::save (presets, processor, "mine"), PresetMenu::SaveResult::saved);

    // The rows depend on their order, as a choice that changes nothing keeps the name left by the
    // row before. Id and text both count: 5 is a factory id, yet an unknown text with it does
    // nothing. A user id reports applied even when its file is missing, with name and tilt
    // unchanged.
    const struct
    {
        int id;
        juce::String text;
        Choice choice;
        juce::String currentAfter;
        float tiltAfter;
    } cases[] {
        {9999, "Save current...", Choice::save, "mine", 6.0f},
        {0, {}, Choice::nothing, "mine", 6.0f},
        {-1, "Mastering", Choice::nothing, "mine", 6.0f},
        {5, "Not a preset", Choice::nothing, "mine", 6.0f},
        {3, "Mastering", Choice::applied, "Mastering", 4.5f},
        {3, "Mastering", Choice::applied, "Mastering", 4.5f}, // the same preset again applies again
        {100, "mine", Choice::applied, "mine", 1.0f},
        {101, "missing", Choice::applied, "mine", 6.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        setPlain ("tilt", 6.0f);
        EXPECT_EQ (PresetMenu::applyBoxChoice (presets, c.id, c.text), c.choice);
        EXPECT_EQ (presets.currentName(), c.currentAfter);
        EXPECT_FLOAT_EQ (plain ("tilt"), c.tiltAfter);
    }
}

TEST_F (PresetMenuTest, PopupChoicesResolveUserItemsAgainstAFreshListing)
{
    ASSERT_EQ (PresetMenu::save (presets, processor, "b"), PresetMenu::SaveResult::saved);
    const auto menu = PresetMenu::popup (presets.userNames()); // "b" is item 100

    setPlain ("tilt", 5.0f);
    // "a" sorts before "b", so a fresh listing now gives 100 to "a" and 101 to "b", while the menu
    // built above still shows "b" at 100.
    ASSERT_EQ (PresetMenu::save (presets, processor, "a"), PresetMenu::SaveResult::saved);
    setPlain ("tilt", 6.0f);
    presets.setCurrentName ("x");

    // Ids without a preset change nothing: 0 is a dismissed menu, 12 lies just past the eleven
    // factory presets and 102 just past the two user presets.
    PresetMenu::applyPopupChoice (presets, 0);
    PresetMenu::applyPopupChoice (presets, 12);
    PresetMenu::applyPopupChoice (presets, 102);
    EXPECT_EQ (presets.currentName(), "x");

    PresetMenu::applyPopupChoice (presets, 100); // now "a", the first of the folder
    EXPECT_EQ (presets.currentName(), "a");
    EXPECT_FLOAT_EQ (plain ("tilt"), 5.0f);

    PresetMenu::applyPopupChoice (presets, 11);
    EXPECT_EQ (presets.currentName(), "DJ / Club");
    EXPECT_FLOAT_EQ (plain ("tilt"), 3.5f);
}

class SaveDialogTest : public PresetMenuTest
{
protected:
    SaveDialogTest() { desktopwindows::allowWithoutWindowManager(); }

    // The dialog is modal but does not block, so the call returns and the window is then found as
    // the current modal component. The result is null if no alert window is open. The callback
    // writes into the fixture, which therefore has to outlive the dialog.
    juce::AlertWindow* openDialog()
    {
        PresetMenu::showSaveDialog ([this] (const juce::String& typed)
                                    { saved = typed; });
        return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    }

    // Finds a button by its visible text among the direct children, or gives null.
    static juce::TextButton* button (juce::AlertWindow& dialog, const juce::String& text)
    {
        for (auto* child : dialog.getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == text)
                return b;
        return nullptr;
    }

    static juce::StringArray buttonsOf (juce::AlertWindow& dialog)
    {
        juce::StringArray texts;
        for (auto* child : dialog.getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*> (child))
                texts.add (b->getButtonText());
        return texts;
    }

    // Hands the key straight to the dialog, so the test does not depend on keyboard focus. True
    // means that the dialog used the key.
    static bool press (juce::Component& dialog, int keyCode)
    {
        return dialog.keyPressed (juce::KeyPress (keyCode));
    }

    /** Runs the message loop until the dialog has gone. */
    static bool waitUntilClosed()
    {
        // Gives up after 100 turns of 20 ms, about two seconds, so a dialog that never closes
        // fails the test instead of hanging it.
        for (int i = 0; i < 100 && juce::Component::getCurrentlyModalComponent() != nullptr; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        // One more turn lets messages still queued at closing run before the caller checks the
        // result.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        return juce::Component::getCurrentlyModalComponent() == nullptr;
    }

    // Empty until the callback runs, which keeps "never called" apart from "called with an empty
    // text".
    std::optional<juce::String> saved;
};

TEST_F (SaveDialogTest, DialogAsksForANameAndHandsItOnAfterSave)
{
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Save Preset");
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "My Preset");
    EXPECT_EQ (buttonsOf (*dialog), (juce::StringArray {"Save", "Cancel"}));

    // The spaces have to come through untouched: the dialog hands on the raw text, and trimming
    // belongs to the save step.
    dialog->getTextEditor ("name")->setText ("  Mix Bus  ");
    EXPECT_TRUE (press (*dialog, juce::KeyPress::returnKey));

    ASSERT_TRUE (waitUntilClosed());
    EXPECT_EQ (saved, juce::String ("  Mix Bus  "));
}

TEST_F (SaveDialogTest, CancelAndEscapeHandNothingOn)
{
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_TRUE (press (*dialog, juce::KeyPress::escapeKey));
    ASSERT_TRUE (waitUntilClosed());

    dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    ASSERT_NE (button (*dialog, "Cancel"), nullptr);
    // triggerClick only posts the click, so the button acts once the message loop runs.
    button (*dialog, "Cancel")->triggerClick();
    ASSERT_TRUE (waitUntilClosed());

    // Checked after both ways of closing, so a callback from either would show.
    EXPECT_FALSE (saved.has_value());
}
} // namespace
