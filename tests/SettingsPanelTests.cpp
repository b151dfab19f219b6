/*
 * Checks the panel that stacks labelled rows and the tabbed component that shows one such panel at
 * a time. Rows are added through chained calls, and sizeToRows then gives the panel its size,
 * after which bounds and painting are examined. Controls and processor parameters are driven in
 * both directions to show that each follows the other. The tabs get one factory per page and call
 * it whenever a tab is shown, so pages are short-lived and pointers to an old one must not be
 * kept.
 */
#include "editor/SettingsPanel.h"
#include "editor/SettingsTabs.h"
#include "editor/ToggleSwitch.h"
#include "engine/PluginProcessor.h"
#include "style/Theme.h"

#include "support/ColourProbes.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// Also the base of SettingsTabsTest, whose pages are bound to this processor.
class SettingsPanelTest : public ::testing::Test
{
protected:
    // The value in the parameter's own units, not the 0 to 1 form: 120 for a range in dB, 1 for a
    // toggle that is on, the index for a choice.
    float plain (const char* id) const { return processor.apvts.getRawParameterValue (id)->load(); }

    juce::ScopedJuceInitialiser_GUI juceInit;
    TemporaryHome home;
    VarnelAudioProcessor processor;
};

using Rect = juce::Rectangle<int>;

TEST_F (SettingsPanelTest, RowsStackFromTwelvePixelsWithTheirLabelAndControlBounds)
{
    SettingsPanel panel (processor.apvts);
    panel.addSlider ("Tilt dB/oct", "tilt")
        .addSection ("Spectrum")
        .addToggle ("Freq color", "specFreqColor")
        .addChoice ("Reference", "specRefFactory", {"Off", "Pink", "Natural", "Master"})
        .addAction ("Clear ref", "Clear", [] {})
        .addNote ("short note", []
                  { return Theme::textDim; });
    // The bounds below are read only after this call, which fits the panel to the rows added so
    // far.
    panel.sizeToRows();

    EXPECT_EQ (panel.getWidth(), 272);
    // 12 pixels above and 12 below make the first 24, then one term per row in the order added:
    // 214 in all.
    EXPECT_EQ (panel.getHeight(), 24 + 34 + 30 + 34 + 34 + 34 + 24);

    // Labels run from x 12 to 142 and most controls from 142 to 260, which leaves a margin of 12
    // on both sides of the 272-pixel panel. An empty control rectangle stands for a row without a
    // control.
    struct Expected
    {
        Rect label, control;
    };

    // Row tops: 12, 46, 76, 110, 144, 178.
    const Expected expected[] {
        {{12, 12, 130, 28}, {142, 12, 118, 28}},    // slider
        {{12, 46 + 8, 248, 16}, {}},                // heading: bottom-aligned, 16 high
        {{12, 76, 130, 28}, {144, 76 + 4, 44, 20}}, // toggle: a 44 x 20 pill 4 below the row top
        {{12, 110, 130, 28}, {142, 110, 118, 28}},  // choice
        {{12, 144, 130, 28}, {142, 144, 118, 28}},  // action
        {{12, 178, 248, 18}, {}},                   // note: full width, its height less 6
    };

    const auto& rows = panel.getRows();
    // Guards the indexing of the expected table in the loop.
    ASSERT_EQ (rows.size(), (int) std::size (expected));

    for (int i = 0; i < rows.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (rows[i]->label->getBounds(), expected[i].label);
        EXPECT_EQ (rows[i]->control != nullptr ? rows[i]->control->getBounds() : Rect(), expected[i].control);
        EXPECT_TRUE (rows[i]->label->isVisible());
        EXPECT_EQ (rows[i]->label->getParentComponent(), &panel);
    }

    // Indices 1 and 5 are left out because the heading and the note have no control.
    EXPECT_NE (dynamic_cast<juce::Slider*> (rows[0]->control.get()), nullptr);
    EXPECT_NE (dynamic_cast<ToggleSwitch*> (rows[2]->control.get()), nullptr);
    EXPECT_NE (dynamic_cast<juce::ComboBox*> (rows[3]->control.get()), nullptr);
    EXPECT_NE (dynamic_cast<juce::TextButton*> (rows[4]->control.get()), nullptr);
}

