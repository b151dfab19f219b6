/*
 * Paints each reading twice, once through TextStamp and once through juce::Graphics::drawText, and
 * expects the two pictures to match pixel for pixel. Both go through one render helper onto copies
 * of the same background, so a difference comes from the drawing call alone, and the first
 * differing pixel becomes the failure text. A stamp is kept across readings and repeated paints,
 * because what it retained from earlier ones must not show in later ones. The tests vary text,
 * font, colour, box, scale, clip and origin.
 */
#include "style/Fonts.h"
#include "render/TextStamp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
/** An opaque background with every pixel different enough to show a blend. */
juce::Image background (int width, int height)
{
    // The image starts uncleared, which is fine because the gradient fill covers the whole area
    // with opaque colour.
    juce::Image image (juce::Image::ARGB, width, height, false);
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff182030), 0.0f, 0.0f, juce::Colour (0xff605040), (float) width, (float) height, false));
    g.fillAll();
    return image;
}

/** Where two pictures differ, as "x, y" of the first such pixel; empty when they are the same. */
juce::String firstDifference (const juce::Image& a, const juce::Image& b)
{
    // Walks a's bounds only, so both pictures must have the same size, as copies of one background
    // do.
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return juce::String (x) + ", " + juce::String (y) + ": " + a.getPixelAt (x, y).toString() + " against " + b.getPixelAt (x, y).toString();

    return {};
}

/** Paints into a copy of the background at a display scale, with the clip reduced to clip. */
juce::Image render (const juce::Image& under, float scale, juce::Rectangle<int> clip, const std::function<void (juce::Graphics&)>& paint)
{
    // juce::Image shares its pixels when copied by value, so without createCopy the painting would
    // change the background for later renders.
    auto image = under.createCopy();
    juce::Graphics g (image);
    // The scale goes in before the clip, so clip is given in unscaled units: at scale 1.5 a clip
    // 80 high reaches down to pixel row 120.
    g.addTransform (juce::AffineTransform::scale (scale));
    g.reduceClipRegion (clip);
    paint (g);
    return image;
}

// Holds what one drawing call needs, so that both ways of painting get exactly the same values.
struct Reading
{
    juce::String text;
    juce::Font font;
    juce::Colour colour;
    juce::Rectangle<float> box;
    juce::Justification justification;
};
} // namespace

