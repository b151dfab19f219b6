#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "AnalogKit.h"
#include "Contrast.h"
#include "Fonts.h"
#include "StyleKit.h"
#include "Theme.h"

#include <algorithm>

/**
    Dresses JUCE's widgets in the current theme: maps the Theme colours onto
    JUCE colour ids and draws buttons, combo boxes, linear sliders (as bars,
    or faders in the analog look), knobs and call-out boxes.
*/
class VarnelLookAndFeel : public juce::LookAndFeel_V4
{
public:
    VarnelLookAndFeel() { applyTheme(); }

    ~VarnelLookAndFeel() override = default;

    /** The property of a toggle button that, set true while the button is
        on, draws it as on but waiting: what it switched on has nothing yet.
        Such a button keeps the dark body of an off one inside a dashed
        outline, with its label in the colour of the on state's outline. */
    static constexpr const char* waitingProperty = "waiting";

    /** Copies the current Theme colours into the colour ids; call after each palette change. */
    void applyTheme()
    {
        using namespace juce;

        setColour (ResizableWindow::backgroundColourId, Theme::background);
        setColour (ComboBox::textColourId, Theme::text);
        setColour (ComboBox::backgroundColourId, Colours::transparentBlack);
        setColour (ComboBox::arrowColourId, Theme::accent);
        setColour (PopupMenu::backgroundColourId, Theme::panel);
        setColour (PopupMenu::textColourId, Theme::text);
        setColour (PopupMenu::highlightedBackgroundColourId, Theme::accent);
        setColour (PopupMenu::highlightedTextColourId, Theme::background);
        setColour (Label::textColourId, Theme::text);
        setColour (TextButton::textColourOffId, Theme::text);
        setColour (TextButton::textColourOnId, Theme::background);
        setColour (TextButton::buttonColourId, Theme::panel);
        setColour (TextButton::buttonOnColourId, Theme::accent);
        setColour (TextEditor::textColourId, Theme::text);
        setColour (TextEditor::backgroundColourId, Colours::transparentBlack);
        setColour (AlertWindow::backgroundColourId, Theme::panel);
        setColour (AlertWindow::textColourId, Theme::text);
        setColour (TooltipWindow::backgroundColourId, Theme::panel.brighter (0.05f));
        setColour (TooltipWindow::textColourId, Theme::text);
        setColour (TooltipWindow::outlineColourId, Theme::panelEdge);
    }

    /** The slot of an analog fader in its bounds (never of negative size). */
    static juce::Rectangle<float> faderSlot (juce::Rectangle<float> bounds)
    {
        const auto sw = std::max (0.0f, bounds.getWidth() - 6.0f);
        const auto sh = std::max (0.28f * bounds.getHeight(), 3.0f);
        return juce::Rectangle<float> (sw, sh).withCentre (bounds.getCentre());
    }

