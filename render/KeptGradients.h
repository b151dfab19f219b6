#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/**
    Fills paths in gradients as Graphics::fillPath does with the gradient
    set, with the same pixels, but builds the table of a gradient's colours
    only when the gradient or the device mapping changes, where the renderer
    builds it at every fill; a gradient drawn every frame at the same place
    then costs only its shape.

    That needs JUCE's software renderer drawing into an ARGB image with a
    clip of rectangles; otherwise the renderer fills the path. A fill sets
    no fill type on the context.

    Message thread only.
*/
class KeptGradients
{
public:
    /** Graphics::setGradientFill (gradient) then Graphics::fillPath (path). */
    void fill (juce::Graphics& g, const juce::ColourGradient& gradient, const juce::Path& path);

private:
    /** A gradient's table of colours for a device mapping, as the renderer builds it. */
    struct Table
    {
        juce::ColourGradient gradient;
        juce::AffineTransform mapping;
        juce::ColourGradient deviceGradient; // with the mapping applied where it is a translation
        juce::AffineTransform deviceTransform;
        bool translation = false;
        juce::HeapBlock<juce::PixelARGB> colours;
        int numColours = 0;
    };

    const Table& tableFor (const juce::ColourGradient& gradient, const juce::AffineTransform& mapping);

    std::vector<Table> tables;
};
