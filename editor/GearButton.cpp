/*
 * Draws a gear from vector shapes scaled to the button's size, changing colour and gaining a round
 * backing under the mouse.
 */
#include "GearButton.h"

#include "../style/Theme.h"

#include <algorithm>
#include <cmath>

GearButton::GearButton() :
    juce::Button ({})
{
}

GearButton::~GearButton() = default;

void GearButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    const auto w = std::max ((float) getWidth() - 4.0f, 0.0f);
    const auto h = std::max ((float) getHeight() - 4.0f, 0.0f);

    if (shouldDrawButtonAsHighlighted)
    {
        g.setColour (Theme::panelEdge.withAlpha ((juce::uint8) 0xe6));
        g.fillEllipse (2.0f, 2.0f, w, h);
    }

    g.setColour (shouldDrawButtonAsHighlighted ? Theme::accent : Theme::textDim);

    const juce::Point<float> c {2.0f + w / 2.0f, 2.0f + h / 2.0f};
    const auto r = std::min (w, h) / 2.0f;

    // The stroke is centred on radius 0.42 r, so the ring reaches 0.53 r and overlaps teeth
    // starting at 0.5 r: with r = 10, ring 3.1 to 5.3, teeth 5 to 8.2.
    g.drawEllipse (c.x - 0.42f * r, c.y - 0.42f * r, 0.84f * r, 0.84f * r, 0.22f * r);

    for (int i = 0; i < 8; ++i)
    {
        const auto angle = (float) i * juce::MathConstants<float>::pi / 4.0f;
        const juce::Point<float> u {std::cos (angle), std::sin (angle)};
        g.drawLine ({c + u * (0.5f * r), c + u * (0.82f * r)}, 0.18f * r);
    }
}
