/*
 * Parses the text of three environment variables into optional settings without reading the
 * environment itself. Each parser first turns null or empty text into no value, then clamps a
 * number or looks up a name.
 */
#include "EditorEnvironment.h"

#include "../engine/PresetManager.h"

#include <algorithm>
#include <cmath>

namespace EditorEnvironment
{
namespace
{
bool isEmpty (const char* text)
{
    return text == nullptr || *text == 0;
}
} // namespace

std::optional<float> uiScale (const char* text)
{
    if (isEmpty (text))
        return std::nullopt;

    const double value = juce::String::fromUTF8 (text).getDoubleValue();

    // This test has to precede the clamp: std::min (4.0, nan) returns 4.0, so a NaN would
    // otherwise come out as the largest scale.
    if (std::isnan (value))
        return 1.0f;

    return (float) std::max (1.0, std::min (4.0, value));
}

std::optional<int> theme (const char* text)
{
    if (isEmpty (text))
        return std::nullopt;

    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;

    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;

    // Only the clamped result matters, so the digits saturate just above the range.
    int value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = std::min (value * 10 + (*p - '0'), 100);

    // A minus sign decides the result whatever the digits: "-2" gives 0, "+2" gives 2 and "12abc"
    // gives 3.
    return negative ? 0 : std::min (value, 3);
}

std::optional<juce::String> factoryPreset (const char* text)
{
    if (isEmpty (text))
        return std::nullopt;

    const auto name = juce::String::fromUTF8 (text);

    for (const char* preset : PresetManager::factoryPresetNames)
        if (name == preset)
            return name;

    return std::nullopt;
}
} // namespace EditorEnvironment
