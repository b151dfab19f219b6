/*
 * Builds the settings pages on a real processor and compares them row by row with tables of
 * expected rows. A row's parameter is found by moving its control and seeing which value in the
 * processor changed, so the check covers the live binding and leaves the processor altered for the
 * rest of that test. Further tests look at the page heights, the items of the choice rows and the
 * callbacks behind the action buttons. The main page also depends on a MainState, whose flags
 * decide which groups of rows appear.
 */
#include "editor/SettingsPages.h"
#include "editor/ToggleSwitch.h"
#include "engine/PluginProcessor.h"
#include "style/Theme.h"

#include "support/SettingsRows.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
using namespace settingsrows;

// GoogleTest makes a new fixture for each test, so values moved by one test do not reach the next.
class SettingsPagesTest : public ::testing::Test
{
protected:
    // Normalised values keyed by parameter id. The cast below is dereferenced unchecked, so every
    // parameter of the processor has to be an AudioProcessorParameterWithID.
    std::map<juce::String, float> snapshot() const
    {
        std::map<juce::String, float> values;
        for (auto* p : processor.getParameters())
            values[dynamic_cast<juce::AudioProcessorParameterWithID*> (p)->paramID] = p->getValue();
        return values;
    }

    /** Moves the control to another value and returns the id of the one parameter that followed. */
    juce::String boundParameter (juce::Component& control) const
    {
        // Has to be taken before the control moves, as the result is the difference between two
        // snapshots.
        const auto before = snapshot();

        // Each branch picks a value that differs from the current one. A combo of 4 items goes
        // from id 4 to 1 and from id 2 to 4, which relies on ids running from 1 to the item count.
        // The notifications are synchronous so that the parameter has followed before the second
        // snapshot.
        if (auto* combo = dynamic_cast<juce::ComboBox*> (&control))
            combo->setSelectedId (combo->getSelectedId() == combo->getNumItems() ? 1 : combo->getNumItems(), juce::sendNotificationSync);
        else if (auto* slider = dynamic_cast<juce::Slider*> (&control))
            slider->setValue (slider->getValue() == slider->getMaximum() ? slider->getMinimum() : slider->getMaximum(), juce::sendNotificationSync);
        else if (auto* button = dynamic_cast<juce::Button*> (&control))
            button->setToggleState (!button->getToggleState(), juce::sendNotificationSync);

        juce::StringArray changed;
        for (const auto& [id, value] : snapshot())
            if (value != before.at (id))
                changed.add (id);

        // With no change or several, the text starts with "changed: ", so a failed comparison
        // against an id lists what moved, such as "changed: a,b".
        return changed.size() == 1 ? changed[0] : "changed: " + changed.joinIntoString (",");
    }

    // The flags are read first because headings and notes may have no control. Whatever matches
    // none of the known control types counts as an action.
    static Kind kindOf (const SettingsPanel::Row& row)
    {
        if (row.isSection)
            return Kind::heading;
        if (row.isNote)
            return Kind::note;
        if (dynamic_cast<ToggleSwitch*> (row.control.get()) != nullptr)
            return Kind::toggle;
        if (dynamic_cast<juce::ComboBox*> (row.control.get()) != nullptr)
            return Kind::choice;
        if (dynamic_cast<juce::Slider*> (row.control.get()) != nullptr)
            return Kind::slider;
        return Kind::action;
    }

    /** Checks the page's rows against the table: labels, kinds, bound parameters and button texts. */
    void expectRows (SettingsPanel& page, const Rows& expected) const
    {
        const auto& rows = page.getRows();
        // Stops this helper before the loop could index past the end of the expected table. The
        // calling test still goes on to its next statement.
        ASSERT_EQ (rows.size(), (int) expected.size());

        for (int i = 0; i < rows.size(); ++i)
        {
            const auto& row = *rows[i];
            const auto& want = expected[(size_t) i];
            SCOPED_TRACE (want.label);

            EXPECT_EQ (row.label->getText(), want.label);
            EXPECT_EQ (kindOf (row), want.kind);

            // An action row drives no parameter, so its target in the table holds the button's
            // text instead.
            if (want.kind == Kind::action)
            {
                EXPECT_EQ (dynamic_cast<juce::TextButton&> (*row.control).getButtonText(), want.target);
            }
            else if (row.control != nullptr)
            {
                // Headings and notes without a control skip this check, and their target is not
                // compared. The moved value stays in the processor for pages built later in the
                // test.
                EXPECT_EQ (boundParameter (*row.control), want.target);
            }
        }
    }

    // Members are built from top to bottom and destroyed in reverse, so JUCE is running before the
    // processor exists and until it is gone.
    juce::ScopedJuceInitialiser_GUI juceInit;
    TemporaryHome home;
    VarnelAudioProcessor processor;
    // Only ActionRowsCallTheirActions fills these in; the other tests read the buttons' texts but
    // do not click them.
    SettingsPages::Actions actions;
};

