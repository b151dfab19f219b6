#include "TraceCanvas.h"

#include "FastPaint.h"
#include "LayerCache.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
/**
    Blends an opaque colour over a pixel by level (0 ... 255) as PixelARGB::blend (colour, level) does. With the
    colour opaque, a component's share of it and what the pixel keeps add up to at most 255, so the clamp that blend
    applies never changes anything and is left out.
*/
void blendOpaque (juce::PixelARGB& pixel, juce::PixelARGB colour, juce::uint32 level) noexcept
{
    auto rb = juce::maskPixelComponents (level * colour.getEvenBytes());
    auto ag = juce::maskPixelComponents (level * colour.getOddBytes());
    const auto kept = 0x100 - (ag >> 16);
    rb += juce::maskPixelComponents (pixel.getEvenBytes() * kept);
    ag += juce::maskPixelComponents (pixel.getOddBytes() * kept);
    reinterpret_cast<juce::uint32&> (pixel) = rb | (ag << 8);
}
} // namespace

bool TraceCanvas::start (juce::Graphics& g, juce::Rectangle<int> bounds, const Key& key)
{
    const float newScale = LayerCache::wholePixelScale (g).value_or (g.getInternalContext().getPhysicalPixelScaleFactor());
    const auto newDevice = (bounds.toFloat() * newScale).getSmallestIntegerContainer();
    if (newDevice.isEmpty())
        return false;

    if (newDevice != device || newScale != scale || !frame.isValid())
    {
        device = newDevice;
        scale = newScale;
        backdrop = juce::Image (juce::Image::ARGB, device.getWidth(), device.getHeight(), false, juce::SoftwareImageType());
        // Kept opaque in the target's own format, so that the copy to the view is a copy of rows.
        frame = juce::Image (juce::Image::ARGB, device.getWidth(), device.getHeight(), false, juce::SoftwareImageType());

        // The pixels of a software image stay where they are for its lifetime.
        const juce::Image::BitmapData framed (frame, juce::Image::BitmapData::readWrite);
        const juce::Image::BitmapData behind (backdrop, juce::Image::BitmapData::readWrite);
        jassert (framed.lineStride == behind.lineStride && framed.pixelStride == 4);
        framePixels = framed.data;
        backdropPixels = behind.data;
        lineStride = framed.lineStride;

        rowChanges.assign ((size_t) device.getHeight() + 2, 0);
        drawnLeft.assign ((size_t) device.getHeight(), device.getWidth());
        drawnRight.assign ((size_t) device.getHeight(), 0);
        backdropStale = true;
    }

    if (key != backdropKey)
    {
        backdropKey = key;
        backdropStale = true;
    }

    return true;
}

void TraceCanvas::restoreAll()
{
    std::memcpy (framePixels, backdropPixels, (size_t) lineStride * (size_t) device.getHeight());
    std::fill (drawnLeft.begin(), drawnLeft.end(), device.getWidth());
    std::fill (drawnRight.begin(), drawnRight.end(), 0);
}

void TraceCanvas::restoreDrawnRows() noexcept
{
    for (size_t r = 0; r < drawnLeft.size(); ++r)
    {
        if (drawnLeft[r] < drawnRight[r])
        {
            const size_t at = r * (size_t) lineStride + (size_t) drawnLeft[r] * 4;
            std::memcpy (framePixels + at, backdropPixels + at, (size_t) (drawnRight[r] - drawnLeft[r]) * 4);
        }

        drawnLeft[r] = device.getWidth();
        drawnRight[r] = 0;
    }
}

