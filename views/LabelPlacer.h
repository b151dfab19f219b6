#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

/**
    Places the labels of a view's scales one at a time, in the order they
    matter most, so that none is cut off at the view's edge or drawn over
    another.

    A label is given as the box its text takes (the text's width by the
    font's height, where it would stand beside its tick) and the bounds it
    must lie within. A box that crosses the bounds is moved the least that
    brings it inside; one that then still crosses them, or overlaps a label
    placed before it or a reserved box, is left out. Labels side by side keep a small gap;
    stacked ones rely on the leading of the font.

    Pure geometry: a view places its labels once for each size and setting
    and keeps the result.
*/
class LabelPlacer
{
public:
    /** Space kept between two labels side by side. */
    static constexpr float gap = 2.0f;

    /** Keeps the labels placed after off a box, such as a control drawn over the view, as if a label stood there. */
    void reserve (juce::Rectangle<float> box);

    /** Where the label whose text takes box is drawn, or nothing when it is left out. */
    std::optional<juce::Rectangle<float>> place (juce::Rectangle<float> box, juce::Rectangle<float> bounds);

    /** A text drawn with Graphics::drawText into an area. */
    struct Label
    {
        juce::String text;
        juce::Rectangle<float> area;
        juce::Justification justification {juce::Justification::centred};
    };

    /** place() for a text in a font: the label with its area moved as its text's box is, or nothing. */
    std::optional<Label> place (const Label&, const juce::Font&, juce::Rectangle<float> bounds);

    /** The box the text of a label takes in a font: its width by the font's height, placed in its area as drawText places it. */
    static juce::Rectangle<float> textBox (const Label&, const juce::Font&);

private:
    std::vector<juce::Rectangle<float>> placed;
};
