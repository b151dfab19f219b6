#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "../editions/Edition.h"

#include <memory>

/**
    The quick guide: a scrollable, read-only text that explains every view
    and control, shown in a call-out from the header's help button. A new
    guide is built for every click; the call-out owns it.
*/
class HelpPanel : public juce::Component
{
public:
    /** Sets up an empty, scrollable text in the current theme's text colour. */
    HelpPanel();
    ~HelpPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Appends a heading: bold 15.5, on a line of its own, after a blank line unless it comes first. */
    void head (const juce::String& text);

    /** Appends a paragraph in a plain 13 font. */
    void body (const juce::String& text);

    /** The whole guide for an edition's window, read-only and scrolled to its start, at the
        size it takes where the window has room (the editor fits it into smaller windows). */
    static std::unique_ptr<HelpPanel> createQuickGuide (Edition);

    juce::TextEditor editor;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpPanel)
};
