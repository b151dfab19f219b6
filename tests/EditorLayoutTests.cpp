/*
 * Checks the editor's layout arithmetic on plain integer rectangles, without creating a window or
 * component. The cases cover the full editor, the compact strip and the single-view window, and
 * then the limits on dragged, stored and placed sizes. In the full layout the panes share what the
 * header, margins, meter and 6-pixel dividers leave over, so the expected numbers depend on one
 * another and a changed margin or default shifts many rows at once.
 */
#include "editor/EditorLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using R = juce::Rectangle<int>;

// The actual rectangle comes before the expected one. Both have the same type, so swapped values
// would still compile and only make the failure message misleading.
struct Expected
{
    const char* name;
    R actual, expected;
};

void expectAll (std::initializer_list<Expected> rows)
{
    // A non-fatal check lets the remaining rows run after a mismatch, so one run shows how far a
    // shifted edge carries.
    for (const auto& row : rows)
        EXPECT_EQ (row.actual, row.expected) << row.name << ": " << row.actual.toString() << " expected " << row.expected.toString();
}
} // namespace

TEST (EditorLayout, FullLayoutAtTheSmallestWindow)
{
    // Empty braces select the default panes: a 264-pixel meter, 0.56 of the body height for the
    // spectrum and 0.6 of the width for the scope. The body is 620 - 72 = 548 high, so the
    // spectrum gets 306.88, rounded to 307, and 235 remain below the divider. Across, (910 - 6) x
    // 0.6 = 542.4 gives the scope 542 and leaves 362 for the gonio.
    const auto r = EditorLayout::full (1200, 620, {}, false);

    expectAll ({
        {"gear", r.gear, {1164, 24, 28, 28}},
        {"help", r.help, {1128, 25, 26, 26}},
        {"reset", r.reset, {1064, 25, 60, 26}},
        {"mini", r.mini, {1008, 25, 52, 26}},
        {"channel", r.channel, {772, 25, 230, 26}},
        {"presetsLabel", r.presetsLabel, {252, 8, 178, 12}},
        {"presetBox", r.presetBox, {256, 25, 170, 26}},
        {"inLabel", r.inLabel, {430, 8, 46, 12}},
        {"inputKnob", r.inputKnob, {436, 21, 34, 34}},
        {"outLabel", r.outLabel, {476, 8, 46, 12}},
        {"outputKnob", r.outputKnob, {482, 21, 34, 34}},
        {"dim", r.dim, {525, 25, 48, 26}},
        {"focusLabel", r.focusLabel, {576, 8, 92, 12}},
        {"focusBox", r.focusBox, {579, 25, 86, 26}},
        {"system", r.system, {670, 25, 72, 26}},
        {"meter", r.meter, {926, 66, 264, 548}},
        {"meterSplitter", r.meterSplitter, {920, 66, 6, 548}},
        {"spectrum", r.spectrum, {10, 66, 910, 307}},
        {"specSplitter", r.specSplitter, {10, 373, 910, 6}},
        {"scope", r.scope, {10, 379, 542, 235}},
        {"scopeSplitter", r.scopeSplitter, {552, 379, 6, 235}},
        {"gonio", r.gonio, {558, 379, 362, 235}},
    });

    // The extents include the divider: 910 here, although the scope's share is taken of 904. The
    // drag test divides pointer movement by lengths of this kind.
    EXPECT_EQ (r.specExtent, 548);
    EXPECT_EQ (r.scopeExtent, 910);
    EXPECT_EQ (r.sgExtent, 910);
}

TEST (EditorLayout, SplitViewPutsTheSpectrogramBesideTheSpectrum)
{
    // Left area 910: the spectrum takes nearest(904 x 0.5) = 452, then a 6 px divider.
    const auto r = EditorLayout::full (1200, 660, {}, true);

    expectAll ({
        {"spectrum", r.spectrum, {10, 66, 452, 329}},
        {"sgSplitter", r.sgSplitter, {462, 66, 6, 329}},
        {"splitSpectrogram", r.splitSpectrogram, {468, 66, 452, 329}},
        {"specSplitter", r.specSplitter, {10, 395, 910, 6}},
        {"scope", r.scope, {10, 401, 542, 253}},
        {"gonio", r.gonio, {558, 401, 362, 253}},
    });
}

