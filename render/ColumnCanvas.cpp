#include "ColumnCanvas.h"

#include "LayerCache.h"
#include "PixelBlend.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// std::floor and std::ceil to an int, for values well within its range: without SSE4.1 the library's
// rounding costs more than the rest of a stroke's work per piece.
int floorToInt (float v) noexcept
{
    const int i = (int) v;
    return i - (v < (float) i ? 1 : 0);
}

int ceilToInt (float v) noexcept
{
    const int i = (int) v;
    return i + (v > (float) i ? 1 : 0);
}

// Turns squared distances from a stroke's line into how much of each pixel it covers: whole within full,
// nothing beyond outer and a ramp over a device pixel between. As selections by value, in groups of four
// (count is a multiple of 4), which the compiler runs at once; the ramp is held to 1 within full and 0 beyond
// outer, where alone it could land a rounding error past them.
void coverageOf (float* squaredDistances, int count, float half, float full, float outer, float scale) noexcept
{
    for (int group = 0; group < count; group += 4)
    {
        for (int i = group; i < group + 4; ++i)
        {
            const float d2 = squaredDistances[i];
            float edge = (half - std::sqrt (d2)) * scale + 0.5f;
            edge = edge > 1.0f ? 1.0f : edge;
            edge = edge < 0.0f ? 0.0f : edge;
            edge = d2 <= full * full ? 1.0f : edge;
            squaredDistances[i] = d2 >= outer * outer ? 0.0f : edge;
        }
    }
}

// Lowers the squared distances of the points (x, ys[i]) to theirs from the piece of a line from (ax, ay) by
// (dx, dy), of squared length length (more than 0). With SSE2 the points go four at a time, and the last group
// runs past count: up to three more points must be there to read and write. They too get their distance from
// the piece if it is less, which is as true for them as for the others.
void nearerToPiece (float* squaredDistances, const float* ys, int count, float x, float ax, float ay, float dx, float dy, float length) noexcept
{
#if defined(__SSE2__)
    // SSE's minimum and maximum select as the comparisons below do, NaNs and zeros' signs alike, where the
    // compiler's own vectorising of those takes several masks.
    const auto toX = _mm_set1_ps (x - ax), alongX = _mm_set1_ps ((x - ax) * dx);
    const auto ay4 = _mm_set1_ps (ay), dx4 = _mm_set1_ps (dx), dy4 = _mm_set1_ps (dy), length4 = _mm_set1_ps (length);
    for (int i = 0; i < count; i += 4)
    {
        const auto toY = _mm_sub_ps (_mm_loadu_ps (ys + i), ay4);
        auto t = _mm_div_ps (_mm_add_ps (alongX, _mm_mul_ps (toY, dy4)), length4);
        t = _mm_min_ps (_mm_set1_ps (1.0f), _mm_max_ps (_mm_setzero_ps(), t));
        const auto ex = _mm_sub_ps (toX, _mm_mul_ps (t, dx4)), ey = _mm_sub_ps (toY, _mm_mul_ps (t, dy4));
        const auto d2 = _mm_add_ps (_mm_mul_ps (ex, ex), _mm_mul_ps (ey, ey));
        _mm_storeu_ps (squaredDistances + i, _mm_min_ps (d2, _mm_loadu_ps (squaredDistances + i)));
    }
#else
    for (int i = 0; i < count; ++i)
    {
        float t = ((x - ax) * dx + (ys[i] - ay) * dy) / length;
        t = t < 0.0f ? 0.0f : t;
        t = t > 1.0f ? 1.0f : t;
        const float ex = x - ax - t * dx, ey = ys[i] - ay - t * dy;
        const float d2 = ex * ex + ey * ey, n = squaredDistances[i];
        squaredDistances[i] = d2 < n ? d2 : n;
    }
#endif
}

// Turns coverages into the extra opacities PixelBlend takes: 256 (the colour whole) from 255 / 256 up, as
// the renderer's anti-aliasing does, and 0 where nothing is covered. In groups of four, as coverageOf.
void levelsOf (const float* coverage, juce::uint16* levels, int count) noexcept
{
    for (int group = 0; group < count; group += 4)
    {
        for (int i = group; i < group + 4; ++i)
        {
            const int level = (int) (coverage[i] * 256.0f);
            levels[i] = (juce::uint16) (level >= 255 ? 256 : level);
        }
    }
}
} // namespace

