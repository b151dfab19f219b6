#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace testmouse
{
/** A plain left-button mouse event at a position in the component's own coordinates. */
inline juce::MouseEvent at (juce::Component& component, juce::Point<float> position)
{
    const auto now = juce::Time::getCurrentTime();
    return {juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys::leftButtonModifier,
            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
            &component, &component, now, position, now, 1, false};
}
} // namespace testmouse
