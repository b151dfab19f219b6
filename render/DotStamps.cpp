#include "DotStamps.h"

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
