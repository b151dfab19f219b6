#include "editor/HeaderPainter.h"
#include "style/Theme.h"
#include "render/LayerCache.h"
#include "render/PanelCache.h"

#include "support/ColourProbes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace
{
/**
    How far a copy may differ from drawing. Only anti-aliased edges differ,
    where a translucent picture is blended onto what lies below instead of
    being drawn onto it, and the two round differently: by up to 2, and by up
    to 3 in the analog look, whose plate has a right-hand column covered 253
    of 255 on which the grain, the wash and a bevel line meet.
*/
int edgeRoundingFor (int look)
{
    return look == 3 ? 3 : 2;
}

/** The largest difference of any channel (alpha included) between two pictures of one size. */
int maxDifference (const juce::Image& a, const juce::Image& b)
{
    EXPECT_EQ (a.getBounds(), b.getBounds());
    int largest = 0;

    for (int y = 0; y < a.getHeight(); ++y)
    {
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            largest = std::max ({largest, std::abs (p.getAlpha() - q.getAlpha()), std::abs (p.getRed() - q.getRed()),
                                 std::abs (p.getGreen() - q.getGreen()), std::abs (p.getBlue() - q.getBlue())});
        }
    }

    return largest;
}

/** Where and how a component's paint lands on the device. */
struct Placement
{
    float scale;             // device pixels per unit
    juce::Point<int> origin; // of the panel, in units
    float rotation = 0.0f;   // radians
};

/**
    A device picture of a panel of w x h units at a placement, drawn by paint
    (which gets a context whose origin is the panel's) over a backdrop with a
    slope of colour, so that translucent edges show how they were blended.
*/
juce::Image render (int w, int h, const Placement& p, const std::function<void (juce::Graphics&)>& paint)
{
    const auto size = [&p] (int units, int offset)
    { return (int) std::ceil ((float) (units + 2 * offset) * p.scale); };

    auto image = colourprobes::blankImage (size (w, p.origin.x), size (h, p.origin.y));
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff7a3050), 0.0f, 0.0f, juce::Colour (0xff20c0a0),
                                             (float) image.getWidth(), (float) image.getHeight(), false));
    g.fillAll();

    g.addTransform (juce::AffineTransform::rotation (p.rotation).scaled (p.scale));
    g.setOrigin (p.origin);
    paint (g);
    return image;
}

class PanelCacheTest : public ::testing::Test
{
protected:
    void SetUp() override { Theme::applyPalette (Theme::paletteFor (0)); }
    void TearDown() override { Theme::applyPalette (Theme::paletteFor (0)); }

    juce::ScopedJuceInitialiser_GUI juceInit;
};
} // namespace

TEST_F (PanelCacheTest, CopiesMatchDrawingForBothLooksAtEverySizeAndScale)
{
    struct Size
    {
        int w, h;
    };

    // Integer scales, and 1.5 at an even origin: both land on whole device pixels.
    const Placement placements[] {{1.0f, {0, 0}}, {1.0f, {7, 3}}, {1.5f, {6, 4}}, {2.0f, {5, 9}}};

    for (const int look : {0, 1, 3})
    {
        for (const auto size : {Size {800, 600}, Size {264, 900}, Size {70, 40}})
        {
            for (const auto& placement : placements)
            {
                Theme::applyPalette (Theme::paletteFor (look));
                PanelCache cache;
                const auto paintCached = [&]
                {
                    return render (size.w, size.h, placement, [&] (juce::Graphics& g)
                                   { cache.draw (g, size.w, size.h, "Levels"); });
                };

                const auto direct = render (size.w, size.h, placement, [&] (juce::Graphics& g)
                                            { Theme::drawPanel (g, {0.0f, 0.0f, (float) size.w, (float) size.h}, "Levels"); });
                paintCached();
                const auto kept = paintCached(); // the picture is kept from the second paint on
                const auto copied = paintCached();

                const auto where = "look " + std::to_string (look) + ", " + std::to_string (size.w) + " x " + std::to_string (size.h) + " at scale " + std::to_string (placement.scale);
                EXPECT_LE (maxDifference (kept, direct), edgeRoundingFor (look)) << where;
                EXPECT_EQ (maxDifference (copied, kept), 0) << where;
            }
        }
    }
}

