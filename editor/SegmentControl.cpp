/*
 * Draws equal-width segments over a rounded track and turns a click into a segment index. A click
 * changes nothing here; what is drawn follows from the public fields alone, which the owner sets.
 */
#include "SegmentControl.h"

#include "../style/Fonts.h"
#include "../style/Theme.h"

#include <algorithm>

SegmentControl::~SegmentControl() = default;

int SegmentControl::indexAt (float x, float width, int count) noexcept
{
    // The count must not be 0; mouseDown checks for items first. With width 200 and 4 segments, x
    // = 130 gives 2.6 and so segment 2.
    const float segment = width / (float) count;
    const float index = x / segment;

    // Written as a negation so that NaN, as from 0 / 0 at zero width, also gives 0.
    if (!(index > 0.0f))
        return 0;

    // The right edge itself, x = 200 of 200, would give 4 and is held at 3.
    return std::min ((int) index, count - 1);
}

void SegmentControl::mouseDown (const juce::MouseEvent& e)
{
    if (items.isEmpty() || !onChange)
        return;

    onChange (indexAt (e.position.x, (float) getWidth(), items.size()));
}

void SegmentControl::paint (juce::Graphics& g)
{
    if (items.isEmpty())
        return;

    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto sw = w / (float) items.size();

    g.setColour (Theme::panel.darker (0.32f));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, h / 2.0f);

    const auto th = std::max (h - 4.0f, 0.0f);
    // Inset by 2 pixels on each side: with segments 50 wide, position 1.5 puts the thumb at x =
    // 77, 46 wide.
    const juce::Rectangle<float> thumb {position * sw + 2.0f, 2.0f, std::max (sw - 4.0f, 0.0f), th};
    g.setColour (Theme::accent);
    g.fillRoundedRectangle (thumb, th / 2.0f);

    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 0x33), 0.0f, 2.0f,
                                             juce::Colours::white.withAlpha ((juce::uint8) 0), 0.0f, 2.0f + th / 2.0f, false));
    g.fillRoundedRectangle (thumb, th / 2.0f);

    g.setColour (Theme::gridBright.withAlpha ((juce::uint8) 0x8c));
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f), h / 2.0f, 1.0f);

    g.setFont (Fonts::sans (11.0f, true));
    for (int i = 0; i < items.size(); ++i)
    {
        g.setColour (i == selected ? Theme::background : Theme::textDim);
        g.drawText (items[i], juce::Rectangle<float> {(float) i * sw, 0.0f, sw, h}, juce::Justification::centred, false);
    }
}
