#include "views/FastPaint.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
bool identical (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
            return false;

    return true;
}

/** Translucent specks over a transparent image, like a persistence trace. */
juce::Image speckled (int w, int h, juce::Rectangle<int> within, uint32_t seed)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    std::mt19937 rng (seed);
    std::uniform_int_distribution<int> xs (within.getX(), within.getRight() - 1), ys (within.getY(), within.getBottom() - 1);
    std::uniform_int_distribution<int> channel (0, 255);

    for (int i = 0; i < 400; ++i)
        image.setPixelAt (xs (rng), ys (rng), juce::Colour ((juce::uint8) channel (rng), (juce::uint8) channel (rng), (juce::uint8) channel (rng), (juce::uint8) channel (rng)));

    return image;
}
} // namespace

TEST (FastPaint, ClippedPathFillDrawsTheSamePixels)
{
    std::mt19937 rng (11);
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
            p.addLineSegment ({x, y, x + r * std::sin (a), y - r * std::cos (a)}, i % 4 == 1 ? 1.0f : 1.8f);
        }

        const juce::Colour c ((juce::uint8) channel (rng), (juce::uint8) channel (rng), (juce::uint8) channel (rng), (juce::uint8) channel (rng));
        ge.setColour (c);
        ge.fillPath (p);
        ga.setColour (c);
        FastPaint::fillPath (ga, p);
    }

    EXPECT_TRUE (identical (expected, actual));
}

TEST (FastPaint, FadeMatchesMultiplyAllAlphasAndFindsTheInk)
{
    const juce::Rectangle<int> inked (37, 21, 90, 40);

    for (const float factor : {0.7f, 0.8485f, 0.97f, 1.0f, 0.0f})
    {
        auto expected = speckled (160, 100, inked, 5);
        auto actual = expected.createCopy();

        expected.multiplyAllAlphas (factor);
        const auto whole = FastPaint::fadeAlphas (actual, actual.getBounds(), factor);
        EXPECT_TRUE (identical (expected, actual)) << factor;

        // The ink bounds are tight, and fading just them is the same again.
        if (factor > 0.5f)
        {
            EXPECT_TRUE (inked.contains (whole)) << factor;
            EXPECT_GT (whole.getWidth(), 80) << factor;

            expected.multiplyAllAlphas (factor);
            FastPaint::fadeAlphas (actual, whole, factor);
            EXPECT_TRUE (identical (expected, actual)) << factor;
        }
        else
        {
            EXPECT_TRUE (whole.isEmpty());
        }
    }

    // Repeated fading empties the image, and the bounds say so.
    auto image = speckled (64, 64, {0, 0, 64, 64}, 9);
    auto ink = image.getBounds();
    for (int i = 0; i < 40 && !ink.isEmpty(); ++i)
        ink = FastPaint::fadeAlphas (image, ink, 0.7f);

    EXPECT_TRUE (ink.isEmpty());
    EXPECT_TRUE (identical (image, juce::Image (juce::Image::ARGB, 64, 64, true)));
}

TEST (FastPaint, CompositingTheInkedPartEqualsCompositingTheWholeImage)
{
    auto trace = speckled (120, 90, {20, 30, 50, 40}, 3);
    const auto ink = FastPaint::fadeAlphas (trace, trace.getBounds(), 1.0f);

    juce::Image whole (juce::Image::ARGB, 140, 120, true), part (juce::Image::ARGB, 140, 120, true);
    {
        juce::Graphics g (whole);
        g.setGradientFill (juce::ColourGradient (juce::Colours::darkblue, 0.0f, 0.0f, juce::Colours::orange, 0.0f, 120.0f, false));
        g.fillAll();
        g.drawImageAt (trace, 8, 24);
    }
    {
        juce::Graphics g (part);
        g.setGradientFill (juce::ColourGradient (juce::Colours::darkblue, 0.0f, 0.0f, juce::Colours::orange, 0.0f, 120.0f, false));
        g.fillAll();
        g.drawImage (trace, 8 + ink.getX(), 24 + ink.getY(), ink.getWidth(), ink.getHeight(), ink.getX(), ink.getY(), ink.getWidth(), ink.getHeight());
    }

    EXPECT_TRUE (identical (whole, part));
}

TEST (FastPaint, OpaqueCopyDrawsTheSamePixelsAsTheRenderer)
{
    // Opaque pictures in both formats, over a busy target, under clips of
    // several rectangles, at whole and fractional offsets, unscaled and scaled.
    std::mt19937 rng (5);
    std::uniform_int_distribution<int> channel (0, 255);

    juce::Image argb (juce::Image::ARGB, 90, 70, false), rgb (juce::Image::RGB, 90, 70, false), backdrop (juce::Image::ARGB, 200, 150, false);
    for (auto* image : {&argb, &rgb, &backdrop})
        for (int y = 0; y < image->getHeight(); ++y)
            for (int x = 0; x < image->getWidth(); ++x)
                image->setPixelAt (x, y, juce::Colour ((juce::uint8) channel (rng), (juce::uint8) channel (rng), (juce::uint8) channel (rng)));

    const juce::AffineTransform placements[] = {juce::AffineTransform::translation (20.0f, 30.0f), juce::AffineTransform::translation (-15.0f, 95.0f),
                                                juce::AffineTransform::translation (20.5f, 30.0f), juce::AffineTransform::scale (1.5f).translated (4.0f, 4.0f)};

    for (const auto* picture : {&argb, &rgb})
    {
        for (const auto& placement : placements)
        {
            for (const bool excluding : {false, true})
            {
                const auto draw = [&] (bool fast)
                {
                    auto out = backdrop.createCopy();
                    juce::Graphics g (out);
                    g.setOrigin ({3, 2});
                    if (excluding)
                    {
                        g.excludeClipRegion ({40, 40, 30, 12});
                        g.excludeClipRegion ({0, 60, 200, 3});
                    }

                    if (fast)
                        FastPaint::drawOpaqueImage (g, *picture, placement);
                    else
                        g.drawImageTransformed (*picture, placement);

                    return out;
                };

                EXPECT_TRUE (identical (draw (true), draw (false)))
                    << (picture == &rgb ? "RGB" : "ARGB") << " at " << placement.getTranslationX() << ", " << placement.getTranslationY()
                    << (excluding ? ", clipped" : "");
            }
        }
    }
}
