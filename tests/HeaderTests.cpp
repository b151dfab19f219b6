/*
 * Paints parts of the header into blank images and probes their pixels, drives whole editors with
 * a hand-stepped clock, and calls the header's actions on a processor to read back its state. The
 * palette is global, so a test that paints in another look applies it first and takes its expected
 * colours from Theme afterwards. Tests with an editor set parameters, tick through the theme's
 * cross-fade, then look, and they destroy the editor ahead of its processor. Capture tests declare
 * the fake backend before the processor, so that it outlives it.
 */
#include "editor/EditorLayout.h"
#include "editor/HeaderActions.h"
#include "editor/HeaderPainter.h"
#include "editor/PluginEditor.h"
#include "engine/PluginProcessor.h"
#include "style/Contrast.h"
#include "style/Theme.h"

#include "support/ColourProbes.h"
#include "support/EditorDefaults.h"
#include "support/FakeCaptureBackend.h"
#include "support/MakeProcessor.h"
#include "support/ReferencePictures.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

using namespace colourprobes;

namespace
{
// Applies palette 0 on both sides of a test: the constructor makes the start independent of what
// ran earlier, the destructor keeps a test's look from leaking into whatever runs next in the
// process.
class HeaderTest : public ::testing::Test
{
protected:
    HeaderTest() { Theme::applyPalette (Theme::paletteFor (0)); }
    ~HeaderTest() override { Theme::applyPalette (Theme::paletteFor (0)); }

