/*
 * Checks the colours that ColorMap::spectro returns for a level and a map index. Maps 1 to 4 are
 * compared with tables of colour stops, both at the stops and halfway between them, and map 5 with
 * rounded greys. Map 0 depends on the palette last applied through Theme, so its expected colours
 * are set per look and tests that need a given look apply it first. The remaining tests cover
 * levels outside 0 ... 1, NaN and unknown map indices.
 */
#include "views/ColorMap.h"
#include "style/Theme.h"

#include "support/ColourProbes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using colourprobes::near;

namespace
{
// positions and colours run in parallel, one colour per position. Positions rise from 0 to 1, and
// the halfway test relies on that order.
struct Stops
{
    int map;
    std::vector<float> positions;
    // Opaque ARGB, the layout that getARGB returns.
    std::vector<uint32_t> colours;
};

const std::vector<Stops> stopMaps {
    {1, {0.0f, 0.25f, 0.5f, 0.72f, 0.9f, 1.0f}, {0xff000004, 0xff3b0f70, 0xff8c2981, 0xffde4968, 0xfffe9f6d, 0xfffcfdbf}},
    {2, {0.0f, 0.4f, 0.7f, 0.9f, 1.0f}, {0xff00000a, 0xff10456e, 0xff2f9fd0, 0xff9fe8ef, 0xffeafcff}},
    {3, {0.0f, 0.3f, 0.55f, 0.8f, 1.0f}, {0xff000000, 0xff7a0000, 0xffe23800, 0xffffb400, 0xfffff6d8}},
    {4, {0.0f, 0.35f, 0.62f, 0.85f, 1.0f}, {0xff001014, 0xff003b3a, 0xff10b58a, 0xff6ee6a0, 0xffd6a0ff}},
};

/** Hue, saturation and brightness (0 ... 1) to 8-bit RGB, the textbook way. */
juce::Colour fromHsb (double h, double s, double v)
{
    // Drops whole turns, so hue 1 is red like hue 0, then splits the circle into six sectors. Hue
    // 0.66 gives 3.96: sector 3 with f = 0.96. With s = 0.95 and v = 0.55 that makes red = p,
    // green = q and blue = v, or 7, 12 and 140 in bytes.
    h = (h - std::floor (h)) * 6.0;
    const auto i = (int) std::floor (h);
    const auto f = h - i;
    const auto p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    // These starting values are those of sector 0, which is why the switch has no case for it.
    double r = v, g = t, b = p;

    switch (i % 6)
    {
        case 1: r = q, g = v, b = p; break;
        case 2: r = p, g = v, b = t; break;
        case 3: r = p, g = q, b = v; break;
        case 4: r = t, g = p, b = v; break;
        case 5: r = v, g = p, b = q; break;
        default: break;
    }

    const auto byte = [] (double x)
    { return (juce::uint8) std::lround (x * 255.0); };
    return juce::Colour (byte (r), byte (g), byte (b));
}

// The palette stays applied after the calling test ends, so a test must not count on a particular
// look without calling this.
void useLook (int rampStyle)
{
    Theme::applyPalette (Theme::paletteFor (rampStyle));
}
} // namespace

TEST (ColourMaps, EveryStopGivesItsColourExactly)
{
    for (const auto& m : stopMaps)
        for (size_t k = 0; k < m.positions.size(); ++k)
            EXPECT_EQ (ColorMap::spectro (m.positions[k], m.map).getARGB(), m.colours[k])
                << "map " << m.map << " stop " << k;
}

TEST (ColourMaps, HalfwayBetweenStopsIsTheMeanOfTheirColours)
{
    for (const auto& m : stopMaps)
        for (size_t k = 1; k < m.positions.size(); ++k)
        {
            const juce::Colour a (m.colours[k - 1]), b (m.colours[k]);
            // Integer division drops a half: in map 2 the greens 0 and 69 give 34, not 34.5. The
            // comparison therefore allows one level per channel.
            const juce::Colour mean ((juce::uint8) ((a.getRed() + b.getRed()) / 2), (juce::uint8) ((a.getGreen() + b.getGreen()) / 2),
                                     (juce::uint8) ((a.getBlue() + b.getBlue()) / 2));

            const auto x = (m.positions[k - 1] + m.positions[k]) / 2.0f;
            const auto c = ColorMap::spectro (x, m.map);
            EXPECT_TRUE (near (c, mean, 1)) << "map " << m.map << " at " << x;
            EXPECT_EQ (c.getAlpha(), 255);
        }
}

