#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    A pill-shaped selector of a few labelled segments with a sliding accent
    thumb, such as the header's channel selector.

    It holds no state of its own: a click reports the segment under the
    pointer through onChange, and the owner sets selected (the highlighted
    label) and position (the thumb, in segments, fractions in between) and
    repaints.
*/
class SegmentControl : public juce::Component,
                       public juce::SettableTooltipClient
{
public:
    SegmentControl() = default;
    ~SegmentControl() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** The segment index under x for a control width wide with count segments. */
    static int indexAt (float x, float width, int count) noexcept;

    std::function<void (int)> onChange;
    juce::StringArray items;
    int selected = 0;
    float position = 0.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SegmentControl)
};