float ColumnLine::yAt (float x, size_t& point) const noexcept
{
    while (point < xs.size() && xs[point] < x)
        ++point;

    if (point == 0)
        return ys.front();
    if (point == xs.size())
        return ys.back();

    return yOnPiece (point - 1, x);
}

//==============================================================================
bool ColumnCanvas::start (juce::Graphics& g, juce::Rectangle<int> newArea, const Key& key)
{
    const float newScale = LayerCache::wholePixelScale (g).value_or (g.getInternalContext().getPhysicalPixelScaleFactor());
    const int w = (int) std::ceil ((float) newArea.getWidth() * newScale);
    const int h = (int) std::ceil ((float) newArea.getHeight() * newScale);
    if (w <= 0 || h <= 0)
        return false;

    if (newArea != area || newScale != scale || w != width || h != height || !frame.isValid())
    {
        area = newArea;
        scale = newScale;
        width = w;
        height = h;
        backdrop = juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
        // Kept opaque in the target's own format, so that the copy to the view is a copy of rows.
        frame = juce::Image (juce::Image::ARGB, w, h, false, juce::SoftwareImageType());

        // The pixels of a software image stay where they are for its lifetime.
        const juce::Image::BitmapData pixels (frame, juce::Image::BitmapData::readWrite);
        framePixels = pixels.data;
        frameLineStride = pixels.lineStride;
        framePixelStride = pixels.pixelStride;

        fillTops.resize ((size_t) w);
        shownTops.resize ((size_t) w);
        drawn.assign ((size_t) w, {});
        // Three rows more than the picture's, as a column's rows are taken in groups of four.
        rowNearest.resize ((size_t) h + 3);
        rowLevels.resize ((size_t) h + 3);
        rowCentres.resize ((size_t) h + 3);
        for (int r = 0; r < h + 3; ++r)
            rowCentres[(size_t) r] = rowTop (r) + 0.5f * (1.0f / scale);
        backdropStale = true;
    }

    if (key != backdropKey)
    {
        backdropKey = key;
        backdropStale = true;
    }

    if (backdropStale)
    {
        // The picture is opaque where it matters: start it black, as the copy to the view ignores alpha anyway.
        backdrop.clear (backdrop.getBounds(), juce::Colours::black);
        fillStale = true;
        frameStale = true;
    }

    std::fill (fillTops.begin(), fillTops.end(), (float) h);
    return true;
}

void ColumnCanvas::DrawnRows::add (int first, int last) noexcept
{
    Span span {first, last};

    // Spans that touch or overlap are joined; while one joins, it may now touch another.
    for (int i = 0; i < count;)
    {
        const auto& s = spans[(size_t) i];
        if (s.first <= span.last + 1 && span.first <= s.last + 1)
        {
            span = {std::min (s.first, span.first), std::max (s.last, span.last)};
            spans[(size_t) i] = spans[(size_t) --count];
            i = 0;
            continue;
        }
        ++i;
    }

    if (count == (int) spans.size())
    {
        // Full: the new span joins the one nearest to it, with the rows between.
        int nearest = 0, gap = std::numeric_limits<int>::max();
        for (int i = 0; i < count; ++i)
        {
            const auto& s = spans[(size_t) i];
            const int g = std::max (s.first - span.last, span.first - s.last);
            if (g < gap)
            {
                gap = g;
                nearest = i;
            }
        }

        auto& s = spans[(size_t) nearest];
        s = {std::min (s.first, span.first), std::max (s.last, span.last)};
        return;
    }

    spans[(size_t) count++] = span;
}

