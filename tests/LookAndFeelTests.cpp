#include "style/VarnelLookAndFeel.h"
#include "style/Contrast.h"

#include "support/ColourProbes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>

using namespace colourprobes;

namespace
{
struct Mapping
{
    int id;
    juce::Colour (*expected)();
};

const Mapping mappings[] {
    {juce::ResizableWindow::backgroundColourId, []
     { return Theme::background; }},
    {juce::ComboBox::textColourId, []
     { return Theme::text; }},
    {juce::ComboBox::backgroundColourId, []
     { return juce::Colour (0x00000000); }},
    {juce::ComboBox::arrowColourId, []
     { return Theme::accent; }},
    {juce::PopupMenu::backgroundColourId, []
     { return Theme::panel; }},
    {juce::PopupMenu::textColourId, []
     { return Theme::text; }},
    {juce::PopupMenu::highlightedBackgroundColourId, []
     { return Theme::accent; }},
    {juce::PopupMenu::highlightedTextColourId, []
     { return Theme::background; }},
    {juce::Label::textColourId, []
     { return Theme::text; }},
    {juce::TextButton::textColourOffId, []
     { return Theme::text; }},
    {juce::TextButton::textColourOnId, []
     { return Theme::background; }},
    {juce::TextButton::buttonColourId, []
     { return Theme::panel; }},
    {juce::TextButton::buttonOnColourId, []
     { return Theme::accent; }},
    {juce::TextEditor::textColourId, []
     { return Theme::text; }},
    {juce::TextEditor::backgroundColourId, []
     { return juce::Colour (0x00000000); }},
    {juce::AlertWindow::backgroundColourId, []
     { return Theme::panel; }},
    {juce::AlertWindow::textColourId, []
     { return Theme::text; }},
    {juce::TooltipWindow::backgroundColourId, []
     { return brightened (Theme::panel, 0.05f); }},
    {juce::TooltipWindow::textColourId, []
     { return Theme::text; }},
    {juce::TooltipWindow::outlineColourId, []
     { return Theme::panelEdge; }},
};

class LookAndFeelDrawing : public ::testing::Test
{
protected:
    void use (int theme)
    {
        Theme::applyPalette (Theme::paletteFor (theme));
        lookAndFeel.applyTheme();
    }

    juce::Image button (bool on, bool highlighted, bool down, int connectedEdges = 0, juce::Colour colour = juce::Colour (0xff3366cc))
    {
        juce::TextButton b;
        b.setSize (80, 30);
        b.setToggleState (on, juce::dontSendNotification);
        b.setConnectedEdges (connectedEdges);

        auto image = blankImage (80, 30);
        juce::Graphics g (image);
        lookAndFeel.drawButtonBackground (g, b, colour, highlighted, down);
        return image;
    }

    /** A 200 x 24 linear slider from 0 to 1 at a value, drawn at (10, 8) in a 220 x 40 image. */
    juce::Image slider (double value, float position)
    {
        juce::Slider s (juce::Slider::LinearBar, juce::Slider::NoTextBox);
        s.setRange (0.0, 1.0, 0.01);
        s.setValue (value, juce::dontSendNotification);

        auto image = blankImage (220, 40);
        juce::Graphics g (image);
        lookAndFeel.drawLinearSlider (g, 10, 8, 200, 24, position, 10.0f, 210.0f, juce::Slider::LinearBar, s);
        return image;
    }

    juce::ScopedJuceInitialiser_GUI juceInit;
    VarnelLookAndFeel lookAndFeel;
};
} // namespace

TEST_F (LookAndFeelDrawing, ColourIdsFollowEachPaletteOnceApplied)
{
    for (int theme : {1, 2, 3, 0})
    {
        SCOPED_TRACE (theme);
        use (theme);

        for (const auto& m : mappings)
            EXPECT_EQ (lookAndFeel.findColour (m.id), m.expected()) << std::hex << m.id;
    }
}

TEST_F (LookAndFeelDrawing, ColourIdsKeepTheOldPaletteUntilApplied)
{
    use (0);
    Theme::applyPalette (Theme::paletteFor (1));

    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::backgroundColourId), Theme::paletteFor (0).panel);
    lookAndFeel.applyTheme();
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::backgroundColourId), Theme::paletteFor (1).panel);
}