TEST_F (SettingsPagesTest, EachPageHasItsRowsInOrderBoundToTheirParameters)
{
    expectRows (*SettingsPages::specPage (processor.apvts, actions), specRows);
    expectRows (*SettingsPages::scopePage (processor.apvts), scopeRows);
    expectRows (*SettingsPages::gonioPage (processor.apvts), gonioRows);
    expectRows (*SettingsPages::levelsPage (processor.apvts), levelsRows);

    // In its default state the main page has the look rows alone.
    SettingsPages::MainState full;
    expectRows (*SettingsPages::mainPage (processor.apvts, full, actions), lookRows);
}

TEST_F (SettingsPagesTest, CompactMainPageOffersTheHeadersControls)
{
    SettingsPages::MainState state;
    state.headerControls = true;
    state.presetName = "Mix Bus";

    expectRows (*SettingsPages::mainPage (processor.apvts, state, actions), concat ({lookRows, headerStart, outputRows, headerEnd}));

    // While capture is active a note stands where the output rows were, and the offered flag adds
    // the system audio row at the end.
    state.systemAudioActive = true;
    state.systemAudioOffered = true;
    const auto page = SettingsPages::mainPage (processor.apvts, state, actions);
    expectRows (*page, concat ({lookRows, headerStart, noteRow, headerEnd, systemRow (true)}));

    // Index 6 is the note that replaced the output rows. Its height of 52 means three estimated
    // lines: 24 for the first and 14 for each further one.
    const auto& note = *page->getRows()[6];
    EXPECT_EQ (note.label->findColour (juce::Label::textColourId), Theme::textDim);
    EXPECT_EQ (note.height, 52);

    // Offered but inactive: the output rows return and the system audio row stays, now in its off
    // form.
    state.systemAudioActive = false;
    expectRows (*SettingsPages::mainPage (processor.apvts, state, actions),
                concat ({lookRows, headerStart, outputRows, headerEnd, systemRow (false)}));
}

TEST_F (SettingsPagesTest, SingleViewPagesHoldTheirGroupsBoundToTheirParameters)
{
    using Editions::SpectrumPageRows;

    // The third argument narrows the page to one group; the first test leaves it out and gets the
    // full table.
    expectRows (*SettingsPages::specPage (processor.apvts, actions, SpectrumPageRows::spectrum), spectrumRows);
    expectRows (*SettingsPages::specPage (processor.apvts, actions, SpectrumPageRows::spectrogram), spectrogramRows);

    // A single-view window's MAIN page: the header's controls always, without
    // the preset row; Levels keeps the loudness rows.
    SettingsPages::MainState state;
    state.headerControls = true;
    state.presetRow = false;
    state.systemAudioOffered = true;

    // The loudness rows appear although the flag was not set here, so it is on by default.
    expectRows (*SettingsPages::mainPage (processor.apvts, state, actions), concat ({lookRows, headerStart, outputRows, headerRows, loudnessRows, systemRow (false)}));

    state.loudnessRows = false;
    expectRows (*SettingsPages::mainPage (processor.apvts, state, actions), concat ({lookRows, headerStart, outputRows, headerRows, systemRow (false)}));
}

TEST_F (SettingsPagesTest, SystemAudioRowSaysWhatTheSwitchedOnCaptureIsMissing)
{
    using Reception = SystemAudioCapture::Reception;
    const auto note = [] (const juce::String& text)
    { return Rows {{Kind::note, text, {}}}; };

    // The first case passes noServer with capture off and expects no note: the reception matters
    // only while capture is active.
    const struct
    {
        const char* what;
        bool active;
        Reception heard;
        Rows system;
    } cases[] {
        {"capture off", false, Reception::noServer, systemRow (false)},
        {"receiving", true, Reception::receiving, systemRow (true)},
        {"no server", true, Reception::noServer, concat ({systemRow (true), note (SettingsPages::noServerNote)})},
        {"no output", true, Reception::noOutput, concat ({systemRow (true), note (SettingsPages::noOutputNote)})},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SettingsPages::MainState state;
        state.headerControls = true;
        state.presetRow = false;
        state.loudnessRows = false;
        state.systemAudioOffered = true;
        state.systemAudioActive = c.active;
        state.systemAudioReception = c.heard;

        const auto page = SettingsPages::mainPage (processor.apvts, state, actions);
        expectRows (*page, concat ({lookRows, headerStart, c.active ? noteRow : outputRows, headerRows, c.system}));

        // Two lines in the text colour, which reads more than the dim notes.
        const auto& last = *page->getRows().getLast();
        // True for the last two cases only; the first two end with the system audio row.
        if (last.isNote)
        {
            EXPECT_EQ (last.label->findColour (juce::Label::textColourId), Theme::text);
            // Two estimated lines: 24 + 14.
            EXPECT_EQ (last.height, 38);
        }
    }
}