void ColumnCanvas::composeFill()
{
    const juce::Image::BitmapData from (backdrop, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData under (filled, juce::Image::BitmapData::readOnly);

    for (int c = 0; c < width; ++c)
    {
        const float top = fillTops[(size_t) c];
        const int firstFull = (int) std::ceil (top);

        const auto source = [c] (const juce::Image::BitmapData& picture, int r)
        { return *reinterpret_cast<const juce::PixelARGB*> (picture.getPixelPointer (c, r)); };

        // Rows first ... last as this frame shows them: the backdrop above the fill top, the filled picture below.
        const auto restore = [&] (int first, int last)
        {
            first = std::max (0, first);
            last = std::min (height - 1, last);

            for (int r = first; r < std::min (last + 1, firstFull - 1); ++r)
                at (c, r).set (source (from, r));

            if (const int edge = firstFull - 1; edge >= first && edge <= last)
            {
                at (c, edge).set (source (from, edge));
                at (c, edge).tween (source (under, edge), (juce::uint32) (((float) firstFull - top) * 256.0f));
            }

            for (int r = std::max (first, firstFull); r <= last; ++r)
                at (c, r).set (source (under, r));
        };

        // The rows that change: those drawn over last frame, and those between the old fill top and the new.
        auto& rows = drawn[(size_t) c];
        if (frameStale)
        {
            restore (0, height - 1);
        }
        else
        {
            const float shown = shownTops[(size_t) c];
            restore ((int) std::floor (std::min (top, shown)), (int) std::ceil (std::max (top, shown)));

            for (int i = 0; i < rows.count; ++i)
                restore (rows.spans[(size_t) i].first, rows.spans[(size_t) i].last);
        }

        shownTops[(size_t) c] = top;
        rows.count = 0;
    }

    frameStale = false;
}

void ColumnCanvas::fillSpan (int column, float top, float bottom, juce::PixelARGB colour) noexcept
{
    const float t = std::max (0.0f, (top - (float) area.getY()) * scale);
    const float b = std::min ((float) height, (bottom - (float) area.getY()) * scale);
    if (!(t < b) || column < 0 || column >= width)
        return;

    drawn[(size_t) column].add ((int) t, (int) std::ceil (b) - 1);

    for (int r = (int) t; (float) r < b; ++r)
    {
        const float rowCoverage = std::min (b, (float) (r + 1)) - std::max (t, (float) r);
        const int level = std::min (255, (int) (rowCoverage * 256.0f));

        if (level == 255)
            at (column, r).blend (colour);
        else if (level > 0)
            at (column, r).blend (colour, (juce::uint32) level);
    }
}

void ColumnCanvas::stroke (const ColumnLine& line, float thickness, Joints joints, juce::PixelARGB colour)
{
    strokeWith (line, thickness, joints, &colour, 0);
}

void ColumnCanvas::stroke (const ColumnLine& line, float thickness, Joints joints, const std::vector<juce::PixelARGB>& columnColours)
{
    jassert (columnColours.size() >= (size_t) width);
    strokeWith (line, thickness, joints, columnColours.data(), 1);
}

void ColumnCanvas::Miter::cover (float x, const float* ys, float* coverage, int count, float deviceScale) const noexcept
{
    // Selections by value rather than branches, so that the compiler runs it over several rows at once.
    for (int i = 0; i < count; ++i)
    {
        // The corners run clockwise on screen (y down), so the outside of each edge lies to its left.
        float outside = -std::numeric_limits<float>::max();
        for (size_t k = 0; k < corners.size(); ++k)
        {
            const float beyond = (edges[k].y * (x - corners[k].x) - edges[k].x * (ys[i] - corners[k].y)) / edgeLengths[k];
            outside = edgeLengths[k] > 0.0f && outside < beyond ? beyond : outside;
        }

        const float within = 0.5f - outside * deviceScale;
        const bool inside = ys[i] >= reach.getY() && ys[i] < reach.getBottom();
        coverage[i] = inside && coverage[i] < within ? within : coverage[i];
    }
}

void ColumnCanvas::findMiters (const ColumnLine& line, float thickness)
{
    const float half = thickness / 2.0f;
    miters.assign (line.size(), {});

    for (size_t i = 1; i + 1 < line.size(); ++i)
    {
        const juce::Point<float> p0 (line.x (i - 1), line.y (i - 1)), v (line.x (i), line.y (i)), p2 (line.x (i + 1), line.y (i + 1));
        const auto d1 = v - p0, d2 = p2 - v;
        const float l1 = std::hypot (d1.x, d1.y), l2 = std::hypot (d2.x, d2.y);
        const float turn = d1.x * d2.y - d1.y * d2.x;
        if (l1 <= 0.0f || l2 <= 0.0f || std::abs (turn) < 1.0e-6f * l1 * l2)
            continue;

        // The outer edges lie on the side away from the turn.
        const float side = turn > 0.0f ? 1.0f : -1.0f;
        const auto u1 = d1 / l1, u2 = d2 / l2;
        const juce::Point<float> a (v.x + side * u1.y * half, v.y - side * u1.x * half);
        const juce::Point<float> b (v.x + side * u2.y * half, v.y - side * u2.x * half);

        // Where the outer edges cross, and how far beyond the first edge's end.
        const auto ab = b - a;
        const float beyond = (ab.x * u2.y - ab.y * u2.x) / (u1.x * u2.y - u1.y * u2.x);
        if (!(beyond > 0.0f && beyond * beyond < 9.0f * thickness * thickness))
            continue;

        const auto j = a + u1 * beyond;
        Miter m;
        m.corners = turn > 0.0f ? std::array<juce::Point<float>, 4> {v, b, j, a} : std::array<juce::Point<float>, 4> {v, a, j, b};
        m.bounds = juce::Rectangle<float> (v, j).getUnion (juce::Rectangle<float> (a, b));
        m.reach = m.bounds.expanded (1.0f / scale);
        for (size_t k = 0; k < m.corners.size(); ++k)
        {
            m.edges[k] = m.corners[(k + 1) % m.corners.size()] - m.corners[k];
            m.edgeLengths[k] = std::hypot (m.edges[k].x, m.edges[k].y);
        }
        miters[i] = m;
    }
}

void ColumnCanvas::strokeWith (const ColumnLine& line, float thickness, Joints joints, const juce::PixelARGB* colours, size_t colourStep)
{
    if (line.isEmpty())
        return;

    const float half = thickness / 2.0f, pixel = 1.0f / scale;
    const float full = std::max (0.0f, half - 0.5f * pixel); // pixels nearer than this are covered whole
    const float outer = half + 0.5f * pixel;                 // and pixels farther than this not at all
    const size_t end = line.size() - 1;
    size_t first = 0, last = 0, miterFirst = 0, miterLast = 0;

    // A miter reaches at most three thicknesses past the outer edge.
    const bool mitered = joints == Joints::mitered;
    const float miterReach = mitered ? half + 3.0f * thickness : 0.0f;
    if (mitered)
        findMiters (line, thickness);

    // Where the pieces run between their points, which bounds the rows each one reaches; a piece of no width
    // is as high as its second point.
    slopes.resize (end);
    for (size_t i = 0; i < end; ++i)
        slopes[i] = line.x (i + 1) > line.x (i) ? (line.y (i + 1) - line.y (i)) / (line.x (i + 1) - line.x (i)) : 0.0f;

    const auto yOnPiece = [&line, this] (size_t i, float x)
    { return line.x (i + 1) > line.x (i) ? line.y (i) + slopes[i] * (x - line.x (i)) : line.y (i + 1); };

    for (int c = 0; c < width; ++c)
    {
        // The pieces of the line from the last point at or left of x0 to the first at or right of x1.
        const float left = columnLeft (c), centreX = left + 0.5f * pixel;
        const float x0 = left - half, x1 = left + pixel + half;
        if (line.x (0) > x1 + miterReach || line.x (end) < x0 - miterReach)
            continue;

        while (first < end && line.x (first + 1) <= x0)
            ++first;
        last = std::max (last, first);
        while (last < end && line.x (last) < x1)
            ++last;

        // The line's rows between x0 and x1, widened by half the thickness.
        float low = line.y (first), high = low;
        if (first < last)
        {
            low = high = yOnPiece (first, std::max (x0, line.x (first)));
            const float atEnd = yOnPiece (last - 1, std::min (x1, line.x (last)));
            low = std::min (low, atEnd);
            high = std::max (high, atEnd);
        }

        for (size_t i = first + 1; i < last; ++i)
        {
            low = std::min (low, line.y (i));
            high = std::max (high, line.y (i));
        }

        low -= half;
        high += half;

        // The miters that reach into the column.
        columnMiters.clear();
        if (mitered)
        {
            // The points from the first at or right of left - miterReach to the first at or right of left + pixel + miterReach.
            while (miterFirst < end && line.x (miterFirst) < left - miterReach)
                ++miterFirst;
            miterLast = std::max (miterLast, miterFirst);
            while (miterLast < end && line.x (miterLast) < left + pixel + miterReach)
                ++miterLast;

            for (size_t i = miterFirst; i <= miterLast; ++i)
            {
                const auto& b = miters[i].bounds;
                if (!b.isEmpty() && b.getRight() >= left - pixel && b.getX() <= left + 2.0f * pixel)
                {
                    columnMiters.push_back (&miters[i]);
                    low = std::min (low, b.getY());
                    high = std::max (high, b.getBottom());
                }
            }
        }

        const int top = std::max (0, floorToInt ((low - (float) area.getY()) * scale));
        const int bottom = std::min (height - 1, ceilToInt ((high - (float) area.getY()) * scale));
        if (top > bottom)
            continue;

        // The squared distance from each pixel centre of the column to the nearest piece, for all the column's
        // rows in groups of four: a piece farther than the stroke's outer edge from a row leaves it uncovered
        // whichever is nearest, so there is no need to sort out which pieces reach which rows.
        auto* nearest = rowNearest.data() + top;
        const auto* centres = rowCentres.data() + top;
        const int rows = bottom - top + 1, groupedRows = (rows + 3) / 4 * 4;
        const float firstX = centreX - line.x (first), firstY = line.y (first);
        for (int r = 0; r < groupedRows; ++r)
            nearest[r] = firstX * firstX + (centres[r] - firstY) * (centres[r] - firstY);

        for (size_t i = first; i < last; ++i)
        {
            const float ax = line.x (i), ay = line.y (i), dx = line.x (i + 1) - ax, dy = line.y (i + 1) - ay;
            const float length = dx * dx + dy * dy;

            // A piece of no length is its points, which the pieces either side reach.
            if (length > 0.0f)
                nearerToPiece (nearest, centres, groupedRows, centreX, ax, ay, dx, dy, length);
        }

        // How much of each pixel the stroke covers: whole near the line, anti-aliased over a device pixel at its
        // edge, and reaching out to a miter's point where one reaches into the pixel.
        auto* coverage = nearest;
        coverageOf (coverage, groupedRows, half, full, outer, scale);

        for (const auto* miter : columnMiters)
        {
            const auto& m = miter->reach;
            if (!(centreX >= m.getX() && centreX < m.getRight()))
                continue;

            const int from = std::max (top, floorToInt ((m.getY() - (float) area.getY()) * scale - 0.5f));
            const int to = std::min (bottom, ceilToInt ((m.getBottom() - (float) area.getY()) * scale - 0.5f));
            if (from <= to)
                miter->cover (centreX, centres + (from - top), coverage + (from - top), to - from + 1, scale);
        }

        levelsOf (coverage, rowLevels.data(), groupedRows);

        // Only the rows it covers are blended, and so restored in the next frame.
        const auto* levels = rowLevels.data();
        int from = 0, to = rows - 1;
        while (from <= to && levels[from] == 0)
            ++from;
        while (to > from && levels[to] == 0)
            --to;
        if (from > to)
            continue;

        drawn[(size_t) c].add (top + from, top + to);
        PixelBlend::blendColumn (reinterpret_cast<juce::uint8*> (&at (c, top + from)), frameLineStride, colours[(size_t) c * colourStep], levels + from,
                                 to - from + 1);
    }
}

void ColumnCanvas::blendPicture (const juce::Image& picture, juce::Point<int> at)
{
    const auto target = picture.getBounds().withPosition (at).getIntersection ({width, height});
    if (target.isEmpty())
        return;

    const juce::Image::BitmapData from (picture, juce::Image::BitmapData::readOnly);

    for (int c = target.getX(); c < target.getRight(); ++c)
    {
        drawn[(size_t) c].add (target.getY(), target.getBottom() - 1);

        for (int r = target.getY(); r < target.getBottom(); ++r)
            this->at (c, r).blend (*reinterpret_cast<const juce::PixelARGB*> (from.getPixelPointer (c - at.x, r - at.y)));
    }
}

void ColumnCanvas::end (juce::Graphics& g)
{
    FastPaint::drawOpaqueImage (g, frame, juce::AffineTransform::scale (1.0f / scale).translated ((float) area.getX(), (float) area.getY()));
}
