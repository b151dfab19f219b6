#include "style/PanelFinish.h"
#include "style/Theme.h"

#include "support/ColourProbes.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace colourprobes;

namespace
{
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

bool samePixelsIn (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

juce::Image panelImage (int look, juce::Rectangle<float> bounds, const juce::String& title, int w = 420, int h = 320)
{
    Theme::applyPalette (Theme::paletteFor (look));
    auto image = blankImage (w, h);
    juce::Graphics g (image);
    Theme::drawPanel (g, bounds, title);
    return image;
}

bool isBlank (const juce::Image& image)
{
    return samePixels (image, blankImage (image.getWidth(), image.getHeight()));
}
} // namespace

TEST (GrainTexture, StreakCountGrowsWithAreaBetweenItsLimits)
{
    struct Case
    {
        int w, h, streaks;
    };

    for (const auto& c : {Case {100, 80, 400}, Case {110, 80, 400}, Case {400, 300, 5454}, Case {1000, 1000, 26000},
                          Case {0, 0, 400}, Case {50000, 50000, 26000}})
        EXPECT_EQ (PanelFinish::streakCount (c.w, c.h), c.streaks) << c.w << " x " << c.h;
}

TEST (GrainTexture, IsTheRequestedSizeAtLeastOnePixelAndCloseToItsColour)
{
    const juce::Colour base (0xff383c40);
    const auto image = PanelFinish::grainFor (120, 90, base);

    ASSERT_EQ (image.getWidth(), 120);
    ASSERT_EQ (image.getHeight(), 90);

    int streaked = 0;
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x)
        {
            const auto p = image.getPixelAt (x, y);
            streaked += p != base ? 1 : 0;
            ASSERT_TRUE (near (p, base, 12)) << x << ", " << y;
        }

    // Faint streaks, but visible ones.
    EXPECT_GT (streaked, 120 * 90 / 20);

    const auto tiny = PanelFinish::grainFor (0, 0, base);
    EXPECT_EQ (tiny.getWidth(), 1);
    EXPECT_EQ (tiny.getHeight(), 1);
}

TEST (GrainTexture, CacheReturnsTheSameImageAndDropsTheOldestAfterTwentyFive)
{
    const juce::Colour base (0xff1c1f22);

    // Start from a cache full of textures that nothing else asks for.
    for (int i = 0; i < 25; ++i)
        PanelFinish::grainFor (300 + i, 7, base);

    const juce::Image first = PanelFinish::grainFor (64, 48, base);
    EXPECT_EQ (PanelFinish::grainFor (64, 48, base), first);

    // 24 more push out the older ones; the first is still there.
    juce::Array<juce::Image> others;
    for (int i = 0; i < 24; ++i)
        others.add (PanelFinish::grainFor (10 + i, 10, base));

    EXPECT_EQ (PanelFinish::grainFor (64, 48, base), first);

    // One more pushes out the oldest, the first; asking again makes it anew, identically.
    PanelFinish::grainFor (99, 99, base);
    const juce::Image remade = PanelFinish::grainFor (64, 48, base);
    EXPECT_NE (remade, first);
    EXPECT_TRUE (samePixels (remade, first));

    // The remake pushed out the next oldest only.
    EXPECT_EQ (PanelFinish::grainFor (11, 10, base), others[1]);

    // The colour is part of the key.
    EXPECT_NE (PanelFinish::grainFor (64, 48, base.withAlpha ((juce::uint8) 254)), remade);
}