void TraceCanvas::drawSegment (juce::Point<float> from, juce::Point<float> to, float halfWidth, juce::PixelARGB colour) noexcept
{
    const juce::Point<float> origin ((float) device.getX(), (float) device.getY());
    const auto a = from * scale - origin, b = to * scale - origin;
    const float half = halfWidth * scale;
    const auto d = b - a;
    const float lengthSquared = d.x * d.x + d.y * d.y;
    if (!(lengthSquared > 0.0f))
        return;

    // A point a + (dx, dy) lies on the segment when its distance across the line through a and b is within half
    // the width, |d.x dy - d.y dx| <= half length, and its distance along it from a within 0 ... length,
    // 0 <= d.x dx + d.y dy <= length^2. Down a vertical line each holds between two values of dy, which move
    // with dx at a fixed slope; or everywhere or nowhere when d.x or d.y is 0.
    const float length = std::sqrt (lengthSquared);
    const float acrossHalf = d.x != 0.0f ? half * length / std::abs (d.x) : 0.0f;
    const float alongEnd = d.y != 0.0f ? lengthSquared / d.y : 0.0f;
    const Limits across {d.x != 0.0f, d.x != 0.0f ? d.y / d.x : 0.0f, -acrossHalf, acrossHalf, -half, half};
    const Limits along {d.y != 0.0f, d.y != 0.0f ? -d.x / d.y : 0.0f, std::min (0.0f, alongEnd), std::max (0.0f, alongEnd), std::min (0.0f, d.x), std::max (0.0f, d.x)};

    const float reach = half * std::abs (d.y) / length;
    const int width = device.getWidth(), height = device.getHeight();
    const int firstColumn = std::max (0, (int) std::floor (std::min (a.x, b.x) - reach));
    const int endColumn = std::min (width, (int) std::ceil (std::max (a.x, b.x) + reach));

    int top = height, bottom = 0;

    for (int x = firstColumn; x < endColumn; ++x)
    {
        // The segment's span down the column at four points across its width, within the frame's rows, covers a
        // share of its first and last row and all of the rows between: noted as the changes in coverage from
        // row to row, in 1/256ths of a row.
        int* changes = rowChanges.data();
        int firstRow = height, endRow = 0;

        // Unrolled, so that the points' offsets across the column are constants.
#pragma GCC unroll 4
        for (int k = 0; k < samples; ++k)
        {
            const float dx = (float) x + ((float) k + 0.5f) / (float) samples - a.x;
            float t = -a.y, u = (float) height - a.y;

            if (!across.narrow (dx, t, u) || !along.narrow (dx, t, u) || !(t < u))
                continue;

            t += a.y;
            u += a.y;
            const int first = (int) t, last = (int) u;
            const auto share = [] (float rows)
            { return (int) (rows * 256.0f + 0.5f); };

            // Within one row the span covers its length; else a share of its first and last rows and all between.
            // Noted the same way for both, as the changes at the first and the last row and the rows below them.
            const bool oneRow = first == last;
            const int upper = oneRow ? share (u - t) : share ((float) (first + 1) - t);
            const int lower = oneRow ? 0 : share (u - (float) last);
            changes[first] += upper;
            changes[first + 1] += oneRow ? -upper : 256 - upper;
            changes[last] += oneRow ? 0 : lower - 256;
            changes[last + 1] -= lower;

            firstRow = std::min (firstRow, first);
            endRow = std::max (endRow, last + 1);
        }

        if (firstRow >= endRow)
            continue;

        // What the spans note below their last rows adds up to nothing; the frame has spare rows below for
        // spans that end at its bottom.
        endRow = std::min (endRow, height);

        auto* pixel = framePixel (x, firstRow);
        int covered = 0;

        for (int r = firstRow; r < endRow; ++r, pixel = juce::addBytesToPointer (pixel, lineStride))
        {
            covered += changes[r];
            changes[r] = 0;
            const int level = (covered * 255 + 512) >> 10;

            if (level >= 255)
                pixel->set (colour);
            else if (level > 0)
                blendOpaque (*pixel, colour, (juce::uint32) level);
        }

        changes[endRow] = changes[height] = changes[height + 1] = 0;
        top = std::min (top, firstRow);
        bottom = std::max (bottom, endRow);
    }

    for (int r = top; r < bottom; ++r)
    {
        drawnLeft[(size_t) r] = std::min (drawnLeft[(size_t) r], firstColumn);
        drawnRight[(size_t) r] = std::max (drawnRight[(size_t) r], endColumn);
    }
}

void TraceCanvas::end (juce::Graphics& g)
{
    g.setColour (juce::Colours::black); // pictures are drawn at the current colour's opacity
    FastPaint::drawOpaqueImage (g, frame, juce::AffineTransform::translation ((float) device.getX(), (float) device.getY()).scaled (1.0f / scale));
}
