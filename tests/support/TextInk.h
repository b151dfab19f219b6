#pragma once

#include "ColourProbes.h"

#include <algorithm>
#include <vector>

/**
    Finds drawn text in a picture: the rows or columns of an area that hold
    ink, told from the plain panel behind by a reference pixel of the same row
    that no text reaches. Neighbouring inked rows (or columns) form one run,
    so two texts drawn over each other make one run taller (or wider) than
    either text.
*/
namespace textink
{
/** The runs of the area's rows (across) or columns (!across) with ink, the panel being the pixel at plainX in each row. */
inline std::vector<juce::Range<int>> runs (const juce::Image& image, juce::Rectangle<int> area, int plainX, bool across, int tolerance = 40)
{
    const auto hasInk = [&] (int i)
    {
        for (int j = 0; j < (across ? area.getWidth() : area.getHeight()); ++j)
        {
            const int x = across ? area.getX() + j : i, y = across ? i : area.getY() + j;
            if (colourprobes::channelDistance (image.getPixelAt (x, y), image.getPixelAt (plainX, y)) > tolerance)
                return true;
        }
        return false;
    };

    std::vector<juce::Range<int>> found;
    const int first = across ? area.getY() : area.getX(), end = across ? area.getBottom() : area.getRight();
    for (int i = first; i < end; ++i)
        if (hasInk (i))
        {
            if (!found.empty() && found.back().getEnd() == i)
                found.back().setEnd (i + 1);
            else
                found.emplace_back (i, i + 1);
        }

    return found;
}

/** The inked rows of an area, run by run. */
inline std::vector<juce::Range<int>> rowRuns (const juce::Image& image, juce::Rectangle<int> area, int plainX, int tolerance = 40)
{
    return runs (image, area, plainX, true, tolerance);
}

/** The inked columns of an area, run by run. */
inline std::vector<juce::Range<int>> columnRuns (const juce::Image& image, juce::Rectangle<int> area, int plainX, int tolerance = 40)
{
    return runs (image, area, plainX, false, tolerance);
}
} // namespace textink