    /** The cap of an analog fader whose value sits at x = position; it stays 1 pixel inside the bounds. */
    static juce::Rectangle<float> faderCap (juce::Rectangle<float> bounds, float position)
    {
        const auto x = bounds.getX(), w = bounds.getWidth(), h = bounds.getHeight();
        const auto cw = juce::jlimit (8.0f, 12.0f, 0.55f * h);
        const auto cx = std::max (x + 1.0f, std::min (position - cw / 2.0f, x + w - cw - 1.0f));
        return {cx, bounds.getY() + 1.5f, cw, std::max (0.0f, h - 3.0f)};
    }

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override
    {
        const auto w = (float) button.getWidth(), h = (float) button.getHeight();
        const juce::Rectangle<float> area {0.7f, 0.7f, std::max (0.0f, w - 1.4f), std::max (0.0f, h - 1.4f)};
        const bool left = !button.isConnectedOnLeft(), right = !button.isConnectedOnRight();

        juce::Path shape;
        shape.addRoundedRectangle (area.getX(), area.getY(), area.getWidth(), area.getHeight(), 4.5f, 4.5f,
                                   left, right, left, right);

        const bool waiting = isWaiting (button);
        const bool on = button.getToggleState() && !waiting;
        auto colour = on ? backgroundColour : Theme::panel.darker (0.28f);

        if (shouldDrawButtonAsHighlighted)
            colour = colour.brighter (on ? 0.06f : 0.12f);

        if (shouldDrawButtonAsDown)
            colour = colour.brighter (0.05f);

        g.setColour (colour);
        g.fillPath (shape);

        if (on)
        {
            g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 36), 0.7f, 0.7f,
                                                     juce::Colours::white.withAlpha ((juce::uint8) 0), 0.7f, 0.7f + 0.5f * area.getHeight(), false));
            g.fillPath (shape);
        }

        if (waiting)
        {
            const float dashes[] {4.0f, 3.0f};
            juce::Path dashed;
            juce::PathStrokeType (1.3f).createDashedStroke (dashed, shape, dashes, 2);
            g.setColour (waitingInk (button));
            g.fillPath (dashed);
            return;
        }

        g.setColour (on ? backgroundColour.brighter (0.35f) : Theme::gridBright.brighter (0.1f));
        g.strokePath (shape, juce::PathStrokeType (on ? 1.3f : 1.0f));
    }

    /** JUCE's placement of a text button's label, in the ink of its state:
        a waiting button's in the colour of the on state, which its dark body
        shows. */
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool) override
    {
        using juce::TextButton;

        const auto font = getTextButtonFont (button, button.getHeight());
        const auto ink = isWaiting (button) ? waitingInk (button)
                                            : button.findColour (button.getToggleState() ? TextButton::textColourOnId : TextButton::textColourOffId);
        g.setFont (font);
        g.setColour (ink.withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

        const int yIndent = std::min (4, button.proportionOfHeight (0.3f));
        const int cornerSize = std::min (button.getHeight(), button.getWidth()) / 2;
        const int fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
        const int leftIndent = std::min (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
        const int rightIndent = std::min (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
        const int textWidth = button.getWidth() - leftIndent - rightIndent;

        if (textWidth > 0)
            g.drawFittedText (button.getButtonText(), leftIndent, yIndent, textWidth, button.getHeight() - yIndent * 2,
                              juce::Justification::centred, 2);
    }

    void drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox&) override
    {
        const auto w = (float) width, h = (float) height;

        g.setColour (Theme::rampStyle == 3 ? juce::Colour (0xff1c1e21) : Theme::background.brighter (0.04f));
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);

        g.setColour (Theme::panelEdge);
        g.drawRoundedRectangle (0.5f, 0.5f, std::max (0.0f, w - 1.0f), std::max (0.0f, h - 1.0f), 4.0f, 1.0f);

        juce::Path arrow;
        arrow.addTriangle (w - 16.0f, h / 2.0f - 2.5f, w - 8.0f, h / 2.0f - 2.5f, w - 12.0f, h / 2.0f + 3.0f);
        g.setColour (Theme::accent);
        g.fillPath (arrow);
    }

    juce::Font getComboBoxFont (juce::ComboBox&) override { return Fonts::sans (13.0f); }

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float, float,
                           const juce::Slider::SliderStyle, juce::Slider& slider) override
    {
        const juce::Rectangle<float> bounds {(float) x, (float) y, (float) width, (float) height};
        const juce::Rectangle<int> area {x, y, width, height};
        const auto value = slider.getTextFromValue (slider.getValue());

        if (Theme::rampStyle >= 3)
        {
            drawFader (g, bounds, sliderPos);
            drawValue (g, value, area, area, Theme::text);
            return;
        }

        drawBar (g, bounds, sliderPos);

        // The value is drawn in two inks split where the bar ends: the text colour
        // over the dark trough, and over the bar whichever ink reads on its colours.
        // The pixel column the end falls in goes to the side that covers most of it.
        const int barEnd = x + juce::roundToInt (valueBarWidth (bounds, sliderPos));
        drawValue (g, value, area, area.withRight (barEnd), valueBarInk (bounds, sliderPos));
        drawValue (g, value, area, area.withLeft (barEnd), Theme::text);
    }

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override
    {
        const bool bipolar = slider.getProperties().getWithDefault ("bipolar", false);
        const auto r = StyleKit::rotaryFor ((float) x, (float) y, (float) width, (float) height, sliderPosProportional,
                                            rotaryStartAngle, rotaryEndAngle, bipolar);
        const auto look = juce::jlimit (0, 3, Theme::rampStyle);

        if (look == 3)
            AnalogKit::drawKnob (g, r);
        else
            StyleKit::drawKnobDigital (g, r, StyleKit::inkFor (look, r));
    }

    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics& g, const juce::Path& path, juce::Image&) override
    {
        g.setColour (Theme::panel.withAlpha ((juce::uint8) 230));
        g.fillPath (path);
        g.setColour (Theme::panelEdge.brighter (0.18f));
        g.strokePath (path, juce::PathStrokeType (1.2f));
    }

