/*
 * Chooses, frame by frame, between repainting a whole view and only its moving parts. A frame
 * calls look, which starts a fresh list of values, then with for extra ones, then repaint, which
 * compares the list with the previous frame's. On the first frame that previous list is empty, so
 * everything is repainted.
 */
#include "LiveRepaint.h"

#include "../style/Theme.h"

#include <algorithm>

LiveRepaint& LiveRepaint::look (const juce::Component& view, const juce::AudioProcessor& processor)
{
    current.clear();
    current.insert (current.end(), {(double) Theme::generation, (double) Theme::flatColour.getARGB(), (double) Theme::rampStyle,
                                    (double) view.getWidth(), (double) view.getHeight()});

    for (const auto* parameter : processor.getParameters())
        current.push_back ((double) parameter->getValue());

    return *this;
}

// A NaN never equals itself, so passing one makes the whole view repaint.
LiveRepaint& LiveRepaint::with (double value)
{
    current.push_back (value);
    return *this;
}

void LiveRepaint::repaint (juce::Component& view, const juce::Rectangle<int>* first, const juce::Rectangle<int>* end)
{
    const auto bounds = view.getLocalBounds();
    areas.clear();

    if (current != last)
    {
        last = current; // reuses the storage of the last look once it has held one as long
        areas.push_back (bounds);
    }
    else
    {
        // Clipped before joining, so that join weighs only pixels inside the view.
        for (auto* area = first; area != end; ++area)
            if (const auto clipped = area->getIntersection (bounds); !clipped.isEmpty())
                areas.push_back (clipped);

        join (areas);
    }

    for (const auto& area : areas)
        view.repaint (area);
}

juce::RectangleList<int> LiveRepaint::lastRepainted() const
{
    juce::RectangleList<int> list;
    for (const auto& area : areas)
        list.add (area);

    return list;
}

void LiveRepaint::join (std::vector<juce::Rectangle<int>>& areas)
{
    const auto pixels = [] (juce::Rectangle<int> r)
    { return (long long) r.getWidth() * r.getHeight(); };

    // A grown area may now join one before it, hence another pass; each join removes an area, so
    // this ends.
    for (bool joined = true; joined;)
    {
        joined = false;

        for (size_t i = 0; i < areas.size(); ++i)
        {
            for (size_t j = i + 1; j < areas.size(); ++j)
            {
                const auto both = areas[i].getUnion (areas[j]);
                const auto apart = pixels (areas[i]) + pixels (areas[j]);

                // Two 100 x 100 areas 10 apart add 1000 pixels to their 20000, within the 2048
                // allowed, and join; 30 apart they add 3000 and stay separate.
                if (pixels (both) - apart <= std::max ((long long) areaCost, apart / 10))
                {
                    areas[i] = both;
                    areas.erase (areas.begin() + (long) j);
                    joined = true;
                    j = i; // the grown area may now join one it passed
                }
            }
        }
    }
}
