#pragma once

#include "../style/Theme.h"
#include "LayerCache.h"

/**
    A view's panel, as Theme::drawPanel draws it, kept as a picture: redrawn
    when the size, the device scale, the title or the palette
    (Theme::generation) changes, and otherwise copied, which costs a fraction
    of drawing the gradients, grain and screws again.

    Each view holds one for its own panel, so there is one picture per view.
    Message thread only.
*/
class PanelCache
{
public:
    /** Draws the panel of width x height at the origin of g with this title (which may be empty). */
    void draw (juce::Graphics& g, int width, int height, const juce::String& title)
    {
        if (title != drawnTitle)
        {
            drawnTitle = title;
            ++titleChanges;
        }

        layer.paint (g, width, height, {(double) Theme::generation, (double) titleChanges},
                     [width, height, &title] (juce::Graphics& panel)
                     { Theme::drawPanel (panel, {0.0f, 0.0f, (float) width, (float) height}, title); });
    }

private:
    LayerCache layer;
    juce::String drawnTitle;
    int titleChanges = 0;
};
