#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/**
    A small dot (a disc, or a square of one pixel) blended straight into the
    pixels of an ARGB image, as JUCE's software renderer fills it but without
    a path, a clip region and an edge table per dot.

    The renderer's coverage of the dot is kept as a stamp for each of 64 x 64
    positions within a pixel; a dot snaps to the nearest of them (at most a
    128th of a pixel away) and is blended with the renderer's own arithmetic
    (PixelBlend), four pixels at a time: a stamp of two pixels square in one
    go, a larger one row by row.
*/
class DotStamps
{
public:
    /** Makes the stamps for dots of this diameter; square for a 1 x 1 dot.
        Nothing happens when they are already made for it. */
    void prepare (float diameter, bool square);

    /** Blends one dot whose shape's top-left corner is at (x, y), in a
        premultiplied colour, into the pixels; returns the pixels it may have
        touched, within the image. */
    juce::Rectangle<int> blend (juce::Image::BitmapData& pixels, float x, float y, juce::PixelARGB colour) const;

private:
    static constexpr int stepBits = 6, steps = 1 << stepBits;

    float preparedDiameter = -1.0f;
    bool preparedSquare = false;
    int size = 0;                       // of each stamp, in pixels
    int pitch = 0;                      // of a stamp's rows: 2 for a stamp of 2, else size rounded up to a multiple of 4
    std::vector<juce::uint16> coverage; // steps x steps stamps of size rows of pitch; 256 is full
};
