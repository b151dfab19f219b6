#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

/**
    The pieces of the brushed-metal panel finish: a bounded cache of grain
    textures and the slotted screw heads.
*/
namespace PanelFinish
{
/** Number of streaks drawn into a grain texture of w x h pixels. */
inline int streakCount (int w, int h)
{
    const auto area = (int64_t) w * (int64_t) h;

    if (area < 8800)
        return 400;

    return (int) std::min<int64_t> (area / 22, 26000);
}

/** Makes a new grain texture: the colour with faint light and dark streaks. */
inline juce::Image makeGrain (int w, int h, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, std::max (1, w), std::max (1, h), false);
    juce::Graphics g (image);
    g.fillAll (colour);

    // The same seed for every texture, so equal requests give equal textures.
    juce::Random random (0x5EED1A9C);
    const auto fw = (float) w;
    const auto fh = (float) h;

    for (int i = streakCount (w, h); --i >= 0;)
    {
        const auto y = random.nextFloat() * fh;
        const auto x = random.nextFloat() * fw;
        const auto length = random.nextFloat() * fw * 0.16f + 6.0f;
        const auto light = random.nextBool();
        const auto alpha = random.nextFloat() * 0.022f + 0.006f;

        g.setColour (light ? juce::Colours::white.withAlpha (alpha)
                           : juce::Colours::black.withAlpha (alpha * 1.15f));
        g.drawLine (x, y, x + length, y, 1.0f);
    }

    return image;
}

/** One cached texture, keyed by the requested size and colour. */
struct Entry
{
    int w;
    int h;
    juce::Colour colour;
    juce::Image image;
};

/** At most this many textures are kept; the oldest goes first. */
inline constexpr size_t maxGrainEntries = 25;

/**
    The grain texture for exactly this size and colour, from the cache when
    it holds one. The reference stays valid until the next call that has to
    make a new texture.
*/
inline const juce::Image& grainFor (int w, int h, juce::Colour colour)
{
    static std::vector<Entry> cache;

    for (auto& entry : cache)
        if (entry.w == w && entry.h == h && entry.colour == colour)
            return entry.image;

    if (cache.size() >= maxGrainEntries)
        cache.erase (cache.begin());

    cache.push_back ({w, h, colour, makeGrain (w, h, colour)});
    return cache.back().image;
}

/** Where one screw sits on a panel. */
struct Screw
{
    juce::Point<float> centre;
    float radius;
    float angle;
};

/** The four corner screws of an analog panel; none on panels of 90 or less either way. */
inline std::vector<Screw> screwsFor (juce::Rectangle<float> bounds)
{
    const auto x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();

    if (!(w > 90.0f && h > 90.0f))
        return {};

    const auto s = juce::jlimit (2.6f, 4.2f, 0.016f * w);
    const auto d = 2.6f * s;

    return {{{x + d, y + d}, s, 0.35f},
            {{x + w - d, y + d}, s, 1.31f},
            {{x + d, y + h - d}, s, 2.62f},
            {{x + w - d, y + h - d}, s, 0.88f}};
}

/** Draws one slotted screw head; angle is the slot's direction in radians. */
inline void screw (juce::Graphics& g, juce::Point<float> centre, float radius, float angle)
{
    if (radius < 1.5f)
        return;

    const auto r = radius;
    const auto c = centre;

    const auto shadowRadius = 1.18f * r;
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 87));
    g.fillEllipse (c.x + 0.1f * r - shadowRadius, c.y + 0.14f * r - shadowRadius, 2.0f * shadowRadius, 2.0f * shadowRadius);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffb9c0c6), c.x - 0.6f * r, c.y - 0.6f * r,
                                             juce::Colour (0xff4c5257), c.x + 0.7f * r, c.y + 0.7f * r, false));
    g.fillEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r);

    const auto dx = 0.78f * r * std::cos (angle);
    const auto dy = 0.78f * r * std::sin (angle);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 158));
    g.drawLine (c.x - dx, c.y - dy, c.x + dx, c.y + dy, std::max (0.3f * r, 1.0f));

    const auto lift = 0.16f * r;
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 41));
    g.drawLine (c.x - dx, c.y - dy - lift, c.x + dx, c.y + dy - lift, std::max (0.12f * r, 0.8f));

    juce::Path rim;
    rim.addCentredArc (c.x, c.y, 0.92f * r, 0.92f * r, 0.0f, -2.5f, -0.7f, true);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 76));
    g.strokePath (rim, juce::PathStrokeType (std::max (0.14f * r, 0.7f)));
}
} // namespace PanelFinish
