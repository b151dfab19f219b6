/*
 * Shows one settings page at a time under a strip of tab buttons. The constructor and every tab
 * click go through showTab, which marks the tab, builds its page, replaces the old one and fits
 * this component to it. resized then places the buttons and the page using the two static geometry
 * functions.
 */
#include "SettingsTabs.h"

#include <algorithm>

SettingsTabs::SettingsTabs (const juce::StringArray& names, std::vector<PageFactory> pageFactories, int initialTab) :
    factories (std::move (pageFactories))
{
    const int n = names.size();

    for (int i = 0; i < n; ++i)
    {
        auto* tab = tabs.add (new juce::TextButton (names[i]));
        tab->setClickingTogglesState (true);
        tab->setRadioGroupId (radioGroup);

        // Neighbouring tabs are drawn joined; the outer edges of the first and last stay free, and
        // a lone tab has no joined edge.
        int edges = 0;
        if (i > 0)
            edges |= juce::Button::ConnectedOnLeft;
        if (i < n - 1)
            edges |= juce::Button::ConnectedOnRight;

        tab->setConnectedEdges (edges);
        tab->onClick = [this, i]
        { showTab (i); };
        addAndMakeVisible (tab);
    }

    showTab (initialTab);
}

SettingsTabs::~SettingsTabs() = default;

void SettingsTabs::showTab (int index)
{
    current = juce::jlimit (0, std::max (0, (int) factories.size() - 1), index);

    // A notified change would run onClick and re-enter showTab.
    for (int i = 0; i < tabs.size(); ++i)
        tabs[i]->setToggleState (i == current, juce::dontSendNotification);

    // The new page is built while the old one still exists.
    auto newPage = factories[(size_t) current]();
    page = std::move (newPage);
    addAndMakeVisible (*page);

    setBounds (getX(), getY(), std::max (minWidth, page->getWidth()), page->getHeight() + stripHeight);
    // setBounds calls resized only when the size changes, so a new page as large as the old one
    // would otherwise not be positioned.
    resized();
}

std::vector<juce::Rectangle<int>> SettingsTabs::tabBounds (int width, int height, int count)
{
    std::vector<juce::Rectangle<int>> bounds;
    const int available = width > 16 ? width - 16 : 0;
    const int strip = std::max (0, std::min (height, stripHeight) - 10);
    int x = 8, remaining = available;

    for (int i = 0; i < count; ++i)
    {
        // The last tab takes what the division leaves over: a width of 320 with three tabs gives
        // 101, 101 and 102.
        int w = i < count - 1 ? available / std::max (1, count) : remaining;
        w = std::min (w, remaining);
        bounds.emplace_back (x, 5, w, strip);
        x += w;
        remaining -= w;
    }

    return bounds;
}

juce::Point<int> SettingsTabs::pagePosition (int width, int pageWidth) noexcept
{
    // A page of 272 in a width of 320 starts at x = 24; one wider than the component starts at 0.
    return {std::max (0, (width - pageWidth) / 2), stripHeight};
}

void SettingsTabs::resized()
{
    const auto bounds = tabBounds (getWidth(), getHeight(), tabs.size());

    for (int i = 0; i < tabs.size(); ++i)
        tabs[i]->setBounds (bounds[(size_t) i]);

    if (page != nullptr)
        page->setTopLeftPosition (pagePosition (getWidth(), page->getWidth()));
}
