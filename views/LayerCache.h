#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cmath>

/**
    A picture of something a view draws every frame but that rarely changes,
    such as its panel and grid. The picture is drawn at the device's pixel
    scale and redrawn only when the size, the scale or the caller's key
    changes; otherwise each frame just copies it.

    At a scale of 1 the copy is split: the rows' opaque spans are copied from
    an opaque (RGB) version of the picture, which is much cheaper than
    blending, and only the translucent rest (such as rounded corners) is
    blended. Both give the same pixels.

    Message thread only.
*/
class LayerCache
{
public:
    /** Everything besides the size and scale that the picture depends on. */
    using Key = std::array<double, 8>;

    /**
        Draws the layer of width x height logical pixels at the origin of g,
        calling draw (a callable taking juce::Graphics&) to redraw it first
        when the key or the size changed.
    */
    template <typename Draw>
    void paint (juce::Graphics& g, int width, int height, const Key& key, Draw&& draw)
    {
        const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        const int w = (int) std::ceil ((float) width * scale), h = (int) std::ceil ((float) height * scale);
        if (w <= 0 || h <= 0)
            return;

        if (!image.isValid() || image.getWidth() != w || image.getHeight() != h)
        {
            image = juce::Image (juce::Image::ARGB, w, h, false);
            valid = false;
        }

        if (!valid || key != drawnKey || scale != drawnScale)
        {
            image.clear (image.getBounds());
            {
                juce::Graphics layer (image);
                layer.addTransform (juce::AffineTransform::scale (scale));
                draw (layer);
            }

            drawnKey = key;
            drawnScale = scale;
            valid = true;
            splitOpaque();
        }

        if (scale != 1.0f)
        {
            g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale));
            return;
        }

        if (!opaqueArea.isEmpty())
        {
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (opaqueArea);
            g.drawImageAt (opaque, 0, 0);
        }

        if (!translucentArea.isEmpty())
        {
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (translucentArea);
            g.drawImageAt (image, 0, 0);
        }
    }

private:
    /** Finds each row's opaque span between its translucent ends. */
    void splitOpaque()
    {
        opaqueArea.clear();
        translucentArea.clear();

        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        const auto alphaAt = [&pixels] (int x, int y)
        { return pixels.getPixelColour (x, y).getAlpha(); };

        for (int y = 0; y < pixels.height; ++y)
        {
            int left = 0, right = pixels.width;
            while (left < right && alphaAt (left, y) < 255)
                ++left;
            while (right > left && alphaAt (right - 1, y) < 255)
                --right;

            bool solid = left < right;
            for (int x = left; solid && x < right; ++x)
                solid = alphaAt (x, y) == 255;

            if (!solid)
            {
                translucentArea.addWithoutMerging ({0, y, pixels.width, 1});
                continue;
            }

            opaqueArea.addWithoutMerging ({left, y, right - left, 1});
            if (left > 0)
                translucentArea.addWithoutMerging ({0, y, left, 1});
            if (right < pixels.width)
                translucentArea.addWithoutMerging ({right, y, pixels.width - right, 1});
        }

        opaqueArea.consolidate();
        translucentArea.consolidate();
        opaque = opaqueArea.isEmpty() ? juce::Image() : image.convertedToFormat (juce::Image::RGB);
    }

    juce::Image image, opaque;
    juce::RectangleList<int> opaqueArea, translucentArea;
    Key drawnKey {};
    float drawnScale = 0.0f;
    bool valid = false;
};