TEST_F (LookAndFeelDrawing, ANewLookAndFeelTakesTheCurrentColours)
{
    Theme::applyPalette (Theme::paletteFor (2));
    VarnelLookAndFeel fresh;
    EXPECT_EQ (fresh.findColour (juce::TextButton::buttonOnColourId), Theme::paletteFor (2).accent);
}

TEST_F (LookAndFeelDrawing, ButtonFillFollowsToggleHoverAndPress)
{
    use (0);
    const juce::Colour c (0xff3366cc);
    const auto offFill = darkened (Theme::panel, 0.28f);

    struct Case
    {
        bool on, highlighted, down;
        juce::Colour fill;
    };

    const Case cases[] {
        {false, false, false, offFill},
        {false, true, false, brightened (offFill, 0.12f)},
        {false, true, true, brightened (brightened (offFill, 0.12f), 0.05f)},
        {false, false, true, brightened (offFill, 0.05f)},
        {true, false, false, c},
        {true, true, false, brightened (c, 0.06f)},
        {true, true, true, brightened (brightened (c, 0.06f), 0.05f)},
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (juce::String (k.on ? "on" : "off") + (k.highlighted ? " highlighted" : "") + (k.down ? " down" : ""));
        const auto image = button (k.on, k.highlighted, k.down);

        // Below the sheen of an on button (which covers the top half).
        EXPECT_TRUE (near (image.getPixelAt (40, 22), k.fill, 1));
    }

    // The sheen brightens the top of an on button, not of an off one.
    EXPECT_TRUE (near (button (true, false, false).getPixelAt (40, 3), over (juce::Colours::white.withAlpha ((juce::uint8) 29), c), 3));
    EXPECT_TRUE (near (button (false, false, false).getPixelAt (40, 3), offFill, 1));

    // Outline: the accent of the button brightened when on, the grid otherwise.
    const auto opaque = [] (juce::Colour p)
    { return p.withAlpha ((juce::uint8) 255); };
    EXPECT_TRUE (near (opaque (button (true, false, false).getPixelAt (40, 29)), brightened (c, 0.35f), 6));
    EXPECT_TRUE (near (opaque (button (false, false, false).getPixelAt (0, 15)), brightened (Theme::gridBright, 0.1f), 6));
}