TEST (PanelScrews, SitInTheCornersOfPanelsLargerThanNinetyEitherWay)
{
    EXPECT_TRUE (PanelFinish::screwsFor ({0, 0, 90, 200}).empty());
    EXPECT_TRUE (PanelFinish::screwsFor ({0, 0, 200, 90}).empty());

    struct Case
    {
        float w, radius, inset;
    };

    for (const auto& c : {Case {91, 2.6f, 6.76f}, Case {100, 2.6f, 6.76f}, Case {200, 3.2f, 8.32f}, Case {400, 4.2f, 10.92f}})
    {
        SCOPED_TRACE (c.w);
        const auto screws = PanelFinish::screwsFor ({10, 20, c.w, 150});
        ASSERT_EQ (screws.size(), 4u);

        const juce::Point<float> centres[] {{10 + c.inset, 20 + c.inset},
                                            {10 + c.w - c.inset, 20 + c.inset},
                                            {10 + c.inset, 170 - c.inset},
                                            {10 + c.w - c.inset, 170 - c.inset}};
        const float angles[] {0.35f, 1.31f, 2.62f, 0.88f};

        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_NEAR (screws[i].radius, c.radius, 1.0e-5f);
            EXPECT_NEAR (screws[i].centre.x, centres[i].x, 1.0e-4f);
            EXPECT_NEAR (screws[i].centre.y, centres[i].y, 1.0e-4f);
            EXPECT_FLOAT_EQ (screws[i].angle, angles[i]);
        }
    }
}

TEST (PanelScrews, ATinyScrewDrawsNothingAndALargeOneShowsAMetalHeadWithADarkSlot)
{
    Theme::applyPalette (Theme::paletteFor (3));

    auto image = blankImage (60, 60);
    {
        juce::Graphics g (image);
        PanelFinish::screw (g, {30, 30}, 1.4f, 0.0f);
    }
    EXPECT_TRUE (isBlank (image));

    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff383c40));
        PanelFinish::screw (g, {30, 30}, 20.0f, 0.0f);
    }

    // A horizontal slot through the centre, black at alpha 158 over the head.
    EXPECT_LT (image.getPixelAt (30, 30).getBrightness(), 0.3f);
    // The head's gradient runs from light at the upper left to dark at the lower right.
    const auto upperLeft = image.getPixelAt (22, 22);
    const auto lowerRight = image.getPixelAt (38, 40);
    EXPECT_GT (upperLeft.getBrightness(), lowerRight.getBrightness() + 0.15f);
    EXPECT_NEAR (upperLeft.getSaturation(), 0.05f, 0.05f);
    // Far from the screw the background is untouched.
    EXPECT_EQ (image.getPixelAt (2, 2), juce::Colour (0xff383c40));
}

TEST (DigitalPanel, IsAGradientPlateWithAnOutlineInsideItsBounds)
{
    for (int look = 0; look < 3; ++look)
    {
        SCOPED_TRACE (look);
        const juce::Rectangle<float> bounds {20, 10, 300, 200};
        const auto image = panelImage (look, bounds, {});

        // Outside the bounds nothing is drawn.
        EXPECT_EQ (image.getPixelAt (10, 100).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (330, 100).getAlpha(), 0);

        // The outline covers the first column inside the left edge.
        EXPECT_TRUE (near (image.getPixelAt (20, 110), Theme::panelEdge, 1));

        // Below the sheen, the plate follows its vertical gradient.
        const auto top = brightened (Theme::background, 0.045f);
        const auto bottom = darkened (Theme::background, 0.06f);
        const float t = (160.5f - 10.0f) / 200.0f;
        EXPECT_TRUE (near (image.getPixelAt (170, 160), top.interpolatedWith (bottom, t), 2));
    }
}

TEST (DigitalPanel, DrawsATitleOnlyWhenThereIsOne)
{
    const juce::Rectangle<float> bounds {20, 10, 300, 200};
    const auto plain = panelImage (0, bounds, {});
    const auto titled = panelImage (0, bounds, "Spectrum");

    const juce::Rectangle<int> titleArea {32, 18, 276, 16};
    EXPECT_FALSE (samePixelsIn (plain, titled, titleArea));

    // Everything outside the title's area is the same.
    EXPECT_TRUE (samePixelsIn (plain, titled, {0, 40, 420, 280}));

    // The letters are drawn in the dim text colour.
    bool found = false;
    for (int y = titleArea.getY(); y < titleArea.getBottom() && !found; ++y)
        for (int x = titleArea.getX(); x < titleArea.getRight() && !found; ++x)
            found = near (titled.getPixelAt (x, y), Theme::textDim, 3);
    EXPECT_TRUE (found);
}

