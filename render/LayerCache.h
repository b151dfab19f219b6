#pragma once

#include "FastPaint.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

/**
    A picture of something a view draws every frame but that rarely changes,
    such as its panel and grid. The picture is drawn at the device's pixel
    scale and redrawn only when the size, the scale or the caller's key
    changes; otherwise each frame just copies it. A picture that changes at
    every paint is drawn directly, so it costs no more than without the cache.

    The copy lands on whole device pixels only when the context maps the
    origin to one, with a plain scale (as a component's paint has at any
    display or window scale, wherever the component sits in whole device
    pixels). For any other mapping, such as a fractional device offset or a
    rotation, and for contexts other than JUCE's software renderer, whose
    mapping cannot be read, the picture is drawn directly instead.

    At a scale of 1, or another power of two, the copy is split: the largest
    block of rows that are opaque over the same span is copied as an opaque
    picture (at a scale of 1 row by row, FastPaint::drawOpaqueImage), which
    is much cheaper than blending, and only the rest, such as rounded
    corners, is blended. Both give the same pixels. At other scales the
    picture is copied whole, as an opaque picture when it is opaque
    throughout.

    Message thread only.
*/
class LayerCache
{
public:
    /** Everything besides the size and scale that the picture depends on. */
    using Key = std::array<double, 8>;

    /**
        Draws the layer of width x height logical pixels at the origin of g,
        from the kept picture when it has the same key, size and scale, and
        otherwise by calling draw (a callable taking juce::Graphics&), which
        draws the layer at the origin of the context it is given.
    */
    template <typename Draw>
    void paint (juce::Graphics& g, int width, int height, const Key& key, Draw&& draw)
    {
        paint (g, width, height, key, {0, 0, width, height}, std::forward<Draw> (draw));
    }

    /**
        Draws only the part of the layer inside area (in logical pixels), as
        the call above would with the clip reduced to area, but copying just
        that part of the kept picture. At a device scale that is not a whole
        number the copy may reach up to a device pixel beyond area.
    */
    template <typename Draw>
    void paint (juce::Graphics& g, int width, int height, const Key& key, juce::Rectangle<int> area, Draw&& draw)
    {
        const bool whole = area == juce::Rectangle<int> (width, height);
        const auto drawDirectly = [&]
        {
            const juce::Graphics::ScopedSaveState saved (g);
            if (whole || g.reduceClipRegion (area))
                draw (g);
        };

        const auto deviceScale = wholePixelScale (g);
        if (!deviceScale)
        {
            drawDirectly();
            return;
        }

        const float scale = *deviceScale;
        const Picture wanted {key, (int) std::ceil ((float) width * scale), (int) std::ceil ((float) height * scale), scale};
        if (wanted.width <= 0 || wanted.height <= 0)
            return;

        const auto previous = std::exchange (requested, wanted);

        if (!(wanted == drawn))
        {
            // One that changes at every paint, as during a cross-fade, is
            // drawn directly: it is kept once it holds still for two paints.
            if (!(wanted == previous))
            {
                drawDirectly();
                return;
            }

            image = juce::Image (juce::Image::ARGB, wanted.width, wanted.height, true);
            {
                juce::Graphics layer (image);
                layer.addTransform (juce::AffineTransform::scale (scale));
                draw (layer);
            }

            drawn = wanted;
            splitOpaque();
        }

        // Copies the part of a piece inside the device area, placed at its device position.
        const auto drawPart = [&g, scale] (const Piece& piece, juce::Rectangle<int> device)
        {
            const auto bounds = piece.image.getBounds() + juce::Point<int> (piece.x, piece.y);
            const auto part = device.getIntersection (bounds);
            if (part.isEmpty())
                return;

            const auto source = part == bounds ? piece.image : piece.image.getClippedImage (part - bounds.getPosition());
            const auto placement = juce::AffineTransform::translation ((float) part.getX(), (float) part.getY()).scaled (1.0f / scale);

            if (piece.opaque)
                FastPaint::drawOpaqueImage (g, source, placement);
            else
                FastPaint::drawImage (g, source, placement);
        };

        const auto device = whole ? image.getBounds() : (area.toFloat() * scale).getSmallestIntegerContainer();

        // At a scale that is a power of two (1 included) every piece lands
        // exactly on the device pixels; otherwise the picture is drawn whole,
        // at the origin, where it lands exactly on them.
        if (int exponent = 0; std::frexp (scale, &exponent) == 0.5f)
        {
            for (const auto& piece : pieces)
                drawPart (piece, device);
        }
        else
        {
            drawPart (pieces.size() == 1 ? pieces.front() : Piece {image, 0, 0, false}, device);
        }
    }

    /**
        The device pixels per unit of g when g is JUCE's software renderer and
        maps its origin to a whole device pixel with a plain, positive scale;
        nothing otherwise.
    */
    static std::optional<float> wholePixelScale (juce::Graphics& g)
    {
        auto* state = FastPaint::SoftwareState::of (g.getInternalContext());
        if (state == nullptr)
            return std::nullopt;

        const auto t = state->transform.getTransform();
        if (t.mat01 != 0.0f || t.mat10 != 0.0f || t.mat00 != t.mat11 || !(t.mat00 > 0.0f))
            return std::nullopt;

        if (t.mat02 != std::round (t.mat02) || t.mat12 != std::round (t.mat12))
            return std::nullopt;

        return t.mat00;
    }

private:
    /**
        Splits the picture into the pieces that paint() copies: the largest
        block of rows that are opaque over the same span, marked opaque,
        then views of the picture around it.
    */
    void splitOpaque()
    {
        juce::Rectangle<int> core;
        {
            const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
            const auto opaqueAt = [&pixels] (int x, int y)
            { return pixels.getPixelPointer (x, y)[juce::PixelARGB::indexA] == 255; };

            juce::Rectangle<int> run;

            for (int y = 0; y <= pixels.height; ++y)
            {
                // This row's opaque span, empty when the row has a translucent pixel inside it.
                int left = 0, right = 0;

                if (y < pixels.height)
                {
                    right = pixels.width;
                    while (left < right && !opaqueAt (left, y))
                        ++left;
                    while (right > left && !opaqueAt (right - 1, y))
                        --right;

                    bool solid = true;
                    for (int x = left; solid && x < right; ++x)
                        solid = opaqueAt (x, y);

                    if (!solid)
                        left = right = 0;
                }

                if (left < right && run.getBottom() == y && run.getX() == left && run.getRight() == right)
                {
                    run.setHeight (run.getHeight() + 1);
                    continue;
                }

                if (run.getWidth() * run.getHeight() > core.getWidth() * core.getHeight())
                    core = run;

                run = {left, y, right - left, left < right ? 1 : 0};
            }
        }

        pieces.clear();

        if (!core.isEmpty())
            pieces.push_back ({image.getClippedImage (core), core.getX(), core.getY(), true});

        juce::RectangleList<int> rest (image.getBounds());
        rest.subtract (core);

        for (const auto& r : rest)
            pieces.push_back ({image.getClippedImage (r), r.getX(), r.getY(), false});
    }

    /** A part of the picture and where it goes. */
    struct Piece
    {
        juce::Image image;
        int x, y;
        bool opaque; // every pixel at full alpha
    };

    /** What a picture shows: the caller's key, and its size in device pixels at a scale. */
    struct Picture
    {
        Key key {};
        int width = 0, height = 0;
        float scale = 0.0f;

        bool operator== (const Picture& other) const
        {
            return key == other.key && width == other.width && height == other.height && scale == other.scale;
        }
    };

    juce::Image image;
    std::vector<Piece> pieces;
    Picture drawn, requested;
};