TEST_F (LookAndFeelDrawing, ConnectedEdgesHaveSquareCorners)
{
    use (0);
    const auto corner = [] (const juce::Image& image, int x, int y)
    { return image.getPixelAt (x, y).getAlpha(); };

    const auto alone = button (false, false, false);
    EXPECT_LT (corner (alone, 1, 1), 200);
    EXPECT_LT (corner (alone, 78, 28), 200);

    const auto both = button (false, false, false, juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    for (auto p : {juce::Point<int> {1, 1}, juce::Point<int> {78, 1}, juce::Point<int> {1, 28}, juce::Point<int> {78, 28}})
        EXPECT_EQ (corner (both, p.x, p.y), 255) << p.toString();

    const auto left = button (false, false, false, juce::Button::ConnectedOnLeft);
    EXPECT_EQ (corner (left, 1, 1), 255);
    EXPECT_LT (corner (left, 78, 1), 200);
}

TEST_F (LookAndFeelDrawing, ComboBoxIsDarkInVintageAndFollowsTheBackgroundElsewhere)
{
    juce::ComboBox box;
    box.setSize (120, 24);

    for (int theme = 0; theme < 4; ++theme)
    {
        SCOPED_TRACE (theme);
        use (theme);

        auto image = blankImage (120, 24);
        juce::Graphics g (image);
        lookAndFeel.drawComboBox (g, 120, 24, false, 0, 0, 120, 24, box);

        const auto fill = theme == 3 ? juce::Colour (0xff1c1e21) : brightened (Theme::background, 0.04f);
        EXPECT_TRUE (near (image.getPixelAt (10, 12), fill, 0));
        EXPECT_TRUE (near (image.getPixelAt (0, 12), Theme::panelEdge, 0));
        // The arrow, a triangle pointing down near the right.
        EXPECT_TRUE (near (image.getPixelAt (107, 11), Theme::accent, 0));
    }

    EXPECT_FLOAT_EQ (lookAndFeel.getComboBoxFont (box).getHeight(), 13.0f);
}

TEST_F (LookAndFeelDrawing, DigitalSliderShowsAValueBarOnlyPastItsFirstPixel)
{
    use (0);
    const auto trough = brightened (Theme::background, 0.04f);
    const auto bar = over (Theme::accent.withAlpha ((juce::uint8) 217), trough);

    // At the minimum: the trough and the outline, no bar.
    const auto empty = slider (0.0, 10.0f);
    EXPECT_TRUE (near (empty.getPixelAt (30, 20), trough, 0));
    EXPECT_TRUE (near (empty.getPixelAt (10, 20), Theme::panelEdge, 0));
    EXPECT_EQ (empty.getPixelAt (5, 20).getAlpha(), 0);

    // A position left of the bounds draws no bar either.
    EXPECT_TRUE (near (slider (0.0, -50.0f).getPixelAt (30, 20), trough, 0));

    // A quarter: the bar up to x = 60 with a bright edge at its end.
    const auto quarter = slider (0.25, 60.0f);
    EXPECT_TRUE (near (quarter.getPixelAt (30, 20), bar, 2));
    EXPECT_TRUE (near (quarter.getPixelAt (190, 20), trough, 0));
    EXPECT_TRUE (near (quarter.getPixelAt (59, 20), brightened (Theme::accent, 0.3f), 1));
}

TEST_F (LookAndFeelDrawing, DigitalSliderLooksAndScaleMarksFollowTheTheme)
{
    // Neon: the bar runs from accent to accent2, with seven marks at eighths.
    use (1);
    const auto neon = slider (1.0, 210.0f);
    EXPECT_TRUE (near (neon.getPixelAt (14, 12), Theme::accent, 6));
    EXPECT_TRUE (near (neon.getPixelAt (200, 12), Theme::accent2, 12));
    const auto markColour = [&] (const juce::Image& image, int x)
    { return image.getPixelAt (x, 29); };
    EXPECT_NE (markColour (neon, 35), markColour (neon, 37));

    // Mono: a grey ramp and three marks at quarters.
    use (2);
    const auto mono = slider (1.0, 210.0f);
    EXPECT_TRUE (near (mono.getPixelAt (14, 12), Theme::textDim, 6));
    EXPECT_LT (mono.getPixelAt (14, 12).getBrightness(), mono.getPixelAt (200, 12).getBrightness());
    EXPECT_NE (markColour (mono, 60), markColour (mono, 62));

    // RGB draws no marks.
    use (0);
    const auto rgb = slider (1.0, 210.0f);
    EXPECT_EQ (markColour (rgb, 60), markColour (rgb, 62));
    EXPECT_EQ (markColour (rgb, 35), markColour (rgb, 37));
}

TEST_F (LookAndFeelDrawing, SliderShowsItsValueTextInTheMiddle)
{
    use (0);
    const auto image = slider (0.0, 10.0f);
    const auto trough = brightened (Theme::background, 0.04f);

    int textPixels = 0;
    for (int y = 10; y < 30; ++y)
        for (int x = 90; x < 130; ++x)
            textPixels += near (image.getPixelAt (x, y), trough, 0) ? 0 : 1;

    EXPECT_GT (textPixels, 5);
}

TEST (Contrast, RatiosMatchTheWcagFigures)
{
    const juce::Colour white (0xffffffff), black (0xff000000);

    // Known answers: black on white is 21:1, #767676 is the lightest grey that
    // reads at 4.5:1 on white, #949494 the lightest at 3:1; a colour on itself is 1:1.
    EXPECT_NEAR (Contrast::ratio (black, white), 21.0f, 0.01f);
    EXPECT_NEAR (Contrast::ratio (white, juce::Colour (0xff767676)), 4.54f, 0.01f);
    EXPECT_NEAR (Contrast::ratio (juce::Colour (0xff949494), white), 3.03f, 0.01f);
    EXPECT_NEAR (Contrast::ratio (juce::Colour (0xff2ad0c4), juce::Colour (0xff2ad0c4)), 1.0f, 1e-6f);
    // Green weighs most, blue least.
    EXPECT_GT (Contrast::relativeLuminance (juce::Colour (0xff00ff00)), Contrast::relativeLuminance (juce::Colour (0xffff0000)));
    EXPECT_GT (Contrast::relativeLuminance (juce::Colour (0xffff0000)), Contrast::relativeLuminance (juce::Colour (0xff0000ff)));

    // The better ink is judged by its worst ground.
    EXPECT_EQ (Contrast::betterInk (white, black, {juce::Colour (0xffeeeeee)}), black);
    EXPECT_EQ (Contrast::betterInk (white, black, {juce::Colour (0xff101010), juce::Colour (0xff808080)}), white);
    EXPECT_EQ (Contrast::betterInk (black, white, {juce::Colour (0xff777777), juce::Colour (0xff202020)}), white);
    EXPECT_EQ (Contrast::betterInk (white, white, {}), white);
}

namespace
{
/** The worst contrast of a value's glyph cores over what lies under them, in a band of columns. */
struct GlyphReading
{
    int cores = 0;
    float worst = 21.0f;
};

/**
    Compares a slider drawn with its value and without (same bar): glyph pixels
    are those that differ, and the cores are the ones nearest full ink, whose
    colour is at least four fifths of the largest difference in the band
    away from the ground. Each core is measured against the ground pixel under it.
*/
GlyphReading readGlyphs (const juce::Image& withText, const juce::Image& bare, int fromX, int toX)
{
    int largest = 0;
    for (int y = 0; y < bare.getHeight(); ++y)
        for (int x = std::max (0, fromX); x < std::min (toX, bare.getWidth()); ++x)
            largest = std::max (largest, channelDistance (withText.getPixelAt (x, y), bare.getPixelAt (x, y)));

    GlyphReading reading;
    if (largest == 0)
        return reading;

    for (int y = 0; y < bare.getHeight(); ++y)
        for (int x = std::max (0, fromX); x < std::min (toX, bare.getWidth()); ++x)
        {
            const auto ink = withText.getPixelAt (x, y), ground = bare.getPixelAt (x, y);
            if (5 * channelDistance (ink, ground) < 4 * largest)
                continue;

            ++reading.cores;
            reading.worst = std::min (reading.worst, Contrast::ratio (ink, ground));
        }

    return reading;
}
} // namespace

TEST_F (LookAndFeelDrawing, SliderValueReadsOverTheBarAndTheTroughInEveryTheme)
{
    // A settings-page slider (118 x 28) whose value text is about a quarter of its
    // width, so the bar's end falls before, through and after the digits.
    constexpr int sx = 6, sy = 6, sw = 118, sh = 28;
    const auto draw = [&] (double value, bool withText)
    {
        juce::Slider s (juce::Slider::LinearBar, juce::Slider::NoTextBox);
        s.setRange (0.0, 100.0, 0.01);
        s.setValue (value, juce::dontSendNotification);
        if (!withText)
            s.textFromValueFunction = [] (double)
            { return juce::String(); };

        auto image = blankImage (sw + 2 * sx, sh + 2 * sy);
        {
            juce::Graphics g (image);
            g.fillAll (Theme::panel);
            lookAndFeel.drawLinearSlider (g, sx, sy, sw, sh, (float) (sx + value / 100.0 * sw), (float) sx,
                                          (float) (sx + sw), juce::Slider::LinearBar, s);
        }
        return image;
    };

    for (int theme : {0, 1, 2, 3})
    {
        use (theme);
        float worstOverBar = 21.0f, worstOverTrough = 21.0f;

        for (double value : {0.0, 30.0, 40.0, 44.0, 47.5, 50.0, 52.5, 56.0, 60.0, 70.0, 100.0})
        {
            SCOPED_TRACE ("theme " + std::to_string (theme) + ", value " + std::to_string (value));
            const auto withText = draw (value, true), bare = draw (value, false);

            // The two columns at the bar's end are a blend of bar and trough; the
            // bar (or in the analog look, the cap's near half) lies left of them.
            const int end = sx + juce::roundToInt (value / 100.0 * sw);
            const auto overBar = readGlyphs (withText, bare, sx, end - 1);
            const auto overTrough = readGlyphs (withText, bare, end + 1, sx + sw);

            EXPECT_GT (overBar.cores + overTrough.cores, 10);
            EXPECT_GE (overBar.worst, 3.0f);
            EXPECT_GE (overTrough.worst, 3.0f);
            worstOverBar = std::min (worstOverBar, overBar.worst);
            worstOverTrough = std::min (worstOverTrough, overTrough.worst);
        }

        std::cout << "theme " << theme << ": value over bar " << worstOverBar << ":1, over trough " << worstOverTrough << ":1\n";
    }
}

TEST (FaderGeometry, CapStaysOnePixelInsideAndNothingGoesNegative)
{
    const juce::Rectangle<float> bounds {10, 0, 200, 20};

    // Width 0.55 of the height, limited to 8 ... 12.
    EXPECT_FLOAT_EQ (VarnelLookAndFeel::faderCap (bounds, 110).getWidth(), 11.0f);
    EXPECT_FLOAT_EQ (VarnelLookAndFeel::faderCap ({0, 0, 100, 40}, 50).getWidth(), 12.0f);
    EXPECT_FLOAT_EQ (VarnelLookAndFeel::faderCap ({0, 0, 100, 6}, 50).getWidth(), 8.0f);

    EXPECT_FLOAT_EQ (VarnelLookAndFeel::faderCap (bounds, 110).getCentreX(), 110.0f);
    EXPECT_FLOAT_EQ (VarnelLookAndFeel::faderCap (bounds, 10).getX(), 11.0f);
    EXPECT_FLOAT_EQ (VarnelLookAndFeel::faderCap (bounds, -50).getX(), 11.0f);
    EXPECT_FLOAT_EQ (VarnelLookAndFeel::faderCap (bounds, 210).getRight(), 209.0f);
    EXPECT_FLOAT_EQ (VarnelLookAndFeel::faderCap (bounds, 500).getRight(), 209.0f);

    const auto cap = VarnelLookAndFeel::faderCap (bounds, 110);
    EXPECT_FLOAT_EQ (cap.getY(), 1.5f);
    EXPECT_FLOAT_EQ (cap.getHeight(), 17.0f);

    // Narrower than the cap: the left limit wins.
    const auto tiny = VarnelLookAndFeel::faderCap ({0, 0, 5, 2}, 3);
    EXPECT_FLOAT_EQ (tiny.getX(), 1.0f);
    EXPECT_FLOAT_EQ (tiny.getHeight(), 0.0f);

    const auto slot = VarnelLookAndFeel::faderSlot (bounds);
    EXPECT_FLOAT_EQ (slot.getWidth(), 194.0f);
    EXPECT_FLOAT_EQ (slot.getHeight(), 5.6f);
    EXPECT_EQ (slot.getCentre(), bounds.getCentre());

    const auto tinySlot = VarnelLookAndFeel::faderSlot ({0, 0, 4, 2});
    EXPECT_FLOAT_EQ (tinySlot.getWidth(), 0.0f);
    EXPECT_FLOAT_EQ (tinySlot.getHeight(), 3.0f);
}

TEST_F (LookAndFeelDrawing, AnalogFaderDrawsAMetalCapAtTheValue)
{
    use (3);
    const auto image = slider (0.5, 110.0f);
    const auto body = darkened (Theme::background, 0.25f);

    // The body left of the slot's ends and above it.
    EXPECT_TRUE (near (image.getPixelAt (12, 10), body, 0));
    // The slot is darker than the body.
    EXPECT_LT (image.getPixelAt (40, 18).getBrightness(), body.getBrightness());
    // The cap is light metal, brighter at its top than at its bottom.
    const auto capTop = image.getPixelAt (107, 12);
    const auto capBottom = image.getPixelAt (107, 27);
    EXPECT_GT (capTop.getBrightness(), 0.45f);
    EXPECT_GT (capTop.getBrightness(), capBottom.getBrightness());
    // Far from the value there is no cap.
    EXPECT_LT (image.getPixelAt (180, 12).getBrightness(), 0.3f);
}

TEST_F (LookAndFeelDrawing, CallOutBackgroundIsTranslucentPanelWithALighterEdge)
{
    use (1);
    juce::Path outline;
    outline.addRoundedRectangle (10.0f, 10.0f, 100.0f, 60.0f, 6.0f);

    juce::Component parent, content;
    parent.setSize (400, 400);
    content.setSize (100, 60);
    juce::CallOutBox box (content, {150, 150, 10, 10}, &parent);

    auto image = blankImage (120, 80);
    {
        juce::Graphics g (image);
        juce::Image cached;
        lookAndFeel.drawCallOutBoxBackground (box, g, outline, cached);
    }

    const auto inside = image.getPixelAt (60, 40);
    EXPECT_EQ (inside.getAlpha(), 230);
    EXPECT_TRUE (near (inside.withAlpha ((juce::uint8) 255), Theme::panel, 2));
    EXPECT_EQ (image.getPixelAt (2, 2).getAlpha(), 0);
    EXPECT_GT (image.getPixelAt (60, 10).getBrightness(), inside.getBrightness());
}
