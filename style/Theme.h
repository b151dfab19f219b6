#pragma once

#include <juce_graphics/juce_graphics.h>

#include "Fonts.h"
#include "PanelFinish.h"

#include <algorithm>
#include <cmath>

/** The colours and look of one theme. */
struct Palette
{
    juce::Colour background;
    juce::Colour panel;
    juce::Colour panelEdge;
    juce::Colour grid;
    juce::Colour gridBright;
    juce::Colour text;
    juce::Colour textDim;
    juce::Colour accent;
    juce::Colour accent2;
    juce::Colour glow;
    juce::Colour glowBright;
    int rampStyle;
};

/**
    The colours of the current theme, read by every paint routine, and the
    panel drawing shared by the views.

    Themes by index: 0 "RGB", 1 "Neon", 2 "Mono" (the flat, digital looks) and
    3 "Vintage" (the analog look with grain, screws and metal knobs).
    Message thread only.
*/
namespace Theme
{
inline juce::Colour background {0xff0e0f13};
inline juce::Colour panel {0xff14161c};
inline juce::Colour panelEdge {0xff23262f};
inline juce::Colour grid {0xff20222a};
inline juce::Colour gridBright {0xff333743};
inline juce::Colour text {0xffaab0be};
inline juce::Colour textDim {0xff6b7180};
inline juce::Colour accent {0xff2ad0c4};
inline juce::Colour accent2 {0xff8a7cff};
inline juce::Colour glow {0xff2ad0c4};
inline juce::Colour glowBright {0xff8ff0e8};

/** The colour of flat (static) colouring; the editor sets it, applying a palette does not. */
inline juce::Colour flatColour {0xff2ad0c4};

inline juce::Colour green {0xff4ad07a};
inline juce::Colour red {0xffe4595b};

/** The look of the current theme: 0 RGB, 1 Neon, 2 Mono, 3 Vintage. */
inline int rampStyle = 0;

/** Raised by one each time a palette is applied, so drawing caches can notice. */
inline int generation = 0;

/** The palette of a theme index; any index other than 1, 2 or 3 gives "RGB". */
inline Palette paletteFor (int index)
{
    using C = juce::Colour;

    switch (index)
    {
        case 1:
            return {C (0xff0a0713), C (0xff150a26), C (0xff2f1a4d), C (0xff231038), C (0xff3d2560), C (0xffe6d8ff),
                    C (0xff8f78c0), C (0xffff2bd0), C (0xff29e0ff), C (0xffff2bd0), C (0xff29e0ff), 1};
        case 2:
            return {C (0xff0c0c0d), C (0xff161617), C (0xff2d2d2f), C (0xff202022), C (0xff3a3a3c), C (0xffdcdce0),
                    C (0xff78787c), C (0xffeaeaee), C (0xffb8b8bc), C (0xffeaeaee), C (0xffffffff), 2};
        case 3:
            return {C (0xff383c40), C (0xff1c1f22), C (0xff26292d), C (0xff33383e), C (0xff4f575f), C (0xfff4f6f8),
                    C (0xffc2cad0), C (0xffd9a441), C (0xff8fa8b8), C (0xffffb340), C (0xffffd48a), 3};
        default:
            return {C (0xff0e0f13), C (0xff14161c), C (0xff23262f), C (0xff20222a), C (0xff333743), C (0xffaab0be),
                    C (0xff6b7180), C (0xff2ad0c4), C (0xff8a7cff), C (0xff2ad0c4), C (0xff8ff0e8), 0};
    }
}

/**
    Makes a palette the current one: copies its colours and look, sets the
    status colours for that look and raises generation.
*/
inline void applyPalette (const Palette& p)
{
    background = p.background;
    panel = p.panel;
    panelEdge = p.panelEdge;
    grid = p.grid;
    gridBright = p.gridBright;
    text = p.text;
    textDim = p.textDim;
    accent = p.accent;
    accent2 = p.accent2;
    glow = p.glow;
    glowBright = p.glowBright;
    rampStyle = p.rampStyle;

    // Mono has no hues: positive is a mid grey and negative is white.
    const bool mono = rampStyle == 2;
    green = juce::Colour (mono ? 0xff6f6f74 : 0xff4ad07a);
    red = juce::Colour (mono ? 0xffffffff : 0xffe4595b);

    ++generation;
}

/** The flat plate of the digital looks: gradient, sheen, outline and a plain title. */
inline void drawDigitalPanel (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& title)
{
    const auto x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();

    g.setGradientFill (juce::ColourGradient (background.brighter (0.045f), x, y, background.darker (0.06f), x, y + h, false));
    g.fillRoundedRectangle (bounds, 8.0f);

    const auto sheen = std::max (0.0f, 0.28f * h);
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 6), x, y,
                                             juce::Colours::white.withAlpha ((juce::uint8) 0), x, y + sheen, false));
    g.fillRoundedRectangle ({x, y, w, sheen}, 8.0f);

    g.setColour (panelEdge);
    g.drawRoundedRectangle ({x + 0.5f, y + 0.5f, std::max (0.0f, w - 1.0f), std::max (0.0f, h - 1.0f)}, 8.0f, 1.0f);

    if (title.isEmpty())
        return;

    g.setColour (textDim);
    g.setFont (Fonts::sans (13.0f, true));
    g.drawText (title.toUpperCase(),
                juce::Rectangle<float> {x + 12.0f, y + 8.0f, std::max (0.0f, w - 24.0f), std::min (16.0f, std::max (0.0f, h - 16.0f))},
                juce::Justification::topLeft, true);
}

