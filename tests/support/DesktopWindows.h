#pragma once

#include <juce_events/juce_events.h>

/**
    Lets a test put real windows on a display that runs no window manager
    (such as a bare virtual display).

    Without a window manager some window-manager atoms do not exist, and
    JUCE's queries of them raise X errors, which end the process unless
    JUCE's own tolerant X error handlers are installed; JUCE installs them
    only for a standalone application. This marks the test process as one.
    Call it before the first window is created.
*/
namespace desktopwindows
{
inline void allowWithoutWindowManager()
{
    if (juce::JUCEApplicationBase::createInstance == nullptr)
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase*
        { return nullptr; };
}
} // namespace desktopwindows