    // Declared first, so JUCE is up before the temporary home is made and goes down after it.
    // Images, editors and processors are locals of the test bodies and are gone before either.
    juce::ScopedJuceInitialiser_GUI juceInit;
    TemporaryHome home;
};

TEST_F (HeaderTest, DigitalLooksPaintAVerticalGradientOfTheBackground)
{
    for (int look : {0, 1, 2})
    {
        SCOPED_TRACE (look);
        Theme::applyPalette (Theme::paletteFor (look));

        auto image = blankImage (300, 200);
        {
            // The inner block destroys the Graphics before any pixel is read, since a context may
            // hold drawing back until then.
            juce::Graphics g (image);
            HeaderPainter::paintBackground (g, 300, 200);
        }

        // Rows 0 and 199 are the two ends of the 200-pixel height. The slack of 2 allows for
        // rounding and for a row that lands just short of the end colour.
        EXPECT_TRUE (near (image.getPixelAt (150, 0), brightened (Theme::background, 0.03f), 2));
        EXPECT_TRUE (near (image.getPixelAt (150, 199), darkened (Theme::background, 0.25f), 2));
        EXPECT_EQ (image.getPixelAt (0, 100), image.getPixelAt (299, 100)); // no grain
    }
}

TEST_F (HeaderTest, VintageLookPaintsGrainUnderALightToDarkWash)
{
    Theme::applyPalette (Theme::paletteFor (3));
    auto image = blankImage (300, 200);
    {
        juce::Graphics g (image);
        HeaderPainter::paintBackground (g, 300, 200);
    }

    // The set drops duplicates: a plain vertical gradient would leave a single colour in a row, so
    // more than three means that the colour varies along it.
    std::set<juce::uint32> rowColours;
    for (int x = 0; x < 300; ++x)
        rowColours.insert (image.getPixelAt (x, 100).getARGB());
    EXPECT_GT (rowColours.size(), 3u) << "grain streaks";

    // Averaging a whole row evens out the grain, which leaves the wash to compare between rows.
    const auto meanBrightness = [&] (int y)
    {
        float sum = 0.0f;
        for (int x = 0; x < 300; ++x)
            sum += image.getPixelAt (x, y).getPerceivedBrightness();
        return sum / 300.0f;
    };

    // The wash lightens the top and darkens the bottom, so about halfway down the grain's own base
    // tone should show. Rows 1 and 198 mirror each other, one pixel in from either end.
    const auto base = darkened (Theme::background, 0.12f).getPerceivedBrightness();
    EXPECT_GT (meanBrightness (1), meanBrightness (198));
    EXPECT_NEAR (meanBrightness (100), base, 0.05f);
    EXPECT_TRUE (image.getPixelAt (10, 10).isOpaque());
}

TEST_F (HeaderTest, PanelInteriorIsLeftOutOfTheClipButItsCorners)
{
    auto image = blankImage (100, 80);
    {
        juce::Graphics g (image);
        // The panel covers x 10 to 69 and y 10 to 59. Flooding the image afterwards makes the
        // remaining clip visible: what stays transparent was excluded.
        HeaderPainter::excludePanelInterior (g, {10, 10, 60, 50});
        g.fillAll (juce::Colours::red);
    }

    const auto painted = [&image] (int x, int y)
    { return image.getPixelAt (x, y).getAlpha() != 0; };

    EXPECT_TRUE (painted (5, 5));   // outside the panel
    // Each corner keeps an 8-pixel square in the clip, because a rounded panel does not cover it.
    // (17, 17) is 7 pixels in from both edges and still painted, while (18, 11) is 8 in from the
    // left and already excluded.
    EXPECT_TRUE (painted (17, 17)); // in a rounded corner
    EXPECT_TRUE (painted (62, 52));
    EXPECT_TRUE (painted (40, 10)); // the outermost pixels
    EXPECT_TRUE (painted (69, 35));
    EXPECT_FALSE (painted (18, 11)); // inside, past the corners
    EXPECT_FALSE (painted (11, 18));
    EXPECT_FALSE (painted (40, 35));
    EXPECT_FALSE (painted (68, 51));
}

/** The editor says it is opaque, and leaves the views' panels to the views:
    together they must cover every pixel of the window, in every look and layout. */
TEST_F (HeaderTest, WindowAndViewsCoverEveryPixel)
{
    resetEditorDefaults();
    auto processor = std::make_unique<VarnelAudioProcessor>();
    auto editor = std::make_unique<VarnelAudioProcessorEditor> (*processor);
    // An opaque component promises JUCE to fill its whole area, so nothing behind it gets drawn. A
    // pixel missed by both the editor and its views would show leftovers.
    ASSERT_TRUE (editor->isOpaque());

    // Takes a value in the parameter's own range. setValueNotifyingHost expects 0 to 1, hence the
    // conversion.
    const auto set = [&processor] (const char* id, float value)
    {
        auto* parameter = processor->apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    };

    double now = 1000.0;
    // The clock holds a reference to now, so time moves only when the test moves it and the fade
    // takes the same course on every run.
    editor->clock = [&now]
    { return now; };

    for (int theme = 0; theme < 4; ++theme)
    {
        set ("theme", (float) theme);
        for (int frame = 0; frame < 12; ++frame) // through the cross-fade
        {
            now += 16.0;
            editor->tick();
        }

        for (const auto layout : {"full", "split", "compact"})
        {
            SCOPED_TRACE (juce::String (layout) + ", theme " + juce::String (theme));
            // Both spectrogram parameters are on for "split" alone. All three settings are written
            // on each pass, so nothing carries over from the layout before, such as compact mode
            // into the next theme's "full".
            set ("spectrogram", juce::String (layout) == "split" ? 1.0f : 0.0f);
            set ("sgSplit", juce::String (layout) == "split" ? 1.0f : 0.0f);
            editor->setCompact (juce::String (layout) == "compact");
            editor->resized();

            auto image = blankImage (editor->getWidth(), editor->getHeight());
            {
                juce::Graphics g (image);
                // Draws the child views along with the editor, which its paint method alone would
                // not do. The true leaves out the component's own alpha, so a hole can only come
                // from missing paint.
                editor->paintEntireComponent (g, true);
            }

            // Counted rather than asserted one by one, so a gap gives one failure with its size. A
            // partly covered pixel, with an alpha between 0 and 255, counts as a hole too.
            int holes = 0;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    holes += image.getPixelAt (x, y).getAlpha() != 255 ? 1 : 0;

            EXPECT_EQ (holes, 0);
        }
    }

    // Reset by hand because now is declared after the editor and would otherwise be destroyed
    // first, leaving the editor's clock with a dangling reference.
    editor.reset();
    processor.reset();
}

TEST_F (HeaderTest, ControlsRedrawnInTheNewThemeOnceItHasFadedIn)
{
    // The header as a window shows it after some frames in a theme, having opened in that theme or in the
    // first one and switched: the controls, which keep pictures of themselves, must show the same colours.
    const auto header = [] (int theme, bool switched)
    {
        resetEditorDefaults();
        auto processor = std::make_unique<VarnelAudioProcessor>();
        const auto setTheme = [&processor] (int index)
        {
            auto* parameter = processor->apvts.getParameter ("theme");
            parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) index));
        };

        // Set before the editor is built, so that the unswitched case opens in its theme instead
        // of fading to it.
        setTheme (switched ? 0 : theme);
        auto editor = std::make_unique<VarnelAudioProcessorEditor> (*processor);
        double now = 1000.0;
        editor->clock = [&now]
        { return now; };

        auto picture = blankImage (editor->getWidth(), 44);
        const auto frames = [&]
        {
            for (int frame = 0; frame < 12; ++frame) // through the cross-fade
            {
                now += 16.0;
                editor->tick();
            }

            // Painting here matters in the first round as well: it makes the controls fill their
            // kept pictures in theme 0, which the second round must then replace. The image is
            // only 44 pixels high, so everything below the header is clipped away.
            juce::Graphics g (picture);
            editor->paintEntireComponent (g, true);
        };

        frames();
        if (switched)
        {
            setTheme (theme);
            frames();
        }

        editor.reset();
        processor.reset();
        // C++ leaves open which of the two calls in the comparison below runs first, so each one
        // has to leave the global palette as it found it.
        Theme::applyPalette (Theme::paletteFor (0));
        return picture;
    };

    // Starts at 1, since switching from theme 0 to itself would show nothing.
    for (int theme = 1; theme < 4; ++theme)
        EXPECT_TRUE (referencepictures::alike (header (theme, true), header (theme, false), "header, theme " + juce::String (theme)));
}