TEST (ColourMaps, LevelsOutsideZeroToOneAreClamped)
{
    EXPECT_EQ (ColorMap::spectro (1.5f, 3).getARGB(), 0xfffff6d8u);
    EXPECT_EQ (ColorMap::spectro (-1.0f, 2).getARGB(), 0xff00000au);

    for (int map = 0; map <= 5; ++map)
    {
        // Both sides use the same map, so map 0 can be included whatever look is active.
        EXPECT_EQ (ColorMap::spectro (7.0f, map), ColorMap::spectro (1.0f, map)) << map;
        EXPECT_EQ (ColorMap::spectro (-0.3f, map), ColorMap::spectro (0.0f, map)) << map;
        EXPECT_EQ (ColorMap::spectro (std::numeric_limits<float>::infinity(), map), ColorMap::spectro (1.0f, map)) << map;
    }
}

// NaN compares false with everything, so it can slip through a clamp built from comparisons.
// Indices -1 and 6 lie just outside the known maps and take the fallback path.
TEST (ColourMaps, ALevelThatIsNotANumberMapsAsZero)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    for (int look = 0; look < 4; ++look)
    {
        useLook (look);
        for (int map = -1; map <= 6; ++map)
            EXPECT_EQ (ColorMap::spectro (nan, map), ColorMap::spectro (0.0f, map)) << "map " << map << " look " << look;
    }
}

TEST (ColourMaps, MonoIsAGreyRoundedToTheNearestLevel)
{
    // 0.1 gives about 25.5 and 0.003 gives 0.765; they must become 26 and 1, where truncation
    // would yield 25 and 0.
    struct Case
    {
        float x;
        juce::uint8 grey;
    };

    // 0.5 is 127.5, a tie, which goes to the even 128.
    for (const auto& c : {Case {0.0f, 0}, Case {1.0f, 255}, Case {0.5f, 128}, Case {0.2f, 51}, Case {0.75f, 191},
                          Case {0.1f, 26}, Case {0.998f, 254}, Case {0.001f, 0}, Case {0.003f, 1}})
        EXPECT_EQ (ColorMap::spectro (c.x, 5), juce::Colour (c.grey, c.grey, c.grey)) << c.x;
}

TEST (ColourMaps, ClassicFollowsTheLookOfTheCurrentTheme)
{
    struct Case
    {
        int look;
        float x;
        double h, s, v;
    };

    // Hue, saturation and brightness all run linearly over the level: at 0.5 look 0 has hue 0.33,
    // half of 0.66, and brightness 0.775, midway between 0.55 and 1.
    const Case cases[] {
        {0, 0.0f, 0.66, 0.95, 0.55}, // deep blue
        {0, 0.5f, 0.33, 0.95, 0.775},
        {0, 1.0f, 0.0, 0.95, 1.0}, // red
        {1, 0.0f, 0.83, 0.9, 0.4},
        {1, 1.0f, 0.5, 0.9, 1.0},
        {3, 0.0f, 0.03, 0.75, 0.35},
        {3, 1.0f, 0.11, 0.35, 0.95},
    };

    for (const auto& c : cases)
    {
        useLook (c.look);
        const auto colour = ColorMap::spectro (c.x, 0);
        EXPECT_TRUE (near (colour, fromHsb (c.h, c.s, c.v), 1)) << "look " << c.look << " at " << c.x;
        EXPECT_EQ (colour.getAlpha(), 255);
    }

    // Mono's ramp is a grey from 0.2 to 0.95 of full scale.
    useLook (2);
    // 0.2 + 0.5 * 0.75 = 0.575 of 255 is 146.6, which rounds to 147.
    EXPECT_EQ (ColorMap::spectro (0.5f, 0), juce::Colour (147, 147, 147));
    EXPECT_EQ (ColorMap::spectro (0.0f, 0), juce::Colour (51, 51, 51));
    EXPECT_EQ (ColorMap::spectro (1.0f, 0), juce::Colour (242, 242, 242));
}

// Repeated in every look, because a fallback to one fixed ramp would pass in a single look only.
TEST (ColourMaps, UnknownMapIndicesBehaveAsClassic)
{
    for (int look = 0; look < 4; ++look)
    {
        useLook (look);
        for (float x : {0.0f, 0.3f, 0.8f})
            for (int map : {-1, 6, 100})
                EXPECT_EQ (ColorMap::spectro (x, map), ColorMap::spectro (x, 0)) << map;
    }
}
