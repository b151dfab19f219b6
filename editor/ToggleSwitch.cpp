/*
 * Draws a button's on/off state in one of two styles, chosen from Theme::rampStyle at each paint:
 * 3 gives a lever, other values a pill. paintButton gets a centred box from boxFor and hands it to
 * the painter with the toggle state and the highlight flag; the pressed flag is not used. Both
 * painters work from back to front, so the order of their drawing calls decides what covers what.
 */
#include "ToggleSwitch.h"

#include "../style/AnalogKit.h"
#include "../style/Theme.h"

#include <algorithm>
#include <cmath>

ToggleSwitch::ToggleSwitch() :
    juce::Button ({})
{
}

ToggleSwitch::~ToggleSwitch() = default;

juce::Rectangle<float> ToggleSwitch::boxFor (float width, float height) noexcept
{
    // A 44 x 20 cell gives a 34 x 18 box at (5, 1); a cell smaller than the box in either
    // direction is filled in that direction.
    const auto bw = std::min (34.0f, width), bh = std::min (18.0f, height);
    return {(width - bw) / 2.0f, (height - bh) / 2.0f, bw, bh};
}

void ToggleSwitch::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    const auto box = boxFor ((float) getWidth(), (float) getHeight());

    if (Theme::rampStyle == 3)
        paintLever (g, box, getToggleState(), shouldDrawButtonAsHighlighted);
    else
        paintPill (g, box, getToggleState(), shouldDrawButtonAsHighlighted);
}

void ToggleSwitch::paintPill (juce::Graphics& g, juce::Rectangle<float> box, bool on, bool highlighted)
{
    const auto ox = box.getX(), oy = box.getY(), bw = box.getWidth(), bh = box.getHeight();

    // At the full height of 18 the track is floor (11.16) = 11 thick, leaving 3.5 above and below
    // it, so the knob stands out over the track.
    const auto th = std::floor (0.62f * std::min ((float) getHeight(), 18.0f));
    const juce::Rectangle<float> track {ox, oy + (bh - th) / 2.0f, bw, th};

    if (on)
    {
        if (Theme::rampStyle == 1)
            g.setGradientFill (juce::ColourGradient (Theme::accent, track.getX(), 0.0f, Theme::accent2, track.getRight(), 0.0f, false));
        else
            g.setColour (Theme::rampStyle == 2 ? Theme::accent2 : Theme::accent);

        g.fillRoundedRectangle (track, th / 2.0f);
    }
    else
    {
        g.setColour (Theme::gridBright.withAlpha ((juce::uint8) 0x4c));
        g.fillRoundedRectangle (track, th / 2.0f);
        g.setColour (Theme::gridBright.withAlpha ((juce::uint8) 0xd9));
        // Inset by half a pixel so that the 1-pixel stroke stays inside the track's edge.
        g.drawRoundedRectangle (track.getX() + 0.5f, track.getY() + 0.5f, track.getWidth() - 1.0f, track.getHeight() - 1.0f, th / 2.0f, 1.0f);
    }

    // The knob is larger when on. In a 34 x 18 box it is 16 wide at ox + 17, ending 1 pixel before
    // the right edge; when off it is 13 wide at ox + 2.5.
    const auto e = on ? bh - 2.0f : bh - 5.0f;
    const auto kx = on ? ox + bw - e - 1.0f : ox + 2.5f;
    const auto ky = oy + bh / 2.0f - e / 2.0f;
    const auto centre = juce::Point<float> {kx + e / 2.0f, ky + e / 2.0f};

    if (on && (Theme::rampStyle == 1 || Theme::rampStyle == 2))
    {
        const auto glow = Theme::rampStyle == 1 ? Theme::glowBright : Theme::glow;
        // The widest, faintest disc is drawn first, so the overlapping layers grow stronger
        // towards the knob.
        const float spreads[] {3.375f, 2.25f, 1.125f};
        const juce::uint8 alphas[] {0x13, 0x26, 0x39};

        for (int i = 0; i < 3; ++i)
        {
            const auto radius = e / 2.0f + spreads[i];
            g.setColour (glow.withAlpha (alphas[i]));
            g.fillEllipse (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius);
        }
    }

    if (highlighted)
    {
        g.setColour (Theme::text.withAlpha ((juce::uint8) 0x2e));
        g.drawEllipse (kx - 2.0f, ky - 2.0f, e + 4.0f, e + 4.0f, 1.2f);
    }

    // A shadow disc, 0.6 larger in radius than the knob and centred 1 pixel lower. The knob is
    // drawn over it next, so it shows mostly along the lower edge.
    g.setColour (Theme::background.withAlpha ((juce::uint8) 0x8c));
    g.fillEllipse (kx - 0.6f, ky + 0.4f, e + 1.2f, e + 1.2f);

    if (on)
        g.setColour (Theme::rampStyle == 2 ? Theme::accent : juce::Colours::white);
    else
        g.setColour (Theme::textDim.brighter (0.1f));

    g.fillEllipse (kx, ky, e, e);
}