TEST_F (HeaderTest, GripIsFiveDotsDownTheMiddleOfItsArea)
{
    auto image = blankImage (20, 160);
    {
        juce::Graphics g (image);
        HeaderPainter::paintGrip (g, {4, 3, 10, 154}); // centre (9, 80)
    }

    // Five dots 8 pixels apart around y 80, from 80 - 16 to 80 + 16.
    const int centres[] {64, 72, 80, 88, 96};

    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 20; ++x)
        {
            // Each dot may fill a 5 x 5 square around its centre. The dots at 64 and 72 may reach
            // rows 66 and 70, so rows 67 to 69 must be empty and the dots cannot run together.
            const bool nearDot = std::abs (x - 9) <= 2 && std::any_of (std::begin (centres), std::end (centres), [y] (int c)
                                                                       { return std::abs (y - c) <= 2; });
            if (!nearDot)
            {
                ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
            }
        }

    for (int c : centres)
        EXPECT_GT (image.getPixelAt (9, c).getAlpha(), 0x60) << c;
}

TEST_F (HeaderTest, HeadphonesSitLeftOfTheChannelSelector)
{
    auto image = blankImage (400, 60);
    {
        juce::Graphics g (image);
        HeaderPainter::paintHeadphones (g, {200, 25, 230, 26}); // glyph centre (176, 38)
    }

    // The centre lies 24 pixels left of the selector's edge (200 - 24) and at its mid-height (25 +
    // 13). The box allowed around it spans x 165 to 187 and y 29 to 45.
    const auto bounds = juce::Rectangle<int> (176 - 11, 38 - 9, 23, 17);
    int inside = 0;

    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 400; ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
            {
                ASSERT_TRUE (bounds.contains (x, y)) << x << ", " << y;
                ++inside;
            }

    // Without a minimum count, a glyph that was not drawn at all would pass the loop above.
    EXPECT_GT (inside, 40);
    EXPECT_GT (image.getPixelAt (168, 42).getAlpha(), 0x80); // left ear cup
    EXPECT_GT (image.getPixelAt (184, 42).getAlpha(), 0x80); // right ear cup
}

