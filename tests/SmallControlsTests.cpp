/*
 * Exercises four small controls without opening a window: a segmented selector, a splitter bar, a
 * toggle switch and a gear button. Mouse handlers are called with made-up events, and drawing goes
 * into an in-memory image whose pixels are then compared with the theme's colours. The theme is
 * global state shared by all of these tests, so the fixture sets the same palette before and after
 * each one.
 */
#include "editor/GearButton.h"
#include "editor/SegmentControl.h"
#include "editor/SplitterBar.h"
#include "editor/ToggleSwitch.h"
#include "style/Theme.h"
#include "support/Mouse.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace
{
class SmallControls : public ::testing::Test
{
protected:
    void SetUp() override { Theme::applyPalette (Theme::paletteFor (0)); }
    // Restores the palette for whatever runs next, since one test switches to another.
    void TearDown() override { Theme::applyPalette (Theme::paletteFor (0)); }

    static juce::Image paint (juce::Component& c)
    {
        // The image starts fully transparent, so an alpha of 0 later means that nothing was drawn
        // there.
        juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g (image);
        c.paintEntireComponent (g, false);
        return image;
    }

    // Passes the highlight straight to paintButton, so no pointer has to hover over the button. A
    // button of any other type leaves the image transparent.
    static juce::Image paintButton (juce::Button& b, bool highlighted)
    {
        juce::Image image (juce::Image::ARGB, b.getWidth(), b.getHeight(), true);
        juce::Graphics g (image);
        if (auto* gear = dynamic_cast<GearButton*> (&b))
            gear->paintButton (g, highlighted, false);
        else if (auto* toggle = dynamic_cast<ToggleSwitch*> (&b))
            toggle->paintButton (g, highlighted, false);
        return image;
    }

    /** True when the pixel's colour (alpha ignored) lies within a few steps of c. */
    static bool near (juce::Colour actual, juce::Colour c, int tolerance = 6)
    {
        // The channels are promoted to int before the subtraction, so a negative difference does
        // not wrap around.
        return std::abs (actual.getRed() - c.getRed()) <= tolerance && std::abs (actual.getGreen() - c.getGreen()) <= tolerance && std::abs (actual.getBlue() - c.getBlue()) <= tolerance;
    }

    juce::ScopedJuceInitialiser_GUI juceInit;
};
} // namespace

TEST_F (SmallControls, SegmentClicksReportTheSegmentUnderThePointer)
{
    SegmentControl control;
    control.items = {"ST", "MID", "SIDE", "L", "R"};
    control.setSize (230, 26);

    std::vector<int> reported;
    control.mouseDown (testmouse::at (control, {100.0f, 10.0f})); // no callback yet: ignored
    control.onChange = [&] (int i)
    { reported.push_back (i); };

    // Five segments in 230 pixels are 46 wide each, so 45.9 is still segment 0 and 46 is segment
    // 1. Positions outside the control go to the nearest end: -3 gives 0 and 400 gives 4.
    for (float x : {229.0f, -3.0f, 0.0f, 45.9f, 46.0f, 137.9f, 400.0f})
        control.mouseDown (testmouse::at (control, {x, 10.0f}));

    EXPECT_EQ (reported, (std::vector<int> {4, 0, 0, 0, 1, 2, 4}));
    // The control leaves its selection to its owner.
    EXPECT_EQ (control.selected, 0);
    EXPECT_EQ (control.position, 0.0f);

    control.items.clear();
    // With no items there is no segment to report, so the callback must stay silent and the count
    // remains 7.
    control.mouseDown (testmouse::at (control, {10.0f, 10.0f}));
    EXPECT_EQ (reported.size(), 7u);
}

TEST_F (SmallControls, SegmentThumbFollowsPositionBetweenSegments)
{
    SegmentControl control;
    control.setSize (230, 26);
    control.items = {"ST", "MID", "SIDE", "L", "R"};
    control.selected = 2;
    // 2.5 x 46 = 115, and an inset of 2 on either side gives the range below.
    control.position = 2.5f; // thumb from 117 to 159, across the third and fourth segments

    const auto image = paint (control);
    EXPECT_TRUE (near (image.getPixelAt (125, 22), Theme::accent));
    EXPECT_TRUE (near (image.getPixelAt (150, 22), Theme::accent));
    // A thumb placed by the selection would cover x 94 to 136 and so this pixel; finding the
    // track's colour here shows that position decides.
    EXPECT_TRUE (near (image.getPixelAt (100, 22), Theme::panel.darker (0.32f)));
    EXPECT_TRUE (near (image.getPixelAt (170, 22), Theme::panel.darker (0.32f)));
}

TEST_F (SmallControls, EmptySegmentControlDrawsNothing)
{
    SegmentControl control;
    control.setSize (100, 20);
    const auto image = paint (control);

    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
}

