/*
 * Checks rotary knobs from their geometry down to single pixels. The first tests turn a position
 * into angles with StyleKit::rotaryFor and hand the result on to ringsFor or inkFor; the next draw
 * whole knobs with drawKnob and probe chosen pixels; the last cover the cache of analog knob
 * bodies. Theme's colours are shared state, so a palette is applied before a knob is drawn or a
 * Theme colour is read as the expected one.
 */
#include "style/AnalogKit.h"
#include "style/StyleKit.h"
#include "style/VarnelLookAndFeel.h"

#include "support/ColourProbes.h"

#include <gtest/gtest.h>

using namespace colourprobes;

namespace
{
// Radians, with 0 pointing straight up. The travel of 4.8 is symmetric, so position 0.5 is angle
// 0, which is also the origin of a bipolar knob.
constexpr float start = -2.4f, end = 2.4f;

/** A 100 x 100 knob, drawn through the look-and-feel in the given look. */
juce::Image drawKnob (int look, float position, bool bipolar)
{
    // Comes before the look-and-feel is made, which takes its colours from the current palette.
    // The palette stays applied on return, so callers can compare pixels with Theme's colours.
    Theme::applyPalette (Theme::paletteFor (look));

    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    slider.getProperties().set ("bipolar", bipolar);
    VarnelLookAndFeel lookAndFeel;

    auto image = blankImage (100, 100);
    juce::Graphics g (image);
    lookAndFeel.drawRotarySlider (g, 0, 0, 100, 100, position, start, end, slider);
    return image;
}

// Where the pieces of that knob are: centre (50, 50), radius 47.5.
const auto rings = StyleKit::ringsFor (47.5f);
// Straight up from the centre by the arc's radius, cut down to a whole pixel.
const juce::Point<int> arcTop {50, (int) (50.0f - rings.arc)};
const juce::Point<int> pointerMiddle {49, 30};
const juce::Point<int> lampCore {49, 91};
} // namespace

TEST (KnobGeometry, SitsInItsAreaLessTwoPixelsEachSide)
{
    // The centre is (10 + 50, 20 + 30). The shorter side sets the radius: 60 / 2 = 30, less 2.5. A
    // quarter of the travel gives -2.4 + 0.25 * 4.8 = -1.2.
    const auto r = StyleKit::rotaryFor (10, 20, 100, 60, 0.25f, start, end, false);
    EXPECT_FLOAT_EQ (r.centre.x, 60.0f);
    EXPECT_FLOAT_EQ (r.centre.y, 50.0f);
    EXPECT_FLOAT_EQ (r.radius, 27.5f);
    EXPECT_FLOAT_EQ (r.valueAngle, start + 0.25f * (end - start));
    EXPECT_FLOAT_EQ (r.originAngle, start);

    // Bipolar moves only the origin, to the middle of the travel; the value angle stays the same.
    const auto bipolar = StyleKit::rotaryFor (10, 20, 100, 60, 0.25f, start, end, true);
    EXPECT_FLOAT_EQ (bipolar.originAngle, 0.0f);
    EXPECT_FLOAT_EQ (bipolar.valueAngle, r.valueAngle);
}

TEST (KnobGeometry, RingsKeepTheirMinimumsOnTinyKnobs)
{
    const auto tiny = StyleKit::rotaryFor (0, 0, 8, 8, 0.5f, start, end, false);
    EXPECT_FLOAT_EQ (tiny.radius, 1.5f);

    // At a radius of 1.5 the minimums win, even though they make the arc and the body larger than
    // the radius itself.
    const auto r = StyleKit::ringsFor (tiny.radius);
    EXPECT_FLOAT_EQ (r.track, 2.0f);
    EXPECT_FLOAT_EQ (r.arc, 4.0f);
    EXPECT_FLOAT_EQ (r.body, 3.0f);

    const auto big = StyleKit::ringsFor (100.0f);
    EXPECT_FLOAT_EQ (big.track, 9.5f);
    EXPECT_FLOAT_EQ (big.arc, 100.0f - 1.45f * 9.5f);
    EXPECT_FLOAT_EQ (big.body, big.arc - 2.2f * 9.5f);
}

