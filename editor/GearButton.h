#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The header's settings button, drawn as a gear: a ring with eight teeth. */
class GearButton : public juce::Button
{
public:
    GearButton();
    ~GearButton() override;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GearButton)
};