TEST_F (PanelCacheTest, PartsOfALayerMatchTheLayerDrawnWithinThem)
{
    // Areas that land on whole device pixels at every scale here: a rounded
    // corner, a block inside and one reaching beyond the layer.
    const Placement placements[] {{1.0f, {7, 3}}, {1.5f, {6, 4}}, {2.0f, {5, 9}}};
    const juce::Rectangle<int> areas[] {{0, 0, 30, 20}, {40, 100, 26, 150}, {250, 290, 30, 30}};
    const auto drawPanel = [] (juce::Graphics& g)
    { Theme::drawPanel (g, {0.0f, 0.0f, 264.0f, 300.0f}, "Levels"); };

    for (const int look : {0, 3})
    {
        for (const auto& placement : placements)
        {
            Theme::applyPalette (Theme::paletteFor (look));
            LayerCache cache;

            for (const auto& area : areas)
            {
                const auto direct = render (264, 300, placement, [&] (juce::Graphics& g)
                                            {
                                                const juce::Graphics::ScopedSaveState saved (g);
                                                if (g.reduceClipRegion (area))
                                                    drawPanel (g); });

                juce::Image kept;
                for (int paint = 0; paint < 3; ++paint)
                    kept = render (264, 300, placement, [&] (juce::Graphics& g)
                                   { cache.paint (g, 264, 300, {}, area, drawPanel); });

                EXPECT_LE (maxDifference (kept, direct), edgeRoundingFor (look))
                    << "look " << look << ", " << area.toString() << " at scale " << placement.scale;
            }
        }
    }
}

TEST_F (PanelCacheTest, WindowBackgroundCopiesAreExactForBothLooks)
{
    for (const int look : {0, 3})
    {
        for (const auto& placement : {Placement {1.0f, {0, 0}}, Placement {2.0f, {0, 0}}})
        {
            Theme::applyPalette (Theme::paletteFor (look));
            LayerCache cache;
            const auto background = [] (juce::Graphics& g)
            { HeaderPainter::paintBackground (g, 1200, 660); };

            const auto direct = render (1200, 660, placement, background);

            for (int frame = 0; frame < 3; ++frame)
            {
                const auto painted = render (1200, 660, placement, [&] (juce::Graphics& g)
                                             { cache.paint (g, 1200, 660, {(double) Theme::generation}, background); });
                EXPECT_EQ (maxDifference (painted, direct), 0) << "look " << look << " at scale " << placement.scale << ", frame " << frame;
            }
        }
    }
}

TEST_F (PanelCacheTest, OffPixelPlacementsAreDrawnDirectly)
{
    // 1.25 x 7 units is 8.75 device pixels; a turned context has no pixel grid in common with the picture.
    for (const auto& placement : {Placement {1.25f, {7, 5}}, Placement {1.0f, {12, 4}, 0.1f}})
    {
        for (const int look : {0, 3})
        {
            Theme::applyPalette (Theme::paletteFor (look));
            PanelCache cache;
            const auto direct = render (300, 200, placement, [] (juce::Graphics& g)
                                        { Theme::drawPanel (g, {0.0f, 0.0f, 300.0f, 200.0f}, "Goniometer"); });

            for (int frame = 0; frame < 2; ++frame)
            {
                const auto drawn = render (300, 200, placement, [&] (juce::Graphics& g)
                                           { cache.draw (g, 300, 200, "Goniometer"); });
                EXPECT_EQ (maxDifference (drawn, direct), 0) << "look " << look << " at scale " << placement.scale;
            }
        }
    }
}

