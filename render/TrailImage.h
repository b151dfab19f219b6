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
            span->cover (start, end);
        }
    }

private:
    /** The columns of a row that may hold ink; empty when start >= end. */
    struct Span
    {
        int start, end;

        /** Grows the span to reach the columns from ... to - 1 too. */
        void cover (int from, int to) noexcept
        {
            start = std::min (start, from);
            end = std::max (end, to);
        }
    };

public:
    /**
        Notes the ink of a frame's dots, areas of one height, for less than
        addInk costs area by area: each marks the columns of its top row only,
        and the marks are spread over the rows below when it is done. Areas of
        another height go to addInk.
    */
    class DotInk
    {
    public:
        DotInk (TrailImage& trailToMark, int dotHeight);
        ~DotInk() { trail.spreadMarks (height); }

        void add (juce::Rectangle<int> area) noexcept
        {
            if (area.getHeight() != height)
            {
                trail.addInk (area);
                return;
            }

            tops[area.getY()].cover (area.getX(), area.getRight());
        }

    private:
        TrailImage& trail;
        const int height;
        Span* const tops;

        JUCE_DECLARE_NON_COPYABLE (DotInk)
    };

    /** The bounds of the spans that may hold ink. */
    juce::Rectangle<int> getInkBounds() const noexcept;

    /** Draws the image with its top-left at (x, y) of g, with the same pixels
        as g.drawImageAt (image, x, y). Into JUCE's software renderer drawing
        an ARGB image unscaled, with an opaque colour and a clip of
        rectangles, only the inked spans are blended; otherwise the inked
        bounds are drawn by the renderer. */
    void drawAt (juce::Graphics& g, int x, int y) const;

private:
    /** Adds the marks of dots of a height to the spans of the rows they reach, and clears them. */
    void spreadMarks (int height) noexcept;

    juce::Image image;
    std::vector<Span> rows;  // empty ones as {width, 0}, so that a union is a min and a max
    std::vector<Span> marks; // of DotInk, by their top rows; empty between frames
};
