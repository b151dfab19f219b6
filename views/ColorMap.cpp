/*
 * Turns a level or a frequency position into an opaque colour. Maps 1 to 4 blend between fixed
 * stops, greys set three equal channels, and the other ramps move hue, saturation or brightness
 * linearly with the input. In spectro, an index without a map of its own leaves the first switch
 * and takes the ramp that Theme::rampStyle selects, which frequencyRamp also follows with ramps of
 * its own.
 */
#include "ColorMap.h"

#include "style/Theme.h"

#include <algorithm>
#include <cmath>

namespace ColorMap
{
namespace
{
/** Interpolates between the two stops around x (0 ... 1); x beyond the last position takes the last segment. */
template <size_t N>
juce::Colour fromStops (float x, const float (&p)[N], const juce::Colour (&c)[N])
{
    if (x <= 0.0f)
        return c[0];

    // Ends with x in the segment from p[k - 1] to p[k]: in map 1, x = 0.6 gives k = 3 (0.5 to
    // 0.72) and t = 0.1 / 0.22, about 0.45. The bound N - 1 keeps k inside both arrays.
    size_t k = 1;
    while (k < N - 1 && x > p[k])
        ++k;

    // The floor on the width avoids a division by zero where two stops share a position.
    const auto t = (x - p[k - 1]) / std::max (p[k] - p[k - 1], 1.0e-6f);
    return c[k - 1].interpolatedWith (c[k], t).withAlpha ((juce::uint8) 255);
}

/** A grey of level g: 0 ... 255 rounded to nearest, ties to even. */
juce::Colour grey (float g)
{
    // The end tests keep the cast within a byte; in the default rounding mode g = 0.5 gives 127.5,
    // which becomes 128.
    const auto v = (juce::uint8) (g <= 0.0f ? 0 : (g >= 1.0f ? 255 : (int) std::nearbyint (255.0f * g)));
    return juce::Colour (v, v, v);
}
} // namespace

juce::Colour spectro (float value, int map, float)
{
    // Comparisons with NaN are false, so it takes the lower bound.
    const auto x = value > 0.0f ? std::min (value, 1.0f) : 0.0f;

    switch (map)
    {
        case 1:
        {
            static const float p[] {0.0f, 0.25f, 0.5f, 0.72f, 0.9f, 1.0f};
            static const juce::Colour c[] {juce::Colour (0xff000004), juce::Colour (0xff3b0f70), juce::Colour (0xff8c2981),
                                           juce::Colour (0xffde4968), juce::Colour (0xfffe9f6d), juce::Colour (0xfffcfdbf)};
            return fromStops (x, p, c);
        }
        case 2:
        {
            static const float p[] {0.0f, 0.4f, 0.7f, 0.9f, 1.0f};
            static const juce::Colour c[] {juce::Colour (0xff00000a), juce::Colour (0xff10456e), juce::Colour (0xff2f9fd0),
                                           juce::Colour (0xff9fe8ef), juce::Colour (0xffeafcff)};
            return fromStops (x, p, c);
        }
        case 3:
        {
            static const float p[] {0.0f, 0.3f, 0.55f, 0.8f, 1.0f};
            static const juce::Colour c[] {juce::Colour (0xff000000), juce::Colour (0xff7a0000), juce::Colour (0xffe23800),
                                           juce::Colour (0xffffb400), juce::Colour (0xfffff6d8)};
            return fromStops (x, p, c);
        }
        case 4:
        {
            static const float p[] {0.0f, 0.35f, 0.62f, 0.85f, 1.0f};
            static const juce::Colour c[] {juce::Colour (0xff001014), juce::Colour (0xff003b3a), juce::Colour (0xff10b58a),
                                           juce::Colour (0xff6ee6a0), juce::Colour (0xffd6a0ff)};
            return fromStops (x, p, c);
        }
        case 5:
            return grey (x);
        default:
            break;
    }

    switch (Theme::rampStyle)
    {
        case 1: return juce::Colour (0.83f - 0.33f * x, 0.9f, 0.4f + 0.6f * x, 1.0f);
        // Level 0 gives grey 51 here, not the black of map 5.
        case 2: return grey (0.2f + 0.75f * x);
        case 3: return juce::Colour (0.03f + 0.08f * x, 0.75f - 0.4f * x, 0.35f + 0.6f * x, 1.0f);
        // Hue falls from 0.66 (blue) to 0 (red) as brightness climbs from 0.55 to 1.
        default: return juce::Colour (0.66f * (1.0f - x), 0.95f, 0.55f + 0.45f * x, 1.0f);
    }
}

juce::Colour frequencyRamp (float u)
{
    u = juce::jlimit (0.0f, 1.0f, u);

    switch (Theme::rampStyle)
    {
        case 1: return juce::Colour (0.83f - 0.33f * u, 0.9f, 1.0f, 1.0f);
        case 2: return grey (0.25f + 0.75f * u);
        case 3: return juce::Colour (0.03f + 0.08f * u, 0.75f - 0.4f * u, 0.35f + 0.6f * u, 1.0f);
        // Hue stops at 0.78, short of a full turn, so the two ends stay distinct.
        default: return juce::Colour (0.02f + 0.76f * u, 0.85f, 1.0f, 1.0f);
    }
}
} // namespace ColorMap