TEST_F (HeaderTest, HeadphonesStayClearOfTheSystemButtonBesideThem)
{
    // At the Suite's narrowest, default and a wide window the SYSTEM button's
    // slot ends close to the channel selector: the whole glyph shows between them.
    for (int w : {1200, 1320, 2000})
    {
        SCOPED_TRACE (w);
        const auto r = EditorLayout::full (w, 660, {}, false);
        auto image = blankImage (w, 60);
        {
            juce::Graphics g (image);
            // The button's right edge goes in as well, so the glyph can be placed by the room
            // between the two controls.
            HeaderPainter::paintHeadphones (g, r.channel, r.system.getRight());
        }

        // Both start at the far side, so the first painted pixel replaces them. With nothing
        // painted, right - left is -w and the checks below fail.
        int inside = 0, left = w, right = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < w; ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                {
                    // getRight() is the first column past the button, so a strict comparison keeps
                    // at least that one column clear. On the other side the glyph may touch the
                    // selector.
                    ASSERT_GT (x, r.system.getRight()) << x << ", " << y;
                    ASSERT_LT (x, r.channel.getX()) << x << ", " << y;
                    ++inside;
                    left = std::min (left, x);
                    right = std::max (right, x);
                }

        EXPECT_GT (inside, 40);
        // Measured between the first and last painted columns, so a glyph 20 pixels wide gives 19.
        EXPECT_GE (right - left, 19) << "both ear cups, 20 pixels apart at their outer edges";
    }
}

TEST_F (HeaderTest, TitleIsWhiteBesideTheLogoWithTheBylineEndingUnderIt)
{
    auto image = blankImage (320, 60);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        HeaderPainter::paintTitle (g, 1200, 660); // header 60 high, logo slot 72 wide
    }

    int white = 0, byline = 0, titleRight = 0, bylineRight = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 320; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // Only pixels fully covered by the title are exactly white; its smoothed edges mix
            // with the black behind and come out grey.
            if (c == juce::Colours::white)
            {
                EXPECT_GE (x, 72);
                titleRight = std::max (titleRight, x);
                ++white;
            }
            else if (y >= 42 && c != juce::Colours::black)
            {
                // Over black, smoothing can only darken the byline, so its text colour is the
                // upper limit. Grey title edges above row 42 are left out by the row test, as they
                // could be brighter.
                EXPECT_LE (c.getPerceivedBrightness(), Theme::textDim.getPerceivedBrightness() + 0.02f);
                bylineRight = std::max (bylineRight, x);
                ++byline;
            }
        }

    EXPECT_GT (white, 100);
    EXPECT_GT (byline, 50);
    EXPECT_NEAR (bylineRight, titleRight, 3);
}

TEST_F (HeaderTest, ChannelChoiceSetsTheChannelMode)
{
    VarnelAudioProcessor processor;
    auto* parameter = processor.apvts.getParameter ("channelMode");

    // Out of order, so that each choice differs from the one before and has to be written. Five
    // choices lie a quarter apart in the host's range: choice 3 reads 0.75 there and 3 in the raw
    // value.
    for (int i : {2, 0, 4, 1, 3})
    {
        HeaderActions::selectChannel (processor, i);
        EXPECT_FLOAT_EQ (parameter->getValue(), (float) i * 0.25f);
        EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("channelMode")->load(), (float) i);
    }
}

TEST_F (HeaderTest, PickedColourIsStoredAsSignedArgb)
{
    VarnelAudioProcessor processor;

    HeaderActions::storeFlatColour (processor, juce::Colour (0xffff0000));
    EXPECT_EQ (Theme::flatColour, juce::Colour (0xffff0000));
    // A var tells int from int64, and 0xffff0000 is too large for a positive int. Kept in 32 bits
    // it wraps to 4294901760 - 4294967296 = -65536.
    EXPECT_TRUE (processor.apvts.state.getProperty ("flatColour").isInt());
    EXPECT_EQ ((int) processor.apvts.state.getProperty ("flatColour"), -65536);

    // Red, green and blue all differ here, so channels stored in another order would show.
    HeaderActions::storeFlatColour (processor, juce::Colour (0xff102030));
    EXPECT_EQ ((int) processor.apvts.state.getProperty ("flatColour"), (int) 0xff102030u);
}

