#include "style/Fonts.h"
#include "views/LabelPlacer.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using Box = juce::Rectangle<float>;

TEST (LabelPlacer, LabelsCrossingTheBoundsMoveJustInsideAndTooLargeOnesAreLeftOut)
{
    const Box bounds (4.0f, 4.0f, 192.0f, 92.0f);

    struct Case
    {
        const char* what;
        Box box;
        std::optional<Box> expected;
    };

    const Case cases[] = {
        {"inside stays", {50, 40, 20, 12}, Box (50, 40, 20, 12)},
        {"touching the edges stays", {4, 84, 20, 12}, Box (4, 84, 20, 12)},
        {"past the right edge", {185, 40, 20, 12}, Box (176, 40, 20, 12)},
        {"past the left edge", {-6, 40, 20, 12}, Box (4, 40, 20, 12)},
        {"past the bottom", {50, 90, 20, 12}, Box (50, 84, 20, 12)},
        {"past a corner", {190, -3, 20, 12}, Box (176, 4, 20, 12)},
        {"wider than the bounds", {0, 40, 200, 12}, std::nullopt},
        {"taller than the bounds", {50, 0, 20, 100}, std::nullopt},
    };

    for (const auto& c : cases)
    {
        LabelPlacer placer;
        EXPECT_EQ (placer.place (c.box, bounds), c.expected) << c.what;
    }
}

TEST (LabelPlacer, ALabelMeetingOnePlacedBeforeOrAReservedBoxIsLeftOut)
{
    const Box bounds (0.0f, 0.0f, 400.0f, 300.0f);

    // Side by side, labels keep the gap; stacked, they may touch.
    struct Case
    {
        const char* what;
        Box second;
        bool kept;
    };

    const Case cases[] = {
        {"overlapping", {110, 100, 20, 12}, false},
        {"side by side, nearer than the gap", {121, 100, 20, 12}, false},
        {"side by side, the gap apart", {120 + LabelPlacer::gap, 100, 20, 12}, true},
        {"stacked, overlapping", {100, 111, 20, 12}, false},
        {"stacked, touching", {100, 112, 20, 12}, true},
    };

    for (const auto& c : cases)
    {
        LabelPlacer placer;
        ASSERT_TRUE (placer.place ({100, 100, 20, 12}, bounds));
        EXPECT_EQ (placer.place (c.second, bounds).has_value(), c.kept) << c.what;
    }

    // A label left out takes no room from the ones after it.
    LabelPlacer placer;
    ASSERT_TRUE (placer.place ({100, 100, 20, 12}, bounds));
    ASSERT_FALSE (placer.place ({115, 100, 20, 12}, bounds));
    EXPECT_TRUE (placer.place ({130, 100, 20, 12}, bounds));

    // One moved inside the bounds is checked where it lands.
    ASSERT_TRUE (placer.place ({375, 100, 20, 12}, bounds));
    EXPECT_FALSE (placer.place ({390, 100, 20, 12}, bounds));

    // A reserved box, such as a button, keeps labels off as a label would.
    placer.reserve ({8, 278, 26, 15});
    EXPECT_FALSE (placer.place ({16, 270, 22, 12}, bounds));
    EXPECT_TRUE (placer.place ({34 + LabelPlacer::gap, 280, 14, 12}, bounds));
}

TEST (LabelPlacer, ATextMovesWithItsBoxInItsFont)
{
    const auto font = Fonts::sans (12.0f);
    const float width = font.getStringWidthFloat ("20k");
    LabelPlacer placer;

    // Centred on x = 195 in a 200 pixel view, the text's right half is cut off: it moves left to end on the edge.
    const LabelPlacer::Label label {"20k", {177.0f, 50.0f, 36.0f, 12.0f}, juce::Justification::centred};
    const auto box = LabelPlacer::textBox (label, font);
    EXPECT_FLOAT_EQ (box.getWidth(), width);
    EXPECT_FLOAT_EQ (box.getCentreX(), 195.0f);
    EXPECT_FLOAT_EQ (box.getHeight(), font.getHeight());

    const auto placed = placer.place (label, font, {0.0f, 0.0f, 200.0f, 100.0f});
    ASSERT_TRUE (placed);
    EXPECT_EQ (placed->text, "20k");
    EXPECT_FLOAT_EQ (LabelPlacer::textBox (*placed, font).getRight(), 200.0f);
    EXPECT_FLOAT_EQ (placed->area.getWidth(), 36.0f);
    EXPECT_FLOAT_EQ (placed->area.getY(), 50.0f);
}
} // namespace
