#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

/**
    PixelARGB::blend, four pixels at a time where SSE2 is available, with
    exactly the renderer's arithmetic: each channel of the (premultiplied)
    source is added to the target's channel times 256 minus the source's
    alpha, over 256, and the sum is limited to 255.
*/
namespace PixelBlend
{
#if defined(__SSE2__)
/** Widens two pixels to 16 bits a channel: the low two (high == false) or high two of four. */
inline __m128i widen (__m128i four, bool high) noexcept
{
    return high ? _mm_unpackhi_epi8 (four, _mm_setzero_si128()) : _mm_unpacklo_epi8 (four, _mm_setzero_si128());
}

/** A colour widened to 16 bits a channel, twice: two pixels of it. */
inline __m128i widenColour (juce::PixelARGB colour) noexcept
{
    const auto one = widen (_mm_cvtsi32_si128 ((int) colour.getNativeARGB()), false);
    return _mm_unpacklo_epi64 (one, one);
}

/** Two widened pixels of a colour with their opacity times extra / 256, as
    PixelARGB::blend (colour, extra) takes it; extra holds each pixel's
    factor (0 ... 256) in all four of its channels. */
inline __m128i scaled (__m128i colour, __m128i extra) noexcept
{
    return _mm_srli_epi16 (_mm_mullo_epi16 (colour, extra), 8);
}

/** Four pixels of source, given as two widened pairs, blended onto the four pixels of under. */
inline __m128i blendFour (__m128i under, __m128i low, __m128i high) noexcept
{
    const auto onto = [] (__m128i below, __m128i over)
    {
        const auto alpha = _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (over, 0xff), 0xff);
        return _mm_add_epi16 (over, _mm_srli_epi16 (_mm_mullo_epi16 (below, _mm_sub_epi16 (_mm_set1_epi16 (256), alpha)), 8));
    };

    return _mm_packus_epi16 (onto (widen (under, false), low), onto (widen (under, true), high));
}

/** Blends four pixels of source, given as two widened pairs, onto four pixels at target. */
inline void blendFour (juce::PixelARGB* target, __m128i low, __m128i high) noexcept
{
    __m128i under;
    std::memcpy (&under, target, sizeof (under)); // an unaligned load; pixels are packed structs
    const auto blended = blendFour (under, low, high);
    std::memcpy (static_cast<void*> (target), &blended, sizeof (blended));
}

/** A colour widened by widenColour() blended onto the four pixels of under with
    the extra opacities (0 ... 256) held in the low four 16-bit lanes of factors,
    as PixelARGB::blend (colour, extra) does. */
inline __m128i blendColourFour (__m128i under, __m128i channels, __m128i factors) noexcept
{
    const auto pairs = _mm_unpacklo_epi16 (factors, factors);
    return blendFour (under, scaled (channels, _mm_unpacklo_epi32 (pairs, pairs)), scaled (channels, _mm_unpackhi_epi32 (pairs, pairs)));
}

/** As blendColourFour (under, ...), onto four target pixels. */
inline void blendColourFour (juce::PixelARGB* target, __m128i channels, __m128i factors) noexcept
{
    __m128i under;
    std::memcpy (&under, target, sizeof (under));
    const auto blended = blendColourFour (under, channels, factors);
    std::memcpy (static_cast<void*> (target), &blended, sizeof (blended));
}
#endif

/** Blends n source pixels onto n target pixels, as PixelARGB::blend does one by one. */
inline void blendLine (juce::PixelARGB* target, const juce::PixelARGB* source, int n) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4)
    {
        __m128i four;
        std::memcpy (&four, source + i, sizeof (four));
        blendFour (target + i, widen (four, false), widen (four, true));
    }
#endif
    for (; i < n; ++i)
        target[i].blend (source[i]);
}

/** Blends a colour onto n target pixels with extra opacities (0 ... 256 each), as
    PixelARGB::blend (colour, extra[i]) does one by one; 256 blends the
    colour whole and 0 leaves a pixel as it is. */
inline void blendLine (juce::PixelARGB* target, juce::PixelARGB colour, const juce::uint16* extra, int n) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    const auto channels = widenColour (colour);
    for (; i + 4 <= n; i += 4)
    {
        blendColourFour (target + i, channels, _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (extra + i)));
    }
#endif
    for (; i < n; ++i)
        target[i].blend (colour, extra[i]);
}

/** As blendLine with a colour, onto n pixels down a column of a picture whose
    rows lie stride bytes apart: the first at target, each next one a row below. */
inline void blendColumn (juce::uint8* target, int stride, juce::PixelARGB colour, const juce::uint16* extra, int n) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    const auto channels = widenColour (colour);
    for (; i + 4 <= n; i += 4)
    {
        // Four pixels a row apart gathered into one register, and put back.
        auto* const p = target + i * stride;
        const auto load = [stride, p] (int k)
        {
            int pixel;
            std::memcpy (&pixel, p + k * stride, sizeof (pixel));
            return _mm_cvtsi32_si128 (pixel);
        };

        const auto under = _mm_unpacklo_epi64 (_mm_unpacklo_epi32 (load (0), load (1)), _mm_unpacklo_epi32 (load (2), load (3)));
        const auto blended = blendColourFour (under, channels, _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (extra + i)));

        const int pixels[] = {_mm_cvtsi128_si32 (blended), _mm_cvtsi128_si32 (_mm_shuffle_epi32 (blended, 1)),
                              _mm_cvtsi128_si32 (_mm_shuffle_epi32 (blended, 2)), _mm_cvtsi128_si32 (_mm_shuffle_epi32 (blended, 3))};
        for (int k = 0; k < 4; ++k)
            std::memcpy (p + k * stride, &pixels[k], sizeof (int));
    }

    if (i < n)
    {
        // The last one to three pixels as a group padded with opacities of 0, which leave a pixel as it is.
        auto* const p = target + i * stride;
        const int count = n - i;
        int pixels[4] = {};
        juce::uint16 factors[4] = {};
        for (int k = 0; k < count; ++k)
        {
            std::memcpy (&pixels[k], p + k * stride, sizeof (int));
            factors[k] = extra[i + k];
        }

        __m128i under;
        std::memcpy (&under, pixels, sizeof (under));
        const auto blended = blendColourFour (under, channels, _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (factors)));
        std::memcpy (pixels, &blended, sizeof (blended));
        for (int k = 0; k < count; ++k)
            std::memcpy (p + k * stride, &pixels[k], sizeof (int));
    }
#else
    for (; i < n; ++i)
        reinterpret_cast<juce::PixelARGB*> (target + i * stride)->blend (colour, extra[i]);
#endif
}
} // namespace PixelBlend
