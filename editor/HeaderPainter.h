#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    What the editor paints itself, behind its children: the window
    background in the current look, the compact strip's grip, in the full
    layout the header's logo, title, byline and the headphones glyph beside
    the channel selector, and the slim header of a single-view window. Colours come from the Theme globals.
*/
namespace HeaderPainter
{
/** Width of the full header's logo slot in a window w wide. */
int logoWidth (int w) noexcept;

/** The whole window's background: grain under a faint light-to-dark wash in
    the Vintage look, a vertical gradient of the theme background otherwise. */
void paintBackground (juce::Graphics&, int w, int h);

/** Leaves the inside of a view's panel (Theme::drawPanel over the view's
    whole bounds) out of the clip. The panel is opaque but for its corners,
    rounded by 8, and its outermost pixels, which its anti-aliased outline
    may leave a little translucent: the window's background still shows
    there, panelMargin pixels in from each side and panelCornerSize from
    each corner. */
void excludePanelInterior (juce::Graphics&, juce::Rectangle<int> panelBounds);
constexpr int panelMargin = 1, panelCornerSize = 8;

/** Five dots down the middle of the compact strip's grip. */
void paintGrip (juce::Graphics&, juce::Rectangle<int> gripArea);

/** The logo scaled into its slot of a w x h window (drawn unscaled when its bounds are empty). */
void paintLogo (juce::Graphics&, const juce::Drawable& logo, int w, int h);

/** The logo fitted into an area, centred (drawn unscaled when its bounds are empty). */
void paintLogoInto (juce::Graphics&, const juce::Drawable& logo, juce::Rectangle<float> area);

/** The slim header of a single-view window: the logo (when there is one),
    "VARNEL" and the edition's title after it in the accent colour. */
void paintSingleViewHeader (juce::Graphics&, const juce::Drawable* logo, int w, int h, const juce::String& title);

/** "VARNEL" beside the logo and "by Morvel Media" ending under it. */
void paintTitle (juce::Graphics&, int w, int h);

/** A headphones glyph 24 pixels left of the channel selector's bounds,
    moved right just clear of x = clearOf (the right edge of the control
    before it) where that control would cover an ear cup. */
void paintHeadphones (juce::Graphics&, juce::Rectangle<int> channelBounds, int clearOf = 0);
} // namespace HeaderPainter
