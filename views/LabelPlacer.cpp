/*
 * Tests a candidate box against the list of boxes accepted so far; the label overload runs a
 * label's text box through the same test and shifts its area by the offset found.
 */
#include "LabelPlacer.h"

void LabelPlacer::reserve (juce::Rectangle<float> box)
{
    placed.push_back (box);
}

std::optional<juce::Rectangle<float>> LabelPlacer::place (juce::Rectangle<float> box, juce::Rectangle<float> bounds)
{
    // constrainedWithin() would shrink an oversized box to fit, so it is refused first.
    if (box.getWidth() > bounds.getWidth() || box.getHeight() > bounds.getHeight())
        return std::nullopt;

    const auto inside = box.constrainedWithin (bounds);

    // Half the gap at the facing ends of two boxes makes the whole: 1 + 1 = 2 pixels.
    const auto spaced = inside.expanded (0.5f * gap, 0.0f);
    for (const auto& other : placed)
        if (spaced.intersects (other.expanded (0.5f * gap, 0.0f)))
            return std::nullopt;

    placed.push_back (inside);
    return inside;
}

std::optional<LabelPlacer::Label> LabelPlacer::place (const Label& label, const juce::Font& font, juce::Rectangle<float> bounds)
{
    const auto box = textBox (label, font);
    const auto where = place (box, bounds);
    if (!where)
        return std::nullopt;

    return Label {label.text, label.area + (where->getPosition() - box.getPosition()), label.justification};
}

juce::Rectangle<float> LabelPlacer::textBox (const Label& label, const juce::Font& font)
{
    return label.justification.appliedToRectangle (juce::Rectangle<float> (font.getStringWidthFloat (label.text), font.getHeight()), label.area);
}
