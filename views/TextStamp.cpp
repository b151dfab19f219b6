#include "TextStamp.h"

#include "FastPaint.h"
#include "LayerCache.h"
#include "PixelBlend.h"

#include <cmath>

void TextStamp::draw (juce::Graphics& g, const juce::String& newText, const juce::Font& newFont, juce::Colour colour, juce::Rectangle<float> newBox,
                      juce::Justification newJustification)
{
    using RectangleClip = juce::RenderingHelpers::ClipRegions<juce::RenderingHelpers::SoftwareRendererSavedState>::RectangleListRegion;

    const auto deviceScale = LayerCache::wholePixelScale (g);
    auto* state = FastPaint::SoftwareState::of (g.getInternalContext());
    const auto* clip = deviceScale && state != nullptr ? dynamic_cast<const RectangleClip*> (state->clip.get()) : nullptr;

    if (clip == nullptr || state->image.getFormat() != juce::Image::ARGB)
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
        // The kept font stays while it is equal: it has found its typeface,
        // and the renderer's caches know it.
        if (newFont != font)
            font = newFont;

        text = newText;
        box = newBox;
        justification = newJustification;
        rasterise (*deviceScale, newLevel);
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

void TextStamp::rasterise (float newScale, juce::uint8 newLevel)
{
    scale = newScale;
    level = newLevel;

    // The device pixels of the box, with room for glyphs that reach out of
    // it: a line of text is as tall as its font, placed inside the box or,
    // in a shorter box, over it.
    const auto device = box * scale;
    const int marginX = (int) std::ceil (0.25f * font.getHeight() * scale) + 2;
    const int marginY = (int) std::ceil (std::max (0.0f, font.getHeight() - box.getHeight()) * scale) + 2;
    origin = {(int) std::floor (device.getX()) - marginX, (int) std::floor (device.getY()) - marginY};
    const int width = std::max (1, (int) std::ceil (device.getRight()) - origin.x + marginX), height = std::max (1, (int) std::ceil (device.getBottom()) - origin.y + marginY);

    // The text in an opaque grey of the colour's brightness over nothing:
    // each pixel's alpha is then the factor (less one) that the renderer
    // blends the colour with, 255 where it covers the pixel whole.
    if (mask.getWidth() < width || mask.getHeight() < height)
        mask = juce::Image (juce::Image::ARGB, std::max (width, mask.getWidth()), std::max (height, mask.getHeight()), false, juce::SoftwareImageType());

    mask.clear ({width, height});
    {
        juce::Graphics m (mask);
        m.reduceClipRegion (0, 0, width, height);
        m.addTransform (juce::AffineTransform::scale (scale).translated ((float) -origin.x, (float) -origin.y));
        m.setColour (juce::Colour (newLevel, newLevel, newLevel));
        m.setFont (font);
        m.drawText (text, box, justification, true);
    }

    const juce::Image::BitmapData pixels (mask, 0, 0, width, height, juce::Image::BitmapData::readOnly);
    const auto alphaAt = [&pixels] (int x, int y)
    { return (int) pixels.getPixelPointer (x, y)[juce::PixelARGB::indexA]; };

    int left = pixels.width, right = -1, top = -1, bottom = -1;
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            if (alphaAt (x, y) != 0)
            {
                left = std::min (left, x);
                right = std::max (right, x);
                top = top < 0 ? y : top;
                bottom = y;
            }

    inked = top < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
    coverage.resize ((size_t) (inked.getWidth() * inked.getHeight()));

    for (int y = 0; y < inked.getHeight(); ++y)
        for (int x = 0; x < inked.getWidth(); ++x)
        {
            const int alpha = alphaAt (inked.getX() + x, inked.getY() + y);
            coverage[(size_t) (y * inked.getWidth() + x)] = (juce::uint16) (alpha == 255 ? 256 : alpha + 1);
        }
}
