#include "render/ColumnCanvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace
{
// How far a point lies from a piece of a line, squared.
float squaredDistanceToPiece (juce::Point<float> p, juce::Point<float> a, juce::Point<float> b)
{
    const float dx = b.x - a.x, dy = b.y - a.y, length = dx * dx + dy * dy;
    float t = length > 0.0f ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length : 0.0f;
    t = std::clamp (t, 0.0f, 1.0f);
    const float ex = p.x - a.x - t * dx, ey = p.y - a.y - t * dy;
    return ex * ex + ey * ey;
}

// How far a point lies outside a convex quadrilateral whose corners run clockwise on screen: the most it lies
// beyond any of its edges.
float distanceOutside (juce::Point<float> p, const std::array<juce::Point<float>, 4>& corners)
{
    float outside = -std::numeric_limits<float>::max();
    for (size_t k = 0; k < 4; ++k)
    {
        const auto edge = corners[(k + 1) % 4] - corners[k];
        const float length = std::hypot (edge.x, edge.y);
        if (length > 0.0f)
            outside = std::max (outside, (edge.y * (p.x - corners[k].x) - edge.x * (p.y - corners[k].y)) / length);
    }
    return outside;
}

// The miter at point i of a line: from the point over the ends of the pieces' outer edges to where those edges
// cross, when that lies within three thicknesses; otherwise the joint is blunt and adds nothing.
std::optional<std::array<juce::Point<float>, 4>> miterAt (const ColumnLine& line, size_t i, float thickness)
{
    const juce::Point<float> p0 (line.x (i - 1), line.y (i - 1)), v (line.x (i), line.y (i)), p2 (line.x (i + 1), line.y (i + 1));
    const auto d1 = v - p0, d2 = p2 - v;
    const float l1 = std::hypot (d1.x, d1.y), l2 = std::hypot (d2.x, d2.y);
    const float turn = d1.x * d2.y - d1.y * d2.x;
    if (l1 <= 0.0f || l2 <= 0.0f || std::abs (turn) < 1.0e-6f * l1 * l2)
        return std::nullopt;

    const float side = turn > 0.0f ? 1.0f : -1.0f, half = thickness / 2.0f;
    const auto u1 = d1 / l1, u2 = d2 / l2;
    const juce::Point<float> a (v.x + side * u1.y * half, v.y - side * u1.x * half);
    const juce::Point<float> b (v.x + side * u2.y * half, v.y - side * u2.x * half);
    const auto ab = b - a;
    const float beyond = (ab.x * u2.y - ab.y * u2.x) / (u1.x * u2.y - u1.y * u2.x);
    if (!(beyond > 0.0f && beyond < 3.0f * thickness))
        return std::nullopt;

    const auto j = a + u1 * beyond;
    return turn > 0.0f ? std::array<juce::Point<float>, 4> {v, b, j, a} : std::array<juce::Point<float>, 4> {v, a, j, b};
}

// How much of the device pixel centred at p a stroke of the line covers: by the distance to the nearest piece,
// whole within half the thickness less half a device pixel, nothing beyond it plus half a device pixel, a ramp
// between; raised to how far the pixel lies within a miter.
float coverage (const ColumnLine& line, float thickness, bool mitered, float scale, juce::Point<float> p)
{
    float nearest = std::numeric_limits<float>::max();
    for (size_t i = 0; i + 1 < line.size(); ++i)
        nearest = std::min (nearest, squaredDistanceToPiece (p, {line.x (i), line.y (i)}, {line.x (i + 1), line.y (i + 1)}));

    const float half = thickness / 2.0f, full = std::max (0.0f, half - 0.5f / scale), outer = half + 0.5f / scale;
    float covered = nearest <= full * full ? 1.0f : nearest >= outer * outer ? 0.0f
                                                                             : std::clamp ((half - std::sqrt (nearest)) * scale + 0.5f, 0.0f, 1.0f);

    // A miter reaches only the pixels near it: those a device pixel or less beyond the bounds of its point,
    // the joint's and the outer edges' ends.
    for (size_t i = 1; mitered && i + 1 < line.size(); ++i)
        if (const auto miter = miterAt (line, i, thickness))
            if (juce::Rectangle<float> ((*miter)[0], (*miter)[2]).getUnion ({(*miter)[1], (*miter)[3]}).expanded (1.0f / scale).contains (p))
                covered = std::max (covered, 0.5f - distanceOutside (p, *miter) * scale);

    return covered;
}

struct Case
{
    std::string name;
    float scale, thickness;
    ColumnCanvas::Joints joints;
    ColumnLine line;
};

ColumnLine lineThrough (int points, const std::function<juce::Point<float> (int)>& point)
{
    ColumnLine line;
    for (int i = 0; i < points; ++i)
        line.add (point (i).x, point (i).y);
    return line;
}
} // namespace