TEST_F (SettingsPanelTest, NoteHeightFollowsTheEstimatedLinesOfFortyCodePoints)
{
    // 40 of these take 80 bytes yet must still fit on one line, which shows that characters are
    // counted and not bytes.
    const juce::String e = juce::String::charToString ((juce::juce_wchar) 0xe9); // two bytes in UTF-8

    // One line per started 40 characters, 24 pixels for the first and 14 for each further line. So
    // 41 characters give 38, 83 give three lines and 52, and 200 give five lines and 24 + 4 x 14 =
    // 80. Empty text still takes one line.
    const struct
    {
        juce::String text;
        int height;
    } cases[] {
        {"", 24},
        {juce::String::repeatedString ("x", 40), 24},
        {juce::String::repeatedString ("x", 41), 38},
        {juce::String::repeatedString ("x", 83), 52},
        {juce::String::repeatedString (e, 40), 24},
        {juce::String::repeatedString (e, 41), 38},
        {juce::String::repeatedString ("x", 200), 80},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text.length());
        EXPECT_EQ (SettingsPanel::noteHeight (c.text), c.height);

        SettingsPanel panel (processor.apvts);
        panel.addNote (c.text, []
                       { return Theme::red; });
        panel.sizeToRows();
        // The row in a real panel has to agree with the static estimate, plus the 24 pixels of
        // margin.
        EXPECT_EQ (panel.getHeight(), 24 + c.height);
    }
}

TEST_F (SettingsPanelTest, HeadingsAreUpperCaseDimAndBoldAndNotesKeepTheirColour)
{
    SettingsPanel panel (processor.apvts);
    // The colour comes as a callable, not as a fixed value.
    panel.addSection ("Header controls").addNote ("Note text", []
                                                  { return Theme::red; })
        .addToggle ("Dim", "dim");
    const auto& rows = panel.getRows();

    // The panel itself turns the heading into capitals; the toggle's label further down keeps its
    // case.
    EXPECT_EQ (rows[0]->label->getText(), "HEADER CONTROLS");
    EXPECT_EQ (rows[0]->label->findColour (juce::Label::textColourId), Theme::textDim);
    EXPECT_TRUE (rows[0]->label->getFont().isBold());
    EXPECT_FLOAT_EQ (rows[0]->label->getFont().getHeight(), 10.5f);
    EXPECT_TRUE (rows[0]->isSection);

    EXPECT_EQ (rows[1]->label->findColour (juce::Label::textColourId), Theme::red);
    EXPECT_EQ (rows[1]->label->getJustificationType(), juce::Justification::topLeft);
    EXPECT_TRUE (rows[1]->isNote);

    EXPECT_EQ (rows[2]->label->getText(), "Dim");
    EXPECT_EQ (rows[2]->label->findColour (juce::Label::textColourId), Theme::text);
    EXPECT_FLOAT_EQ (rows[2]->label->getFont().getHeight(), 12.5f);
    EXPECT_TRUE (rows[2]->isToggle);
}

TEST_F (SettingsPanelTest, HeadingRuleLiesOnePixelBelowItsTextAcrossThePanel)
{
    SettingsPanel panel (processor.apvts);
    panel.addSlider ("Tilt dB/oct", "tilt").addSection ("Spectrum").addSlider ("Range dB", "specRange");
    panel.sizeToRows();

    // A black ground under the panel gives every pixel a known start before the brightness is
    // compared.
    auto image = colourprobes::blankImage (panel.getWidth(), panel.getHeight());
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        // Painting the panel directly leaves out its child labels and controls, so no text or
        // slider can be mistaken for the rule.
        panel.paint (g);
    }

    // This gives 71. The heading's label covers y 54 to 69, which leaves one free pixel row at 70.
    const int ruleY = 12 + 34 + 25; // the heading row starts at 46
    // Compares with the pixel three rows higher, so the test needs no exact colour for either the
    // rule or the ground.
    const auto isRule = [&] (int x, int y)
    { return image.getPixelAt (x, y).getBrightness() > image.getPixelAt (x, y - 3).getBrightness() + 0.05f; };

    EXPECT_TRUE (isRule (12, ruleY));
    EXPECT_TRUE (isRule (136, ruleY));
    EXPECT_TRUE (isRule (259, ruleY));
    // The rule spans x 12 to 259, the same 248 pixels as the heading's label; 11 and 260 are the
    // first pixels outside it.
    EXPECT_FALSE (isRule (11, ruleY));
    EXPECT_FALSE (isRule (260, ruleY));
    EXPECT_FALSE (isRule (136, ruleY - 1));
    EXPECT_FALSE (isRule (136, ruleY + 1 + 3));
}

