// Renders one sheet per theme with every piece of the visual style, so a
// person can look at them: panels, knobs, buttons, sliders, a combo box,
// lamps, screws and the colour maps. Usage: style-gallery <output folder>

#include "style/AnalogKit.h"
#include "style/Fonts.h"
#include "style/PanelFinish.h"
#include "style/Theme.h"
#include "style/VarnelLookAndFeel.h"
#include "views/ColorMap.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
// Draws samples of the style onto one 1200 x 1000 image per theme and saves each as a PNG. main
// walks the theme indexes; renderSheet applies that theme's palette, builds the look-and-feel and
// hands both it and one Graphics to the draw functions, each at a fixed y. Theme's colours are
// shared global state, so the palette has to be in place before anything is drawn. No window
// opens: most controls are painted by calling the look-and-feel directly with made-up states,
// which shows hover and pressed looks without a mouse.
const char* const themeNames[] {"RGB", "Neon", "Mono", "Vintage"};
// Indexed by the map number given to ColorMap::spectro, so a change of order here would put wrong
// names beside the rows.
const char* const mapNames[] {"Classic", "Magma", "Ice", "Fire", "Aurora", "Mono"};

// Leaves its colour and font set on g, so callers choose their own again before drawing. Text
// wider than w ends in an ellipsis.
void caption (juce::Graphics& g, const juce::String& text, float x, float y, float w = 200.0f)
{
    g.setColour (Theme::textDim);
    g.setFont (Fonts::mono (11.0f));
    g.drawText (text, juce::Rectangle<float> {x, y, w, 14.0f}, juce::Justification::topLeft, true);
}

void heading (juce::Graphics& g, const juce::String& text, float x, float y)
{
    g.setColour (Theme::text);
    g.setFont (Fonts::sans (15.0f, true));
    g.drawText (text, juce::Rectangle<float> {x, y, 600.0f, 20.0f}, juce::Justification::topLeft, true);
}

void drawPanels (juce::Graphics& g, float y)
{
    heading (g, "Panels", 20, y);
    Theme::drawPanel (g, {20, y + 24, 360, 200}, "Spectrum");
    Theme::drawPanel (g, {400, y + 24, 220, 200}, {});
    Theme::drawPanel (g, {640, y + 24, 90, 90}, "90 x 90");
    // An odd width beside the even 90 x 90. Its lower edge, 132 + 92 = 224, lines up with that of
    // the 200-high panels, 24 + 200.
    Theme::drawPanel (g, {640, y + 132, 91, 92}, "91 x 92");
    Theme::drawPanel (g, {750, y + 24, 200, 200}, "A title much too long for this panel");
    Theme::drawPanel (g, {970, y + 24, 210, 60}, "Low");
    caption (g, "untitled", 405, y + 230);
}

void drawKnobs (juce::Graphics& g, VarnelLookAndFeel& lookAndFeel, float y)
{
    heading (g, "Knobs: plain, then bipolar; 0, 0.25, 0.5, 0.75, 1", 20, y);

    // Never shown or given a value: it supplies the rotary angles and carries the "bipolar"
    // property, while the knob position goes to drawRotarySlider as an argument.
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    const auto angles = slider.getRotaryParameters();
    const float values[] {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};

    for (int row = 0; row < 2; ++row)
    {
        // One slider serves both rows, so the flag is set before each. The second row leaves it
        // true, which is why it is reset before the size samples.
        slider.getProperties().set ("bipolar", row == 1);
        for (int i = 0; i < 5; ++i)
        {
            // Both rows share one line on the sheet: plain knobs start at x = 20, bipolar ones at
            // 20 + 5 * 76 = 400. The last ends at 772, clear of the size samples from 790.
            const auto x = 20 + (row * 5 + i) * 76;
            lookAndFeel.drawRotarySlider (g, x, (int) y + 26, 68, 68, values[i], angles.startAngleRadians, angles.endAngleRadians, slider);
            caption (g, (row == 1 ? "bi " : "") + juce::String (values[i]), (float) x + 14, y + 96, 60);
        }
    }

    // Sizes: tiny, header-sized and large.
    slider.getProperties().set ("bipolar", false);
    lookAndFeel.drawRotarySlider (g, 790, (int) y + 50, 24, 24, 0.6f, angles.startAngleRadians, angles.endAngleRadians, slider);
    lookAndFeel.drawRotarySlider (g, 830, (int) y + 40, 44, 44, 0.6f, angles.startAngleRadians, angles.endAngleRadians, slider);
    lookAndFeel.drawRotarySlider (g, 890, (int) y + 20, 120, 120, 0.6f, angles.startAngleRadians, angles.endAngleRadians, slider);
    lookAndFeel.drawRotarySlider (g, 1030, (int) y + 50, 8, 8, 0.6f, angles.startAngleRadians, angles.endAngleRadians, slider);
    caption (g, "24, 44, 120, 8 px", 790, y + 142);
}

