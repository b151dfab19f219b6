#pragma once

#include "PixelBlend.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <vector>

/**
    A small dot (a disc, or a square of one pixel) blended straight into the
    pixels of an ARGB image, as JUCE's software renderer fills it but without
    a path, a clip region and an edge table per dot.

    The renderer's coverage of the dot is kept as a stamp for each of 64 x 64
    positions within a pixel; a dot snaps to the nearest of them (at most a
    128th of a pixel away) and is blended with the renderer's own arithmetic
    (PixelBlend), four pixels at a time: a stamp of two pixels square in one
    go, a larger one row by row.
*/
class DotStamps
{
public:
    /** Makes the stamps for dots of this diameter; square for a 1 x 1 dot.
        Nothing happens when they are already made for it. */
    void prepare (float diameter, bool square);

    /** The stamps as made, with the pixels of one image to blend them into:
        a plain value that a loop over many dots keeps in registers, where
        the stamps and the image's details would be read again after every
        pixel written. Valid while both the stamps and the pixels are. */
    class Brush
    {
    public:
        /** Blends one dot whose shape's top-left corner is at (x, y), in a
            premultiplied colour; returns the pixels it may have touched,
            within the image. Inline: it runs for every dot. */
        juce::Rectangle<int> blend (float x, float y, juce::PixelARGB colour) const;

        /** The side of each stamp, in pixels: the height of a dot's area inside the image. */
        int getSize() const noexcept { return size; }

    private:
        friend class DotStamps;

        Brush (const juce::uint16* stamps, int stampSize, int stampPitch, const juce::Image::BitmapData& pixels) noexcept :
            coverage (stamps), size (stampSize), pitch (stampPitch), data (pixels.data), width (pixels.width), height (pixels.height),
            lineStride (pixels.lineStride), pixelStride (pixels.pixelStride)
        {
        }

        const juce::uint16* coverage;
        int size, pitch;
        juce::uint8* data;
        int width, height, lineStride, pixelStride;
    };

    /** A brush of the stamps as they are now over these pixels. */
    Brush brushFor (juce::Image::BitmapData& pixels) const noexcept
    {
        return {coverage.data(), size, pitch, pixels};
    }

    /** Blends one dot, as brushFor (pixels).blend (x, y, colour). */
    juce::Rectangle<int> blend (juce::Image::BitmapData& pixels, float x, float y, juce::PixelARGB colour) const
    {
        return brushFor (pixels).blend (x, y, colour);
    }

private:
    static constexpr int stepBits = 6, steps = 1 << stepBits;

    float preparedDiameter = -1.0f;
    bool preparedSquare = false;
    int size = 0;                       // of each stamp, in pixels
    int pitch = 0;                      // of a stamp's rows: 2 for a stamp of 2, else size rounded up to a multiple of 4
    std::vector<juce::uint16> coverage; // steps x steps stamps of size rows of pitch; 256 is full
};

inline juce::Rectangle<int> DotStamps::Brush::blend (float x, float y, juce::PixelARGB colour) const
{
    // The whole pixel and the nearest of the sub-pixel positions (rounded
    // half to even, as roundToInt does).
    const int qx = (int) std::lrint (x * steps), qy = (int) std::lrint (y * steps);
    const int px = qx >> stepBits, py = qy >> stepBits;
    const int rows = size, columns = pitch;
    const auto* stamp = coverage + (size_t) ((((qy & (steps - 1)) << stepBits) + (qx & (steps - 1))) * rows * columns);

#if defined(__SSE2__)
    // Where the padded rows fit in the image, they are blended whole: the
    // padding's coverage of 0 leaves those pixels as they are.
    if (px >= 0 && py >= 0 && px + columns <= width && py + rows <= height)
    {
        const auto channels = PixelBlend::widenColour (colour);
        const int stride = lineStride;
        auto* line = data + py * stride + px * pixelStride;

        if (columns == 2)
        {
            // Both rows of two pixels in one register.
            auto* next = line + stride;
            const auto under = _mm_unpacklo_epi64 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (line)), _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (next)));
            const auto blended = PixelBlend::blendColourFour (under, channels, _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (stamp)));
            _mm_storel_epi64 (reinterpret_cast<__m128i*> (line), blended);
            _mm_storel_epi64 (reinterpret_cast<__m128i*> (next), _mm_srli_si128 (blended, 8));
        }
        else if (columns == 4)
        {
            // A row of four pixels in one register.
            for (int row = 0; row < rows; ++row, line += stride, stamp += 4)
                PixelBlend::blendColourFour (reinterpret_cast<juce::PixelARGB*> (line), channels, _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (stamp)));
        }
        else
        {
            for (int row = 0; row < rows; ++row, line += stride, stamp += columns)
                for (int i = 0; i < columns; i += 4)
                    PixelBlend::blendColourFour (reinterpret_cast<juce::PixelARGB*> (line) + i, channels, _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (stamp + i)));
        }

        return {px, py, rows, rows};
    }
#endif

    const auto touched = juce::Rectangle<int> (px, py, size, size).getIntersection ({width, height});

    for (int row = touched.getY(); row < touched.getBottom(); ++row)
    {
        auto* line = reinterpret_cast<juce::PixelARGB*> (data + row * lineStride + touched.getX() * pixelStride);
        PixelBlend::blendLine (line, colour, stamp + (row - py) * pitch + (touched.getX() - px), touched.getWidth());
    }

    return touched;
}