TEST (AnalogPanel, ShowsScrewsOnlyOnPanelsLargerThanNinety)
{
    const auto metalAt = [] (const juce::Image& image, juce::Point<float> centre, float slotAngle)
    {
        // Beside the slot, on the side away from its highlight: light grey metal, brighter than the grain.
        juce::Point<float> across {-std::sin (slotAngle), std::cos (slotAngle)};
        if (across.y < 0)
            across = -across;

        const auto p = centre + across * 2.2f;
        return image.getPixelAt ((int) p.x, (int) p.y).getBrightness() > 0.33f;
    };

    const juce::Rectangle<float> big {10, 10, 300, 200};
    const auto image = panelImage (3, big, {});
    for (const auto& s : PanelFinish::screwsFor (big))
        EXPECT_TRUE (metalAt (image, s.centre, s.angle)) << s.centre.toString();

    // A 90-wide panel has plain grain where a screw would sit.
    const auto small = panelImage (3, {10, 10, 90, 200}, {});
    EXPECT_FALSE (metalAt (small, {10 + 10.92f, 10 + 10.92f}, 0.35f));
}

TEST (AnalogPanel, IsGrainedMetalInsideItsBoundsWithTheBackgroundColour)
{
    const auto image = panelImage (3, {20, 10, 300, 200}, {});

    EXPECT_EQ (image.getPixelAt (10, 100).getAlpha(), 0);

    // The grain's base is the background, under a light-to-dark wash.
    const auto middle = image.getPixelAt (170, 110);
    EXPECT_TRUE (near (middle, Theme::background, 14));
    EXPECT_EQ (middle.getAlpha(), 255);
}

TEST (AnalogPanel, NarrowerOrLowerThanTwoDrawsNothingAtAll)
{
    EXPECT_TRUE (isBlank (panelImage (3, {20, 10, 1.5f, 200}, "Scope")));
    EXPECT_TRUE (isBlank (panelImage (3, {20, 10, 200, 1.5f}, "Scope")));
}

TEST (AnalogPanel, TitleIsSpreadOverItsAreaWithinALimitAndNeverShortened)
{
    Theme::applyPalette (Theme::paletteFor (3));
    const juce::Rectangle<float> bounds {20, 10, 300, 200};
    const auto naturalWidth = [] (const juce::String& text)
    {
        juce::GlyphArrangement natural;
        natural.addLineOfText (Fonts::sans (11.0f, true), text, 0, 0);
        return natural.getBoundingBox (0, -1, true).getWidth();
    };

    // Room to spare: letters move apart by the limit, 0.13 of the font height.
    auto spread = Theme::engravedTitle (bounds, "gonio");
    ASSERT_EQ (spread.getNumGlyphs(), 5);
    const auto box = spread.getBoundingBox (0, -1, true);
    EXPECT_NEAR (box.getX(), 32.0f, 0.01f);
    EXPECT_NEAR (box.getWidth(), naturalWidth ("GONIO") + 4 * 0.13f * 11.0f, 0.05f);
    EXPECT_NEAR (spread.getGlyph (0).getBaselineY(), 18.0f + Fonts::sans (11.0f, true).getAscent(), 0.01f);

    // Too long for its area: no extra spacing and every letter kept.
    const juce::String longTitle ("a title much too long for a narrow panel");
    const auto narrow = Theme::engravedTitle ({20, 10, 80, 200}, longTitle);
    EXPECT_EQ (narrow.getNumGlyphs(), longTitle.length());
    EXPECT_NEAR (narrow.getBoundingBox (0, -1, true).getWidth(), naturalWidth (longTitle.toUpperCase()), 0.05f);

    // A title area narrower than one pixel holds nothing.
    EXPECT_EQ (Theme::engravedTitle ({20, 10, 24.5f, 200}, "scope").getNumGlyphs(), 0);
}

TEST (AnalogPanel, DrawsATitleOnlyWhenThereIsOne)
{
    const juce::Rectangle<float> bounds {20, 10, 300, 200};
    const auto plain = panelImage (3, bounds, {});
    const auto titled = panelImage (3, bounds, "Meter");

    EXPECT_FALSE (samePixelsIn (plain, titled, {32, 18, 276, 16}));
    EXPECT_TRUE (samePixelsIn (plain, titled, {0, 40, 420, 280}));
}