private:
    /** Whether a button is on but waiting (see waitingProperty). */
    static bool isWaiting (const juce::Button& button)
    {
        return button.getToggleState() && (bool) button.getProperties().getWithDefault (waitingProperty, false);
    }

    /** The outline and label colour of a waiting button: that of an on button's outline. */
    static juce::Colour waitingInk (const juce::Button& button)
    {
        return button.findColour (juce::TextButton::buttonOnColourId).brighter (0.35f);
    }

    /** The value's text in one ink, centred in the slider's area and drawn only inside clip. */
    static void drawValue (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                           juce::Rectangle<int> clip, juce::Colour ink)
    {
        if (clip.isEmpty())
            return;

        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (clip);
        g.setColour (ink);
        g.setFont (Fonts::sans (12.5f));
        g.drawText (text, area, juce::Justification::centred, true);
    }

    /** The trough of a digital slider. */
    static juce::Colour troughColour() { return Theme::background.brighter (0.04f); }

    /** The width of a digital slider's value bar: 0 (no bar) until the value is past the first pixel. */
    static float valueBarWidth (juce::Rectangle<float> bounds, float position)
    {
        const auto f = juce::jlimit (0.0f, std::max (0.0f, bounds.getWidth()), position - bounds.getX());
        return f > 1.0f ? f : 0.0f;
    }

    /** The colours of a digital slider's value bar by look, spread across the whole slider. */
    static juce::ColourGradient valueBarFill (juce::Rectangle<float> bounds, int look)
    {
        const auto x = bounds.getX(), y = bounds.getY(), right = bounds.getRight();

        if (look == 2)
            return {Theme::textDim, x, y, Theme::text.brighter (0.55f), right, y, false};
        if (look == 1)
            return {Theme::accent, x, y, Theme::accent2, right, y, false};

        const auto flat = Theme::accent.withAlpha ((juce::uint8) 217);
        return {flat, x, y, flat, right, y, false};
    }

    /** The theme's text or background colour, whichever reads better over the value bar from its start to its end. */
    static juce::Colour valueBarInk (juce::Rectangle<float> bounds, float position)
    {
        const auto fill = valueBarFill (bounds, juce::jlimit (0, 3, Theme::rampStyle));
        const auto end = bounds.getWidth() > 0.0f ? (double) (valueBarWidth (bounds, position) / bounds.getWidth()) : 0.0;
        const auto barAt = [&] (double proportion)
        { return troughColour().overlaidWith (fill.getColourAtPosition (proportion)); };

        return Contrast::betterInk (Theme::text, Theme::background, {barAt (0.0), barAt (end)});
    }

    /** A digital slider: a trough with a value bar in the look's colours. */
    static void drawBar (juce::Graphics& g, juce::Rectangle<float> bounds, float position)
    {
        const auto x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
        const auto look = juce::jlimit (0, 3, Theme::rampStyle);

        g.setColour (troughColour());
        g.fillRoundedRectangle (bounds, 4.0f);

        const auto f = valueBarWidth (bounds, position);

        if (f > 0.0f)
        {
            g.setGradientFill (valueBarFill (bounds, look));
            g.fillRoundedRectangle ({x, y, f, h}, 4.0f);

            if (look == 1)
            {
                g.setColour (Theme::glowBright.withAlpha ((juce::uint8) 89));
                g.fillRect (x + f - 1.5f, y, 1.5f, h);
            }
            else if (look == 0)
            {
                g.setColour (Theme::accent.brighter (0.3f));
                g.fillRect (x + f - 1.5f, y + 1.0f, 1.5f, std::max (0.0f, h - 2.0f));
            }
        }

        if (look == 1 || look == 2)
        {
            const int parts = look == 2 ? 4 : 8;
            g.setColour (Theme::gridBright.withAlpha ((juce::uint8) (look == 2 ? 140 : 128)));

            for (int i = 1; i < parts; ++i)
                g.fillRect (x + (float) i * w / (float) parts, y + h - 4.0f, 1.0f, 3.0f);
        }

        g.setColour (Theme::panelEdge);
        g.drawRoundedRectangle ({x + 0.5f, y + 0.5f, std::max (0.0f, w - 1.0f), std::max (0.0f, h - 1.0f)}, 4.0f, 1.0f);
    }

    /** An analog fader: a dark body with a slot, scale marks and a metal cap. */
    static void drawFader (juce::Graphics& g, juce::Rectangle<float> bounds, float position)
    {
        namespace Colours = juce::Colours;
        using juce::uint8;

        const auto x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();

        g.setColour (Theme::background.darker (0.25f));
        g.fillRoundedRectangle (bounds, 4.0f);

        const auto slot = faderSlot (bounds);
        g.setColour (Theme::background.darker (0.5f));
        g.fillRoundedRectangle (slot, 2.0f);
        g.setColour (Colours::black.withAlpha ((uint8) 89));
        g.fillRect (slot.withHeight (1.0f));
        g.setColour (Colours::white.withAlpha ((uint8) 15));
        g.fillRect (slot.withY (slot.getBottom() - 1.0f).withHeight (1.0f));
        g.setColour (Theme::grid);
        g.fillRect (slot.withY (slot.getCentreY() - 0.5f).withHeight (1.0f));

        g.setColour (Theme::textDim.withAlpha ((uint8) 140));
        for (int i = 1; i <= 9; ++i)
            g.fillRect (x + (float) i * w / 10.0f, y + h - 4.0f, 1.0f, 3.0f);

        const auto cap = faderCap (bounds, position);
        const auto cx = cap.getX(), cy = cap.getY(), cw = cap.getWidth(), ch = cap.getHeight();

        g.setGradientFill (juce::ColourGradient (Theme::gridBright.brighter (0.55f), cx, cy,
                                                 Theme::gridBright.darker (0.15f), cx, cy + ch, false));
        g.fillRoundedRectangle (cap, 2.0f);

        g.setColour (Theme::background.darker (0.6f));
        g.drawRoundedRectangle ({cx + 0.4f, cy + 0.4f, std::max (0.0f, cw - 0.8f), std::max (0.0f, ch - 0.8f)}, 2.0f, 1.0f);

        const auto gripHeight = std::max (0.0f, ch - 5.0f);
        g.setColour (Theme::background.darker (0.5f));
        g.fillRect (cx + cw / 2.0f - 0.6f, cy + 2.5f, 1.2f, gripHeight);
        g.setColour (Colours::white.withAlpha ((uint8) 46));
        g.fillRect (cx + cw / 2.0f + 0.8f, cy + 2.5f, 1.0f, gripHeight);

        g.setColour (Colours::white.withAlpha ((uint8) 64));
        g.fillRect (cx + 1.5f, cy + 1.0f, cw - 3.0f, 1.0f);
    }
};