TEST_F (PanelCacheTest, FollowsANewPaletteTitleSizeAndScale)
{
    PanelCache cache;
    const auto check = [&cache] (int w, int h, const juce::String& title, const Placement& placement, const char* what)
    {
        const auto direct = render (w, h, placement, [&] (juce::Graphics& g)
                                    { Theme::drawPanel (g, {0.0f, 0.0f, (float) w, (float) h}, title); });
        const auto paintCached = [&]
        {
            return render (w, h, placement, [&] (juce::Graphics& g)
                           { cache.draw (g, w, h, title); });
        };

        paintCached();
        const auto kept = paintCached();
        EXPECT_LE (maxDifference (kept, direct), edgeRoundingFor (Theme::rampStyle)) << what;
        return kept;
    };

    const Placement one {1.0f, {0, 0}};
    const auto rgb = check (400, 300, "Oscilloscope", one, "first paint");

    Theme::applyPalette (Theme::paletteFor (3));
    const auto vintage = check (400, 300, "Oscilloscope", one, "a new palette");
    EXPECT_GT (maxDifference (vintage, rgb), 20);

    // A cross-fade raises the generation every frame, with colours only a step apart.
    auto faded = Theme::paletteFor (3);
    faded.background = faded.background.brighter (0.1f);
    Theme::applyPalette (faded);
    check (400, 300, "Oscilloscope", one, "a step of a cross-fade");

    check (400, 300, "Spectrogram", one, "a new title");
    check (400, 300, "", one, "no title");
    check (420, 310, "", one, "a new size");
    check (420, 310, "", {2.0f, {0, 0}}, "a new scale");
    check (400, 300, "Oscilloscope", one, "the first size, title and scale again");
}

TEST (LayerCache, KeepsOnePictureOnceItHoldsStillForTwoPaints)
{
    LayerCache cache;
    int draws = 0;
    const auto paint = [&] (int w, int h, double key, float scale)
    {
        auto image = colourprobes::blankImage ((int) std::ceil ((float) w * scale), (int) std::ceil ((float) h * scale));
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        cache.paint (g, w, h, {key}, [&draws] (juce::Graphics& layer)
                     {
                         ++draws;
                         layer.fillAll (juce::Colours::orange); });
        return image;
    };

    struct Step
    {
        int w, h;
        double key;
        float scale;
        int draws; // in total after this paint
    };

    const Step steps[] {
        {100, 50, 1.0, 1.0f, 1}, // the first paint draws directly
        {100, 50, 1.0, 1.0f, 2}, // the same again draws the kept picture
        {100, 50, 1.0, 1.0f, 2}, // which later paints copy
        {100, 50, 1.0, 1.0f, 2},
        {100, 50, 2.0, 1.0f, 3}, // a new key
        {100, 50, 2.0, 1.0f, 4},
        {100, 50, 2.0, 1.0f, 4},
        {100, 50, 1.0, 1.0f, 5}, // the earlier key again: only one picture is kept
        {100, 50, 3.0, 1.0f, 6}, // a key that changes at every paint costs one drawing each
        {100, 50, 4.0, 1.0f, 7},
        {100, 50, 5.0, 1.0f, 8},
        {100, 50, 5.0, 1.0f, 9},
        {100, 50, 5.0, 1.0f, 9},
        {120, 50, 5.0, 1.0f, 10}, // a new size
        {120, 50, 5.0, 1.0f, 11},
        {120, 50, 5.0, 1.0f, 11},
        {120, 50, 5.0, 2.0f, 12}, // a new scale
        {120, 50, 5.0, 2.0f, 13},
        {120, 50, 5.0, 2.0f, 13},
    };

    for (const auto& s : steps)
    {
        const auto image = paint (s.w, s.h, s.key, s.scale);
        EXPECT_EQ (draws, s.draws) << s.w << " x " << s.h << ", key " << s.key << ", scale " << s.scale;
        EXPECT_EQ (image.getPixelAt (image.getWidth() - 1, image.getHeight() - 1), juce::Colours::orange);
    }
}
