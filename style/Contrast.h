#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>

/**
    How well one opaque colour reads on another, measured as the WCAG does:
    the ratio of the lighter colour's relative luminance to the darker one's,
    each plus 0.05. It runs from 1 (no difference) to 21 (black on white);
    small text wants at least 3, body text 4.5. Alpha is ignored.
*/
namespace Contrast
{
/** The share of light a colour gives off, 0 for black to 1 for white (sRGB, linearised). */
inline float relativeLuminance (juce::Colour c)
{
    const auto linear = [] (juce::uint8 v)
    {
        const float s = (float) v / 255.0f;
        return s <= 0.04045f ? s / 12.92f : std::pow ((s + 0.055f) / 1.055f, 2.4f);
    };

    return 0.2126f * linear (c.getRed()) + 0.7152f * linear (c.getGreen()) + 0.0722f * linear (c.getBlue());
}

inline float ratio (juce::Colour a, juce::Colour b)
{
    const float la = relativeLuminance (a), lb = relativeLuminance (b);
    return (std::max (la, lb) + 0.05f) / (std::min (la, lb) + 0.05f);
}

/**
    Of two inks, the one whose worst ratio over the given ground colours is
    the higher; the first on a tie.
*/
inline juce::Colour betterInk (juce::Colour first, juce::Colour second, std::initializer_list<juce::Colour> grounds)
{
    float worstFirst = 21.0f, worstSecond = 21.0f;

    for (const auto ground : grounds)
    {
        worstFirst = std::min (worstFirst, ratio (first, ground));
        worstSecond = std::min (worstSecond, ratio (second, ground));
    }

    return worstSecond > worstFirst ? second : first;
}
} // namespace Contrast
