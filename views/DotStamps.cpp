#include "DotStamps.h"

#include "PixelBlend.h"

#include <cmath>

namespace
{
/** Writes an edge table's coverage into a stamp as the factor that the
    renderer blends the colour with: the level of a lone pixel, one more for
    a run of pixels (PixelARGB::multiplyAlpha), and 256 where it fills a
    pixel whole. */
struct CoverageWriter
{
    juce::uint16* stamp;
    int pitch;
    juce::uint16* row = nullptr;

    void setEdgeTableYPos (int y) noexcept { row = stamp + y * pitch; }
    void handleEdgeTablePixel (int x, int alpha) noexcept { row[x] = (juce::uint16) alpha; }
    void handleEdgeTablePixelFull (int x) noexcept { row[x] = 256; }

    void handleEdgeTableLine (int x, int width, int alpha) noexcept
    {
        for (int i = 0; i < width; ++i)
            row[x + i] = (juce::uint16) (alpha + 1);
    }

    void handleEdgeTableLineFull (int x, int width) noexcept
    {
        for (int i = 0; i < width; ++i)
            row[x + i] = 256;
    }
};
} // namespace

void DotStamps::prepare (float diameter, bool square)
{
    if (diameter == preparedDiameter && square == preparedSquare)
        return;

    preparedDiameter = diameter;
    preparedSquare = square;
    size = (int) std::ceil (diameter) + 1;
    pitch = size == 2 ? 2 : (size + 3) / 4 * 4;
    coverage.assign ((size_t) (steps * steps * size * pitch), 0);

    const juce::Rectangle<int> area (size, size);

    for (int sy = 0; sy < steps; ++sy)
        for (int sx = 0; sx < steps; ++sx)
        {
            // As the renderer fills a rectangle and an ellipse.
            const juce::Rectangle<float> shape ((float) sx / steps, (float) sy / steps, diameter, diameter);
            juce::Path disc;
            disc.addEllipse (shape);

            const auto table = square ? juce::EdgeTable (shape) : juce::EdgeTable (area, disc, {});
            CoverageWriter writer {coverage.data() + (size_t) ((sy * steps + sx) * size * pitch), pitch};
            table.iterate (writer);
        }
}

juce::Rectangle<int> DotStamps::blend (juce::Image::BitmapData& pixels, float x, float y, juce::PixelARGB colour) const
{
    // The whole pixel and the nearest of the sub-pixel positions (rounded
    // half to even, as roundToInt does).
    const int qx = (int) std::lrint (x * steps), qy = (int) std::lrint (y * steps);
    const int px = qx >> stepBits, py = qy >> stepBits;
    const auto* stamp = coverage.data() + (size_t) ((((qy & (steps - 1)) << stepBits) + (qx & (steps - 1))) * size * pitch);

#if defined(__SSE2__)
    // Where the padded rows fit in the image, they are blended whole: the
    // padding's coverage of 0 leaves those pixels as they are.
    if (px >= 0 && py >= 0 && px + pitch <= pixels.width && py + size <= pixels.height)
    {
        const auto channels = PixelBlend::widenColour (colour);
        auto* line = pixels.data + py * pixels.lineStride + px * pixels.pixelStride;

        if (pitch == 2)
        {
            // Both rows of two pixels in one register.
            auto* next = line + pixels.lineStride;
            const auto under = _mm_unpacklo_epi64 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (line)), _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (next)));
            const auto blended = PixelBlend::blendColourFour (under, channels, _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (stamp)));
            _mm_storel_epi64 (reinterpret_cast<__m128i*> (line), blended);
            _mm_storel_epi64 (reinterpret_cast<__m128i*> (next), _mm_srli_si128 (blended, 8));
        }
        else
        {
            for (int row = 0; row < size; ++row, line += pixels.lineStride, stamp += pitch)
                for (int i = 0; i < pitch; i += 4)
                    PixelBlend::blendColourFour (reinterpret_cast<juce::PixelARGB*> (line) + i, channels, _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (stamp + i)));
        }

        return {px, py, size, size};
    }
#endif

    const auto touched = juce::Rectangle<int> (px, py, size, size).getIntersection ({pixels.width, pixels.height});

    for (int row = touched.getY(); row < touched.getBottom(); ++row)
    {
        auto* line = reinterpret_cast<juce::PixelARGB*> (pixels.getLinePointer (row)) + touched.getX();
        PixelBlend::blendLine (line, colour, stamp + (row - py) * pitch + (touched.getX() - px), touched.getWidth());
    }

    return touched;
}