TEST (TextStamp, DrawsTheSamePixelsAsDrawText)
{
    const auto under = background (400, 120);

    // Readings as the views show them, over many frames: the kept glyphs
    // serve later texts, and the colour and the box change now and then (a
    // reading turns red and back).
    const Reading readings[] {
        {"-12.3", Fonts::mono (13.0f), juce::Colour (0xffe6e6e6), {10.3f, 10.0f, 46.6f, 18.0f}, juce::Justification::centred},
        {"-inf", Fonts::mono (13.0f), juce::Colour (0xffe6e6e6), {10.3f, 10.0f, 46.6f, 18.0f}, juce::Justification::centred},
        {"-12.8", Fonts::mono (13.0f), juce::Colour (0xffe6e6e6), {10.3f, 10.0f, 46.6f, 18.0f}, juce::Justification::centred},
        {"-3.8", Fonts::mono (13.0f), juce::Colour (0xff8a8f99), {10.3f, 10.0f, 46.6f, 18.0f}, juce::Justification::centred},
        {"+0.50", Fonts::mono (12.5f), juce::Colour (0xffff4040), {120.7f, 40.25f, 56.0f, 24.0f}, juce::Justification::centredRight},
        {"-0.25", Fonts::mono (12.5f), juce::Colour (0xffff4040), {120.7f, 40.25f, 56.0f, 24.0f}, juce::Justification::centredRight},
        {"-14.1", Fonts::mono (15.0f), juce::Colour (0xa64fc3f7), {200.0f, 70.5f, 54.0f, 23.0f}, juce::Justification::centredRight},
        {"88.8 LU", Fonts::mono (10.4f), juce::Colour (0xff4fc3f7), {300.2f, 8.0f, 80.0f, 22.0f}, juce::Justification::centredRight},
        {"-23", Fonts::sans (10.5f), juce::Colour (0xff4fc3f7), {40.0f, 90.6f, 30.0f, 11.0f}, juce::Justification::centredRight},
        {"RMS", Fonts::sans (9.5f, true), juce::Colour (0xff8a8f99), {60.4f, 60.0f, 30.0f, 16.0f}, juce::Justification::centred},
        {"-0.5 dBTP", Fonts::mono (13.0f), juce::Colour (0xffff4040), {150.0f, 90.0f, 40.0f, 22.0f}, juce::Justification::centredRight},
        {"-12.3", Fonts::mono (13.0f), juce::Colour (0xffff4040), {10.3f, 10.0f, 46.6f, 18.0f}, juce::Justification::centred},
        {"-12.3", Fonts::mono (13.0f), juce::Colour (0xffe6e6e6), {10.3f, 10.0f, 46.6f, 18.0f}, juce::Justification::centred},
    };

    for (const float scale : {1.0f, 1.5f, 2.0f})
    {
        // The canvas grows with the scale so that the 400 by 120 layout still fits: scale 1.5
        // gives 600 by 180 pixels.
        const auto canvas = background ((int) std::ceil (400.0f * scale), (int) std::ceil (120.0f * scale));

        // The smaller clip cuts through the box of "-14.1", which runs from x 200 to 254, and
        // leaves the box of "88.8 LU" wholly outside.
        for (const auto clip : {juce::Rectangle<int> (400, 120), juce::Rectangle<int> (0, 0, 215, 80)})
        {
            // One stamp serves all readings of a scale and clip, so glyphs kept for one text are
            // there when the next is drawn.
            TextStamp stamp;

            for (const auto& reading : readings)
            {
                const auto expected = render (canvas, scale, clip, [&] (juce::Graphics& g)
                                              {
                    g.setColour (reading.colour);
                    g.setFont (reading.font);
                    // The last argument lets drawText shorten text that is too wide with an
                    // ellipsis, and the stamp has to match that as well.
                    g.drawText (reading.text, reading.box, reading.justification, true); });

                // The first paint lays the text out; the second one uses what it kept.
                for (int paint = 0; paint < 2; ++paint)
                {
                    const auto actual = render (canvas, scale, clip, [&] (juce::Graphics& g)
                                                { stamp.draw (g, reading.text, reading.font, reading.colour, reading.box, reading.justification); });
                    // An empty string means no difference; comparing strings rather than a flag
                    // makes a failure print the pixel and both colours.
                    EXPECT_EQ (firstDifference (actual, expected), juce::String()) << reading.text << " at scale " << scale << ", clip " << clip.toString() << ", paint " << paint;
                }
            }
        }
    }
}

TEST (TextStamp, LandsWhereTheComponentIsPlaced)
{
    // A kept coverage stays right when the context's origin moves by whole pixels.
    const auto under = background (200, 60);
    const Reading reading {"-7.4", Fonts::mono (13.0f), juce::Colour (0xffe6e6e6), {4.6f, 3.0f, 40.0f, 18.0f}, juce::Justification::centred};
    // Shared by the three offsets, so from the second one on the stamp may hold something made at
    // another place.
    TextStamp stamp;

    for (const auto offset : {juce::Point<int> (0, 0), juce::Point<int> (37, 11), juce::Point<int> (120, 30)})
    {
        const auto paintAt = [&] (const std::function<void (juce::Graphics&)>& paint)
        {
            return render (under, 1.0f, under.getBounds(), [&] (juce::Graphics& g)
                           {
                // The offsets are whole pixels, so the box keeps its fraction: its left edge at
                // 4.6 moves to 41.6 for the offset 37.
                g.setOrigin (offset);
                paint (g); });
        };

        const auto expected = paintAt ([&] (juce::Graphics& g)
                                       {
            g.setColour (reading.colour);
            g.setFont (reading.font);
            g.drawText (reading.text, reading.box, reading.justification, true); });
        const auto actual = paintAt ([&] (juce::Graphics& g)
                                     { stamp.draw (g, reading.text, reading.font, reading.colour, reading.box, reading.justification); });
        EXPECT_EQ (firstDifference (actual, expected), juce::String()) << offset.toString();
    }
}