TEST (EditorLayout, FractionsRoundHalvesToTheEvenPixel)
{
    // Rounding halves away from zero would turn 274.5 into 275 and -2.5 into -3, moving pane edges
    // by a pixel.
    EXPECT_EQ (EditorLayout::nearest (274.5), 274);
    EXPECT_EQ (EditorLayout::nearest (275.5), 276);
    EXPECT_EQ (EditorLayout::nearest (-2.5), -2);
    EXPECT_EQ (EditorLayout::nearest (306.88), 307);

    // Body height 549 at a share of 0.5 gives 274.5 pixels: the spectrum row is 274.
    EXPECT_EQ (EditorLayout::full (1200, 621, {264, 0.5f, 0.6f, 0.5f}, false).spectrum.getHeight(), 274);
    // Body height 551: 275.5 becomes 276.
    EXPECT_EQ (EditorLayout::full (1200, 623, {264, 0.5f, 0.6f, 0.5f}, false).spectrum.getHeight(), 276);
    // Left area 911 (meter 263): (911 - 6) x 0.5 = 452.5 gives a 452-pixel oscilloscope.
    EXPECT_EQ (EditorLayout::full (1200, 620, {263, 0.56f, 0.5f, 0.5f}, false).scope.getWidth(), 452);
}

TEST (EditorLayout, NarrowWindowsShrinkTheLastSlotsToNothing)
{
    // Buttons and boxes keep their size and stay centred in whatever slot remains, so they may
    // start left of the window: (106 - 230) / 2 = -62 for the channel, and -170 / 2 = -85 for the
    // preset box in an empty slot at 0.
    const auto r = EditorLayout::full (300, 40, {}, false);

    // 300 px: gear, help, reset and mini take 194; the channel slot gets the remaining 106.
    EXPECT_EQ (r.channel, R (-62, 25, 230, 26));
    // Nothing is left for the left-hand slots.
    EXPECT_EQ (r.presetBox.getX(), -85);
    // Labels differ from the boxes: their width collapses with the slot while their height stays.
    EXPECT_EQ (r.presetsLabel.getHeight(), 12);
    EXPECT_EQ (r.presetsLabel.getWidth(), 0);
    // The header is cut to the window's 40 pixels and the body starts 6 below it, beyond the
    // bottom edge. Its height stops at 0 instead of turning negative.
    EXPECT_EQ (r.meter.getHeight(), 0);
    EXPECT_EQ (r.meter.getY(), 46);
}

TEST (EditorLayout, CompactStripOnAWideDisplay)
{
    // The gonio is a square of the strip's inner height, 160 - 6 = 154. Between x = 14 and 2074,
    // two 4-pixel gaps leave 2052 for the three wide views, divided as 821, 616 and the remaining
    // 615.
    const auto r = EditorLayout::compact (2560, 160);

    expectAll ({
        {"grip", r.grip, {4, 3, 10, 154}},
        {"gear", r.gear, {2522, 4, 24, 24}},
        {"mini", r.mini, {2513, 35, 42, 20}},
        {"meter", r.meter, {2236, 3, 272, 154}},
        {"gonio", r.gonio, {2078, 3, 154, 154}},
        {"spectrum", r.spectrum, {14, 3, 821, 154}},
        {"splitSpectrogram", r.splitSpectrogram, {839, 3, 616, 154}},
        {"scope", r.scope, {1459, 3, 615, 154}},
    });
}

TEST (EditorLayout, CompactStripAtItsSmallestLeavesNoRoomForTheWideViews)
{
    // The meter keeps its 272 pixels and starts at 76, so after a 4-pixel gap only the span from
    // 14 to 72 is free.
    const auto r = EditorLayout::compact (400, 120);

    EXPECT_EQ (r.grip, R (4, 3, 10, 114));
    EXPECT_EQ (r.meter.getWidth(), 272);
    EXPECT_EQ (r.gonio.getWidth(), 58); // what is left for the 114-pixel square
    // The check admits a negative width, so users of this layout cannot take zero as the floor.
    EXPECT_LE (r.scope.getWidth(), 0);
}