void drawButtons (juce::Graphics& g, VarnelLookAndFeel& lookAndFeel, float y)
{
    heading (g, "Buttons: off, hover, down, on, on hover, on down; a connected group", 20, y);

    struct State
    {
        const char* text;
        bool on, highlighted, down;
    };

    // Both pressed states are highlighted too, since a button held down by the mouse also has the
    // pointer over it.
    const State states[] {{"OFF", false, false, false}, {"HOVER", false, true, false}, {"DOWN", false, true, true}, {"ON", true, false, false}, {"ON HOVER", true, true, false}, {"ON DOWN", true, true, true}};

    // Paints b as if it stood at x. The look-and-feel draws from the button's own top left corner,
    // so the origin is moved, and the saved state undoes that move before the next button. The
    // toggle state must be set beforehand, because it picks the background colour.
    const auto drawButton = [&] (juce::TextButton& b, int x, bool highlighted, bool down)
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.setOrigin (x, (int) y + 26);
        const auto colour = b.findColour (b.getToggleState() ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId);
        lookAndFeel.drawButtonBackground (g, b, colour, highlighted, down);
        lookAndFeel.drawButtonText (g, b, highlighted, down);
    };

    for (int i = 0; i < 6; ++i)
    {
        juce::TextButton b (states[i].text);
        b.setLookAndFeel (&lookAndFeel);
        b.setSize (86, 28);
        b.setToggleState (states[i].on, juce::dontSendNotification);
        drawButton (b, 20 + i * 96, states[i].highlighted, states[i].down);
        b.setLookAndFeel (nullptr);
    }

    const char* const segments[] {"SPEC", "SCOPE", "GONIO", "LEVELS"};
    for (int i = 0; i < 4; ++i)
    {
        juce::TextButton b (segments[i]);
        b.setLookAndFeel (&lookAndFeel);
        b.setSize (70, 28);
        // The end segments join on one side only: i = 0 gets right, 1 and 2 get both, 3 gets left.
        // The step of 70 equals the button width, so neighbours touch.
        b.setConnectedEdges ((i > 0 ? juce::Button::ConnectedOnLeft : 0) | (i < 3 ? juce::Button::ConnectedOnRight : 0));
        b.setToggleState (i == 1, juce::dontSendNotification);
        drawButton (b, 620 + i * 70, false, false);
        b.setLookAndFeel (nullptr);
    }
}

void drawSliders (juce::Graphics& g, VarnelLookAndFeel& lookAndFeel, float y)
{
    heading (g, "Sliders at 0, 0.3, 0.7 and 1; a tiny one", 20, y);

    const double values[] {0.0, 0.3, 0.7, 1.0};
    for (int i = 0; i < 4; ++i)
    {
        juce::Slider s (juce::Slider::LinearBar, juce::Slider::NoTextBox);
        s.setRange (-12.0, 12.0, 0.1);
        s.setTextValueSuffix (" dB");
        // Maps the fraction to the dB range: 0.3 gives -12 + 7.2 = -4.8. The bar's pixel position
        // below is worked out separately from the same fraction, and the two must agree.
        s.setValue (-12.0 + 24.0 * values[i], juce::dontSendNotification);

        const auto x = 20 + i * 230;
        lookAndFeel.drawLinearSlider (g, x, (int) y + 26, 210, 22, (float) x + 210.0f * (float) values[i], (float) x, (float) x + 210.0f,
                                      juce::Slider::LinearBar, s);
    }

    juce::Slider tiny (juce::Slider::LinearBar, juce::Slider::NoTextBox);
    // Five by two pixels, filled to 953, three fifths of the width: a check that drawing copes
    // with hardly any room.
    lookAndFeel.drawLinearSlider (g, 950, (int) y + 30, 5, 2, 953.0f, 950.0f, 955.0f, juce::Slider::LinearBar, tiny);
}

void drawComboAndCallOut (juce::Graphics& g, VarnelLookAndFeel& lookAndFeel, float y)
{
    heading (g, "Combo box and call-out", 20, y);

    juce::ComboBox box;
    box.setLookAndFeel (&lookAndFeel);
    // Ids count up from 1, as 0 means no selection in a ComboBox; id 2 below is therefore Magma.
    box.addItemList ({"Classic", "Magma", "Ice"}, 1);
    box.setSelectedId (2, juce::dontSendNotification);
    box.setSize (160, 24);
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.setOrigin (20, (int) y + 26);
        // Unlike the buttons, the box is painted as a whole component, so its child label with the
        // selected text is drawn too.
        box.paintEntireComponent (g, false);
    }
    box.setLookAndFeel (nullptr);

    juce::Component parent, content;
    parent.setSize (400, 400);
    content.setSize (100, 40);
    // With a parent given, the call-out becomes its child instead of opening a desktop window. It
    // refers to content, so both components are declared first and outlive it.
    juce::CallOutBox callOut (content, {150, 150, 10, 10}, &parent);

    juce::Path outline;
    // The body is 50 high from y + 34; the arrow's tip is 12 above it, at the middle of the top
    // edge (200 + 80 = 280). The second rectangle takes in both.
    outline.addBubble ({200.0f, y + 34.0f, 160.0f, 50.0f}, {200.0f, y + 22.0f, 160.0f, 62.0f}, {280.0f, y + 22.0f}, 6.0f, 12.0f);
    // The look-and-feel takes its cache image by non-const reference, so a named one is needed
    // even though nothing reads it afterwards.
    juce::Image unused;
    lookAndFeel.drawCallOutBoxBackground (callOut, g, outline, unused);
    g.setColour (Theme::text);
    g.setFont (Fonts::sans (12.5f));
    g.drawText ("Settings", juce::Rectangle<float> {200.0f, y + 34.0f, 160.0f, 50.0f}, juce::Justification::centred);
}