TEST_F (HeaderTest, SystemAudioIsOfferedOnlyInTheStandaloneOfABuildThatCaptures)
{
    const struct
    {
        const char* name;
        juce::AudioProcessor::WrapperType type;
        bool captureBuilt, offered;
    } cases[] {
        {"standalone", juce::AudioProcessor::wrapperType_Standalone, true, true},
        {"standalone of a build without capture", juce::AudioProcessor::wrapperType_Standalone, false, false},
        {"no wrapper", juce::AudioProcessor::wrapperType_Undefined, true, false},
        {"plug-in", juce::AudioProcessor::wrapperType_VST3, true, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FakeCaptureBackend backend;
        // Set before the processor is made, so the processor finds the build's capability in place
        // from the start.
        backend.supported = c.captureBuilt;
        const auto processor = makeProcessor (c.type);
        EXPECT_EQ (HeaderActions::systemAudioOffered (*processor), c.offered);
    }

    // Not even a switch left on offers capture to a plug-in.
    FakeCaptureBackend backend;
    const auto plugin = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    plugin->sysAudioActive = true;
    EXPECT_FALSE (HeaderActions::systemAudioOffered (*plugin));
}

TEST_F (HeaderTest, SystemButtonReadsAsOnButWaitingWhileCaptureHearsNothingAndSaysWhy)
{
    using Reception = SystemAudioCapture::Reception;
    using Editor = VarnelAudioProcessorEditor;

    resetEditorDefaults();
    FakeCaptureBackend backend;
    const auto processor = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    auto editor = std::make_unique<Editor> (*processor);
    auto& button = editor->systemButton;
    ASSERT_EQ (button.getParentComponent(), editor.get());

    double now = 1000.0;
    editor->clock = [&now]
    { return now; };
    const auto frames = [&] (int n)
    {
        for (int i = 0; i < n; ++i)
        {
            now += 16.0;
            editor->tick();
        }
    };

    enum Look
    {
        off,
        on,
        waiting
    };

    const struct
    {
        const char* what;
        bool on;
        Reception heard;
        const char* tip;
        // The key under which pictures are compared: states sharing a Look must give the same
        // picture, whatever their tooltip says.
        Look look;
    } states[] {
        {"off", false, Reception::noServer, Editor::systemTip, off},
        {"receiving", true, Reception::receiving, Editor::systemTip, on},
        {"no server", true, Reception::noServer, Editor::noServerTip, waiting},
        {"no output", true, Reception::noOutput, Editor::noOutputTip, waiting},
    };

    // Probes of a 72 x 26 button: its body left of the label, the label's
    // ink (its pixel that differs most from the body), and the share of the
    // outline's top edge drawn in a colour.
    const auto body = [] (const juce::Image& image)
    { return image.getPixelAt (5, 19); };
    // Starts from the body colour and keeps whichever pixel lies farthest from it, so the result
    // is the label's most solid ink and not a smoothed edge.
    const auto label = [&body] (const juce::Image& image)
    {
        auto ink = body (image);
        for (int y = 6; y < 20; ++y)
            for (int x = 12; x < 60; ++x)
                if (channelDistance (image.getPixelAt (x, y), body (image)) > channelDistance (ink, body (image)))
                    ink = image.getPixelAt (x, y);
        return ink;
    };
    // Looks at the 56 columns from 8 to 63, leaving out 8 at either end, where the outline turns
    // its corners.
    const auto edgeShare = [] (const juce::Image& image, juce::Colour colour)
    {
        int drawn = 0;
        for (int x = 8; x < 64; ++x)
            drawn += channelDistance (image.getPixelAt (x, 0), colour) <= 24 ? 1 : 0;
        return (float) drawn / 56.0f;
    };

    for (int theme = 0; theme < 4; ++theme)
    {
        auto* parameter = processor->apvts.getParameter ("theme");
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) theme));
        frames (12); // through the cross-fade

        std::map<Look, juce::Image> looks;
        for (const auto& state : states)
        {
            SCOPED_TRACE (juce::String (state.what) + ", theme " + juce::String (theme));
            backend.hears (state.heard);
            processor->setSystemAudio (state.on);
            // One tick lets the editor carry the new capture state over to its button.
            frames (1);

            EXPECT_EQ (button.getToggleState(), state.on);
            EXPECT_EQ (button.getTooltip(), juce::String (state.tip));

            const auto picture = button.createComponentSnapshot (button.getLocalBounds(), true, 1.0f);
            // The first state of each Look is stored and later ones are compared with it: "no
            // server" supplies the waiting picture that "no output" has to match.
            if (looks.count (state.look) != 0)
                EXPECT_TRUE (referencepictures::alike (picture, looks[state.look], state.what)) << "one look for every silence";
            else
                looks[state.look] = picture;
        }

        SCOPED_TRACE ("theme " + juce::String (theme));
        const auto& wait = looks[waiting];
        // The middle of an on button's top edge supplies the ring colour, so the test needs no
        // colour per theme.
        const auto ring = looks[on].getPixelAt (36, 0);

        // The body of an off button, ...
        EXPECT_TRUE (near (body (wait), body (looks[off]), 2));
        // Makes sure the two bodies can be told apart; otherwise matching the off body would prove
        // little.
        EXPECT_GT (channelDistance (body (looks[on]), body (looks[off])), 60);

        // ... its label in the colour of the on state, readable on it, ...
        EXPECT_LE (channelDistance (label (wait), body (looks[on])), 60) << label (wait).toDisplayString (true);
        // 4.5 is the contrast WCAG asks of normal text at level AA.
        EXPECT_GE (Contrast::ratio (label (wait), body (wait)), 4.5f) << label (wait).toDisplayString (true);

        // ... and a dashed ring in that colour, where an on button's is whole and an off one's another.
        EXPECT_GT (edgeShare (looks[on], ring), 0.9f);
        // A dashed edge lies between the two: 17 to 44 of the 56 columns pass.
        EXPECT_GT (edgeShare (wait, ring), 0.3f);
        EXPECT_LT (edgeShare (wait, ring), 0.8f);
        EXPECT_LT (edgeShare (looks[off], ring), 0.1f);
    }

    editor.reset();
}

