#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A component's picture of itself, as Component::setBufferedToImage keeps
    one: drawn again only where the component was repainted, and otherwise
    copied to each paint of whatever lies around it. The copy goes through
    FastPaint::drawImage, with the same pixels as the renderer gives.

    Give it to the component with setCachedComponentImage. Message thread only.
*/
class ComponentPicture : public juce::CachedComponentImage
{
public:
    explicit ComponentPicture (juce::Component& owner) noexcept;

    void paint (juce::Graphics&) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override;

private:
    juce::Component& owner;
    juce::Image image;
    juce::RectangleList<int> validArea;
};
