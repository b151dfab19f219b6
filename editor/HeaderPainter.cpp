/*
 * Paints the window background and the header graphics straight into the Graphics it is given,
 * keeping no state of its own. The logo and title functions take their sizes from logoWidth and
 * the EditorLayout header heights, which keeps them side by side at each window size.
 * excludePanelInterior draws nothing but narrows the clip, so it has an effect only on painting
 * that comes after it.
 */
#include "HeaderPainter.h"

#include "EditorLayout.h"
#include "../style/Fonts.h"
#include "../style/PanelFinish.h"
#include "../style/Theme.h"

#include <algorithm>

namespace HeaderPainter
{
int logoWidth (int w) noexcept
{
    return std::min (w, 72);
}

void paintBackground (juce::Graphics& g, int w, int h)
{
    if (Theme::rampStyle == 3)
    {
        const auto base = Theme::background.darker (0.12f);
        g.fillAll (base);
        g.drawImageAt (PanelFinish::grainFor (w, h, base), 0, 0);
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 10), 0.0f, 0.0f,
                                                 juce::Colours::black.withAlpha ((juce::uint8) 20), 0.0f, (float) h, false));
    }
    else
    {
        g.setGradientFill (juce::ColourGradient (Theme::background.brighter (0.03f), 0.0f, 0.0f,
                                                 Theme::background.darker (0.25f), 0.0f, (float) h, false));
    }

    // Fills with the gradient set in either branch above; in the first it is nearly transparent,
    // so the grain stays visible.
    g.fillAll();
}

void excludePanelInterior (juce::Graphics& g, juce::Rectangle<int> panelBounds)
{
    // At 16 pixels or less in either direction the corners leave no inside to cut out, so the clip
    // stays as it is.
    if (panelBounds.getWidth() <= 2 * panelCornerSize || panelBounds.getHeight() <= 2 * panelCornerSize)
        return;

    // The two rectangles overlap as a cross. For a 100 x 60 panel they measure 84 x 58 and 98 x
    // 44, leaving the one-pixel edge and the corner squares to be painted.
    g.excludeClipRegion (panelBounds.reduced (panelCornerSize, panelMargin));
    g.excludeClipRegion (panelBounds.reduced (panelMargin, panelCornerSize));
}

void paintGrip (juce::Graphics& g, juce::Rectangle<int> gripArea)
{
    g.setColour (Theme::textDim.withAlpha ((juce::uint8) 0xb2));
    const int cx = gripArea.getX() + gripArea.getWidth() / 2;
    const int cy = gripArea.getY() + gripArea.getHeight() / 2;

    // Centres lie at -16, -8, 0, 8 and 16 pixels from the middle.
    for (int k = -2; k <= 2; ++k)
        g.fillEllipse ((float) cx - 1.5f, (float) (cy + 8 * k) - 1.5f, 3.0f, 3.0f);
}

void paintLogoInto (juce::Graphics& g, const juce::Drawable& logo, juce::Rectangle<float> area)
{
    const auto b = logo.getDrawableBounds();

    // Empty bounds would make the scale below divide by zero.
    if (b.getWidth() <= 0.0f || b.getHeight() <= 0.0f)
    {
        logo.draw (g, 1.0f);
        return;
    }

    // The smaller ratio keeps the proportions: 200 x 100 bounds in a 48 x 48 area give 0.24, a
    // height of 24 and 12 pixels free above and below. Subtracting s times the bounds' origin
    // cancels an offset inside the drawing.
    const auto s = std::min (area.getWidth() / b.getWidth(), area.getHeight() / b.getHeight());
    logo.draw (g, 1.0f,
               juce::AffineTransform::scale (s).translated (area.getX() + (area.getWidth() - b.getWidth() * s) / 2.0f - s * b.getX(),
                                                            area.getY() + (area.getHeight() - b.getHeight() * s) / 2.0f - s * b.getY()));
}

void paintLogo (juce::Graphics& g, const juce::Drawable& logo, int w, int h)
{
    paintLogoInto (g, logo, {12.0f, 8.0f, (float) std::max (logoWidth (w) - 24, 0), (float) std::max (EditorLayout::headerHeight (h) - 16, 0)});
}

void paintTitle (juce::Graphics& g, int w, int h)
{
    const int hh = EditorLayout::headerHeight (h), lw = logoWidth (w);

    const auto titleFont = Fonts::sans (30.0f, true);
    g.setFont (titleFont);
    g.setColour (juce::Colours::white);
    g.drawText ("VARNEL", juce::Rectangle<float> {(float) lw, 0.0f, 170.0f, (float) hh}, juce::Justification::centredLeft, true);
    // The measured word width, not the 170-pixel box, sets the byline's right edge, so both end
    // together.
    const auto tw = titleFont.getStringWidthFloat ("VARNEL");

    g.setColour (Theme::textDim);
    g.setFont (Fonts::sans (11.0f));
    g.drawText ("by Morvel Media", juce::Rectangle<float> {(float) lw, (float) (hh / 2 + 6), tw, 14.0f},
                juce::Justification::bottomRight, true);
}

void paintSingleViewHeader (juce::Graphics& g, const juce::Drawable* logo, int w, int h, const juce::String& title)
{
    const int hh = EditorLayout::singleViewHeaderHeight (h), x0 = std::min (w, 44);

    if (logo != nullptr)
        paintLogoInto (g, *logo, {8.0f, 6.0f, (float) std::max (0, x0 - 16), (float) std::max (0, hh - 12)});

    const auto wordFont = Fonts::sans (20.0f, true);
    const auto nw = wordFont.getStringWidthFloat ("VARNEL");
    g.setColour (juce::Colours::white);
    g.setFont (wordFont);
    g.drawText ("VARNEL", juce::Rectangle<int> {x0, 0, 120, hh}, juce::Justification::centredLeft, true);

    g.setColour (Theme::accent);
    // The title starts 10 pixels after the measured word, so it follows the font's real width.
    g.setFont (Fonts::sans (11.0f, true));
    g.drawText (title, juce::Rectangle<int> {x0 + (int) nw + 10, 0, 160, hh}, juce::Justification::centredLeft, true);
}

// With the selector at x = 200 and clearOf = 170, the centre moves from 176 to 182, putting the
// left cup's edge at 172.
void paintHeadphones (juce::Graphics& g, juce::Rectangle<int> channelBounds, int clearOf)
{
    // The ear cups' outer edges lie 10 pixels either side of the centre.
    const auto cx = std::max ((float) channelBounds.getX() - 24.0f, (float) clearOf + 12.0f);
    const auto cy = (float) channelBounds.getY() + (float) channelBounds.getHeight() * 0.5f;
    g.setColour (Theme::textDim);

    juce::Path band;
    // Angles run clockwise from the top, so this is the upper half circle; its ends land inside
    // the two cups.
    band.addCentredArc (cx, cy + 2.0f, 7.5f, 7.5f, 0.0f, -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi, true);
    g.strokePath (band, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.fillRoundedRectangle (cx - 10.0f, cy + 0.5f, 4.0f, 7.0f, 2.0f);
    g.fillRoundedRectangle (cx + 6.0f, cy + 0.5f, 4.0f, 7.0f, 2.0f);
}
} // namespace HeaderPainter
