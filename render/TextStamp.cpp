#include "TextStamp.h"

#include "FastPaint.h"
#include "LayerCache.h"
#include "PixelBlend.h"

#include <cmath>

void TextStamp::draw (juce::Graphics& g, const juce::String& newText, const juce::Font& newFont, juce::Colour colour, juce::Rectangle<float> newBox,
                      juce::Justification newJustification)
{
    const auto deviceScale = LayerCache::wholePixelScale (g);
    const auto [state, clip] = FastPaint::argbTarget (g);
    if (!deviceScale || clip == nullptr)
    {
        g.setColour (colour);
        g.setFont (newFont);
        g.drawText (newText, newBox, newJustification, true);
        return;
    }

    // The renderer makes the glyphs of a text heavier the brighter its colour is.
    const auto newLevel = juce::jmax (colour.getRed(), colour.getGreen(), colour.getBlue());

    if (newText != text || newFont != font || newBox != box || newJustification != justification || *deviceScale != scale || newLevel != level)
    {
        // The kept font stays while it is equal: it has found its typeface.
        const bool fontChanged = newFont != font;
        if (fontChanged)
            font = newFont;

        text = newText;
        box = newBox;
        justification = newJustification;
        rasterise (*deviceScale, newLevel, fontChanged);
    }

    if (inked.isEmpty())
        return;

    const auto t = state->transform.getTransform();
    const auto placed = inked + origin + juce::Point<int> ((int) t.getTranslationX(), (int) t.getTranslationY());
    const juce::Image::BitmapData target (state->image, juce::Image::BitmapData::readWrite);
    const auto pixel = colour.getPixelARGB();

    for (const auto& r : clip->clip)
    {
        const auto area = r.getIntersection (placed).getIntersection ({target.width, target.height});

        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            const auto* cover = coverage.data() + (size_t) ((y - placed.getY()) * placed.getWidth() + (area.getX() - placed.getX()));
            auto* line = reinterpret_cast<juce::PixelARGB*> (target.getPixelPointer (area.getX(), y));
            PixelBlend::blendLine (line, pixel, cover, area.getWidth());
        }
    }
}

void TextStamp::rasterise (float newScale, juce::uint8 newLevel, bool newFont)
{
    // A glyph's coverage depends on the font, the scale, the brightness and
    // where it lands within a pixel, to a 256th. A reading that turns red
    // and back keeps the glyphs of both colours.
    if (newFont || newScale != scale || glyphs.size() > 512)
        glyphs.clear();

    scale = newScale;
    level = newLevel;

    // The device pixels of the box, with room for glyphs that reach out of
    // it: a line of text is as tall as its font, placed inside the box or,
    // in a shorter box, over it.
    const auto device = box * scale;
    const int reach = (int) std::ceil (0.25f * font.getHeight() * scale) + 2;
    const int marginY = (int) std::ceil (std::max (0.0f, font.getHeight() - box.getHeight()) * scale) + 2;
    origin = {(int) std::floor (device.getX()) - reach, (int) std::floor (device.getY()) - marginY};
    const juce::Rectangle<int> area (std::max (1, (int) std::ceil (device.getRight()) - origin.x + reach), std::max (1, (int) std::ceil (device.getBottom()) - origin.y + marginY));

    // The glyphs where Graphics::drawText puts them, each one's coverage
    // taken from the kept ones or rasterised; laid over each other where
    // they touch the same pixel.
    juce::GlyphArrangement arrangement;
    arrangement.addCurtailedLineOfText (font, text, 0.0f, 0.0f, box.getWidth(), true);
    arrangement.justifyGlyphs (0, arrangement.getNumGlyphs(), box.getX(), box.getY(), box.getWidth(), box.getHeight(), justification);

    const auto toMask = juce::AffineTransform::scale (scale).translated ((float) -origin.x, (float) -origin.y);
    composed.assign ((size_t) (area.getWidth() * area.getHeight()), 0);
    inked = {};

    for (int i = 0; i < arrangement.getNumGlyphs(); ++i)
    {
        const auto& placed = arrangement.getGlyph (i);
        if (placed.isWhitespace())
            continue;

        // As the renderer places a glyph's edge table: x to a 256th, y to a whole pixel.
        auto position = juce::Point<float> (placed.getLeft(), placed.getBaselineY()).transformedBy (toMask);
        const int x256 = (int) (position.x * 256.0f);
        const juce::Point<int> anchor (x256 >> 8, juce::roundToInt (position.y));

        const auto* glyph = findGlyph (placed.getCharacter(), x256 & 255);
        if (glyph == nullptr)
            glyph = &rasteriseGlyph (placed, toMask, area, anchor, x256 & 255);

        const auto where = glyph->area + anchor;
        const auto within = where.getIntersection (area);
        if (!within.isEmpty())
            inked = inked.isEmpty() ? within : inked.getUnion (within);

        for (int y = within.getY(); y < within.getBottom(); ++y)
            for (int x = within.getX(); x < within.getRight(); ++x)
            {
                auto& c = composed[(size_t) (y * area.getWidth() + x)];
                c = std::max (c, glyph->coverage[(size_t) ((y - where.getY()) * where.getWidth() + x - where.getX())]);
            }
    }

    coverage.resize ((size_t) (inked.getWidth() * inked.getHeight()));

    for (int y = 0; y < inked.getHeight(); ++y)
        for (int x = 0; x < inked.getWidth(); ++x)
            coverage[(size_t) (y * inked.getWidth() + x)] = composed[(size_t) ((inked.getY() + y) * area.getWidth() + inked.getX() + x)];
}

