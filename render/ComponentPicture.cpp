/*
 * Repaints only the parts of an image missing from validArea, then draws the whole image;
 * invalidating just shrinks validArea, so the redrawing waits for the next paint.
 */
#include "ComponentPicture.h"

#include "FastPaint.h"

ComponentPicture::ComponentPicture (juce::Component& c) noexcept :
    owner (c)
{
}

void ComponentPicture::paint (juce::Graphics& g)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto bounds = owner.getLocalBounds();
    const auto imageBounds = bounds * scale;

    if (image.isNull() || image.getBounds() != imageBounds)
    {
        image = juce::Image (owner.isOpaque() ? juce::Image::RGB : juce::Image::ARGB, std::max (1, imageBounds.getWidth()), std::max (1, imageBounds.getHeight()), !owner.isOpaque());
        validArea.clear();
    }

    if (!validArea.containsRectangle (bounds))
    {
        juce::Graphics picture (image);
        auto& context = picture.getInternalContext();
        context.addTransform (juce::AffineTransform::scale (scale));

        // Clips out what is still valid, in logical coordinates because the scale is already on
        // the context.
        for (const auto& valid : validArea)
            context.excludeClipRectangle (valid);

        if (!owner.isOpaque())
        {
            // Replaces pixels instead of blending: transparent black blended over the old picture
            // would leave it showing.
            context.setFill (juce::Colours::transparentBlack);
            context.fillRect (bounds, true);
            context.setFill (juce::Colours::black);
        }

        // Passing true leaves out the component's own alpha, which is applied once when the image
        // is drawn below.
        owner.paintEntireComponent (picture, true);
    }

    validArea = bounds;

    g.setColour (juce::Colours::black.withAlpha (owner.getAlpha()));
    // Undoes the scale: 100 logical pixels at scale 2 make 200 image pixels, drawn at 0.5.
    FastPaint::drawImage (g, image, juce::AffineTransform::scale ((float) bounds.getWidth() / (float) imageBounds.getWidth(), (float) bounds.getHeight() / (float) imageBounds.getHeight()));
}

bool ComponentPicture::invalidateAll()
{
    validArea.clear();
    return true;
}

bool ComponentPicture::invalidate (const juce::Rectangle<int>& area)
{
    validArea.subtract (area);
    return true;
}

void ComponentPicture::releaseResources()
{
    // validArea can stay as it is, since a null image makes the next paint clear it.
    image = {};
}
