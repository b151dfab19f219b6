#include "support/ReferencePictures.h"
#include "render/TrailImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace
{
::testing::AssertionResult identical (const juce::Image& a, const juce::Image& b, const juce::String& name)
{
    return referencepictures::alike (a, b, name, 0, 0.0, 0);
}

/** Scatters translucent specks inside area, as dots do, and reports them to
    the trail, or to note when given. */
void speckle (TrailImage& trail, juce::Rectangle<int> area, std::mt19937& rng, const std::function<void (juce::Rectangle<int>)>& note = {})
{
    std::uniform_int_distribution<int> xs (area.getX(), area.getRight() - 3), ys (area.getY(), area.getBottom() - 3), channel (0, 255);
    juce::Graphics g (trail.getImage());

    for (int i = 0; i < 60; ++i)
    {
        const juce::Rectangle<int> speck (xs (rng), ys (rng), 3, 2);
        g.setColour (juce::Colour ((juce::uint8) channel (rng), (juce::uint8) channel (rng), (juce::uint8) channel (rng), (juce::uint8) channel (rng)));
        g.fillRect (speck);
        if (note)
            note (speck);
        else
            trail.addInk (speck);
    }
}

juce::Image panel()
{
    juce::Image image (juce::Image::ARGB, 160, 120, false);
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff203040), 0.0f, 0.0f, juce::Colour (0xff807060), 160.0f, 120.0f, false));
    g.fillAll();
    return image;
}
} // namespace

TEST (TrailImage, FadesAndDrawsAsTheWholeImageWould)
{
    std::mt19937 rng (9);
    TrailImage trail;
    trail.setSize (120, 90);

    // Frames of new specks over faded ones, in changing parts of the image.
    for (int frame = 0; frame < 12; ++frame)
    {
        auto expected = trail.getImage().createCopy();
        expected.multiplyAllAlphas (0.8f);
        trail.fade (0.8f);
        ASSERT_TRUE (identical (trail.getImage(), expected, "faded frame " + juce::String (frame)));

        speckle (trail, frame % 3 == 0 ? juce::Rectangle<int> (120, 90) : juce::Rectangle<int> (8 * frame, 5, 30, 40), rng);

        // Into a panel at an offset, whole and with a clip that cuts the trail.
        for (const auto clip : {juce::Rectangle<int> (160, 120), juce::Rectangle<int> (30, 20, 70, 50)})
        {
            auto drawn = panel(), reference = panel();
            {
                juce::Graphics g (drawn);
                g.reduceClipRegion (clip);
                trail.drawAt (g, 20, 15);
            }
            {
                juce::Graphics g (reference);
                g.reduceClipRegion (clip);
                g.drawImageAt (trail.getImage(), 20, 15);
            }
            EXPECT_TRUE (identical (drawn, reference, "frame " + juce::String (frame) + " clipped to " + clip.toString()));
        }
    }

    // Every speck fades out in the end, and the ink with it.
    for (int frame = 0; frame < 40; ++frame)
        trail.fade (0.7f);

    EXPECT_TRUE (trail.getInkBounds().isEmpty());
}

TEST (TrailImage, DotInkNotesWhatAddInkWould)
{
    // The same specks, two rows high as the dots are, noted area by area and
    // as a frame's dots; a few are cut by the image's edges or stand taller.
    std::mt19937 byArea (4), byDots (4);
    TrailImage trail, dotted;
    trail.setSize (120, 90);
    dotted.setSize (120, 90);

    for (int frame = 0; frame < 12; ++frame)
    {
        trail.fade (0.8f);
        dotted.fade (0.8f);

        const juce::Rectangle<int> area (8 * frame, 5 * frame % 60, 30, 30);
        speckle (trail, area, byArea);
        {
            TrailImage::DotInk ink (dotted, 2);
            speckle (dotted, area, byDots, [&ink] (juce::Rectangle<int> speck)
                     { ink.add (speck); });

            for (const auto odd : {juce::Rectangle<int> (0, 89, 3, 1), juce::Rectangle<int> (117, 0, 3, 4)})
            {
                trail.addInk (odd);
                ink.add (odd);
            }
        }

        EXPECT_EQ (dotted.getInkBounds(), trail.getInkBounds());

        // The spans show in what is faded and drawn.
        auto drawn = panel(), reference = panel();
        {
            juce::Graphics g (drawn);
            dotted.drawAt (g, 20, 15);
        }
        {
            juce::Graphics g (reference);
            trail.drawAt (g, 20, 15);
        }
        EXPECT_TRUE (identical (drawn, reference, "frame " + juce::String (frame)));
    }
}
