/*
 * Keeps a fading premultiplied picture cheap to update by recording, per row, the span of columns
 * that may be non-transparent. Drawing code writes pixels and reports them through addInk or a
 * DotInk, fade scales and then shrinks the spans, and drawAt blends just what they cover. Ink that
 * goes unreported is neither faded nor reliably drawn, so the spans must always cover every
 * non-transparent pixel.
 */
#include "TrailImage.h"

#include "FastPaint.h"
#include "PixelBlend.h"

#include <cmath>

void TrailImage::setSize (int width, int height)
{
    // An unchanged size keeps the pixels and spans, so the trail survives repeated calls.
    if (image.isValid() && image.getWidth() == width && image.getHeight() == height)
        return;

    image = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    rows.assign ((size_t) height, {width, 0});
    marks.assign ((size_t) height, {width, 0});
}

void TrailImage::clear()
{
    image.clear (image.getBounds());
    std::fill (rows.begin(), rows.end(), Span {image.getWidth(), 0});
}

void TrailImage::fade (float factor)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    jassert (pixels.pixelStride == 4);

    // PixelARGB::multiplyAlpha: the factor as an integer 1 ... 256 applied to
    // the two pairs of 8-bit channels at once.
    const auto m = (juce::uint32) ((int) (factor * 255.0f) + 1);

    for (int y = 0; y < pixels.height; ++y)
    {
        auto& span = rows[(size_t) y];
        if (span.start >= span.end)
            continue;

        auto* line = reinterpret_cast<juce::uint32*> (pixels.getLinePointer (y));
        int start = span.start, end = span.end;

        for (int x = start; x < end; ++x)
        {
            const juce::uint32 p = line[x];
            // Each product is at most 255 * 256, which fits in 16 bits, so neighbouring channels
            // don't carry into each other. With factor 0.5, m is 128 and a channel of 200 becomes
            // 100; below 256, truncation lowers every non-zero channel, so ink does reach zero.
            line[x] = ((m * ((p >> 8) & 0x00ff00ffu)) & 0xff00ff00u) | (((m * (p & 0x00ff00ffu)) >> 8) & 0x00ff00ffu);
        }

        // Only the ends are trimmed; transparent pixels between inked ones stay in the span.
        while (start < end && line[start] == 0)
            ++start;
        while (end > start && line[end - 1] == 0)
            --end;

        span = start < end ? Span {start, end} : Span {pixels.width, 0};
    }
}

// Holds a raw pointer into marks, so setSize must not replace the rows while a DotInk exists.
TrailImage::DotInk::DotInk (TrailImage& trailToMark, int dotHeight) :
    trail (trailToMark), height (dotHeight), tops (trailToMark.marks.data())
{
}

void TrailImage::spreadMarks (int height) noexcept
{
    const int width = image.getWidth();

    for (int y = 0; y < (int) marks.size(); ++y)
    {
        // Unmarked rows hold {width, 0}; a mark of no width still counts, as it would in addInk.
        auto& mark = marks[(size_t) y];
        if (mark.start > mark.end)
            continue;

        // A mark of columns 10 to 13 on row 5 with height 3 widens rows 5, 6 and 7. Nothing is
        // clipped here, so dots must lie within the image.
        addInk ({mark.start, y, mark.end - mark.start, height});
        mark = {width, 0};
    }
}

juce::Rectangle<int> TrailImage::getInkBounds() const noexcept
{
    int top = -1, bottom = 0, start = image.getWidth(), end = 0;

    for (int y = 0; y < (int) rows.size(); ++y)
    {
        const auto& span = rows[(size_t) y];
        if (span.start >= span.end)
            continue;

        top = top < 0 ? y : top;
        bottom = y + 1;
        start = std::min (start, span.start);
        end = std::max (end, span.end);
    }

    return top < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>::leftTopRightBottom (start, top, end, bottom);
}

void TrailImage::drawAt (juce::Graphics& g, int x, int y) const
{
    const auto ink = getInkBounds();
    if (ink.isEmpty())
        return;

    const auto [state, clip] = FastPaint::argbTarget (g);
    const auto t = clip != nullptr ? state->transform.getTransformWith (juce::AffineTransform::translation ((float) x, (float) y)) : juce::AffineTransform();

    // Blending pixel for pixel matches the renderer only at full opacity, unscaled and on whole
    // device pixels.
    if (clip == nullptr || state->fillType.colour.getAlpha() != 255 || t.mat00 != 1.0f || t.mat11 != 1.0f || t.mat01 != 0.0f || t.mat10 != 0.0f || t.mat02 != std::round (t.mat02) || t.mat12 != std::round (t.mat12))
    {
        g.drawImage (image, x + ink.getX(), y + ink.getY(), ink.getWidth(), ink.getHeight(), ink.getX(), ink.getY(), ink.getWidth(), ink.getHeight());
        return;
    }

    const juce::Point<int> origin ((int) t.mat02, (int) t.mat12);
    const juce::Image::BitmapData source (image, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData target (state->image, juce::Image::BitmapData::readWrite);
    jassert (target.pixelStride == 4);

    for (const auto& r : clip->clip)
    {
        // The clip's part of the inked bounds, in the image's pixels.
        const auto area = (r.getIntersection ({target.width, target.height}) - origin).getIntersection (ink);

        for (int row = area.getY(); row < area.getBottom(); ++row)
        {
            const int start = std::max (rows[(size_t) row].start, area.getX()), end = std::min (rows[(size_t) row].end, area.getRight());
            const auto* in = reinterpret_cast<const juce::PixelARGB*> (source.getLinePointer (row));
            // Offset by the origin, so one column index serves both images: with origin (100, 50),
            // image pixel (7, 3) lands on (107, 53).
            auto* out = reinterpret_cast<juce::PixelARGB*> (target.getLinePointer (row + origin.y)) + origin.x;

            // A row without ink, or with its ink outside the clip, gives start >= end.
            if (start < end)
                PixelBlend::blendLine (out + start, in + start, end - start);
        }
    }
}
