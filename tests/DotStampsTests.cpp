#include "support/ReferencePictures.h"
#include "render/DotStamps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
/** A dot's top-left corner, placed to a 64th of a pixel (as stamps snap to), and its colour. */
struct Dot
{
    float x, y;
    juce::Colour colour;
};

/** Dots crowded over a small image and past its edges, so that many overlap
    and some are cut, in colours of every opacity. */
std::vector<Dot> scatter (std::mt19937& rng, juce::Rectangle<int> image, float diameter)
{
    std::uniform_int_distribution<int> xs (-(int) (diameter + 1.0f) * 64, image.getWidth() * 64), ys (-(int) (diameter + 1.0f) * 64, image.getHeight() * 64);
    std::uniform_int_distribution<int> byte (0, 255);
    std::vector<Dot> dots;

    for (int i = 0; i < 1500; ++i)
    {
        const int pick = byte (rng);
        const auto alpha = (juce::uint8) (pick < 60 ? 255 : byte (rng));
        dots.push_back ({(float) xs (rng) / 64.0f, (float) ys (rng) / 64.0f,
                         juce::Colour ((juce::uint8) byte (rng), (juce::uint8) byte (rng), (juce::uint8) byte (rng), alpha)});
    }

    return dots;
}
} // namespace

TEST (DotStamps, DotsBlendAsTheRendererFillsTheirShapesOneAfterAnother)
{
    std::mt19937 rng (17);

    // Squares of one pixel, and discs of every size a goniometer offers.
    const struct
    {
        float diameter;
        bool square;
    } shapes[] {{1.0f, true}, {1.5f, false}, {2.0f, false}, {2.5f, false}, {3.0f, false}, {3.5f, false}, {4.0f, false}};

    for (const auto& shape : shapes)
    {
        DotStamps stamps;
        stamps.prepare (shape.diameter, shape.square);

        // The renderer's filler blends each shape, placed within its whole
        // pixel, into a margin around the image, so that no dot is cut
        // (which would shade its edges differently).
        constexpr int margin = 8;
        juce::Image drawn (juce::Image::ARGB, 23, 17, true), expected (juce::Image::ARGB, 23 + 2 * margin, 17 + 2 * margin, true);
        {
            juce::Image::BitmapData pixels (drawn, juce::Image::BitmapData::readWrite);
            const juce::Image::BitmapData expectedPixels (expected, juce::Image::BitmapData::readWrite);

            for (const auto& dot : scatter (rng, drawn.getBounds(), shape.diameter))
            {
                stamps.blend (pixels, dot.x, dot.y, dot.colour.getPixelARGB());

                const float x = std::floor (dot.x), y = std::floor (dot.y);
                const juce::Rectangle<float> within (dot.x - x, dot.y - y, shape.diameter, shape.diameter);
                juce::Path disc;
                disc.addEllipse (within);
                auto table = shape.square ? juce::EdgeTable (within) : juce::EdgeTable ({-2, -2, 10, 10}, disc, {});
                table.translate (x + (float) margin, (int) y + margin);

                juce::RenderingHelpers::EdgeTableFillers::SolidColour<juce::PixelARGB, false> filler (expectedPixels, dot.colour.getPixelARGB());
                table.iterate (filler);
            }
        }

        const auto name = juce::String (shape.square ? "squares of " : "discs of ") + juce::String (shape.diameter);
        EXPECT_TRUE (referencepictures::alike (drawn, expected.getClippedImage (drawn.getBounds() + juce::Point<int> (margin, margin)), name, 0, 0.0, 0));
    }
}

TEST (DotStamps, ReportedAreaHoldsEveryPixelTheDotChanged)
{
    std::mt19937 rng (23);

    for (const auto diameter : {1.0f, 1.5f, 4.0f})
    {
        DotStamps stamps;
        stamps.prepare (diameter, diameter == 1.0f);
        juce::Image image (juce::Image::ARGB, 13, 11, true);

        for (const auto& dot : scatter (rng, image.getBounds(), diameter))
        {
            const auto before = image.createCopy();
            juce::Rectangle<int> area;
            {
                juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
                area = stamps.blend (pixels, dot.x, dot.y, dot.colour.withAlpha ((juce::uint8) 255).getPixelARGB());
            }

            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    if (!area.contains (x, y))
                    {
                        ASSERT_EQ (image.getPixelAt (x, y), before.getPixelAt (x, y)) << "dot at " << dot.x << ", " << dot.y << " of " << diameter;
                    }
        }
    }
}
