#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    The header logo: a ring around five level bars whose tops trace a "V".
    It is an SVG document with a 2048 x 2048 view box; the shapes drawn in
    the placeholder colour ff010101 take the current theme's text colour.
*/
namespace Logo
{
/** The placeholder colour of the shapes that follow the theme. */
inline const juce::Colour placeholder {0xff010101};

/** The logo's SVG document. */
const char* svg() noexcept;

/** The logo drawn in the given text colour; nullptr when the document yields no drawable. */
std::unique_ptr<juce::Drawable> create (juce::Colour text);
} // namespace Logo
