#pragma once

#include <juce_graphics/juce_graphics.h>

#include "Theme.h"

#include <algorithm>
#include <cmath>

/**
    Knob geometry and the flat knob of the digital looks.

    Angles are radians clockwise from twelve o'clock.
*/
namespace StyleKit
{
/** The geometry and state of one knob. */
struct Rotary
{
    juce::Point<float> centre;
    float radius;
    float startAngle;
    float endAngle;
    float valueAngle;
    float originAngle;    // the value arc grows from here
    juce::Colour tickLit; // scale ticks inside the value arc
    bool active;          // the value is away from the origin
};

/** The colours of one digital look. */
struct DigitalInk
{
    juce::Colour body;
    juce::Colour arc;
    juce::Colour pointer;
    juce::Colour glow;
    float glowWidth;  // in multiples of the track width
    float glowAmount; // 0 draws no glow
    bool ticks;
    bool glowDot;
};

/** Radii of the rings of a flat knob. */
struct Rings
{
    float track; // width of the track and value arc
    float arc;   // radius of the track and value arc
    float body;  // radius of the body disc
};

/** The point at an angle and distance from a centre. */
inline juce::Point<float> pointAt (juce::Point<float> centre, float angle, float distance)
{
    return {centre.x + distance * std::sin (angle), centre.y - distance * std::cos (angle)};
}

/**
    A knob in the area (x, y, width, height) at a proportional position.
    A bipolar knob's arc grows from the middle of its travel.
*/
inline Rotary rotaryFor (float x, float y, float width, float height, float position,
                         float startAngle, float endAngle, bool bipolar)
{
    const auto bw = std::max (0.0f, width - 4.0f);
    const auto bh = std::max (0.0f, height - 4.0f);

    Rotary r {};
    r.centre = {x + 2.0f + bw / 2.0f, y + 2.0f + bh / 2.0f};
    r.radius = std::min (bw, bh) / 2.0f - 0.5f;
    r.startAngle = startAngle;
    r.endAngle = endAngle;
    r.valueAngle = startAngle + position * (endAngle - startAngle);
    r.originAngle = bipolar ? (startAngle + endAngle) / 2.0f : startAngle;
    r.tickLit = Theme::accent;
    r.active = std::abs (r.valueAngle - r.originAngle) > 0.001f;
    return r;
}

/** How far the value has moved from the origin, as a fraction 0 ... 1 of the longer side's travel. */
inline float deflection (const Rotary& r)
{
    const auto travel = std::max ({std::abs (r.endAngle - r.originAngle), std::abs (r.originAngle - r.startAngle), 0.001f});
    return std::min (1.0f, std::abs (r.valueAngle - r.originAngle) / travel);
}

/** The ink of a digital look (0 RGB, 1 Neon, 2 Mono) for a knob in this state. */
inline DigitalInk inkFor (int look, const Rotary& r)
{
    switch (look)
    {
        case 1:
            return {Theme::background.brighter (0.06f), Theme::accent,
                    r.active ? Theme::accent.brighter (0.5f) : Theme::text,
                    Theme::accent, 2.2f, 0.28f, true, true};
        case 2:
        {
            const auto t = deflection (r);
            return {Theme::panel.brighter (0.08f), Theme::accent.withAlpha ((juce::uint8) 235),
                    Theme::textDim.interpolatedWith (Theme::text.brighter (0.55f), t),
                    juce::Colours::white, 1.7f, t > 0.5f ? 0.15f * t : 0.0f, false, false};
        }
        default:
            return {Theme::panel.brighter (0.1f), Theme::accent,
                    r.active ? Theme::accent.brighter (0.35f) : Theme::text,
                    Theme::accent, 1.3f, 0.16f, false, false};
    }
}

/** The rings of a flat knob of this outer radius. */
inline Rings ringsFor (float radius)
{
    const auto track = std::max (0.095f * radius, 2.0f);
    const auto arc = std::max (radius - 1.45f * track, 4.0f);
    return {track, arc, std::max (arc - 2.2f * track, 3.0f)};
}

/** Strokes an arc around a centre with curved joints and rounded ends. */
inline void strokeArc (juce::Graphics& g, juce::Point<float> centre, float radius, float from, float to, float width)
{
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
    g.strokePath (arc, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

/** Fills a circle. */
inline void fillCircle (juce::Graphics& g, juce::Point<float> centre, float radius)
{
    g.fillEllipse (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius);
}

/**
    Three soft halos around a point, widest first: circles of radius
    base + 0.75, 0.5 and 0.25 of 1.7 units, in the colour at the three alphas.
*/
inline void fillHalos (juce::Graphics& g, juce::Point<float> centre, float base, float unit, juce::Colour colour,
                       const juce::uint8 (&alphas)[3])
{
    const float spreads[] {1.275f, 0.85f, 0.425f};

    for (int i = 0; i < 3; ++i)
    {
        g.setColour (colour.withAlpha (alphas[i]));
        fillCircle (g, centre, base + spreads[i] * unit);
    }
}

/** Draws one flat knob: ticks, track, body, value arc with its glow, and pointer. */
inline void drawKnobDigital (juce::Graphics& g, const Rotary& r, const DigitalInk& ink)
{
    const auto rings = ringsFor (r.radius);
    const auto tw = rings.track;
    const auto lo = std::min (r.valueAngle, r.originAngle);
    const auto hi = std::max (r.valueAngle, r.originAngle);

    if (ink.ticks)
    {
        for (int i = 0; i <= 12; ++i)
        {
            const auto a = r.startAngle + (float) i * (r.endAngle - r.startAngle) / 12.0f;
            const bool lit = r.active && lo - 0.001f <= a && a <= hi + 0.001f;

            g.setColour (lit ? r.tickLit : Theme::gridBright.brighter (0.25f));
            g.drawLine ({pointAt (r.centre, a, rings.arc + 0.6f * tw), pointAt (r.centre, a, r.radius)},
                        lit ? std::max (0.42f * tw, 1.0f) : std::max (0.3f * tw, 1.0f));
        }
    }

    g.setColour (Theme::gridBright);
    strokeArc (g, r.centre, rings.arc, r.startAngle, r.endAngle, tw);

    g.setColour (ink.body);
    fillCircle (g, r.centre, rings.body);
    g.setColour (Theme::panelEdge);
    g.drawEllipse (r.centre.x - rings.body, r.centre.y - rings.body, 2.0f * rings.body, 2.0f * rings.body, 1.0f);

    if (r.active)
    {
        if (ink.glowAmount > 0.0f)
        {
            const auto spread = ink.glowWidth * tw;
            const float alphas[] {0.25f, 0.5f, 0.75f};
            const float widths[] {1.5f, 1.0f, 0.5f};

            for (int i = 0; i < 3; ++i)
            {
                g.setColour (ink.glow.withAlpha (alphas[i] * ink.glowAmount));
                strokeArc (g, r.centre, rings.arc, lo, hi, tw + widths[i] * spread);
            }
        }

        g.setColour (ink.arc);
        strokeArc (g, r.centre, rings.arc, lo, hi, tw);
    }

    const auto tip = pointAt (r.centre, r.valueAngle, 0.9f * rings.body);

    if (ink.glowDot && r.active)
        fillHalos (g, tip, 0.5f * tw, tw, ink.glow, {16, 32, 48});

    g.setColour (ink.pointer);
    g.drawLine ({pointAt (r.centre, r.valueAngle, 0.4f * rings.body), tip}, std::max (0.85f * tw, 1.8f));
}
} // namespace StyleKit
