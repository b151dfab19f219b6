/*
 * Pins down how text settings for the editor's scale, theme and preset are parsed, passing C
 * strings straight to the parsers so that no environment variable has to be set. Null and empty
 * text both give nullopt, while other unusable text is held to a range or, for presets, rejected.
 */
#include "editor/EditorEnvironment.h"

#include <gtest/gtest.h>

#include <optional>

TEST (EditorEnvironment, UiScaleIsHeldBetweenOneAndFour)
{
    // Text that is present but not a number counts as the lower bound, so "big" and both NaN
    // spellings give 1, while 1e400 overflows upwards and ends at 4.
    const struct
    {
        const char* text;
        std::optional<float> scale;
    } cases[] = {
        {nullptr, std::nullopt},
        {"", std::nullopt},
        {"0.5", 1.0f},
        {"7", 4.0f},
        {"2.5", 2.5f},
        {" 1.25x", 1.25f},
        {"-3", 1.0f},
        {"big", 1.0f},
        {"nan", 1.0f},
        {"-nan", 1.0f},
        {"inf", 4.0f},
        {"-inf", 1.0f},
        {"1e400", 4.0f},
    };

    for (const auto& c : cases)
        EXPECT_EQ (EditorEnvironment::uiScale (c.text), c.scale) << (c.text != nullptr ? c.text : "(unset)");
}

TEST (EditorEnvironment, ThemeIsTheLeadingIntegerHeldToTheFourThemes)
{
    // Parsing stops at the first character that cannot continue the integer, so 1.9 gives 1 and is
    // not rounded to 2.
    const struct
    {
        const char* text;
        std::optional<int> theme;
    } cases[] = {
        {nullptr, std::nullopt},
        {"", std::nullopt},
        {"2", 2},
        {"9", 3},
        {"-2", 0},
        {"  +1", 1},
        {"1.9", 1},
        {"3rd", 3},
        {"vintage", 0},
        {"99999999999999999999", 3},
    };

    for (const auto& c : cases)
        EXPECT_EQ (EditorEnvironment::theme (c.text), c.theme) << (c.text != nullptr ? c.text : "(unset)");
}

TEST (EditorEnvironment, PresetMustNameAFactoryPresetExactly)
{
    EXPECT_EQ (EditorEnvironment::factoryPreset ("Mastering"), juce::String ("Mastering"));
    EXPECT_EQ (EditorEnvironment::factoryPreset ("Phase / Stereo"), juce::String ("Phase / Stereo"));
    EXPECT_EQ (EditorEnvironment::factoryPreset ("mastering"), std::nullopt);
    EXPECT_EQ (EditorEnvironment::factoryPreset ("Mastering "), std::nullopt);
    EXPECT_EQ (EditorEnvironment::factoryPreset ("My Preset"), std::nullopt);
    EXPECT_EQ (EditorEnvironment::factoryPreset (""), std::nullopt);
    EXPECT_EQ (EditorEnvironment::factoryPreset (nullptr), std::nullopt);
}