TEST_F (SettingsPanelTest, ControlsAndParametersFollowEachOtherBothWays)
{
    SettingsPanel panel (processor.apvts);
    panel.addSlider ("Range dB", "specRange").addToggle ("Freeze", "sgFreeze").addChoice ("Scale", "sgScale", {"Log", "Linear", "Mel"});
    const auto& rows = panel.getRows();
    // Casting to a reference throws on a wrong control type, so the test stops there and never
    // uses a null pointer.
    auto& slider = dynamic_cast<juce::Slider&> (*rows[0]->control);
    auto& toggle = dynamic_cast<juce::Button&> (*rows[1]->control);
    auto& combo = dynamic_cast<juce::ComboBox&> (*rows[2]->control);

    EXPECT_EQ (slider.getSliderStyle(), juce::Slider::LinearBar);
    // The slider was given no limits here; its range and its starting value of 90 come from the
    // parameter.
    EXPECT_DOUBLE_EQ (slider.getMinimum(), 48.0);
    EXPECT_DOUBLE_EQ (slider.getMaximum(), 132.0);
    EXPECT_DOUBLE_EQ (slider.getValue(), 90.0);

    slider.setValue (120.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plain ("specRange"), 120.0f);

    toggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plain ("sgFreeze"), 1.0f);

    combo.setSelectedId (3, juce::sendNotificationSync);
    // Item ids start at 1 and choice indices at 0, so id 3, "Mel", is stored as 2.
    EXPECT_FLOAT_EQ (plain ("sgScale"), 2.0f);

    // And back: a change made elsewhere (automation, a preset) moves the controls.
    const auto set = [this] (const char* id, float value)
    {
        auto* p = processor.apvts.getParameter (id);
        // The host call takes a normalised value, hence the conversion from the parameter's own
        // units.
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    };
    set ("specRange", 60.0f);
    set ("sgFreeze", 0.0f);
    set ("sgScale", 1.0f);

    // No message loop runs between the change and these checks, so the controls must have followed
    // within the call itself.
    EXPECT_DOUBLE_EQ (slider.getValue(), 60.0);
    EXPECT_FALSE (toggle.getToggleState());
    EXPECT_EQ (combo.getSelectedId(), 2);
}

TEST_F (SettingsPanelTest, ToggleSwitchTogglesOnClickAndActionRunsItsCallable)
{
    int clicks = 0;
    SettingsPanel panel (processor.apvts);
    panel.addToggle ("Dim", "dim").addAction ("Loudness stats", "Reset", [&clicks]
                                              { ++clicks; });
    const auto& rows = panel.getRows();

    auto& toggle = dynamic_cast<juce::Button&> (*rows[0]->control);
    // With this flag set, JUCE flips the state on a click without any handler.
    EXPECT_TRUE (toggle.getClickingTogglesState());

    auto& button = dynamic_cast<juce::TextButton&> (*rows[1]->control);
    EXPECT_EQ (button.getButtonText(), "Reset");
    button.onClick();
    EXPECT_EQ (clicks, 1);
}

//==============================================================================
std::unique_ptr<SettingsPanel> pageOfRows (VarnelAudioProcessor& p, int rows)
{
    // Each row is bound to the same parameter because only the number of rows matters: it tells
    // the pages apart and gives a height of 24 + 34 x rows.
    auto page = std::make_unique<SettingsPanel> (p.apvts);
    for (int i = 0; i < rows; ++i)
        page->addSlider ("Gain", "gonioGain");
    page->sizeToRows();
    return page;
}

class SettingsTabsTest : public SettingsPanelTest
{
protected:
    /** Five tabs whose pages have 1 ... 5 rows; counts the pages built per tab. */
    std::unique_ptr<SettingsTabs> makeTabs (int initial)
    {
        std::vector<SettingsTabs::PageFactory> factories;
        for (int i = 0; i < 5; ++i)
            factories.push_back ([this, i]
                                 {
                                     // Runs inside SettingsTabs each time it needs a page, so the
                                     // counters record every showing.
                                     ++built[(size_t) i];
                                     // The member is still null while the first component is being
                                     // constructed, so the flag stays false for the initial page.
                                     // Later it tells whether the previous page was still in place
                                     // when its successor was built.
                                     pageExistedWhileBuilding = tabs != nullptr && tabs->getPage() != nullptr;
                                     return pageOfRows (processor, i + 1); });

        return std::make_unique<SettingsTabs> (juce::StringArray {"SPEC", "SCOPE", "GONIO", "LEVELS", "MAIN"}, std::move (factories), initial);
    }

    std::vector<int> built = std::vector<int> (5, 0);
    bool pageExistedWhileBuilding = false;
    // Declared last and so destroyed first, while the counters its factories write to and the
    // processor its pages use still exist.
    std::unique_ptr<SettingsTabs> tabs;
};

