#pragma once

#include "PixelBlend.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstring>

/**
    Cheaper ways to the same pixels in JUCE's software renderer.

    The renderer sizes the edge table of every filled path to the whole clip
    region, so a dot or a thin line on a tall canvas costs as much as the
    canvas has rows. fillPath() reduces the clip to the path's own bounds
    first; the table then covers only the rows the shape touches, and the
    pixels come out the same, but for a rare pixel one level apart where the
    reduced clip makes the renderer blend it on its own rather than within a
    run; within() does the same for whatever a callable draws inside a known
    area.

    drawOpaqueImage() is Graphics::drawImageTransformed for an opaque
    picture that lands on whole device pixels: it copies the rows straight
    into the target, where the renderer would blend every pixel. drawImage()
    blends any picture that lands so four pixels at a time, where the
    renderer blends one by one.
*/
namespace FastPaint
{
/** Calls draw (g) with the clip reduced to area, which must hold everything
    that draw paints: its shapes then get edge tables of area's rows only. */
template <typename Draw>
void within (juce::Graphics& g, juce::Rectangle<float> area, Draw&& draw)
{
    const juce::Graphics::ScopedSaveState saved (g);

    if (g.reduceClipRegion (area.getSmallestIntegerContainer().expanded (1)))
        draw (g);
}

/** Graphics::fillPath with the clip reduced to the path's bounds. */
inline void fillPath (juce::Graphics& g, const juce::Path& path)
{
    within (g, path.getBounds(), [&path] (juce::Graphics& clipped)
            { clipped.fillPath (path); });
}

/** The software renderer's clip where it is a list of rectangles. */
using RectangleClip = juce::RenderingHelpers::ClipRegions<juce::RenderingHelpers::SoftwareRendererSavedState>::RectangleListRegion;

/**
    The edge table of a path as the renderer fills it through a clip of
    rectangles: the path's table in device pixels over the clip's bounds,
    cut to the rectangles. Empty where the path misses the clip.
*/
inline juce::EdgeTable clippedEdgeTable (const RectangleClip& clip, const juce::Path& path, const juce::AffineTransform& toDevice)
{
    const auto clipBounds = clip.getClipBounds();
    if (path.isEmpty() || !path.getBoundsTransformed (toDevice).getSmallestIntegerContainer().intersects (clipBounds))
        return juce::EdgeTable (juce::Rectangle<int>());

    juce::EdgeTable shape (clipBounds, path, toDevice);
    juce::RectangleList<int> outside (shape.getMaximumBounds());
    if (outside.subtract (clip.clip))
        for (const auto& r : outside)
            shape.excludeRectangle (r);

    return shape;
}

/** Reaches the software renderer's current state, which it keeps protected. */
struct SoftwareState : juce::LowLevelGraphicsSoftwareRenderer
{
    static juce::RenderingHelpers::SoftwareRendererSavedState* of (juce::LowLevelGraphicsContext& context)
    {
        auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&context);
        if (renderer == nullptr)
            return nullptr;

        return (renderer->*(&SoftwareState::stack)).operator->();
    }
};

/** The software renderer's state and clip where g draws with it into an ARGB image through a clip of rectangles. */
struct ArgbTarget
{
    juce::RenderingHelpers::SoftwareRendererSavedState* state = nullptr;
    const RectangleClip* clip = nullptr;

    explicit operator bool() const noexcept { return clip != nullptr; }
};

/** g's software state and clip, or an empty ArgbTarget where g draws otherwise. */
inline ArgbTarget argbTarget (juce::Graphics& g)
{
    auto* state = SoftwareState::of (g.getInternalContext());
    if (state == nullptr || state->image.getFormat() != juce::Image::ARGB)
        return {};

    const auto* clip = dynamic_cast<const RectangleClip*> (state->clip.get());
    return clip != nullptr ? ArgbTarget {state, clip} : ArgbTarget {};
}

