/*
 * Draws antialiased line segments into a kept device-pixel image over a kept backdrop, then hands
 * that image to the view. start must return true before the other methods run, as it sets the
 * buffers, stride and sizes they use. Restoring copies backdrop pixels over the frame, either
 * whole or just the rows noted as drawn; drawSegment then adds lines and widens those notes, and
 * end puts the frame on the view. The notes, one row range for each column, let an old trace be
 * erased without copying the full image.
 */
#include "TraceCanvas.h"

#include "FastPaint.h"
#include "LayerCache.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

bool TraceCanvas::start (juce::Graphics& g, juce::Rectangle<int> bounds, const Key& key)
{
    const float newScale = LayerCache::wholePixelScale (g).value_or (g.getInternalContext().getPhysicalPixelScaleFactor());
    const auto newDevice = (bounds.toFloat() * newScale).getSmallestIntegerContainer();
    if (newDevice.isEmpty())
        return false;

    // The position is part of device, so a moved view gets new images as well as a resized one.
    // They are created uncleared, which is why the backdrop is marked stale.
    if (newDevice != device || newScale != scale || !frame.isValid())
    {
        device = newDevice;
        scale = newScale;
        backdrop = juce::Image (juce::Image::ARGB, device.getWidth(), device.getHeight(), false, juce::SoftwareImageType());
        // Kept opaque in the target's own format, so that the copy to the view is a copy of rows.
        frame = juce::Image (juce::Image::ARGB, device.getWidth(), device.getHeight(), false, juce::SoftwareImageType());

        // The pixels of a software image stay where they are for its lifetime.
        const juce::Image::BitmapData framed (frame, juce::Image::BitmapData::readWrite);
        // Equal strides let one byte offset address the same pixel in both images, which the
        // restoring methods rely on.
        const juce::Image::BitmapData behind (backdrop, juce::Image::BitmapData::readWrite);
        jassert (framed.lineStride == behind.lineStride && framed.pixelStride == 4);
        framePixels = framed.data;
        backdropPixels = behind.data;
        lineStride = framed.lineStride;

        // First row at the height and last row at -1 is an empty range: the first min and max
        // replace both, and a loop from first to last does not run.
        drawnFirst.assign ((size_t) device.getWidth(), device.getHeight());
        drawnLast.assign ((size_t) device.getWidth(), -1);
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
    std::fill (drawnFirst.begin(), drawnFirst.end(), device.getHeight());
    std::fill (drawnLast.begin(), drawnLast.end(), -1);
}

void TraceCanvas::restoreDrawnRows() noexcept
{
    const int height = device.getHeight();

    // Both ends of the range are inclusive, and an untouched column costs only the failed loop
    // test.
    for (size_t c = 0; c < drawnFirst.size(); ++c)
    {
        const size_t offset = c * 4;
        for (int r = drawnFirst[c]; r <= drawnLast[c]; ++r)
        {
            const size_t at = (size_t) r * (size_t) lineStride + offset;
            std::memcpy (framePixels + at, backdropPixels + at, 4);
        }

        drawnFirst[c] = height;
        drawnLast[c] = -1;
    }
}

void TraceCanvas::drawSegment (juce::Point<float> from, juce::Point<float> to, float halfWidth, juce::PixelARGB colour) noexcept
{
    const juce::Point<float> origin ((float) device.getX(), (float) device.getY());
    // From here on, coordinates are device pixels relative to the frame's top left.
    const auto a = from * scale - origin, b = to * scale - origin;
    const float half = halfWidth * scale;
    const auto d = b - a;
    const float length = std::hypot (d.x, d.y);
    // Written as a negated test so that a NaN length is turned away along with a zero one, before
    // the divisions by length.
    if (!(length > 0.0f))
        return;

    // A point lies on the segment when its distance across the line through a and b is within half the width,
    // and its distance along it from a within 0 ... length: each condition holds between two values of y on a
    // vertical line (or on all of it, or none).
    const float acrossX = -d.y / length, acrossY = d.x / length, alongX = d.x / length, alongY = d.y / length;
    // Finds the stretch of the vertical line at x that lies inside the segment, by narrowing an
    // unbounded range with both conditions. Returns false when nothing is left.
    const auto crossSection = [&] (float x, float& top, float& bottom)
    {
        const float dx = x - a.x;
        top = std::numeric_limits<float>::lowest();
        bottom = std::numeric_limits<float>::max();

        const auto within = [dx, &top, &bottom] (float slopeX, float slopeY, float low, float high)
        {
            const float offset = dx * slopeX;
            // The condition does not depend on y here, as for the distance along a horizontal
            // segment, so it accepts or rejects the whole vertical line and avoids a division by
            // zero.
            if (slopeY == 0.0f)
                return offset >= low && offset <= high;

            // A negative slope swaps the two limits, hence the min and max.
            const float y0 = (low - offset) / slopeY, y1 = (high - offset) / slopeY;
            top = std::max (top, std::min (y0, y1));
            bottom = std::min (bottom, std::max (y0, y1));
            return true;
        };

        if (!within (acrossX, acrossY, -half, half) || !within (alongX, alongY, 0.0f, length))
            return false;

        top += a.y;
        bottom += a.y;
        return top < bottom;
    };

    // The segment's square ends stick out sideways by this much: half the width for a vertical
    // line, nothing for a horizontal one.
    const float reach = half * std::abs (acrossX);
    const int width = device.getWidth(), height = device.getHeight();
    const int firstColumn = std::max (0, (int) std::floor (std::min (a.x, b.x) - reach));
    const int endColumn = std::min (width, (int) std::ceil (std::max (a.x, b.x) + reach));

    constexpr int samples = 4;

    for (int x = firstColumn; x < endColumn; ++x)
    {
        // Samples that miss the segment count as empty spans at row 0, which cover no row.
        float tops[samples], bottoms[samples];
        float top = std::numeric_limits<float>::max(), bottom = std::numeric_limits<float>::lowest();
        // Meaningful only when all samples hit the segment, which is checked through count before
        // they are used.
        float innerTop = top, innerBottom = bottom; // the rows every sample covers
        int count = 0;

        for (int k = 0; k < samples; ++k)
        {
            // Samples sit at the middle of each quarter of the column, at 0.125, 0.375, 0.625 and
            // 0.875.
            if (crossSection ((float) x + ((float) k + 0.5f) / (float) samples, tops[k], bottoms[k]))
            {
                top = std::min (top, tops[k]);
                bottom = std::max (bottom, bottoms[k]);
                innerTop = k == 0 ? tops[k] : std::max (innerTop, tops[k]);
                innerBottom = k == 0 ? bottoms[k] : std::min (innerBottom, bottoms[k]);
                ++count;
            }
            else
            {
                tops[k] = bottoms[k] = 0.0f;
            }
        }

        if (count == 0)
            continue;

        // Clipping to the frame keeps the unchecked pixel writes and the noted rows within the
        // image.
        const int firstRow = std::max (0, (int) std::floor (top));
        const int endRow = std::min (height, (int) std::ceil (bottom));
        if (firstRow >= endRow)
            continue;

        const auto shade = [&] (int r)
        {
            const float rowTop = (float) r, rowBottom = rowTop + 1.0f;
            float covered = 0.0f;
            for (int k = 0; k < samples; ++k)
                covered += juce::jlimit (0.0f, 1.0f, std::min (bottoms[k], rowBottom) - std::max (tops[k], rowTop));

            // Averages the samples' coverage on a scale of 255. A horizontal line spanning 8.5 to
            // 11.5 covers half of row 8 in all four samples: 2 x 63.75 rounds to 128.
            const int level = (int) (covered * (255.0f / (float) samples) + 0.5f);
            auto* pixel = framePixel (x, r);

            // set replaces the pixel, alpha included, so the frame stays opaque only if the colour
            // is opaque.
            if (level >= 255)
                pixel->set (colour);
            else if (level > 0)
                pixel->blend (colour, (juce::uint32) level);
        };

        // Rows inside the segment at every sample point are covered whole.
        int fullFirst = endRow, fullEnd = endRow;
        if (count == samples)
        {
            // For the span 8.5 to 11.5 this gives rows 9 and 10. Where the samples share no whole
            // row, the second limit makes the range empty instead of reversed.
            fullFirst = juce::jlimit (firstRow, endRow, (int) std::ceil (innerTop));
            fullEnd = juce::jlimit (fullFirst, endRow, (int) std::floor (innerBottom));
        }

        for (int r = firstRow; r < fullFirst; ++r)
            shade (r);

        for (int r = fullFirst; r < fullEnd; ++r)
            framePixel (x, r)->set (colour);

        for (int r = fullEnd; r < endRow; ++r)
            shade (r);

        // Joins with what earlier segments drew in this column, so rows between two separate
        // segments are restored too.
        drawnFirst[(size_t) x] = std::min (drawnFirst[(size_t) x], firstRow);
        drawnLast[(size_t) x] = std::max (drawnLast[(size_t) x], endRow - 1);
    }
}

void TraceCanvas::end (juce::Graphics& g)
{
    // The frame is placed in device pixels and then scaled back to the view's units, so at scale 2
    // a device x of 300 becomes 150.
    FastPaint::drawOpaqueImage (g, frame, juce::AffineTransform::translation ((float) device.getX(), (float) device.getY()).scaled (1.0f / scale));
}
