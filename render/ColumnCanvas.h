#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <array>
#include <vector>

/**
    A line through points of increasing x, as ColumnCanvas strokes it: the
    first point starts it and every later one is joined with a straight line.
*/
class ColumnLine
{
public:
    void clear() noexcept
    {
        xs.clear();
        ys.clear();
    }

    void add (float x, float y)
    {
        xs.push_back (x);
        ys.push_back (y);
    }

    /** Appends the points of another line. */
    void add (const ColumnLine& other)
    {
        xs.insert (xs.end(), other.xs.begin(), other.xs.end());
        ys.insert (ys.end(), other.ys.begin(), other.ys.end());
    }

    bool isEmpty() const noexcept { return xs.empty(); }
    size_t size() const noexcept { return xs.size(); }
    float x (size_t i) const noexcept { return xs[i]; }
    float y (size_t i) const noexcept { return ys[i]; }

    /**
        The y of the line at x; the end points' y beyond the ends. Needs a point. For x that grow from call to
        call: the search starts from point (start it at 0), which is left at the first point at or right of x.
    */
    float yAt (float x, size_t& point) const noexcept;

    /** The y of the piece from point i to point i + 1 at x. */
    float yOnPiece (size_t i, float x) const noexcept
    {
        const float x0 = xs[i], x1 = xs[i + 1];
        return x1 > x0 ? ys[i] + (ys[i + 1] - ys[i]) * (x - x0) / (x1 - x0) : ys[i + 1];
    }

private:
    std::vector<float> xs, ys;
};

/**
    An opaque rectangle of a view drawn a device pixel column at a time, for
    content that has one value (or one span) per column: a curve, the area
    under it, bars.

    Two pictures of the rectangle are kept at the device's resolution: the
    backdrop (what lies behind, such as the panel and grids) and the backdrop
    with the fill blended over it. The frame shows, in each column, the
    backdrop above the fill's top and the filled picture below it, with an
    anti-aliased pixel between; lines and spans are blended on top. The frame
    is kept too, and each column remembers which of its rows were drawn
    over, so a new frame rewrites only those rows and the rows between the
    old and the new fill top: a frame costs about as many pixels as the
    curve moves and covers, and one copy of the frame to the view, which
    lands on whole device pixels when the context's mapping allows (see
    LayerCache).

    Coordinates passed in are the view's logical pixels. Message thread only.
*/
class ColumnCanvas
{
public:
    /** Everything besides the area and scale that a kept picture depends on. */
    using Key = std::array<double, 8>;

    /**
        Starts a frame covering bounds (whole logical pixels of the view) at the
        device scale of g. The backdrop is drawn again by drawBackdrop (a
        callable taking juce::Graphics&, drawing in view coordinates) when the
        key, the area or the scale has changed. The fill starts empty.
        Returns false when the area is empty.
    */
    template <typename Draw>
    bool begin (juce::Graphics& g, juce::Rectangle<int> bounds, const Key& key, Draw&& drawBackdrop)
    {
        if (!start (g, bounds, key))
            return false;

        if (backdropStale)
        {
            juce::Graphics layer (backdrop);
            layer.addTransform (juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY()).scaled (scale));
            drawBackdrop (layer);
            backdropStale = false;
        }

