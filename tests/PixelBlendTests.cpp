/*
 * Holds the blend routines for runs of pixels to the result of JUCE's own PixelARGB::blend, bit
 * for bit. Each round makes random pixels, blends one copy pixel by pixel as the reference and
 * another through PixelBlend, then compares the whole buffers, including the pixels around the run
 * that must stay untouched. Fixed seeds make a failure repeatable.
 */
#include "render/PixelBlend.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
// Sources are asked for premultiplied, as blend expects of them; destinations are left raw, so
// their colour bytes may exceed their alpha.
std::vector<juce::PixelARGB> randomPixels (std::mt19937& rng, int n, bool premultiplied)
{
    std::uniform_int_distribution<int> byte (0, 255);
    std::vector<juce::PixelARGB> pixels;

    for (int i = 0; i < n; ++i)
    {
        // Now and then fully transparent or opaque, as a trace and a panel are.
        const int pick = byte (rng);
        // 40 of the 256 picks give alpha 0 and another 40 give 255; the rest draw a second byte.
        const auto alpha = (juce::uint8) (pick < 40 ? 0 : pick > 215 ? 255
                                                                     : byte (rng));
        juce::PixelARGB p (alpha, (juce::uint8) byte (rng), (juce::uint8) byte (rng), (juce::uint8) byte (rng));
        if (premultiplied)
            p.premultiply();
        pixels.push_back (p);
    }

    return pixels;
}

// Both vectors must have the same length, as the loop runs over the first one's.
bool same (const std::vector<juce::PixelARGB>& a, const std::vector<juce::PixelARGB>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].getNativeARGB() != b[i].getNativeARGB())
            return false;

    return true;
}
} // namespace

TEST (PixelBlend, LineOfPixelsBlendsAsEachPixelDoes)
{
    std::mt19937 rng (3);

    // Lengths around the four-pixel steps, from unaligned starts.
    for (int n = 0; n < 40; ++n)
    {
        const auto source = randomPixels (rng, n, true);
        // Three extra pixels in front shift the start of the run and show up a write before it.
        auto expected = randomPixels (rng, n + 3, false);
        auto actual = expected;

        for (int i = 0; i < n; ++i)
            expected[(size_t) i + 3].blend (source[(size_t) i]);

        PixelBlend::blendLine (actual.data() + 3, source.data(), n);
        EXPECT_TRUE (same (actual, expected)) << n << " pixels";
    }
}

TEST (PixelBlend, ColourWithCoverageBlendsAsEachPixelDoesAlongALineAndDownAColumn)
{
    std::mt19937 rng (5);
    std::uniform_int_distribution<int> factor (0, 256);

    for (int n = 0; n < 40; ++n)
    {
        const auto colour = randomPixels (rng, 1, true).front();
        std::vector<juce::uint16> extra;
        // Index 0 and the multiples of 7 get full coverage, other multiples of 5 get none: 5 and
        // 10 are 0, but 35 is 256.
        for (int i = 0; i < n; ++i)
            extra.push_back ((juce::uint16) (i % 7 == 0 ? 256 : i % 5 == 0 ? 0
                                                                           : factor (rng)));

        auto expected = randomPixels (rng, n + 1, false);
        auto actual = expected;

        // 256 is the renderer's blend of the colour whole.
        for (int i = 0; i < n; ++i)
        {
            if (extra[(size_t) i] == 256)
                expected[(size_t) i + 1].blend (colour);
            else
                expected[(size_t) i + 1].blend (colour, extra[(size_t) i]);
        }

        PixelBlend::blendLine (actual.data() + 1, colour, extra.data(), n);
        EXPECT_TRUE (same (actual, expected)) << n << " pixels";

        // The same down a column of a picture three pixels wide, leaving the pixels beside it alone.
        auto picture = randomPixels (rng, 3 * (n + 1), false), expectedPicture = picture;
        for (int i = 0; i < n; ++i)
        {
            // Index 3 * i + 4 is the middle pixel of row i + 1, so the top row stays untouched.
            // The stride passed below is in bytes, one row of three pixels.
            auto& p = expectedPicture[(size_t) (3 * i + 4)];
            extra[(size_t) i] == 256 ? p.blend (colour) : p.blend (colour, extra[(size_t) i]);
        }

        PixelBlend::blendColumn (reinterpret_cast<juce::uint8*> (picture.data() + 4), 3 * (int) sizeof (juce::PixelARGB), colour, extra.data(), n);
        EXPECT_TRUE (same (picture, expectedPicture)) << n << " pixels down a column";
    }
}
