/*
 * Decides what a view repaints by comparing a list of numbers that describe its look with the list
 * of the previous call. look() starts the list, with() extends it and repaint() compares it, so
 * they have to be called in that order. A difference repaints the whole view, a match just the
 * live areas handed in.
 */
#include "LiveRepaint.h"

#include "../style/Theme.h"

LiveRepaint& LiveRepaint::look (const juce::Component& view, const juce::AudioProcessor& processor)
{
    current.clear();
    current.insert (current.end(), {(double) Theme::generation, (double) Theme::flatColour.getARGB(), (double) Theme::rampStyle,
                                    (double) view.getWidth(), (double) view.getHeight()});

    for (const auto* parameter : processor.getParameters())
        current.push_back ((double) parameter->getValue());

    return *this;
}

LiveRepaint& LiveRepaint::with (double value)
{
    current.push_back (value);
    return *this;
}

void LiveRepaint::repaint (juce::Component& view, std::initializer_list<juce::Rectangle<int>> live)
{
    const auto bounds = view.getLocalBounds();
    count = 0;

    if (current != last)
    {
        last = current; // reuses the storage of the last look once it has held one as long
        areas[count++] = bounds;
    }
    else
    {
        for (const auto& area : live)
        {
            const auto clipped = area.getIntersection (bounds);
            if (clipped.isEmpty())
                continue;

            // Once the array is full, further areas are joined into its last entry, which may
            // repaint too much but loses none.
            if (count < maxAreas)
                areas[count++] = clipped;
            else
                areas[maxAreas - 1] = areas[maxAreas - 1].getUnion (clipped);
        }
    }

    for (size_t i = 0; i < count; ++i)
        view.repaint (areas[i]);
}

juce::RectangleList<int> LiveRepaint::lastRepainted() const
{
    juce::RectangleList<int> list;
    for (size_t i = 0; i < count; ++i)
        list.add (areas[i]);

    return list;
}
