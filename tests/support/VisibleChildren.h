#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** A component's visible children, without the tooltip window and the resize
    corner that JUCE adds beside the component's own. */
inline std::vector<juce::Component*> visibleChildren (const juce::Component& parent)
{
    std::vector<juce::Component*> visible;

    for (auto* child : parent.getChildren())
        if (child->isVisible() && dynamic_cast<juce::TooltipWindow*> (child) == nullptr && dynamic_cast<juce::ResizableCornerComponent*> (child) == nullptr)
            visible.push_back (child);

    return visible;
}
