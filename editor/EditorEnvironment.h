#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/**
    The three environment variables the editor reads when it is built:
    "MORVEL_UI_SCALE" (global UI scale), "VARNEL_THEME" (forced theme index)
    and "VARNEL_PRESET" (a factory preset to apply). Each parser takes the
    variable's text, or nullptr when it is not set; an unset or empty
    variable gives no value, so its setting is left alone.
*/
namespace EditorEnvironment
{
/** The UI scale: the leading decimal number held to 1 ... 4. Text that is no
    number, or not a number at all ("nan"), gives 1; infinities go to the limits. */
std::optional<float> uiScale (const char* text);

/** The theme index: the integer at the start of the text (white space, an
    optional sign, digits; 0 without digits) held to 0 ... 3. */
std::optional<int> theme (const char* text);

/** The factory preset named exactly (case included) by the text. */
std::optional<juce::String> factoryPreset (const char* text);
} // namespace EditorEnvironment
