/*
 * Checks the quick guide's wording, which depends on the edition, and the read-only text panel
 * that shows it. The tests take the whole text from the guide's editor and look for exact
 * fragments, line breaks included, so rewording the guide means changing the matching fragment
 * here.
 */
#include "editor/HelpPanel.h"

#include <gtest/gtest.h>

namespace
{
class HelpPanelTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juceInit;
};

// Spelled in capitals as in the guide, since the search is case-sensitive. The first is the title,
// which the loop skips because no line stands above it.
const char* const headings[] = {"VARNEL - QUICK GUIDE", "SPECTRUM", "REFERENCE CURVE", "SPECTROGRAM", "OSCILLOSCOPE", "GONIOMETER",
                                "LEVELS & LOUDNESS", "SYSTEM AUDIO (STANDALONE)", "FOCUS / GAIN / DIM", "CHANNEL / PRESETS / THEMES"};
} // namespace

TEST_F (HelpPanelTest, HeadingsAreSeparatedByOneBlankLine)
{
    const auto guide = HelpPanel::createQuickGuide (Edition::Suite);
    const auto text = guide->editor.getText();

    EXPECT_TRUE (text.startsWith ("VARNEL - QUICK GUIDE\nAn all-in-one analyzer:"));
    EXPECT_TRUE (text.endsWith ("each view's options on its own tab.\n"));
    // Three line breaks in a row would be two blank lines. This sets the upper limit, the loop
    // below the lower one.
    EXPECT_FALSE (text.contains ("\n\n\n"));

    for (const char* heading : headings)
    {
        if (juce::String (heading) == headings[0])
            continue;

        // Finds the break that ends the line above the heading; a second break just before it
        // means that line is empty. In "x\n\nSPECTRUM\n" the match is at 2 and text[1] is a break.
        // Requiring more than 0 catches a missing heading, which gives -1, and keeps at - 1 in
        // range.
        const auto at = text.indexOf (juce::String ("\n") + heading + "\n");
        ASSERT_GT (at, 0) << heading;
        EXPECT_EQ (text[at - 1], '\n') << heading << " has no blank line above it";
    }

    EXPECT_TRUE (text.contains ("\n- Hover anywhere to read the exact Hz / dB / musical note.\n\nREFERENCE CURVE\n"));
}

TEST_F (HelpPanelTest, GuideDescribesTheOneGearInTheHeader)
{
    // The guide is a temporary that is gone after this statement; getText returns a String of its
    // own.
    const auto text = HelpPanel::createQuickGuide (Edition::Suite)->editor.getText();

    // There is one gear, in the header, with a tab per view and MAIN.
    EXPECT_TRUE (text.contains ("The gear in the header opens the settings, one tab per view and MAIN."));
    EXPECT_TRUE (text.contains ("\nSPECTROGRAM\nTurn on in the gear's SPEC tab. "));
    EXPECT_TRUE (text.contains ("\n- Gear: theme + flat color on the MAIN tab; each view's options on its own tab.\n"));

    for (auto* untrue : {"Every panel has a gear", "panel's gear", "Spectrum gear", "Target (header)", "loudness target, reset"})
        EXPECT_FALSE (text.contains (untrue)) << untrue;
}

TEST_F (HelpPanelTest, GuideSaysWhereEachWindowOffersTheLoudnessTarget)
{
    // The Suite's full window has the Target box in its meter and no Target row
    // on MAIN, its compact strip only the row; the Levels window has both. The
    // other windows measure no loudness, so their guide names no target.
    const struct
    {
        Edition edition;
        // The complete row with its line break, or null where the guide must not mention a target.
        const char* line;
    } cases[] {
        {Edition::Suite, "- Target (the meter's Target box; in the compact strip, the gear's MAIN tab): pick a platform (Spotify -14, etc.) - bars go red when over.\n"},
        {Edition::Levels, "- Target (the meter's Target box, or the gear's MAIN tab): pick a platform (Spotify -14, etc.) - bars go red when over.\n"},
        {Edition::Spectrum, nullptr},
        {Edition::Gonio, nullptr},
        {Edition::Spectrogram, nullptr},
        {Edition::Scope, nullptr},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (Editions::facts (c.edition).name);
        const auto text = HelpPanel::createQuickGuide (c.edition)->editor.getText();
        // Joins the row to its neighbours, which checks its place as well as its words. For a null
        // line the neighbours must follow each other directly, so not even a blank row may remain.
        const auto around = [&] (const char* line)
        { return "\n- TP: True Peak (dBTP). LRA: loudness range. PLR/PSR: peak-to-loudness ratios.\n" + juce::String (line) + "- Scale: Normal"; };

        EXPECT_TRUE (text.contains (around (c.line != nullptr ? c.line : "")));
        EXPECT_EQ (text.contains ("Target"), c.line != nullptr);
        EXPECT_FALSE (text.contains ("the meter's box, or the gear's MAIN tab"));
    }
}

TEST_F (HelpPanelTest, GuideOpensAtItsStartAndCannotBeEdited)
{
    auto guide = HelpPanel::createQuickGuide (Edition::Levels);
    auto& editor = guide->editor;
    const auto before = editor.getText();

    EXPECT_EQ (guide->getWidth(), 540);
    EXPECT_EQ (guide->getHeight(), 520);
    // Margins of 14 at the sides and 12 above and below: 540 - 28 = 512 and 520 - 24 = 496.
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (14, 12, 512, 496));
    EXPECT_EQ (editor.getCaretPosition(), 0);
    EXPECT_TRUE (editor.isReadOnly());
    EXPECT_FALSE (editor.isCaretVisible());
    EXPECT_TRUE (editor.isMultiLine());

    // False means the editor did not consume the key, which leaves it for the components around
    // it.
    EXPECT_FALSE (editor.keyPressed (juce::KeyPress ('x', {}, 'x')));
    EXPECT_FALSE (editor.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey)));
    EXPECT_EQ (editor.getText(), before);
}

TEST_F (HelpPanelTest, PanelSizesItsTextWithMargins)
{
    HelpPanel panel;
    // Smaller than its own margins: 20 - 28 and 10 - 24 are negative, and the text area must stop
    // at zero size.
    panel.setSize (20, 10);
    EXPECT_EQ (panel.editor.getBounds(), juce::Rectangle<int> (14, 12, 0, 0));
    EXPECT_TRUE (panel.editor.isVisible());
}
