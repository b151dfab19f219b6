#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    Colour maps for levels 0 ... 1, as used by the spectrogram and the
    oscilloscope. Map indices: 0 Classic (follows the current theme's look),
    1 Magma, 2 Ice, 3 Fire, 4 Aurora, 5 Mono; any other index is Classic.
*/
namespace ColorMap
{
/**
    The opaque colour of a level in a map. The level is clamped to 0 ... 1,
    and a level that is not a number maps as 0. The last argument is not used.
*/
juce::Colour spectro (float value, int map, float = 0.0f);

/** The opaque colour at u (clamped to 0 ... 1) of the current look's frequency ramp, low to high. */
juce::Colour frequencyRamp (float u);
} // namespace ColorMap
