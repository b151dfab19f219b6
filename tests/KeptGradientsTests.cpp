#include "render/KeptGradients.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace
{
/** Whether two pictures made alike hold the same bytes. */
bool identical (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    return std::memcmp (da.data, db.data, (size_t) (da.lineStride * da.height)) == 0;
}

/** A bar's ramp from its bottom to its top, or a gloss fading out to the right. */
juce::ColourGradient gradientFor (juce::Rectangle<float> r, bool ramp)
{
    if (!ramp)
        return {juce::Colours::white.withAlpha ((juce::uint8) 66), r.getX(), 0.0f, juce::Colours::white.withAlpha ((juce::uint8) 0), r.getCentreX(), 0.0f, false};

    juce::ColourGradient g {juce::Colour (0xFF070C8C), r.getX(), r.getBottom(), juce::Colour (0xFFFF0D0D), r.getX(), r.getY(), false};
    g.addColour (0.25, juce::Colour (0xFF08A9A4));
    g.addColour (0.55, juce::Colour (0xFF34CB0A));
    g.addColour (0.8, juce::Colour (0xFFE8BA0C));
    return g;
}

/** Fills, with the renderer and with kept tables, rounded bars of random
    heights inside random clips, many times over the same few bars as a
    meter does, onto a panel drawn through a mapping. */
void compareFills (const juce::AffineTransform& mapping, juce::Image::PixelFormat format, bool pathClip)
{
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    const std::array<juce::Rectangle<float>, 3> bars {{{20.0f, 10.0f, 34.0f, 150.0f}, {63.0f, 10.0f, 24.5f, 150.0f}, {96.3f, 12.7f, 20.4f, 140.0f}}};

    juce::Image expected (format, 300, 400, true), actual (format, 300, 400, true);
    KeptGradients kept;

    for (int i = 0; i < 400; ++i)
    {
        const auto& bar = bars[(size_t) i % bars.size()];
        const float top = bar.getY() + unit (rng) * bar.getHeight();
        juce::Path shape;
        shape.addRoundedRectangle (bar.withTop (top), 2.0f);
        const auto gradient = gradientFor (bar, i % 2 == 0);

        // The rows around the top edge, and now and then a second area beside them.
        juce::RectangleList<int> clip (juce::Rectangle<int> (0, (int) top - 2 - (int) (unit (rng) * 3.0f), 150, 3 + (int) (unit (rng) * 6.0f)));
        if (i % 3 == 0)
            clip.add (juce::Rectangle<int> ((int) (unit (rng) * 120.0f), (int) (unit (rng) * 150.0f), 40, 30));

        const auto paint = [&] (juce::Image& image, auto&& fill)
        {
            juce::Graphics g (image);
            g.addTransform (mapping);
            if (i == 0)
                g.fillAll (juce::Colour (0xff1c1e21));
            g.reduceClipRegion (clip);
            if (pathClip)
            {
                juce::Path round;
                round.addEllipse (0.0f, 0.0f, 160.0f, 200.0f);
                g.reduceClipRegion (round);
            }
            fill (g);
        };

        paint (expected, [&] (juce::Graphics& g)
               {
            g.setGradientFill (gradient);
            g.fillPath (shape); });
        paint (actual, [&] (juce::Graphics& g)
               { kept.fill (g, gradient, shape); });

        ASSERT_TRUE (identical (expected, actual)) << "fill " << i;
    }
}
} // namespace

TEST (KeptGradients, FillsTheSamePixelsAsTheRenderer)
{
    compareFills ({}, juce::Image::ARGB, false);
}

TEST (KeptGradients, FillsTheSamePixelsWhereverTheViewSits)
{
    for (const auto& mapping : {juce::AffineTransform::translation (937.0f, 45.0f), juce::AffineTransform::scale (2.0f),
                                juce::AffineTransform::scale (2.0f).translated (13.0f, 7.0f), juce::AffineTransform::scale (1.5f).translated (3.0f, 1.0f),
                                juce::AffineTransform::translation (0.25f, 0.5f), juce::AffineTransform::rotation (0.1f)})
        compareFills (mapping, juce::Image::ARGB, false);
}

TEST (KeptGradients, FillsTheSamePixelsInAnyOtherClipOrPicture)
{
    compareFills ({}, juce::Image::ARGB, true);
    compareFills ({}, juce::Image::RGB, false);
}
