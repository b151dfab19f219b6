#pragma once

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

/**
    Helpers for checking drawn colours: the brighten and darken arithmetic
    written out (k is the amount: channels move 1 / (1 + k) of the way from
    white or towards black, truncated), and pixel probes with a tolerance.
*/
namespace colourprobes
{
inline juce::Colour brightened (juce::Colour c, float k)
{
    const float f = 1.0f / (1.0f + k);
    const auto ch = [f] (juce::uint8 v)
    { return (juce::uint8) (255.0f - f * (float) (255 - v)); };
    return juce::Colour (ch (c.getRed()), ch (c.getGreen()), ch (c.getBlue()), c.getAlpha());
}

inline juce::Colour darkened (juce::Colour c, float k)
{
    const float f = 1.0f / (1.0f + k);
    const auto ch = [f] (juce::uint8 v)
    { return (juce::uint8) (f * (float) v); };
    return juce::Colour (ch (c.getRed()), ch (c.getGreen()), ch (c.getBlue()), c.getAlpha());
}

/** The largest difference between two colours' red, green or blue; alpha is ignored. */
inline int channelDistance (juce::Colour a, juce::Colour b)
{
    return std::max ({std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue())});
}

/** An opaque colour a over an opaque colour b, with a's alpha byte. */
inline juce::Colour over (juce::Colour a, juce::Colour b)
{
    const auto mix = [&] (juce::uint8 x, juce::uint8 y)
    { return (juce::uint8) ((x * a.getAlpha() + y * (255 - a.getAlpha()) + 127) / 255); };
    return juce::Colour (mix (a.getRed(), b.getRed()), mix (a.getGreen(), b.getGreen()), mix (a.getBlue(), b.getBlue()));
}

inline ::testing::AssertionResult near (juce::Colour actual, juce::Colour expected, int tolerance)
{
    const auto d = [] (int x, int y)
    { return std::abs (x - y); };
    if (d (actual.getAlpha(), expected.getAlpha()) <= tolerance && d (actual.getRed(), expected.getRed()) <= tolerance && d (actual.getGreen(), expected.getGreen()) <= tolerance && d (actual.getBlue(), expected.getBlue()) <= tolerance)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "got " << actual.toDisplayString (true) << ", expected "
                                         << expected.toDisplayString (true) << " within " << tolerance;
}

/** A software image of the given size, cleared to transparent black. */
inline juce::Image blankImage (int w, int h)
{
    return juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
}
} // namespace colourprobes
