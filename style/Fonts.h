#pragma once

#include <juce_graphics/juce_graphics.h>

// The two fonts every drawing routine uses: the default sans-serif face and
// the default monospaced face, at a given height.
namespace Fonts
{
inline juce::Font sans (float height, bool bold = false)
{
    return juce::Font (height, bold ? juce::Font::bold : juce::Font::plain);
}

inline juce::Font mono (float height)
{
    return juce::Font (juce::Font::getDefaultMonospacedFontName(), height, juce::Font::plain);
}
} // namespace Fonts