TEST (KnobActivity, AKnobIsActiveOnceItsValueLeavesItsOrigin)
{
    struct Case
    {
        float position;
        bool bipolar, active;
    };

    // About 0.00021 as a position. The cases sit at 0.9 and 1.1 of it, on both sides of the
    // threshold, so float rounding cannot tip them over.
    const auto step = 0.001f / (end - start); // one milliradian of travel

    for (const auto& c : {Case {0.0f, false, false}, Case {0.9f * step, false, false}, Case {1.1f * step, false, true},
                          Case {1.0f, false, true}, Case {0.5f, true, false}, Case {0.5f + 0.9f * step, true, false},
                          Case {0.5f + 1.1f * step, true, true}, Case {0.0f, true, true}, Case {1.0f, true, true}})
    {
        EXPECT_EQ (StyleKit::rotaryFor (0, 0, 50, 50, c.position, start, end, c.bipolar).active, c.active)
            << c.position << (c.bipolar ? " bipolar" : "");
    }
}

TEST (KnobInk, PointerShowsActivityAndMonoGlowsOnlyPastHalfDeflection)
{
    Theme::applyPalette (Theme::paletteFor (0));
    // These hold geometry without colours, so the same two serve for each palette below.
    const auto idle = StyleKit::rotaryFor (0, 0, 50, 50, 0.5f, start, end, true);
    const auto turned = StyleKit::rotaryFor (0, 0, 50, 50, 0.9f, start, end, true);

    EXPECT_EQ (StyleKit::inkFor (0, idle).pointer, Theme::text);
    EXPECT_EQ (StyleKit::inkFor (0, turned).pointer, brightened (Theme::accent, 0.35f));

    Theme::applyPalette (Theme::paletteFor (1));
    EXPECT_EQ (StyleKit::inkFor (1, idle).pointer, Theme::text);
    EXPECT_EQ (StyleKit::inkFor (1, turned).pointer, brightened (Theme::accent, 0.5f));
    EXPECT_TRUE (StyleKit::inkFor (1, idle).ticks);

    Theme::applyPalette (Theme::paletteFor (2));
    struct Case
    {
        float position, glow;
    };

    // Bipolar: deflection t is the distance from the middle over half the travel.
    for (const auto& c : {Case {0.5f, 0.0f}, Case {0.7f, 0.0f}, Case {0.8f, 0.15f * 0.6f}, Case {1.0f, 0.15f},
                          Case {0.0f, 0.15f}})
    {
        // Position 0.8 gives t = 0.3 / 0.5 = 0.6 and a glow of 0.09, while 0.7 gives t = 0.4 and
        // none. Position 0.0 has t = 1 like 1.0, as the side does not matter.
        const auto r = StyleKit::rotaryFor (0, 0, 50, 50, c.position, start, end, true);
        EXPECT_NEAR (StyleKit::inkFor (2, r).glowAmount, c.glow, 1.0e-5f) << c.position;
    }

    EXPECT_EQ (StyleKit::inkFor (2, idle).pointer, Theme::textDim);
}

TEST (DigitalKnob, DrawsTheValueArcOnlyWhenActive)
{
    for (int look = 0; look < 3; ++look)
    {
        SCOPED_TRACE (look);

        // At the top of its travel's middle, a plain knob at 0.5 is lit; a bipolar one is not.
        const auto lit = drawKnob (look, 0.5f, false);
        // Look 2 draws its arc slightly translucent, so the track colour under it is blended into
        // the expected one.
        EXPECT_TRUE (near (lit.getPixelAt (arcTop.x, arcTop.y), look == 2 ? over (Theme::accent.withAlpha ((juce::uint8) 235), Theme::gridBright) : Theme::accent, 2));

        // The same position, but now origin and value are both at angle 0: there is no arc to draw
        // and the track shows.
        const auto idle = drawKnob (look, 0.5f, true);
        EXPECT_TRUE (near (idle.getPixelAt (arcTop.x, arcTop.y), Theme::gridBright, 1));
    }
}