TEST (EditorLayout, SplitterDragsStayWithinTheirLimits)
{
    // The meter widens when its splitter moves left.
    EXPECT_EQ (EditorLayout::dragMeterWidth (264, -50), 314);
    // 264 - 500 = -236 is held at the lower limit of 150, and the opposite drag, 764, at 480.
    EXPECT_EQ (EditorLayout::dragMeterWidth (264, 500), 150);
    EXPECT_EQ (EditorLayout::dragMeterWidth (264, -500), 480);

    // The movement is added as a share of the extent: 54 / 540 = 0.1. Each splitter passes its own
    // limits.
    EXPECT_FLOAT_EQ (EditorLayout::dragFraction (0.56f, 54, 540, EditorLayout::specFraction), 0.66f);
    EXPECT_FLOAT_EQ (EditorLayout::dragFraction (0.56f, -1000, 540, EditorLayout::specFraction), 0.25f);
    EXPECT_FLOAT_EQ (EditorLayout::dragFraction (0.56f, 1000, 540, EditorLayout::specFraction), 0.8f);
    EXPECT_FLOAT_EQ (EditorLayout::dragFraction (0.6f, -1000, 910, EditorLayout::scopeFraction), 0.2f);
    EXPECT_FLOAT_EQ (EditorLayout::dragFraction (0.5f, 1000, 910, EditorLayout::sgFraction), 0.8f);
}

TEST (EditorLayout, StoredPaneSizesAreHeldToTheirLimits)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    const auto low = EditorLayout::restorePanes (600, 0.1f, 0.1f, 0.9f);
    EXPECT_EQ (low.meterW, 480);
    EXPECT_FLOAT_EQ (low.fracSpec, 0.25f);
    EXPECT_FLOAT_EQ (low.fracScope, 0.2f);
    EXPECT_FLOAT_EQ (low.fracSg, 0.8f);

    // NaN has no nearest limit, so it falls back to the default share of 0.56, whereas the
    // infinities end at the limit on their side.
    const auto odd = EditorLayout::restorePanes (-5, nan, inf, -inf);
    EXPECT_EQ (odd.meterW, 150);
    EXPECT_FLOAT_EQ (odd.fracSpec, 0.56f);
    EXPECT_FLOAT_EQ (odd.fracScope, 0.8f);
    EXPECT_FLOAT_EQ (odd.fracSg, 0.2f);

    // Width and height are held separately: 900 is raised to the minimum 1200 while 3000 is
    // lowered to the maximum 2000.
    EXPECT_EQ (EditorLayout::windowSize (900, 3000, EditorLayout::suiteWindow), juce::Point<int> (1200, 2000));
    EXPECT_EQ (EditorLayout::windowSize (1500, 900, EditorLayout::suiteWindow), juce::Point<int> (1500, 900));
}

TEST (EditorLayout, CompactStripPlacement)
{
    const auto strip = EditorLayout::stripFor (R (0, 27, 2560, 1413));
    EXPECT_EQ (strip.x, 0);
    EXPECT_EQ (strip.y, 27);
    EXPECT_EQ (strip.width, 2560);

    // With no display area to go by, the strip falls back to the origin and a width of 1920.
    const auto none = EditorLayout::stripFor (std::nullopt);
    EXPECT_EQ (none.x, 0);
    EXPECT_EQ (none.y, 0);
    EXPECT_EQ (none.width, 1920);

    // Inside a host the strip keeps the editor's width, at least 1200 and at most the display's.
    EXPECT_EQ (EditorLayout::embeddedStripSize (1500, strip), juce::Point<int> (1500, 160));
    EXPECT_EQ (EditorLayout::embeddedStripSize (800, strip), juce::Point<int> (1200, 160));
    EXPECT_EQ (EditorLayout::embeddedStripSize (3000, strip), juce::Point<int> (2560, 160));
}