const TextStamp::Glyph* TextStamp::findGlyph (juce::juce_wchar character, int sub) const noexcept
{
    for (const auto& glyph : glyphs)
        if (glyph.character == character && glyph.sub == sub && glyph.level == level)
            return &glyph;

    return nullptr;
}

const TextStamp::Glyph& TextStamp::rasteriseGlyph (const juce::PositionedGlyph& placed, const juce::AffineTransform& toMask, juce::Rectangle<int> area,
                                                   juce::Point<int> anchor, int sub)
{
    // The glyph in an opaque grey of the colour's brightness over nothing:
    // each pixel's alpha is then the factor (less one) that the renderer
    // blends the colour with, 255 where it covers the pixel whole.
    const auto bounds = placed.getBounds().transformedBy (toMask).getSmallestIntegerContainer().expanded ((int) std::ceil (0.25f * font.getHeight() * scale) + 2).getIntersection (area);

    if (mask.getWidth() < area.getWidth() || mask.getHeight() < area.getHeight())
        mask = juce::Image (juce::Image::ARGB, std::max (area.getWidth(), mask.getWidth()), std::max (area.getHeight(), mask.getHeight()), false, juce::SoftwareImageType());

    mask.clear (bounds);
    {
        juce::Graphics m (mask);
        m.reduceClipRegion (bounds);
        m.addTransform (toMask);
        m.setColour (juce::Colour ((juce::uint8) level, (juce::uint8) level, (juce::uint8) level));
        placed.draw (m);
    }

    // Kept is only the part that holds ink.
    const juce::Image::BitmapData pixels (mask, juce::Image::BitmapData::readOnly);
    const auto alphaAt = [&pixels] (int x, int y)
    { return (int) pixels.getPixelPointer (x, y)[juce::PixelARGB::indexA]; };

    juce::Rectangle<int> ink;
    for (int y = bounds.getY(); y < bounds.getBottom(); ++y)
        for (int x = bounds.getX(); x < bounds.getRight(); ++x)
            if (alphaAt (x, y) != 0)
                ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({x, y, 1, 1});

    Glyph glyph {placed.getCharacter(), sub, level, ink - anchor, {}};
    glyph.coverage.resize ((size_t) (ink.getWidth() * ink.getHeight()));

    for (int y = 0; y < ink.getHeight(); ++y)
        for (int x = 0; x < ink.getWidth(); ++x)
        {
            const int alpha = alphaAt (ink.getX() + x, ink.getY() + y);
            glyph.coverage[(size_t) (y * ink.getWidth() + x)] = (juce::uint16) (alpha == 255 ? 256 : alpha == 0 ? 0
                                                                                                                : alpha + 1);
        }

    glyphs.push_back (std::move (glyph));
    return glyphs.back();
}