TEST (ColumnCanvas, StrokeBlendsEachPixelByItsDistanceFromTheLine)
{
    // A 90 x 50 view at (5, 7) of its target, so that the view's origin is not the picture's.
    const juce::Rectangle<int> bounds (5, 7, 90, 50);
    const auto smooth = lineThrough (60, [] (int i)
                                     { return juce::Point<float> (2.0f + 1.6f * (float) i, 30.0f + 14.0f * std::sin (0.17f * (float) i)); });
    // Jumps of tens of pixels a column, as a noisy difference curve makes, with joints both sharp and blunt.
    const auto hairy = lineThrough (110, [] (int i)
                                    { return juce::Point<float> (1.0f + 0.8f * (float) i, 32.0f + (i % 2 == 0 ? -1.0f : 1.0f) * (4.0f + (float) ((i * 7) % 19))); });
    const auto steep = lineThrough (9, [] (int i)
                                    { return juce::Point<float> (20.0f + 7.3f * (float) i + (i % 3 == 0 ? 0.0f : 0.02f), i % 2 == 0 ? 9.0f : 52.0f); });
    const auto flatThenSharp = lineThrough (6, [] (int i)
                                            {
                                                const float xs[] = {-3.0f, 30.0f, 31.0f, 31.5f, 60.0f, 99.0f};
                                                const float ys[] = {20.0f, 20.0f, 45.0f, 12.0f, 12.5f, 40.0f};
                                                return juce::Point<float> (xs[i], ys[i]); });

    std::vector<Case> cases;
    for (const float scale : {1.0f, 2.0f})
    {
        cases.push_back ({"smooth, rounded", scale, 1.8f, ColumnCanvas::Joints::rounded, smooth});
        cases.push_back ({"hairy, mitered", scale, 1.4f, ColumnCanvas::Joints::mitered, hairy});
        cases.push_back ({"hairy, rounded, thick", scale, 5.0f, ColumnCanvas::Joints::rounded, hairy});
        cases.push_back ({"steep, mitered", scale, 1.3f, ColumnCanvas::Joints::mitered, steep});
        cases.push_back ({"flat then sharp, mitered", scale, 3.0f, ColumnCanvas::Joints::mitered, flatThenSharp});
    }

    const juce::PixelARGB colour (0xd9, 0x40, 0x90, 0xc0); // premultiplied

    for (const auto& c : cases)
    {
        juce::Image picture (juce::Image::ARGB, (int) (100 * c.scale), (int) (64 * c.scale), true, juce::SoftwareImageType());
        ColumnCanvas canvas;

        // A frame of the backdrop alone, then one with the stroke over it.
        const auto frame = [&] (bool stroked)
        {
            juce::Graphics g (picture);
            g.addTransform (juce::AffineTransform::scale (c.scale));
            const bool begun = canvas.begin (g, bounds, {}, [&] (juce::Graphics& layer)
                                             {
                                                 layer.setGradientFill (juce::ColourGradient (juce::Colour (0xff203040), 5.0f, 7.0f, juce::Colour (0xffe0c080), 95.0f, 57.0f, false));
                                                 layer.fillRect (bounds); });
            ASSERT_TRUE (begun);
            if (canvas.needsFill ({}))
                canvas.makeFill ([] (int, int)
                                 { return juce::PixelARGB(); });
            canvas.composeFill();
            if (stroked)
                canvas.stroke (c.line, c.thickness, c.joints, colour);
            canvas.end (g);
        };

        frame (false);
        const auto backdrop = picture.createCopy();
        frame (true);

        const juce::Image::BitmapData before (backdrop, juce::Image::BitmapData::readOnly), after (picture, juce::Image::BitmapData::readOnly);
        const auto pixelOf = [] (const juce::Image::BitmapData& pixels, int x, int y)
        { return *reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (x, y)); };

        int wrong = 0;
        for (int row = 0; row < canvas.getNumRows(); ++row)
        {
            for (int column = 0; column < canvas.getNumColumns(); ++column)
            {
                const float pixel = 1.0f / c.scale;
                const juce::Point<float> centre (canvas.columnLeft (column) + 0.5f * pixel, canvas.rowTop (row) + 0.5f * pixel);
                const float covered = coverage (c.line, c.thickness, c.joints == ColumnCanvas::Joints::mitered, c.scale, centre);
                const int level = std::min (255, (int) (covered * 256.0f));

                const int x = (int) ((float) bounds.getX() * c.scale) + column, y = (int) ((float) bounds.getY() * c.scale) + row;
                auto expected = pixelOf (before, x, y);
                if (level == 255)
                    expected.blend (colour);
                else if (level > 0)
                    expected.blend (colour, (juce::uint32) level);

                if (pixelOf (after, x, y).getNativeARGB() != expected.getNativeARGB() && ++wrong <= 3)
                    ADD_FAILURE() << c.name << " at scale " << c.scale << ": pixel " << column << ", " << row << " (coverage " << covered << ")";
            }
        }

        EXPECT_EQ (wrong, 0) << c.name << " at scale " << c.scale;
    }
}
