#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/**
    A text that is drawn at every paint but changes now and then, such as a
    reading, drawn as Graphics::drawText draws it but from a kept coverage of
    its glyphs: the glyphs are laid out and rasterised again only when the
    text, the font, the box, the device scale or the colour's brightness
    (the renderer thickens light text) changes. Otherwise the coverage is
    blended in the colour with the renderer's own arithmetic, which gives
    the same pixels.

    That needs JUCE's software renderer drawing into an ARGB image, mapping
    the origin to a whole device pixel with a plain scale, and a clip of
    rectangles; otherwise the text is drawn by the renderer.

    One per text shown. Message thread only.
*/
class TextStamp
{
public:
    /** Graphics::drawText (text, box, justification, true) in this font and colour. */
    void draw (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Colour colour, juce::Rectangle<float> box,
               juce::Justification justification);

private:
    /** Rasterises the text into the coverage for a device scale. */
    void rasterise (float scale, juce::uint8 level);

    juce::String text;
    juce::Font font;
    juce::Rectangle<float> box;
    juce::Justification justification {juce::Justification::left};
    float scale = 0.0f;
    int level = -1; // the grey of the colour's brightness it was rasterised in

    juce::Image mask;                   // the glyphs rasterised, at the top left; kept for the next change
    juce::Point<int> origin;            // of the coverage, in device pixels relative to the mapped origin
    juce::Rectangle<int> inked;         // the part of the coverage that is not zero, from origin
    std::vector<juce::uint16> coverage; // inked's rows; 0 ... 256 as PixelARGB::blend takes it
};