TEST_F (SmallControls, SplitterReportsScreenDistancesWhateverTheBarDid)
{
    juce::Component parent;
    parent.setBounds (40, 30, 600, 400);
    SplitterBar bar (SplitterBar::Dir::vertical);
    parent.addAndMakeVisible (bar);
    bar.setBounds (100, 0, 6, 400);

    std::vector<int> deltas;
    bar.onDrag = [&] (int d)
    { deltas.push_back (d); };

    // Press at screen x 40 + 100 + 2; drag 10 pixels right while the owner moves the bar along.
    bar.mouseDown (testmouse::at (bar, {2.0f, 50.0f}));
    bar.mouseDrag (testmouse::at (bar, {7.0f, 50.0f}));
    bar.setTopLeftPosition (105, 0);
    bar.mouseDrag (testmouse::at (bar, {7.0f, 60.0f}));
    bar.setTopLeftPosition (110, 0);
    // Back to the starting screen position.
    bar.mouseDrag (testmouse::at (bar, {-8.0f, 50.0f}));

    // Each value is the distance from the previous event, not from the press: screen x goes 142,
    // 147, 152, 142. Measured inside the bar, the second drag would give 0, because the bar moved
    // along with the pointer.
    EXPECT_EQ (deltas, (std::vector<int> {5, 5, -10}));

    // A new press starts measuring from itself; vertical motion does not count.
    bar.mouseDown (testmouse::at (bar, {0.0f, 0.0f}));
    bar.mouseDrag (testmouse::at (bar, {0.0f, 200.0f}));
    EXPECT_EQ (deltas.back(), 0);

    SplitterBar across (SplitterBar::Dir::horizontal);
    parent.addAndMakeVisible (across);
    across.setBounds (0, 200, 600, 6);
    across.onDrag = [&] (int d)
    { deltas.push_back (d); };
    across.mouseDown (testmouse::at (across, {50.0f, 3.0f}));
    across.mouseDrag (testmouse::at (across, {80.0f, -4.0f}));
    // A horizontal bar counts only y, from 3 to -4; the 30 pixels to the right are ignored.
    EXPECT_EQ (deltas.back(), -7);

    EXPECT_EQ (bar.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::LeftRightResizeCursor));
    EXPECT_EQ (across.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::UpDownResizeCursor));
}

TEST_F (SmallControls, ToggleSwitchBoxIsCentredAndShrinksInLowCells)
{
    // The full box is 34 x 18, centred by (44 - 34) / 2 = 5 and (20 - 18) / 2 = 1. A cell smaller
    // than that in one direction cuts the box to its own size there and leaves the other side
    // alone.
    EXPECT_EQ (ToggleSwitch::boxFor (44.0f, 20.0f), juce::Rectangle<float> (5.0f, 1.0f, 34.0f, 18.0f));
    EXPECT_EQ (ToggleSwitch::boxFor (44.0f, 10.0f), juce::Rectangle<float> (5.0f, 0.0f, 34.0f, 10.0f));
    EXPECT_EQ (ToggleSwitch::boxFor (20.0f, 30.0f), juce::Rectangle<float> (0.0f, 6.0f, 20.0f, 18.0f));

    ToggleSwitch toggle;
    toggle.setSize (44, 20);

    for (bool on : {false, true})
    {
        toggle.setToggleState (on, juce::dontSendNotification);
        const auto image = paintButton (toggle, false);

        // The box covers x 5 to 39, so these columns on both sides must stay empty in either
        // state.
        for (int y = 0; y < 20; ++y)
            for (int x : {0, 1, 2, 3, 40, 41, 42, 43})
                ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << "outside the box at " << x << ", " << y;

        EXPECT_GT (image.getPixelAt (22, 10).getAlpha(), 0);
    }

    // In a 10-pixel cell the track is floor(0.62 x 10) = 6 high, from y 2 to 8.
    toggle.setSize (44, 10);
    toggle.setToggleState (false, juce::dontSendNotification);
    const auto low = paintButton (toggle, false);
    EXPECT_EQ (low.getPixelAt (30, 0).getAlpha(), 0);
    EXPECT_EQ (low.getPixelAt (30, 9).getAlpha(), 0);
    EXPECT_GT (low.getPixelAt (30, 5).getAlpha(), 0);
}

TEST_F (SmallControls, ToggleSwitchBecomesALeverInTheVintageLook)
{
    ToggleSwitch toggle;
    toggle.setSize (44, 20);
    toggle.setToggleState (true, juce::dontSendNotification);

    // Below the lever, on the plate.
    const auto digital = paintButton (toggle, false);
    // The same switch is painted again after the palette change, with no other call in between, so
    // its look is chosen at paint time.
    Theme::applyPalette (Theme::paletteFor (3));
    const auto vintage = paintButton (toggle, false);

    // Computed after the switch, so it is the vintage background; the digital image is compared
    // with this same colour.
    const auto plate = Theme::background.darker (0.28f);
    EXPECT_TRUE (near (vintage.getPixelAt (30, 16), plate));
    EXPECT_FALSE (near (digital.getPixelAt (30, 16), plate));
    // The digital pill's on-state knob is white at its right end.
    EXPECT_TRUE (near (digital.getPixelAt (30, 10), juce::Colours::white));
}

TEST_F (SmallControls, GearIsDrawnInTheAccentWhenHighlighted)
{
    GearButton gear;
    gear.setSize (28, 28);

    // Centre (14, 14), r = 12: a tooth runs right from x 20 to 23.8 along y 14.
    const auto plain = paintButton (gear, false);
    EXPECT_TRUE (near (plain.getPixelAt (22, 14), Theme::textDim, 30));
    // The gear has a hole in its middle that stays transparent while the button is not
    // highlighted.
    EXPECT_EQ (plain.getPixelAt (14, 14).getAlpha(), 0);

    const auto lit = paintButton (gear, true);
    EXPECT_TRUE (near (lit.getPixelAt (22, 14), Theme::accent, 30));
    // The highlight fills the ground behind the gear, and that fill shows through the hole.
    EXPECT_GT (lit.getPixelAt (14, 14).getAlpha(), 200);
    EXPECT_TRUE (near (lit.getPixelAt (14, 14), Theme::panelEdge, 12));
}
