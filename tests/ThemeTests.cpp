/*
 * Checks the colours and look that Theme::paletteFor gives for an index, and what
 * Theme::applyPalette then does to the Theme globals. Two helpers flatten a palette and the
 * globals into arrays of one fixed order, so a whole set is compared with a table row at once. The
 * globals last for the whole program run, so the test of their initial values depends on running
 * first, and later tests compare generation with its value just before.
 */
#include "style/Theme.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>

namespace
{
// The four palettes as written down for the product, one row per colour in
// the order background, panel, panelEdge, grid, gridBright, text, textDim,
// accent, accent2, glow, glowBright.
const std::array<std::array<uint32_t, 11>, 4> expectedPalettes {{
    {0xff0e0f13, 0xff14161c, 0xff23262f, 0xff20222a, 0xff333743, 0xffaab0be, 0xff6b7180, 0xff2ad0c4, 0xff8a7cff, 0xff2ad0c4, 0xff8ff0e8},
    {0xff0a0713, 0xff150a26, 0xff2f1a4d, 0xff231038, 0xff3d2560, 0xffe6d8ff, 0xff8f78c0, 0xffff2bd0, 0xff29e0ff, 0xffff2bd0, 0xff29e0ff},
    {0xff0c0c0d, 0xff161617, 0xff2d2d2f, 0xff202022, 0xff3a3a3c, 0xffdcdce0, 0xff78787c, 0xffeaeaee, 0xffb8b8bc, 0xffeaeaee, 0xffffffff},
    {0xff383c40, 0xff1c1f22, 0xff26292d, 0xff33383e, 0xff4f575f, 0xfff4f6f8, 0xffc2cad0, 0xffd9a441, 0xff8fa8b8, 0xffffb340, 0xffffd48a},
}};

// The order must match the rows of expectedPalettes, or colours are compared with the wrong
// entries.
std::array<uint32_t, 11> coloursOf (const Palette& p)
{
    return {p.background.getARGB(), p.panel.getARGB(), p.panelEdge.getARGB(), p.grid.getARGB(),
            p.gridBright.getARGB(), p.text.getARGB(), p.textDim.getARGB(), p.accent.getARGB(),
            p.accent2.getARGB(), p.glow.getARGB(), p.glowBright.getARGB()};
}

// Uses the same order as coloursOf, but reads the globals as they are at the time of the call.
std::array<uint32_t, 11> currentColours()
{
    return {Theme::background.getARGB(), Theme::panel.getARGB(), Theme::panelEdge.getARGB(), Theme::grid.getARGB(),
            Theme::gridBright.getARGB(), Theme::text.getARGB(), Theme::textDim.getARGB(), Theme::accent.getARGB(),
            Theme::accent2.getARGB(), Theme::glow.getARGB(), Theme::glowBright.getARGB()};
}
} // namespace

// Runs first in this program: nothing has applied a palette yet.
TEST (ThemeGlobals, HoldTheRgbColoursBeforeAnyPaletteIsApplied)
{
    EXPECT_EQ (currentColours(), expectedPalettes[0]);
    EXPECT_EQ (Theme::flatColour.getARGB(), 0xff2ad0c4u);
    EXPECT_EQ (Theme::green.getARGB(), 0xff4ad07au);
    EXPECT_EQ (Theme::red.getARGB(), 0xffe4595bu);
    EXPECT_EQ (Theme::rampStyle, 0);
    EXPECT_EQ (Theme::generation, 0);
}

TEST (ThemePalettes, EachThemeIndexGivesItsColoursAndLook)
{
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i);
        const auto p = Theme::paletteFor (i);
        EXPECT_EQ (coloursOf (p), expectedPalettes[(size_t) i]);
        EXPECT_EQ (p.rampStyle, i);
    }
}

TEST (ThemePalettes, IndicesOutsideTheThemesGiveRgb)
{
    // -1 and 4 are the nearest indices outside 0 to 3; the two integer limits cover the extremes.
    for (int i : {-1, 4, 5, 100, INT_MIN, INT_MAX})
    {
        SCOPED_TRACE (i);
        const auto p = Theme::paletteFor (i);
        EXPECT_EQ (coloursOf (p), expectedPalettes[0]);
        EXPECT_EQ (p.rampStyle, 0);
    }
}

TEST (ApplyingAPalette, CopiesItsColoursAndLookAndSetsStatusColoursByLook)
{
    struct Case
    {
        int theme;
        uint32_t green, red;
    };

    // Theme 2 comes first and again after 1, so its grey and white status colours must be both set
    // and replaced: applying 0 brings green and red back.
    const Case cases[] {{2, 0xff6f6f74, 0xffffffff}, {0, 0xff4ad07a, 0xffe4595b}, {1, 0xff4ad07a, 0xffe4595b}, {2, 0xff6f6f74, 0xffffffff}, {3, 0xff4ad07a, 0xffe4595b}};

    // A colour found in none of the palettes, so the check at the end of each case would notice
    // applyPalette writing to flatColour.
    Theme::flatColour = juce::Colour (0xff123456);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.theme);
        const auto before = Theme::generation;

        Theme::applyPalette (Theme::paletteFor (c.theme));

        EXPECT_EQ (currentColours(), expectedPalettes[(size_t) c.theme]);
        EXPECT_EQ (Theme::rampStyle, c.theme);
        EXPECT_EQ (Theme::green.getARGB(), c.green);
        EXPECT_EQ (Theme::red.getARGB(), c.red);
        EXPECT_EQ (Theme::generation, before + 1);
        EXPECT_EQ (Theme::flatColour.getARGB(), 0xff123456u);
    }
}

TEST (ApplyingAPalette, RaisesGenerationOnEveryApplyEvenOfTheSamePalette)
{
    const auto before = Theme::generation;
    const auto mono = Theme::paletteFor (2);

    // generation counts applies, not changes: if it was 5 before, it is 7 after these two calls.
    Theme::applyPalette (mono);
    Theme::applyPalette (mono);

    EXPECT_EQ (Theme::generation, before + 2);
}

TEST (ApplyingAPalette, TakesACrossFadedPaletteAsItIs)
{
    // While the editor fades between themes it applies interpolated colours.
    auto p = Theme::paletteFor (0);
    p.accent = p.accent.interpolatedWith (Theme::paletteFor (3).accent, 0.5f);
    // The look is 2 although the colours come from themes 0 and 3, so the grey expected below
    // shows that the status colours follow rampStyle and not the palette's colours.
    p.rampStyle = 2;

    Theme::applyPalette (p);

    EXPECT_EQ (Theme::accent, p.accent);
    EXPECT_EQ (Theme::green.getARGB(), 0xff6f6f74u);
}
