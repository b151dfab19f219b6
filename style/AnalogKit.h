#pragma once

#include <juce_graphics/juce_graphics.h>

#include "StyleKit.h"
#include "Theme.h"

#include <algorithm>
#include <cmath>
#include <vector>

/**
    The metal knob and indicator lamps of the analog look.

    A knob body costs some thirty gradient fills and strokes, so it is drawn
    once per size, device scale, colour and palette into an image at device
    resolution; only the pointer and lamp are drawn on every paint.
*/
namespace AnalogKit
{
namespace cache
{
/** One rendered knob body. */
struct Entry
{
    int generation; // Theme::generation when the image was made
    int radius;     // rounded radius
    int scale100;   // rounded 100 x device scale
    juce::Colour colour;
    juce::Image image;
};

/** The cached bodies, oldest first. */
inline std::vector<Entry>& entries()
{
    static std::vector<Entry> list;
    return list;
}

/** More than this many bodies, or a new palette, empties the cache. */
inline constexpr size_t maxEntries = 48;

/** Draws a knob body of rounded radius R around c = (R + 3, R + 3), in units. */
inline void renderBody (juce::Graphics& g, int roundedRadius, float startAngle, float endAngle, juce::Colour colour)
{
    namespace Colours = juce::Colours;
    using juce::uint8;

    const auto R = (float) roundedRadius;
    const juce::Point<float> c {R + 3.0f, R + 3.0f};
    const auto K = colour.withSaturation (std::min (colour.getSaturation(), 0.72f));

    // Drop shadow.
    const auto sr = 0.86f * R;
    const juce::Point<float> shadowCentre {c.x + 0.05f * sr, c.y + 0.09f * sr};
    juce::ColourGradient shadow (Colours::black.withAlpha ((uint8) 97), shadowCentre,
                                 Colours::transparentBlack, shadowCentre.translated (0.99f * sr, 0.0f), true);
    shadow.addColour (0.66, Colours::black.withAlpha ((uint8) 66));
    shadow.addColour (0.87, Colours::black.withAlpha ((uint8) 18));
    g.setGradientFill (shadow);
    StyleKit::fillCircle (g, shadowCentre, 0.99f * sr);

    const auto L1 = 0.84f * R;
    const auto L2 = std::max (0.78f * L1, 3.0f);
    const auto fr = 0.86f * R;

    // Scale marks, each with a light edge beside it.
    for (int i = 0; i <= 6; ++i)
    {
        const auto a = startAngle + (float) i * (endAngle - startAngle) / 6.0f;
        const juce::Line<float> mark {StyleKit::pointAt (c, a, fr), StyleKit::pointAt (c, a, R)};

        g.setColour (Colours::black.withAlpha ((uint8) 107));
        g.drawLine (mark, 1.4f);
        g.setColour (Colours::white.withAlpha ((uint8) 76));
        g.drawLine (mark.getStartX() + 0.7f, mark.getStartY() + 0.5f, mark.getEndX() + 0.7f, mark.getEndY() + 0.5f, 1.0f);
    }

    // Skirt and its bevel.
    g.setGradientFill (juce::ColourGradient (K.darker (0.05f), c.x - 0.7f * L1, c.y - 0.7f * L1,
                                             K.darker (0.85f), c.x + 0.8f * L1, c.y + 0.8f * L1, false));
    StyleKit::fillCircle (g, c, L1);

    const auto m = (L1 + L2) / 2.0f;
    const auto bw = std::max (L1 - L2, 1.0f);
    const auto r3 = L1 - std::max (0.18f * bw, 0.5f);

    g.setColour (Colours::white.withAlpha ((uint8) 82));
    StyleKit::strokeArc (g, c, m, -2.2f, -0.25f, 0.85f * bw);
    g.setColour (Colours::black.withAlpha ((uint8) 112));
    StyleKit::strokeArc (g, c, m, 0.85f, 2.65f, 0.9f * bw);
    g.setColour (Colours::white.withAlpha ((uint8) 26));
    StyleKit::strokeArc (g, c, r3, -0.9f, 2.3f, std::max (0.22f * bw, 0.7f));
    g.setColour (Colours::white.withAlpha ((uint8) 102));
    StyleKit::strokeArc (g, c, r3, -2.5f, -0.3f, std::max (0.045f * L1, 0.8f));

    // Cap, its outline and rim light.
    const juce::Point<float> capLight {c.x - 0.34f * L2, c.y - 0.34f * L2};
    juce::ColourGradient cap (K.brighter (0.45f), capLight, K.darker (0.55f), capLight.translated (1.98f * L2, 0.0f), true);
    cap.addColour (0.4, K.brighter (0.04f));
    g.setGradientFill (cap);
    StyleKit::fillCircle (g, c, L2);

    g.setColour (Colours::black.withAlpha ((uint8) 117));
    g.drawEllipse (c.x - L2, c.y - L2, 2.0f * L2, 2.0f * L2, 1.1f);

    g.setColour (Colours::white.withAlpha ((uint8) 76));
    StyleKit::strokeArc (g, c, L2 - 0.8f, -2.4f, -0.6f, std::max (0.05f * L2, 0.7f));

    // Specular spot.
    const auto A = 0.07f;
    const auto spotRadius = std::max (0.28f * L2, 1.5f);
    const juce::Point<float> spot {c.x - 0.32f * L2, c.y - 0.36f * L2};
    juce::ColourGradient specular (Colours::white.withAlpha (A), spot,
                                   Colours::white.withAlpha (0.0f), spot.translated (spotRadius, 0.0f), true);
    specular.addColour (0.34, Colours::white.withAlpha (0.58f * A));
    specular.addColour (0.7, Colours::white.withAlpha (0.15f * A));
    g.setGradientFill (specular);
    StyleKit::fillCircle (g, spot, spotRadius);
}

/**
    The knob body for this radius, device scale (pixels per unit), travel and
    colour, from the cache when it holds one for the current palette. The
    reference stays valid until the next call that has to draw a new body.
*/
inline const juce::Image& body (float radius, float scale, float startAngle, float endAngle, juce::Colour colour)
{
    auto& list = entries();
    const auto R = std::max (1, (int) std::lround (radius));
    const auto S = std::max (50, (int) std::lround (100.0f * scale));

    for (auto& entry : list)
        if (entry.generation == Theme::generation && entry.radius == R && entry.scale100 == S && entry.colour == colour)
            return entry.image;

    if (!list.empty() && list.front().generation != Theme::generation)
        list.clear();

    if (list.size() > maxEntries)
        list.clear();

    const auto P = std::max (4, (int) std::lround ((float) (2 * R + 6) * scale));
    juce::Image image (juce::Image::ARGB, P, P, true);
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        renderBody (g, R, startAngle, endAngle, colour);
    }