        return true;
    }

    /**
        True when the filled picture must be made again with makeFill: the
        key differs from the last one given, or the backdrop was redrawn.
    */
    bool needsFill (const Key& key) noexcept
    {
        const bool stale = fillStale || key != fillKey;
        fillKey = key;
        fillStale = false;
        return stale;
    }

    /**
        Makes the filled picture: the backdrop with shade (a callable taking a
        device column and row and returning a premultiplied juce::PixelARGB,
        transparent where nothing is filled) blended over it.
    */
    template <typename Shade>
    void makeFill (Shade&& shade)
    {
        filled = backdrop.createCopy();
        frameStale = true;

        const juce::Image::BitmapData pixels (filled, juce::Image::BitmapData::readWrite);
        for (int r = 0; r < pixels.height; ++r)
        {
            auto* row = reinterpret_cast<juce::PixelARGB*> (pixels.getLinePointer (r));
            for (int c = 0; c < pixels.width; ++c)
                row[c].blend (shade (c, r));
        }
    }

    /** The number of device pixel columns, the device pixels per logical pixel, and the device rows. */
    int getNumColumns() const noexcept { return width; }
    float getScale() const noexcept { return scale; }
    int getNumRows() const noexcept { return height; }

    /** The logical x of the left edge of a device column. */
    float columnLeft (int column) const noexcept { return (float) area.getX() + (float) column / scale; }

    /** The logical y of the top edge of a device row. */
    float rowTop (int row) const noexcept { return (float) area.getY() + (float) row / scale; }

    /** The device position of a logical point. */
    juce::Point<int> devicePosition (float x, float y) const noexcept
    {
        return {juce::roundToInt ((x - (float) area.getX()) * scale), juce::roundToInt ((y - (float) area.getY()) * scale)};
    }

    /** Shows the filled picture in a column from logical y top down (anti-aliased at the top) in this frame. */
    void setFillTop (int column, float top) noexcept { fillTops[(size_t) column] = std::min ((float) height, (top - (float) area.getY()) * scale); }

    /**
        Brings the frame to the backdrop and the filled picture (made by
        makeFill) below each column's fill top, before anything is blended on
        top in this frame.
    */
    void composeFill();

    /** Blends a premultiplied colour over a column from logical y top to bottom, anti-aliased at the ends. */
    void fillSpan (int column, float top, float bottom, juce::PixelARGB colour) noexcept;

    /** How the pieces of a stroked line meet: rounded, or mitered as juce::PathStrokeType does (blunt past its limit). */
    enum class Joints
    {
        rounded,
        mitered
    };

    /**
        Strokes a line thickness logical pixels wide: every pixel near the
        line is blended by how far its centre lies from it, anti-aliased over
        one device pixel. The ends are round.
    */
    void stroke (const ColumnLine& line, float thickness, Joints joints, juce::PixelARGB colour);

    /** As stroke with one premultiplied colour per device column. */
    void stroke (const ColumnLine& line, float thickness, Joints joints, const std::vector<juce::PixelARGB>& columnColours);

    /** Blends a premultiplied ARGB picture of device pixels with its top left at a device position of the frame. */
    void blendPicture (const juce::Image& picture, juce::Point<int> at);

    /** Copies the frame into g at the area. */
    void end (juce::Graphics& g);

private:
    /** Strokes with colours[column * colourStep]. */
    void strokeWith (const ColumnLine& line, float thickness, Joints joints, const juce::PixelARGB* colours, size_t colourStep);

    /** The point of a mitered joint beyond the pieces' outer edges: the quadrilateral from the joint's point over the
        outer edge's two ends and the edges' crossing. */
    struct Miter
    {
        std::array<juce::Point<float>, 4> corners;
        std::array<juce::Point<float>, 4> edges; // from each corner to the next
        std::array<float, 4> edgeLengths;
        juce::Rectangle<float> bounds;
        juce::Rectangle<float> reach; // the pixel centres it may cover: the bounds widened by a device pixel

        /** Raises the coverage of the pixel centres (x, ys[i]) within reach to how far within the quadrilateral
            they lie, over a device pixel at its edge. */
        void cover (float x, const float* ys, float* coverage, int count, float deviceScale) const noexcept;
    };

    /** Finds the miters of a line's joints, empty where the joint is blunt or straight. */
    void findMiters (const ColumnLine& line, float thickness);

    /** Sizes the pictures for the area at g's device scale and marks what must be drawn again. */
    bool start (juce::Graphics& g, juce::Rectangle<int> bounds, const Key& key);

    /** The rows of a column drawn over in a frame, as a few spans; more spans than it holds join the nearest. */
    struct DrawnRows
    {
        struct Span
        {
            int first = 0, last = -1;
        };

        std::array<Span, 4> spans {};
        int count = 0;

        void add (int first, int last) noexcept;
    };

    /** The pixel of the frame at a device column and row. */
    juce::PixelARGB& at (int column, int row) const noexcept
    {
        return *reinterpret_cast<juce::PixelARGB*> (framePixels + row * frameLineStride + column * framePixelStride);
    }

    juce::Rectangle<int> area;
    float scale = 1.0f;
    int width = 0, height = 0;
    Key backdropKey {}, fillKey {};
    bool backdropStale = true, fillStale = true, frameStale = true;
    juce::Image backdrop, filled, frame;
    juce::uint8* framePixels = nullptr;
    int frameLineStride = 0, framePixelStride = 0;

    // Per column: this frame's fill top, the one the frame shows, and the rows drawn over.
    std::vector<float> fillTops, shownTops;
    std::vector<DrawnRows> drawn;
    std::vector<float> rowCentres, rowNearest; // the logical y of each device row's centre; a column's distances
    std::vector<juce::uint16> rowLevels;       // and the extra opacities they blend its colour with
    std::vector<Miter> miters;                 // of each point of the line being stroked
    std::vector<const Miter*> columnMiters;    // those reaching into the column being stroked
    std::vector<float> slopes;                 // of the pieces of the line being stroked
};
