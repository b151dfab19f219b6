#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The on/off control of a settings row: a pill switch in the digital looks
    and a toggle lever with an indicator lamp in the Vintage look. It shows
    the button's toggle state; its creator makes it toggle on click.
*/
class ToggleSwitch : public juce::Button
{
public:
    ToggleSwitch();
    ~ToggleSwitch() override;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** The switch box in a cell of the given size: at most 34 x 18, centred. */
    static juce::Rectangle<float> boxFor (float width, float height) noexcept;

private:
    void paintPill (juce::Graphics&, juce::Rectangle<float> box, bool on, bool highlighted);
    void paintLever (juce::Graphics&, juce::Rectangle<float> box, bool on, bool highlighted);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToggleSwitch)
};
