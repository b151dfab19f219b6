#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "SettingsPanel.h"

#include <functional>
#include <memory>
#include <vector>

/**
    The content of the settings call-out: a strip of tab buttons over the page
    of the selected tab.

    Pages are not kept: each tab owns a factory, and its page is built afresh
    every time the tab is shown, so a page always reflects the state of the
    moment it was built. The component takes its size from the page.
*/
class SettingsTabs : public juce::Component
{
public:
    using PageFactory = std::function<std::unique_ptr<SettingsPanel>()>;

    /** Radio group of the tab buttons. */
    static constexpr int radioGroup = 7001;

    /** Height of the tab strip above the page. */
    static constexpr int stripHeight = 38;

    /** Narrowest width of the component. */
    static constexpr int minWidth = 320;

    /** One factory per name, in the same order; shows the initial tab. */
    SettingsTabs (const juce::StringArray& names, std::vector<PageFactory> pageFactories, int initialTab);
    ~SettingsTabs() override;

    /** Shows a tab (clamped to the existing ones), building its page anew. */
    void showTab (int index);

    void resized() override;

    int getCurrentTab() const noexcept { return current; }
    SettingsPanel* getPage() const noexcept { return page.get(); }
    juce::TextButton* getTab (int index) const noexcept { return tabs[index]; }

    /** Bounds of each of count tab buttons in a component of width x height. */
    static std::vector<juce::Rectangle<int>> tabBounds (int width, int height, int count);

    /** Top-left corner of a page of the given width in a component of the given width. */
    static juce::Point<int> pagePosition (int width, int pageWidth) noexcept;

private:
    juce::OwnedArray<juce::TextButton> tabs;
    std::vector<PageFactory> factories;
    std::unique_ptr<SettingsPanel> page;
    int current = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsTabs)
};