TEST_F (SettingsTabsTest, TabStripIsOneSegmentedBarOverThePageAtTwentyFourThirtyEight)
{
    tabs = makeTabs (0);

    EXPECT_EQ (tabs->getWidth(), 320);
    EXPECT_EQ (tabs->getHeight(), 24 + 34 + 38);
    // The 272-pixel page is centred in 320, (320 - 272) / 2 = 24, and sits under the 38-pixel
    // strip.
    EXPECT_EQ (tabs->getPage()->getPosition(), juce::Point<int> (24, 38));

    // The strip has 320 - 2 x 8 = 304 pixels. A fifth is 60, and the remaining 4 go to the last
    // tab.
    const int widths[] {60, 60, 60, 60, 64};
    int x = 8;

    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE (i);
        auto* tab = tabs->getTab (i);
        EXPECT_EQ (tab->getBounds(), Rect (x, 5, widths[i], 28));
        // Only the outer ends of the bar stay unconnected, the first tab's left and the last tab's
        // right.
        EXPECT_EQ (tab->isConnectedOnLeft(), i > 0);
        EXPECT_EQ (tab->isConnectedOnRight(), i < 4);
        EXPECT_EQ (tab->getRadioGroupId(), 7001);
        EXPECT_EQ (tab->getToggleState(), i == 0);
        x += widths[i];
    }

    EXPECT_EQ (tabs->getTab (0)->getButtonText(), "SPEC");
    EXPECT_EQ (tabs->getTab (4)->getButtonText(), "MAIN");
}

TEST_F (SettingsTabsTest, TabIndexIsClampedToTheTabs)
{
    tabs = makeTabs (0);

    const struct
    {
        int requested, shown;
    } cases[] {{-1, 0}, {7, 4}, {2, 2}, {4, 4}, {-100, 0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.requested);
        tabs->showTab (c.requested);
        EXPECT_EQ (tabs->getCurrentTab(), c.shown);
        // Page i has i + 1 rows, so the count proves that the right factory ran.
        EXPECT_EQ (tabs->getPage()->getRows().size(), c.shown + 1);

        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (tabs->getTab (i)->getToggleState(), i == c.shown);
    }

    // The constructor clamps its initial index in the same way as showTab.
    EXPECT_EQ (makeTabs (9)->getCurrentTab(), 4);
}

TEST_F (SettingsTabsTest, EveryShowingBuildsThePageAfreshWhileTheOldOneStillExists)
{
    tabs = makeTabs (0);
    EXPECT_EQ (built, (std::vector<int> {1, 0, 0, 0, 0}));
    EXPECT_FALSE (pageExistedWhileBuilding);

    // A SafePointer turns null when its component is deleted, so it can be read after the page is
    // gone.
    juce::Component::SafePointer<SettingsPanel> first (tabs->getPage());
    tabs->getTab (3)->onClick(); // a click shows the tab
    EXPECT_EQ (tabs->getCurrentTab(), 3);
    EXPECT_TRUE (pageExistedWhileBuilding);
    // The old page lives through the building of the new one, but no longer than the switch
    // itself.
    EXPECT_EQ (first, nullptr);

    tabs->getTab (3)->onClick(); // the shown tab again: a new page
    // Two clicks on tab 3 built two pages; showing the current tab again is not skipped.
    EXPECT_EQ (built, (std::vector<int> {1, 0, 0, 2, 0}));

    // The component follows the page's size; it never gets narrower than 320.
    EXPECT_EQ (tabs->getHeight(), 24 + 4 * 34 + 38);
    EXPECT_EQ (tabs->getWidth(), 320);
    EXPECT_EQ (tabs->getPage()->getParentComponent(), tabs.get());
}

TEST_F (SettingsTabsTest, TabBoundsShareTheStripAndShrinkOnNarrowComponents)
{
    using B = std::vector<Rect>;
    // Each tab gets half of 320 - 16, which is 152, and the strip's 38 pixels less 5 above and
    // below.
    EXPECT_EQ (SettingsTabs::tabBounds (320, 164, 2), (B {{8, 5, 152, 28}, {160, 5, 152, 28}}));
    // A width of 10 is less than the two margins of 8, so the tabs get width 0 and not a negative
    // one. The height of 20 leaves 10 for them, and the 5 in the next case leaves 0.
    EXPECT_EQ (SettingsTabs::tabBounds (10, 20, 2), (B {{8, 5, 0, 10}, {8, 5, 0, 10}}));
    EXPECT_EQ (SettingsTabs::tabBounds (100, 5, 1), (B {{8, 5, 84, 0}}));
    EXPECT_EQ (SettingsTabs::pagePosition (320, 272), juce::Point<int> (24, 38));
    // A page wider than the component starts at x 0 and not at a negative position.
    EXPECT_EQ (SettingsTabs::pagePosition (200, 272), juce::Point<int> (0, 38));
}
} // namespace
