#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/**
    A text that is drawn at every paint but changes now and then, such as a
    reading, drawn as Graphics::drawText draws it but from a kept coverage:
    the text is laid out again only when it, the font, the box, the device
    scale or the colour's brightness (the renderer thickens light text)
    changes, and then each glyph's coverage comes from those kept for where
    it lands within a pixel, or is rasterised once. The coverage is blended
    in the colour with the renderer's own arithmetic, which gives the same
    pixels (where glyphs overlap, the stronger coverage counts).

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
    /** A glyph's coverage in a brightness, where it lands at a 256th of a pixel past a whole one. */
    struct Glyph
    {
        juce::juce_wchar character;
        int sub, level;
        juce::Rectangle<int> area;          // of its ink, from the whole pixel it lands at
        std::vector<juce::uint16> coverage; // of area; 0 ... 256 as PixelARGB::blend takes it
    };

    /** Lays out the text and gathers its glyphs' coverage for a device scale and brightness. */
    void rasterise (float scale, juce::uint8 level, bool newFont);
    const Glyph* findGlyph (juce::juce_wchar character, int sub) const noexcept;
    const Glyph& rasteriseGlyph (const juce::PositionedGlyph&, const juce::AffineTransform& toMask, juce::Rectangle<int> area, juce::Point<int> anchor, int sub);

    juce::String text;
    juce::Font font;
    juce::Rectangle<float> box;
    juce::Justification justification {juce::Justification::left};
    float scale = 0.0f;
    int level = -1; // the grey of the colour's brightness it was rasterised in

    std::vector<Glyph> glyphs;          // the glyphs met so far in this font and scale
    juce::Image mask;                   // where a glyph is rasterised
    std::vector<juce::uint16> composed; // the text's coverage over the box and its margins
    juce::Point<int> origin;            // of that, in device pixels relative to the mapped origin
    juce::Rectangle<int> inked;         // the glyphs' ink there, from origin
    std::vector<juce::uint16> coverage; // inked's rows
};