TEST_F (SettingsPagesTest, PageSizes)
{
    // The three flags give the variants of the main page; everything else keeps its default.
    const auto main = [this] (bool compact, bool active, bool offered)
    {
        SettingsPages::MainState state;
        state.headerControls = compact;
        state.systemAudioActive = active;
        state.systemAudioOffered = offered;
        return SettingsPages::mainPage (processor.apvts, state, actions);
    };

    // The heights contain 12 pixels above and below the rows. Switching capture on takes 16 off
    // the compact page, 462 to 446, because a 52-pixel note replaces 68 pixels of output rows. The
    // system audio row adds 34, as in 462 to 496.
    const struct
    {
        const char* name;
        std::unique_ptr<SettingsPanel> page;
        int height;
    } cases[] {
        {"SPEC", SettingsPages::specPage (processor.apvts, actions), 730},
        {"SCOPE", SettingsPages::scopePage (processor.apvts), 364},
        {"GONIO", SettingsPages::gonioPage (processor.apvts), 262},
        {"LEVELS", SettingsPages::levelsPage (processor.apvts), 126},
        {"MAIN", main (false, false, true), 160},
        {"MAIN compact", main (true, false, false), 462},
        {"MAIN compact, capture on", main (true, true, false), 446},
        {"MAIN compact, system audio row", main (true, false, true), 496},
        {"MAIN compact, system audio row, capture on", main (true, true, true), 480},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.page->getWidth(), 272);
        EXPECT_EQ (c.page->getHeight(), c.height);
    }
}

TEST_F (SettingsPagesTest, EveryChoiceRowListsExactlyItsParametersChoices)
{
    SettingsPages::MainState state;
    // Without the header's controls the main page would lack some of the choice rows counted
    // below.
    state.headerControls = true;

    std::vector<std::unique_ptr<SettingsPanel>> pages;
    pages.push_back (SettingsPages::specPage (processor.apvts, actions));
    pages.push_back (SettingsPages::scopePage (processor.apvts));
    pages.push_back (SettingsPages::gonioPage (processor.apvts));
    pages.push_back (SettingsPages::levelsPage (processor.apvts));
    pages.push_back (SettingsPages::mainPage (processor.apvts, state, actions));

    int choiceRows = 0;

    for (auto& page : pages)
        for (auto* row : page->getRows())
            if (auto* combo = dynamic_cast<juce::ComboBox*> (row->control.get()))
            {
                SCOPED_TRACE (row->label->getText());
                ++choiceRows;

                // If the combo moved no parameter, or several, the returned text is no valid id
                // and the pointer is null, which the assertion catches.
                auto* parameter = dynamic_cast<juce::AudioParameterChoice*> (processor.apvts.getParameter (boundParameter (*combo)));
                ASSERT_NE (parameter, nullptr);

                juce::StringArray items;
                for (int i = 0; i < combo->getNumItems(); ++i)
                {
                    items.add (combo->getItemText (i));
                    // Ids are the choice index plus one, the numbering boundParameter counts on.
                    EXPECT_EQ (combo->getItemId (i), i + 1);
                }

                EXPECT_EQ (items, parameter->choices);
            }

    // Spec, scope, gonio, levels and main in that order. The total keeps the test from passing
    // when the loop finds too few combos.
    EXPECT_EQ (choiceRows, 4 + 2 + 2 + 1 + 4);
}

TEST_F (SettingsPagesTest, ChoosingK14OnTheLevelsPageSetsScaleIndexTwo)
{
    const auto page = SettingsPages::levelsPage (processor.apvts);
    auto& scale = dynamic_cast<juce::ComboBox&> (*page->getRows()[0]->control);

    // Confirms what index 2 stands for before selecting it.
    ASSERT_EQ (scale.getItemText (2), "K-14");
    scale.setSelectedItemIndex (2, juce::sendNotificationSync);

    // The raw value of a choice parameter is its index as a float.
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("meterScale")->load(), 2.0f);
}

TEST_F (SettingsPagesTest, ActionRowsCallTheirActions)
{
    std::vector<std::string> calls;
    // Makes a callback that appends its own copy of the name to the shared list, so the list shows
    // both which actions ran and in what order.
    const auto record = [&calls] (std::string name)
    { return [&calls, name]
      { calls.push_back (name); }; };

    actions.captureReference = record ("capture");
    actions.clearReference = record ("clear");
    actions.pickFlatColour = record ("pick");
    actions.resetLoudnessStats = record ("reset");
    actions.showPresetMenu = record ("preset");
    actions.toggleSystemAudio = record ("system");

    SettingsPages::MainState state;
    state.headerControls = true;
    state.systemAudioOffered = true;

    const auto clickAll = [] (SettingsPanel& page)
    {
        // Calls the callback directly, without a mouse event. An empty onClick would throw and
        // fail the test.
        for (auto* row : page.getRows())
            if (auto* button = dynamic_cast<juce::TextButton*> (row->control.get()))
                button->onClick();
    };

    clickAll (*SettingsPages::specPage (processor.apvts, actions));
    clickAll (*SettingsPages::mainPage (processor.apvts, state, actions));

    // The spec page is clicked before the main page, each from top to bottom, so this also fixes
    // the order of the buttons and that each one ran exactly once.
    EXPECT_EQ (calls, (std::vector<std::string> {"capture", "clear", "pick", "reset", "preset", "system"}));
}
} // namespace