/**
    The glyphs of an analog panel's title, placed in its area: upper case,
    spread over the area when there is room (never shortened), with the top
    of the text at the top of the area. Empty when the area is narrower than 1.
*/
inline juce::GlyphArrangement engravedTitle (juce::Rectangle<float> bounds, const juce::String& title)
{
    juce::GlyphArrangement glyphs;
    const juce::Rectangle<float> area {bounds.getX() + 12.0f, bounds.getY() + 8.0f,
                                       std::max (0.0f, bounds.getWidth() - 24.0f),
                                       std::min (14.0f, std::max (0.0f, bounds.getHeight() - 16.0f))};
    if (area.getWidth() < 1.0f)
        return glyphs;

    const auto font = Fonts::sans (11.0f, true);
    glyphs.addLineOfText (font, title.toUpperCase(), 0.0f, 0.0f);

    const auto n = glyphs.getNumGlyphs();
    if (n >= 2)
    {
        const auto natural = glyphs.getBoundingBox (0, -1, true).getWidth();
        const auto maxSpacing = std::max (0.55f, 0.13f * font.getHeight());
        const auto spacing = juce::jlimit (0.0f, maxSpacing, (area.getWidth() - natural) / (float) (n - 1));

        for (int i = 1; i < n; ++i)
            glyphs.moveRangeOfGlyphs (i, 1, (float) i * spacing, 0.0f);
    }

    const auto box = glyphs.getBoundingBox (0, -1, true);
    glyphs.moveRangeOfGlyphs (0, -1, area.getX() - box.getX(), area.getY() + font.getAscent());
    return glyphs;
}

/** Draws an analog panel's title as raised lettering with a soft drop shadow. */
inline void drawEngravedTitle (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& title)
{
    const auto glyphs = engravedTitle (bounds, title);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 76));
    glyphs.draw (g, juce::AffineTransform::translation (0.7f, 0.7f));
    g.setColour (juce::Colour (0xffeef1f3));
    glyphs.draw (g);
}

/**
    The brushed-metal plate of the analog look: grain, wash, bevel, screws and
    title. A panel narrower or lower than 2 pixels draws nothing, title included.
*/
inline void drawAnalogPanel (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& title)
{
    const auto x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();

    if (!(w >= 2.0f && h >= 2.0f))
        return;

    {
        juce::Graphics::ScopedSaveState saved (g);
        juce::Path plate;
        plate.addRoundedRectangle (bounds, 8.0f);
        g.reduceClipRegion (plate);

        const auto& grain = PanelFinish::grainFor ((int) std::ceil (w), (int) std::ceil (h), background);
        g.drawImageAt (grain, (int) x, (int) y);

        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 11), x, y,
                                                 juce::Colours::black.withAlpha ((juce::uint8) 22), x, y + h, false));
        g.fillRect (bounds);
    }

    const auto left = x + 0.5f, top = y + 0.5f;
    const auto right = left + std::max (0.0f, w - 1.0f), bottom = top + std::max (0.0f, h - 1.0f);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 41));
    g.drawLine (left + 4.0f, top, right - 4.0f, top, 1.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 18));
    g.drawLine (left, top + 4.0f, left, bottom - 4.0f, 1.0f);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 76));
    g.drawLine (left + 4.0f, bottom, right - 4.0f, bottom, 1.0f);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 46));
    g.drawLine (right, top + 4.0f, right, bottom - 4.0f, 1.0f);

    for (const auto& s : PanelFinish::screwsFor (bounds))
        PanelFinish::screw (g, s.centre, s.radius, s.angle);

    if (title.isNotEmpty())
        drawEngravedTitle (g, bounds, title);
}

/** Draws a view's panel and title (which may be empty) in the current look. */
inline void drawPanel (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& title)
{
    if (rampStyle == 3)
        drawAnalogPanel (g, bounds, title);
    else
        drawDigitalPanel (g, bounds, title);
}
} // namespace Theme