TEST (EditorLayout, DraggedStripStaysOnItsDisplay)
{
    const R area (0, 27, 2560, 1413); // user area bottom at 1440
    const int windowH = 188;

    // The new position is the starting y plus the movement, bounded so that the window's bottom
    // edge stays inside the area. In the too-tall case below, that bound would be 127 - 188 = -61,
    // above the area, so the top limit has to win.
    EXPECT_EQ (EditorLayout::dragStripY (27, 100, area, windowH), 127);
    EXPECT_EQ (EditorLayout::dragStripY (27, 5000, area, windowH), 1440 - windowH);
    EXPECT_EQ (EditorLayout::dragStripY (300, -5000, area, windowH), 27);
    // A window taller than the user area stays at its top.
    EXPECT_EQ (EditorLayout::dragStripY (27, 50, R (0, 27, 800, 100), windowH), 27);
}

TEST (EditorLayout, SingleViewCentresTheButtonsInTheSlimHeaderAndGivesTheViewTheRest)
{
    // In the first row, margins of 8 at the sides leave 360 - 16 = 344, and a 44-pixel header with
    // 6 above and below the view leaves 680 - 56 = 624. At height 27 the gear's offset is (27 -
    // 28) / 2, which truncates to 0; rounding down would give -1.
    const struct
    {
        int w, h;
        R gear, help, view;
    } cases[] {
        {360, 680, R (325, 8, 28, 28), R (288, 9, 26, 26), R (8, 50, 344, 624)},
        {540, 600, R (505, 8, 28, 28), R (468, 9, 26, 26), R (8, 50, 524, 544)},
        {960, 540, R (925, 8, 28, 28), R (888, 9, 26, 26), R (8, 50, 944, 484)},
        {960, 460, R (925, 8, 28, 28), R (888, 9, 26, 26), R (8, 50, 944, 404)},
        {300, 520, R (265, 8, 28, 28), R (228, 9, 26, 26), R (8, 50, 284, 464)},
        // A header lower than 44: the buttons centre in it, halves truncating towards zero.
        {960, 20, R (925, -4, 28, 28), R (888, -3, 26, 26), R (8, 26, 944, 0)},
        {960, 27, R (925, 0, 28, 28), R (888, 0, 26, 26), R (8, 33, 944, 0)},
        // Narrower than the gear's slot: the help slot is empty, the view has no width.
        {30, 100, R (1, 8, 28, 28), R (-13, 9, 26, 26), R (8, 50, 14, 44)},
        {10, 10, R (-9, -9, 28, 28), R (-13, -8, 26, 26), R (8, 16, 0, 0)},
    };

    for (const auto& c : cases)
    {
        // The rows carry no name, so the window size identifies the failing one.
        SCOPED_TRACE (std::to_string (c.w) + " x " + std::to_string (c.h));
        const auto r = EditorLayout::singleView (c.w, c.h);
        EXPECT_EQ (r.gear, c.gear);
        EXPECT_EQ (r.help, c.help);
        EXPECT_EQ (r.view, c.view);
    }
}

TEST (EditorLayout, TheGuideKeepsItsSizeWhereItFitsAndShrinksToTheRoomBelowTheHelpButton)
{
    // The call-out adds 20 pixels on each side and hangs below the button.
    const struct
    {
        const char* window;
        int w, h;
        R button;
        juce::Point<int> size;
    } cases[] {
        {"Suite, smallest", 1200, 620, R (1128, 25, 26, 26), {540, 520}},
        {"Levels, default: the call-out as wide as the window", 360, 680, R (288, 9, 26, 26), {320, 520}},
        {"Spectrum, smallest: as tall as the room under the button", 640, 380, R (568, 9, 26, 26), {540, 305}},
        {"Gonio, smallest", 400, 460, R (328, 9, 26, 26), {360, 385}},
        {"smaller than the call-out's border", 30, 60, R (-13, 9, 26, 26), {0, 0}},
    };

    // Width is the smaller of 540 and the window less 40; height is the smaller of 520 and the
    // room under the button less 40, for example 380 - 35 - 40 = 305. The last row would give -10
    // and -15, and both are held at 0.
    for (const auto& c : cases)
        EXPECT_EQ (EditorLayout::guideSize (c.w, c.h, c.button, 20), c.size) << c.window;
}