/**
    Hands each row of picture that lands inside g's clip to writeRow (target
    pixels, source pixel pointer, source pixel stride, width) when g is
    JUCE's software renderer drawing into an ARGB image, the transform takes
    the picture to whole device pixels unscaled, the current colour is opaque
    and the clip is a list of rectangles. Returns false, having drawn
    nothing, otherwise.
*/
template <typename WriteRow>
bool writePlacedRows (juce::Graphics& g, const juce::Image& picture, const juce::AffineTransform& transform, WriteRow&& writeRow)
{
    const auto [state, clip] = argbTarget (g);
    if (clip == nullptr || !picture.isValid())
        return false;

    const auto t = state->transform.getTransformWith (transform);
    const auto whole = [] (float v)
    { return std::abs (v - std::round (v)) < 0.002f; };
    const juce::Image::BitmapData source (picture, juce::Image::BitmapData::readOnly);

    if (state->fillType.colour.getAlpha() != 255 || std::abs (t.mat00 - 1.0f) >= 0.002f || std::abs (t.mat11 - 1.0f) >= 0.002f || std::abs (t.mat01) >= 0.002f || std::abs (t.mat10) >= 0.002f || !whole (t.mat02) || !whole (t.mat12) || (source.pixelStride != 3 && source.pixelStride != 4))
        return false;

    const juce::Rectangle<int> placed ((int) std::round (t.mat02), (int) std::round (t.mat12), picture.getWidth(), picture.getHeight());
    const juce::Image::BitmapData target (state->image, juce::Image::BitmapData::readWrite);
    jassert (target.pixelStride == 4);

    for (const auto& r : clip->clip)
    {
        const auto area = r.getIntersection (placed).getIntersection ({target.width, target.height});

        for (int y = area.getY(); y < area.getBottom(); ++y)
            writeRow (reinterpret_cast<juce::PixelARGB*> (target.getPixelPointer (area.getX(), y)),
                      source.getPixelPointer (area.getX() - placed.getX(), y - placed.getY()), source.pixelStride, area.getWidth());
    }

    return true;
}

/** Copies a row of width pixels of stride 4 (ARGB) or 3 (RGB) bytes into the ARGB pixels at out. */
inline void copyRow (juce::PixelARGB* out, const juce::uint8* in, int stride, int width) noexcept
{
    if (stride == 4)
    {
        std::memcpy (out, in, (size_t) width * 4);
        return;
    }

    for (int x = 0; x < width; ++x)
        out[x].set (reinterpret_cast<const juce::PixelRGB*> (in)[x]);
}

/**
    Graphics::drawImageTransformed (picture, transform) for a picture whose
    pixels are all opaque (an RGB image, or an ARGB one with every alpha at
    255), with the same pixels as a result: where writePlacedRows can, the
    rows are copied into the target directly; otherwise the renderer draws
    the picture.
*/
inline void drawOpaqueImage (juce::Graphics& g, const juce::Image& picture, const juce::AffineTransform& transform)
{
    if (!writePlacedRows (g, picture, transform, copyRow))
        g.drawImageTransformed (picture, transform);
}

/**
    Graphics::drawImageTransformed (picture, transform) for any picture, with
    the same pixels as a result: where writePlacedRows can, the rows of an
    ARGB picture are blended into the target four pixels at a time
    (PixelBlend) and those of an RGB one copied; otherwise the renderer draws
    the picture.
*/
inline void drawImage (juce::Graphics& g, const juce::Image& picture, const juce::AffineTransform& transform)
{
    const auto blendRow = [] (juce::PixelARGB* out, const juce::uint8* in, int stride, int width)
    {
        if (stride == 4)
            PixelBlend::blendLine (out, reinterpret_cast<const juce::PixelARGB*> (in), width);
        else
            copyRow (out, in, stride, width);
    };

    if (!writePlacedRows (g, picture, transform, blendRow))
        g.drawImageTransformed (picture, transform);
}
} // namespace FastPaint
