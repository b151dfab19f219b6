#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <initializer_list>
#include <vector>

/**
    Repaints a view for a new frame of the signal.

    Between two frames only part of a view moves with the signal (a plot,
    bars, readings); the rest (its panel, scales and labels) changes with
    its settings, the palette and its size. A frame repaints the whole view
    when anything of that kind may have changed since the last frame, and
    otherwise only the live areas, which spares the window clearing, copying
    and sending the pixels that stay as they are.

    The look compared from frame to frame holds the palette, the flat
    colour, the colour ramp, the view's size, every parameter of the
    processor, and whatever else the view adds with `with`.

    Message thread only.
*/
class LiveRepaint
{
public:
    /** Starts this frame's look of a view driven by a processor. */
    LiveRepaint& look (const juce::Component& view, const juce::AudioProcessor& processor);

    /** Adds a value of the view's own to this frame's look. */
    LiveRepaint& with (double value);

    /**
        Repaints the whole view when this frame's look differs from the last
        one's, otherwise only the live areas (in the view's coordinates).
    */
    void repaint (juce::Component& view, std::initializer_list<juce::Rectangle<int>> live) { repaint (view, live.begin(), live.end()); }
    void repaint (juce::Component& view, const std::vector<juce::Rectangle<int>>& live) { repaint (view, live.data(), live.data() + live.size()); }

    /** What the last frame repainted, in the view's coordinates. */
    juce::RectangleList<int> lastRepainted() const;

    /**
        Joins areas that are cheaper to repaint as one: every area the window
        repaints costs besides its pixels (it is cleared, sent to the display
        and acknowledged on its own), about as much as areaCost pixels. Two
        areas become the rectangle around both when that adds fewer pixels
        than areaCost or a tenth of their own, until no two do.
    */
    static void join (std::vector<juce::Rectangle<int>>& areas);
    static constexpr int areaCost = 2048;

private:
    void repaint (juce::Component& view, const juce::Rectangle<int>* first, const juce::Rectangle<int>* end);

    std::vector<double> current, last;
    std::vector<juce::Rectangle<int>> areas;
};