void drawLampsAndScrews (juce::Graphics& g, float y)
{
    // Starts at x = 420 because this section shares its y with the combo box and call-out, which
    // end at 360.
    heading (g, "Lamps (dark, lit) and screws (r 1.4: none)", 420, y);

    const float radii[] {2.0f, 3.0f, 5.0f, 8.0f};
    for (int i = 0; i < 4; ++i)
    {
        const auto x = 440.0f + (float) i * 44.0f;
        AnalogKit::lampTinted (g, {x, y + 40}, radii[i], false, Theme::glow, Theme::glowBright);
        AnalogKit::lampTinted (g, {x, y + 76}, radii[i], true, Theme::glow, Theme::glowBright);
    }

    const float screwRadii[] {1.4f, 2.6f, 4.2f, 8.0f, 16.0f};
    const float screwAngles[] {0.35f, 1.31f, 2.62f, 0.88f, 0.0f};
    for (int i = 0; i < 5; ++i)
        PanelFinish::screw (g, {640.0f + (float) i * 44.0f, y + 58}, screwRadii[i], screwAngles[i]);
}

void drawColourMaps (juce::Graphics& g, float y)
{
    heading (g, "Colour maps, 0 to 1", 20, y);

    for (int m = 0; m < 6; ++m)
    {
        const auto rowY = (int) y + 26 + m * 20;
        caption (g, mapNames[m], 20, (float) rowY + 2, 70);

        for (int i = 0; i < 512; ++i)
        {
            // Dividing by 511 rather than 512 lets the last column reach exactly 1, so both ends
            // of the map are seen.
            g.setColour (ColorMap::spectro ((float) i / 511.0f, m));
            g.fillRect (100 + i, rowY, 1, 16);
        }
    }
}

juce::Image renderSheet (int theme)
{
    // Comes before the look-and-feel and all drawing, so that whatever they read from Theme
    // belongs to this sheet. flatColour is copied from accent only after this, or it would hold
    // the accent in force before.
    Theme::applyPalette (Theme::paletteFor (theme));
    Theme::flatColour = Theme::accent;
    VarnelLookAndFeel lookAndFeel;

    // A software image keeps its pixels in ordinary memory, whatever the platform's native image
    // type.
    juce::Image sheet (juce::Image::ARGB, 1200, 1000, true, juce::SoftwareImageType());
    juce::Graphics g (sheet);
    g.fillAll (Theme::background);
    heading (g, juce::String ("Theme ") + juce::String (theme) + " " + themeNames[theme], 20, 10);

    // The y values are set by hand to leave room for each section: the panels' caption ends at 36
    // + 230 + 14 = 280, and the knobs begin at 300. A taller section means moving those below it.
    drawPanels (g, 36);
    drawKnobs (g, lookAndFeel, 300);
    drawButtons (g, lookAndFeel, 470);
    drawSliders (g, lookAndFeel, 540);
    drawComboAndCallOut (g, lookAndFeel, 610);
    drawLampsAndScrews (g, 610);
    drawColourMaps (g, 720);
    return sheet;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc < 2)
    {
        std::cerr << "usage: style-gallery <output folder>\n";
        return 2;
    }

    // Must outlive every JUCE component and font used below, so it is created first and lasts
    // until main returns.
    juce::ScopedJuceInitialiser_GUI juceInit;
    // A relative argument is resolved against the working directory; an absolute path is taken as
    // it is.
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    // A folder that already exists counts as success, so the gallery can be run again into the
    // same place.
    if (!folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    for (int theme = 0; theme < 4; ++theme)
    {
        const auto file = folder.getChildFile ("theme-" + juce::String (theme) + "-" + juce::String (themeNames[theme]).toLowerCase() + ".png");
        // FileOutputStream appends to an existing file, so without this a second run would write
        // its PNG behind the old one.
        file.deleteFile();

        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        // The sheet is rendered only once the file has opened. The first failure ends the run with
        // 1, and sheets already written stay.
        if (!out.openedOk() || !png.writeImageToStream (renderSheet (theme), out))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }

        std::cout << file.getFullPathName() << "\n";
    }

    return 0;
}
