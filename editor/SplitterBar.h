#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    The draggable divider between two panes. It reports how far the pointer
    moved along its drag axis, in screen pixels, and leaves the layout to its
    owner; because the distances come from screen positions, the bar moving
    under the pointer does not feed back into them.
*/
class SplitterBar : public juce::Component
{
public:
    enum class Dir
    {
        horizontal = 0, // a bar between panes stacked vertically, dragged up and down
        vertical = 1    // a bar between panes side by side, dragged left and right
    };

    explicit SplitterBar (Dir direction);
    ~SplitterBar() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    std::function<void (int)> onDrag;
    Dir dir;
    int lastPos = 0;

private:
    int coordinate (const juce::MouseEvent&) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SplitterBar)
};