    list.push_back ({Theme::generation, R, S, colour, image});
    return list.back().image;
}
} // namespace cache

/** One indicator lamp: a bezel with a core, and glowing halos when lit. */
inline void lampTinted (juce::Graphics& g, juce::Point<float> centre, float radius, bool lit, juce::Colour glow, juce::Colour core)
{
    const auto r = radius;
    const auto bezel = r + 0.8f;

    g.setColour (Theme::background.darker (0.3f));
    StyleKit::fillCircle (g, centre, bezel);
    g.setColour (Theme::gridBright);
    g.drawEllipse (centre.x - bezel, centre.y - bezel, 2.0f * bezel, 2.0f * bezel, 0.8f);

    if (lit)
        StyleKit::fillHalos (g, centre, r, r, glow, {22, 45, 67});

    g.setColour (lit ? core : Theme::grid);
    StyleKit::fillCircle (g, centre, 0.55f * r);
}

/** Draws a metal knob: the cached body on whole device pixels, the pointer and the lamp. */
inline void drawKnob (juce::Graphics& g, const StyleKit::Rotary& r)
{
    const auto s = juce::jlimit (0.5f, 4.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const auto R = (float) std::max (1, (int) std::lround (r.radius));
    const auto image = cache::body (r.radius, s, r.startAngle, r.endAngle, Theme::accent);

    // Whole device pixels (halves away from zero) keep the cached body sharp.
    const auto left = std::round ((r.centre.x - R - 3.0f) * s) / s;
    const auto top = std::round ((r.centre.y - R - 3.0f) * s) / s;
    g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / s).translated (left, top));

    // The face takes the accent colour, so the pointer is dark on a light face and light on a dark one.
    const auto cr = Theme::accent.getFloatRed(), cg = Theme::accent.getFloatGreen(), cb = Theme::accent.getFloatBlue();
    const bool light = std::sqrt (0.241f * cr * cr + 0.691f * cg * cg + 0.068f * cb * cb) > 0.62f;

    const auto L1 = 0.84f * r.radius;
    const auto L2 = std::max (0.78f * L1, 3.0f);
    const auto w = std::max (0.1f * r.radius, 1.4f);

    const auto stroke = [&] (float from, float to, float width, juce::Colour colour)
    {
        g.setColour (colour);
        g.drawLine ({StyleKit::pointAt (r.centre, r.valueAngle, from), StyleKit::pointAt (r.centre, r.valueAngle, to)}, width);
    };

    using juce::Colour;
    namespace Colours = juce::Colours;
    stroke (0.1f * r.radius, 0.96f * L2, 1.6f * w, light ? Colours::white.withAlpha ((juce::uint8) 71) : Colours::black.withAlpha ((juce::uint8) 128));
    stroke (0.1f * r.radius, 0.96f * L2, 0.85f * w, Colour (light ? 0xff26292d : 0xffe9ecef));
    stroke (0.99f * L2, 0.97f * L1, 1.5f * w, light ? Colours::white.withAlpha ((juce::uint8) 56) : Colours::black.withAlpha ((juce::uint8) 115));
    stroke (0.99f * L2, 0.97f * L1, 0.8f * w, Colour (light ? 0xff3a3e43 : 0xffc9ced3));

    const auto mid = (r.startAngle + r.endAngle) / 2.0f;
    lampTinted (g, StyleKit::pointAt (r.centre, mid + juce::MathConstants<float>::pi, 0.88f * r.radius),
                std::max (0.09f * r.radius, 2.0f), r.active, Theme::glow, Theme::glowBright);
}
} // namespace AnalogKit