TEST (DigitalKnob, PointerIsTextColouredWhileIdleAndBrightAccentWhenTurned)
{
    const auto idle = drawKnob (0, 0.5f, true);
    // At 0.5 the pointer stands upright and covers this pixel, in the bipolar knob and in the
    // plain one below; only their activity differs.
    EXPECT_TRUE (near (idle.getPixelAt (pointerMiddle.x, pointerMiddle.y), Theme::text, 1));

    const auto turned = drawKnob (0, 0.5f, false);
    EXPECT_TRUE (near (turned.getPixelAt (pointerMiddle.x, pointerMiddle.y), brightened (Theme::accent, 0.35f), 1));

    // At the minimum the pointer has left the top, which shows the body.
    const auto atMinimum = drawKnob (0, 0.0f, false);
    EXPECT_TRUE (near (atMinimum.getPixelAt (pointerMiddle.x, pointerMiddle.y), brightened (Theme::panel, 0.1f), 1));
}

TEST (AnalogKnob, LampIsDarkAtTheBipolarCentreAndLitWhenTurned)
{
    const auto idle = drawKnob (3, 0.5f, true);
    EXPECT_TRUE (near (idle.getPixelAt (lampCore.x, lampCore.y), Theme::grid, 2));

    const auto turned = drawKnob (3, 0.8f, true);
    EXPECT_TRUE (near (turned.getPixelAt (lampCore.x, lampCore.y), Theme::glowBright, 2));

    // The face is the accent colour, shaded: warm in Vintage.
    const auto face = turned.getPixelAt (35, 55);
    // Shading changes the exact colour, so only the warmth is checked: red clearly above blue.
    EXPECT_GT (face.getRed(), face.getBlue() + 20);
}

// The cache outlives a single test, so each one starts with a fresh palette; otherwise the entry
// counts would depend on which tests ran before.
class KnobBodyCache : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A new palette empties the cache at the next miss.
        Theme::applyPalette (Theme::paletteFor (3));
    }

    static juce::Image body (float radius, float scale = 1.0f, juce::Colour colour = juce::Colour (0xffd9a441))
    {
        return AnalogKit::cache::body (radius, scale, start, end, colour);
    }
};

TEST_F (KnobBodyCache, SharesOneImageBetweenRadiiAndScalesThatRoundTogether)
{
    // Comparing juce::Images tells whether they share the same pixel data, not whether they look
    // alike. Radii 20.2 and 19.8 both round to 20; scales 1.004 and 1.006 round to 1.00 and 1.01.
    // The colour is not rounded: one step of blue makes a new body.
    const auto first = body (20.2f);
    EXPECT_EQ (body (19.8f), first);
    EXPECT_EQ (body (20.2f, 1.004f), first);
    EXPECT_NE (body (20.2f, 1.006f), first);
    EXPECT_NE (body (20.2f, 1.0f, juce::Colour (0xffd9a442)), first);

    // Size: (2R + 6) device pixels per unit at the scale.
    EXPECT_EQ (first.getWidth(), 46);
    EXPECT_EQ (body (20.0f, 2.0f).getWidth(), 92);
    // The plain formula would give less than one pixel here; lower limits keep the image at 4.
    EXPECT_EQ (body (0.2f, 0.1f).getWidth(), 4);
}

TEST_F (KnobBodyCache, EmptiesOncePastFortyEightBodies)
{
    // Radii 10 to 58, all different, so each call is a miss. The limit is tested before a body is
    // added, which lets the count reach 49.
    for (int i = 0; i < 49; ++i)
        body (10.0f + (float) i);
    EXPECT_EQ (AnalogKit::cache::entries().size(), 49u);

    // A hit leaves the cache alone, even when it is past the limit.
    const auto kept = body (10.0f);
    EXPECT_EQ (AnalogKit::cache::entries().size(), 49u);

    // This miss finds 49 entries, empties the cache and then adds its own body.
    body (99.0f);
    EXPECT_EQ (AnalogKit::cache::entries().size(), 1u);
    EXPECT_NE (body (10.0f), kept);
}

TEST_F (KnobBodyCache, DrawsBodiesAnewForANewPalette)
{
    const auto before = body (20.0f);
    EXPECT_EQ (body (20.0f), before);

    // Applying the same palette again counts as new, although its colours have not changed.
    Theme::applyPalette (Theme::paletteFor (3));
    const auto after = body (20.0f);

    // Holding on to the old image keeps its pixel data alive, so the new body cannot be mistaken
    // for it.
    EXPECT_NE (after, before);
    EXPECT_EQ (AnalogKit::cache::entries().size(), 1u);
}