TEST_F (HeaderTest, SystemAudioToggleFlipsCaptureAndShowsItOnTheHeaderButton)
{
    FakeCaptureBackend backend;
    const auto processor = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    ASSERT_TRUE (processor->sysAudioActive.load()); // the standalone starts capturing

    juce::TextButton systemButton ("SYSTEM");
    systemButton.setClickingTogglesState (true);
    int clicks = 0;
    // Setting the toggle state with a notification would run onClick, and a handler that toggles
    // capture would then be called again from inside the toggle.
    systemButton.onClick = [&clicks]
    { ++clicks; };

    HeaderActions::toggleSystemAudio (*processor, systemButton);
    EXPECT_FALSE (processor->sysAudioActive.load());
    EXPECT_FALSE (systemButton.getToggleState());

    HeaderActions::toggleSystemAudio (*processor, systemButton);
    EXPECT_TRUE (processor->sysAudioActive.load());
    EXPECT_TRUE (systemButton.getToggleState());
    EXPECT_EQ (clicks, 0) << "the header button is set without notification";

    // Where capture cannot start, or the build has none, the switch and the button stay off.
    for (const bool captureBuilt : {true, false})
    {
        SCOPED_TRACE (captureBuilt ? "start fails" : "build without capture");
        // Each pass begins with capture on, from the toggles above or from the end of the pass
        // before, so this one switches it off.
        HeaderActions::toggleSystemAudio (*processor, systemButton);
        ASSERT_FALSE (processor->sysAudioActive.load());

        backend.supported = captureBuilt;
        backend.startSucceeds = false;
        // The button now shows on while capture is off, so the toggle has to correct it after the
        // failed start, not merely leave it alone.
        systemButton.setToggleState (true, juce::dontSendNotification); // as a click leaves it
        HeaderActions::toggleSystemAudio (*processor, systemButton);
        EXPECT_FALSE (processor->sysAudioActive.load());
        EXPECT_FALSE (systemButton.getToggleState());
        // The saved state keeps what was asked for even though capture did not start, so it can
        // differ from sysAudioActive.
        EXPECT_TRUE ((bool) processor->apvts.state["sysAudio"]);

        // Both flags go back so that the next pass finds capture running again.
        backend.supported = true;
        backend.startSucceeds = true;
        HeaderActions::toggleSystemAudio (*processor, systemButton);
        EXPECT_TRUE (processor->sysAudioActive.load());
    }
}
} // namespace
