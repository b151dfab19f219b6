/*
 * Draws the same shapes and pictures twice, once through the FastPaint functions and once through
 * the plain juce::Graphics calls, and requires the two results to be equal byte for byte. The
 * random input comes from fixed seeds, and each shape or colour is drawn from the generator once
 * and handed to both sides, so a difference can only come from the drawing. The path test lets
 * thousands of fills pile up on one pair of images, while the picture test starts each drawing
 * from a new copy of a backdrop.
 */
#include "render/FastPaint.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
// Compares row by row, because the rows of an image may be padded and the padding need not match.
// Size and pixel stride are taken from a alone, so b must have the same size and format.
bool identical (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
            return false;

    return true;
}
} // namespace

TEST (FastPaint, ClippedPathFillDrawsTheSamePixels)
{
    std::mt19937 rng (11);
    // Positions run past the 200 pixel width on both sides, and y, scaled by 0.75, runs from -4.5
    // to 154.5 over 150 rows, so some paths are cut by the edges or miss the image.
    std::uniform_real_distribution<float> pos (-6.0f, 206.0f), size (0.5f, 5.0f), length (0.0f, 60.0f), angle (0.0f, 6.3f);
    std::uniform_int_distribution<int> channel (0, 255);

    juce::Image expected (juce::Image::ARGB, 200, 150, true), actual (juce::Image::ARGB, 200, 150, true);
    juce::Graphics ge (expected), ga (actual);
    ge.fillAll (juce::Colour (0xff202428));
    ga.fillAll (juce::Colour (0xff202428));

    for (int i = 0; i < 3000; ++i)
    {
        juce::Path p;
        const float x = pos (rng), y = pos (rng) * 0.75f;

        if (i % 2 == 0)
        {
            const float d = size (rng);
            p.addEllipse (x - 0.5f * d, y - 0.5f * d, d, d);
        }
        else
        {
            const float a = angle (rng), r = length (rng);
            // Odd rounds alternate between the two stroke widths: i = 1 gives 1.0, i = 3 gives
            // 1.8. The length may be close to zero.
            p.addLineSegment ({x, y, x + r * std::sin (a), y - r * std::cos (a)}, i % 4 == 1 ? 1.0f : 1.8f);
        }

        // The order in which the four channel draws are evaluated is left to the compiler, so the
        // colour is built once and shared. The last draw is the alpha, so most fills blend with
        // what lies below.
        const juce::Colour c ((juce::uint8) channel (rng), (juce::uint8) channel (rng), (juce::uint8) channel (rng), (juce::uint8) channel (rng));
        ge.setColour (c);
        ge.fillPath (p);
        ga.setColour (c);
        FastPaint::fillPath (ga, p);
    }

    EXPECT_TRUE (identical (expected, actual));
}

TEST (FastPaint, PictureCopiesDrawTheSamePixelsAsTheRenderer)
{
    // Opaque pictures in both formats, copied or blended, and a translucent
    // one blended, over a busy target, under clips of several rectangles, at
    // whole and fractional offsets, unscaled and scaled.
    std::mt19937 rng (5);
    std::uniform_int_distribution<int> channel (0, 255);

    // Created without clearing, so the loop below has to set each pixel. Its three-channel colours
    // are opaque, as drawOpaqueImage needs.
    juce::Image argb (juce::Image::ARGB, 90, 70, false), rgb (juce::Image::RGB, 90, 70, false), backdrop (juce::Image::ARGB, 200, 150, false);
    for (auto* image : {&argb, &rgb, &backdrop})
        for (int y = 0; y < image->getHeight(); ++y)
            for (int x = 0; x < image->getWidth(); ++x)
                image->setPixelAt (x, y, juce::Colour ((juce::uint8) channel (rng), (juce::uint8) channel (rng), (juce::uint8) channel (rng)));

    juce::Image glass (juce::Image::ARGB, 90, 70, true);
    // Alpha climbs with x from 0 to 255 at column 85, then wraps to 2 at column 86, which puts a
    // hard step beside the smooth ramp.
    for (int y = 0; y < glass.getHeight(); ++y)
        for (int x = 0; x < glass.getWidth(); ++x)
            glass.setPixelAt (x, y, juce::Colour ((juce::uint8) channel (rng), (juce::uint8) channel (rng), (juce::uint8) channel (rng), (juce::uint8) (x * 3 % 256)));

    using Draw = void (*) (juce::Graphics&, const juce::Image&, const juce::AffineTransform&);
    const struct
    {
        const char* name;
        const juce::Image* picture;
        Draw draw;
    } cases[] = {{"opaque ARGB copied", &argb, FastPaint::drawOpaqueImage}, {"RGB copied", &rgb, FastPaint::drawOpaqueImage}, {"opaque ARGB blended", &argb, FastPaint::drawImage}, {"RGB blended", &rgb, FastPaint::drawImage}, {"translucent ARGB blended", &glass, FastPaint::drawImage}};

    // The second placement hangs over the left and bottom edges of the target.
    const juce::AffineTransform placements[] = {juce::AffineTransform::translation (20.0f, 30.0f), juce::AffineTransform::translation (-15.0f, 95.0f),
                                                juce::AffineTransform::translation (20.5f, 30.0f), juce::AffineTransform::scale (1.5f).translated (4.0f, 4.0f)};

    for (const auto& c : cases)
    {
        for (const auto& placement : placements)
        {
            for (const bool excluding : {false, true})
            {
                // Both variants start from their own copy of the backdrop and share origin, clip
                // and placement; the flag changes just the final call.
                const auto draw = [&] (bool fast)
                {
                    auto out = backdrop.createCopy();
                    juce::Graphics g (out);
                    g.setOrigin ({3, 2});
                    if (excluding)
                    {
                        // Unscaled at (20, 30), the picture covers x 20 to 110 and y 30 to 100, so
                        // this cuts a hole into it and the next line a band across it.
                        g.excludeClipRegion ({40, 40, 30, 12});
                        g.excludeClipRegion ({0, 60, 200, 3});
                    }

                    if (fast)
                        c.draw (g, *c.picture, placement);
                    else
                        g.drawImageTransformed (*c.picture, placement);

                    return out;
                };

                EXPECT_TRUE (identical (draw (true), draw (false)))
                    << c.name << " at " << placement.getTranslationX() << ", " << placement.getTranslationY() << (excluding ? ", clipped" : "");
            }
        }
    }
}
