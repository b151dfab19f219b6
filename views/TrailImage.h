#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <vector>

/**
    A premultiplied ARGB image that fades at every frame, such as the trace of
    a goniometer, which keeps for each row the span of pixels that may hold
    ink. Fading and drawing then touch only those spans: most of a trace is
    empty.

    Message thread only.
*/
class TrailImage
{
public:
    /** Makes the image width x height, transparent, unless it has that size already. */
    void setSize (int width, int height);

    /** Makes every pixel transparent. */
    void clear();

    /** Multiplies every pixel by factor (0 ... 1) exactly as
        Image::multiplyAllAlphas does. */
    void fade (float factor);

    /** The pixels, to draw into; report what was drawn with addInk(). */
    juce::Image& getImage() noexcept { return image; }
    const juce::Image& getImage() const noexcept { return image; }

    /** Notes that the pixels inside area, which lies within the image, may
        have been drawn. */
    void addInk (juce::Rectangle<int> area) noexcept
    {
        const int start = area.getX(), end = area.getRight();
        auto* span = rows.data() + area.getY();

        for (int n = area.getHeight(); n > 0; --n, ++span)
        {
            span->start = std::min (span->start, start);
            span->end = std::max (span->end, end);
        }
    }

    /** The bounds of the spans that may hold ink. */
    juce::Rectangle<int> getInkBounds() const noexcept;

    /** Draws the image with its top-left at (x, y) of g, with the same pixels
        as g.drawImageAt (image, x, y). Into JUCE's software renderer drawing
        an ARGB image unscaled, with an opaque colour and a clip of
        rectangles, only the inked spans are blended; otherwise the inked
        bounds are drawn by the renderer. */
    void drawAt (juce::Graphics& g, int x, int y) const;

private:
    /** The columns of a row that may hold ink; empty when start >= end. */
    struct Span
    {
        int start, end;
    };

    juce::Image image;
    std::vector<Span> rows; // empty ones as {width, 0}, so that a union is a min and a max
};
