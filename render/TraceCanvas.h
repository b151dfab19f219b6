#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <array>
#include <vector>

/**
    An opaque rectangle of a view on which a trace of line segments is drawn
    anew every frame, over a kept picture of what lies behind it.

    Two pictures of the rectangle are kept at the device's resolution: the
    backdrop (such as the panel and a grid line) and the frame, which is the
    backdrop with this frame's segments blended over it. Each device row
    remembers which of its columns the segments drew over, so a new frame
    first restores just those from the backdrop: a frame costs about as many
    pixels as the trace covers and the rows it spans, and one copy of the
    frame to the view, as rows when it lands on whole device pixels
    (FastPaint::drawOpaqueImage).

    Coordinates passed in are the view's logical pixels. Message thread only.
*/
class TraceCanvas
{
public:
    /** Everything besides the area and scale that the backdrop depends on. */
    using Key = std::array<double, 4>;

    /**
        Starts a frame covering bounds (whole logical pixels of the view) at
        the device scale of g. The backdrop is drawn again by drawBackdrop (a
        callable taking juce::Graphics&, drawing in view coordinates) when
        the key, the area or the scale has changed. Returns false when the
        area is empty.
    */
    template <typename Draw>
    bool begin (juce::Graphics& g, juce::Rectangle<int> bounds, const Key& key, Draw&& drawBackdrop)
    {
        if (!start (g, bounds, key))
            return false;

        if (backdropStale)
        {
            backdrop.clear (backdrop.getBounds(), juce::Colours::black);
            {
                juce::Graphics layer (backdrop);
                layer.addTransform (juce::AffineTransform::scale (scale).translated ((float) -device.getX(), (float) -device.getY()));
                drawBackdrop (layer);
            }
            backdropStale = false;
            restoreAll();
        }
        else
        {
            restoreDrawnRows();
        }

        return true;
    }

    /**
        Blends a line segment from a to b, 2 x halfWidth wide with square-cut
        ends, over the frame much as Graphics::drawLine draws it: each pixel
        takes the opaque colour by the share of it that the segment covers
        (sampled at four points across the pixel's width, and to 1/256 of a
        row down its height).
    */
    void drawSegment (juce::Point<float> a, juce::Point<float> b, float halfWidth, juce::PixelARGB colour) noexcept;

    /** Copies the frame into g at the area; leaves g's colour opaque black. */
    void end (juce::Graphics& g);

private:
    /** Sizes the pictures for the area at g's device scale and marks what must be drawn again. */
    bool start (juce::Graphics& g, juce::Rectangle<int> bounds, const Key& key);

    /** Brings the whole frame to the backdrop. */
    void restoreAll();

    /** Brings what the last frame drew over back to the backdrop. */
    void restoreDrawnRows() noexcept;

    /**
        Where a condition on an offset (dx, dy) from a point holds: down the
        vertical line at dx, from slope dx + top to slope dx + bottom; or,
        for a condition that does not depend on dy, on all of the line where
        dx lies in left ... right.
    */
    struct Limits
    {
        bool dependsOnY;
        float slope, top, bottom, left, right;

        /** Narrows low ... high (values of dy) to where the condition holds at dx; false when it holds nowhere there. */
        bool narrow (float dx, float& low, float& high) const noexcept
        {
            if (!dependsOnY)
                return dx >= left && dx <= right;

            const float centre = slope * dx;
            low = std::max (low, centre + top);
            high = std::min (high, centre + bottom);
            return true;
        }
    };

    static constexpr int samples = 4;

    juce::PixelARGB* framePixel (int column, int row) const noexcept
    {
        return reinterpret_cast<juce::PixelARGB*> (framePixels + (size_t) row * (size_t) lineStride) + column;
    }

    juce::Rectangle<int> device; // the area in device pixels
    float scale = 0.0f;
    Key backdropKey {};
    bool backdropStale = true;
    juce::Image backdrop, frame;
    juce::uint8 *framePixels = nullptr, *backdropPixels = nullptr;
    int lineStride = 0;

    // For the column being drawn, per row, the change in coverage from the row above, kept at zero between
    // columns; two spare rows below.
    std::vector<int> rowChanges;

    // Per device row, the columns drawn over in this frame, from left to before right.
    std::vector<int> drawnLeft, drawnRight;
};