void ToggleSwitch::paintLever (juce::Graphics& g, juce::Rectangle<float> box, bool on, bool highlighted)
{
    const auto ox = box.getX(), oy = box.getY(), bw = box.getWidth(), bh = box.getHeight();
    // Mirrors the lever about the centre: 1 points it right for on, -1 left for off.
    const auto d = on ? 1.0f : -1.0f;
    const auto cx = ox + bw / 2.0f, cy = oy + bh / 2.0f;

    g.setColour (Theme::background.darker (0.28f));
    g.fillRoundedRectangle (box, 4.0f);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x59));
    g.fillRect (ox + 2.0f, oy + 0.8f, bw - 4.0f, 1.0f);

    g.setColour (Theme::panelEdge);
    g.drawRoundedRectangle (ox + 0.4f, oy + 0.4f, bw - 0.8f, bh - 0.8f, 4.0f, 1.0f);

    if (highlighted)
    {
        g.setColour (Theme::text.withAlpha ((juce::uint8) 0x2e));
        g.drawRoundedRectangle (ox - 1.2f, oy - 1.2f, bw + 2.4f, bh + 2.4f, 5.0f, 1.2f);
    }

    // In a box 34 wide the tip's corners lie 13 pixels from the centre. The curve between them
    // bulges 1.2 further, half the 2.4 offset of its control point, so the lever ends inside the
    // box.
    const auto tipX = cx + d * (bw / 2.0f - 4.0f);
    juce::Path lever;
    lever.startNewSubPath (cx, cy - 3.6f);
    lever.lineTo (tipX, cy - 2.2f);
    lever.quadraticTo (tipX + 2.4f * d, cy, tipX, cy + 2.2f);
    lever.lineTo (cx, cy + 3.6f);
    lever.closeSubPath();

    // The gradient ends at tipX, so the shading runs along the lever whichever way it points.
    g.setGradientFill (juce::ColourGradient (Theme::text.brighter (on ? 0.5f : 0.25f), cx - 2.0f, cy - 4.0f,
                                             Theme::text.darker (on ? 0.15f : 0.3f), tipX, cy + 3.0f, false));
    g.fillPath (lever);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x80));
    g.strokePath (lever, juce::PathStrokeType (0.8f));

    // The pivot ring goes on after the lever to frame its blunt base: with a radius of 4.6 and a
    // stroke of 1.8 its inner edge is 3.7 from the centre, just outside the base's half height of
    // 3.6.
    g.setGradientFill (juce::ColourGradient (Theme::gridBright.brighter (0.4f), cx - 4.0f, cy - 4.0f,
                                             Theme::gridBright.darker (0.3f), cx + 4.0f, cy + 4.0f, false));
    g.drawEllipse (cx - 4.6f, cy - 4.6f, 9.2f, 9.2f, 1.8f);

    // The lamp is drawn last, in the top right corner, so the lever's tip cannot cover it when on.
    AnalogKit::lampTinted (g, {ox + bw - 3.5f, oy + 3.5f}, 1.5f, on, Theme::glow, Theme::glowBright);
}
