// The four single-view applications, run as a user would: each on an X screen
// with a test tone at its JACK input (scripts/screenshot). The window, titled
// with the edition's name, opens at the edition's default size, its one view
// shows the tone, and the program quits cleanly from its close button. Two
// applications run one after the other in one home keep their own settings.
// A click on the gear opens the settings on the view's own page.

#include "ScreenshotRun.h"
#include "editions/Edition.h"
#include "editor/EditorLayout.h"
#include "views/GoniometerComponent.h"
#include "views/MeterComponent.h"
#include "views/SpectrogramEngine.h"
#include "views/SpectrumGeometry.h"

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr float toneHz = 1000.0f;
constexpr float toneDb = -12.0f;

/** Coloured ink, as the goniometer's dots are and its grey guides and labels are not. */
bool inked (juce::Colour c)
{
    return c.getSaturation() > 0.3f && c.getBrightness() > 0.25f;
}

struct Run
{
    e2e::Screenshot shot;
    juce::Rectangle<int> view; ///< the one view, on the screen
};

/** Runs the edition, checks that its window opened at the edition's default
    size, and finds its view on the screen. */
Run runEdition (const std::string& edition, Edition e, const juce::File& folder, const juce::File& home)
{
    Run run;
    run.shot = e2e::takeScreenshot (edition, folder.getChildFile (edition + ".png"),
                                    {{"VARNEL_TONE_HZ", juce::String (toneHz).toStdString()},
                                     {"VARNEL_TONE_DB", juce::String (toneDb).toStdString()},
                                     {"VARNEL_SHOT_HOME", home.getFullPathName().toStdString()}});

    const auto editor = run.shot.editor();
    if (run.shot.ran)
    {
        const auto& window = Editions::facts (e).window;
        EXPECT_EQ (editor.getWidth(), window.width.defaultValue) << "window " << run.shot.window.toString();
        EXPECT_EQ (editor.getHeight(), window.height.defaultValue) << "window " << run.shot.window.toString();
    }

    run.view = EditorLayout::singleView (editor.getWidth(), editor.getHeight()).view + editor.getPosition();
    return run;
}

/** The uiW of the state saved in an application's settings file, or 0. */
int savedWidth (const juce::File& settings)
{
    const auto xml = juce::XmlDocument::parse (settings);
    if (xml == nullptr)
        return 0;

    auto* value = xml->getChildByAttribute ("name", "filterState");
    if (value == nullptr)
        return 0;

    juce::MemoryBlock chunk;
    chunk.fromBase64Encoding (value->getStringAttribute ("val"));
    const auto state = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    return state != nullptr ? state->getIntAttribute ("uiW") : 0;
}
} // namespace

TEST (EditionsEndToEnd, EachApplicationShowsTheToneInItsOneViewAndKeepsItsOwnSettings)
{
    const e2e::TemporaryFolder temporary;
    const auto home = temporary.folder.getChildFile ("home");

    // Levels: the peak bar of the left channel reaches the tone's level.
    {
        SCOPED_TRACE ("Varnel Levels");
        const auto run = runEdition ("levels", Edition::Levels, temporary.folder, home);
        SCOPED_TRACE (run.shot.output.toStdString());
        ASSERT_TRUE (run.shot.ran) << run.shot.output;

        const auto layout = MeterComponent::layoutFor ((float) run.view.getWidth(), (float) run.view.getHeight());
        const auto bar = MeterComponent::stereoBarsFor (layout).left;
        const int x = run.view.getX() + (int) bar.getCentreX();
        int top = -1;
        for (int y = (int) bar.getY(); y < (int) bar.getBottom() && top < 0; ++y)
            if (e2e::bright (run.shot.image.getPixelAt (x, run.view.getY() + y)))
                top = y;

        EXPECT_NEAR (top, layout.levelY (toneDb), 6.0) << "bar top at " << top;
    }

    // Spectrum: the curve's highest point lies at the tone.
    {
        SCOPED_TRACE ("Varnel Spectrum");
        const auto run = runEdition ("spectrum", Edition::Spectrum, temporary.folder, home);
        SCOPED_TRACE (run.shot.output.toStdString());
        ASSERT_TRUE (run.shot.ran) << run.shot.output;

        const auto g = SpectrumGeometry::make ((float) run.view.getWidth(), (float) run.view.getHeight(), 20.0f, 20000.0f, -84.0f);
        const auto curve = e2e::curveShape (run.shot.image, run.view, g);
        EXPECT_NEAR (curve.peakX, g.xOf (toneHz), 3.0) << "peak at " << g.freqAt ((float) curve.peakX) << " Hz";
        EXPECT_GT (curve.typicalTop - curve.peakTop, 40) << "the tone does not stand out of the spectrum";
    }

    // The two applications run in one home kept a settings file each.
    EXPECT_EQ (savedWidth (home.getChildFile (".config/Varnel Levels.settings")), 360);
    EXPECT_EQ (savedWidth (home.getChildFile (".config/Varnel Spectrum.settings")), 960);

    // Gonio: identical channels draw a vertical line through the centre.
    {
        SCOPED_TRACE ("Varnel Gonio");
        const auto run = runEdition ("gonio", Edition::Gonio, temporary.folder, home);
        SCOPED_TRACE (run.shot.output.toStdString());
        ASSERT_TRUE (run.shot.ran) << run.shot.output;

        const auto layout = GoniometerComponent::layoutFor ((float) run.view.getWidth(), (float) run.view.getHeight());
        int onAxis = 0, offAxis = 0;
        for (int y = (int) (layout.centreY - layout.radius); y < (int) (layout.centreY + layout.radius); ++y)
            for (int x = (int) (layout.centreX - layout.radius); x < (int) (layout.centreX + layout.radius); ++x)
                if (inked (run.shot.image.getPixelAt (run.view.getX() + x, run.view.getY() + y)))
                    ++(std::abs ((float) x - layout.centreX) <= 3.0f ? onAxis : offAxis);

        EXPECT_GT (onAxis, (int) layout.radius / 8) << "no trace on the vertical axis";
        EXPECT_LT (offAxis, onAxis / 2) << "trace off the vertical axis";
    }

    // Spectrogram: the brightest row is the tone's.
    {
        SCOPED_TRACE ("Varnel Spectrogram");
        const auto run = runEdition ("spectrogram", Edition::Spectrogram, temporary.folder, home);
        SCOPED_TRACE (run.shot.output.toStdString());
        ASSERT_TRUE (run.shot.ran) << run.shot.output;

        const auto g = SpectrumGeometry::make ((float) run.view.getWidth(), (float) run.view.getHeight(), 20.0f, 20000.0f, -84.0f);
        const int x0 = (int) (SpectrumGeometry::plotX + g.plotW * 0.5f), x1 = (int) (SpectrumGeometry::plotX + g.plotW) - 2;
        int brightestRow = -1;
        float brightest = -1.0f;
        for (int y = (int) SpectrumGeometry::plotY; y < (int) g.bottom; ++y)
        {
            float sum = 0.0f;
            for (int x = x0; x < x1; ++x)
                sum += run.shot.image.getPixelAt (run.view.getX() + x, run.view.getY() + y).getPerceivedBrightness();
            if (sum > brightest)
            {
                brightest = sum;
                brightestRow = y;
            }
        }

        const float expected = g.bottom - SpectrogramEngine::scalePosition (0, toneHz, 20.0f, 20000.0f) * g.plotH;
        EXPECT_NEAR (brightestRow, expected, 4.0);
    }
}

TEST (EditionsEndToEnd, AClickOnTheGearOpensTheSettingsOnTheViewsOwnPage)
{
    const e2e::TemporaryFolder temporary;

    // The call-out holds the tabs (320 wide) over the first page: LEVELS 126
    // high, the Spectrum window's SPEC 462, GONIO 262, the Spectrogram
    // window's SPEC 224; MAIN would be 394 or more.
    const struct
    {
        const char* edition;
        int tabsHeight;
    } cases[] {{"levels", 164}, {"spectrum", 500}, {"gonio", 300}, {"spectrogram", 262}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.edition);
        // The gear sits 21 pixels from the editor's right edge, 22 from its
        // top, under the window's title bar (26) and border (4).
        const auto shot = e2e::takeScreenshot (c.edition, temporary.folder.getChildFile (std::string (c.edition) + "-gear.png"),
                                               {{"VARNEL_SHOT_CLICK", "-25 52"}});
        ASSERT_TRUE (shot.ran) << shot.output;

        std::vector<juce::Rectangle<int>> callouts;
        for (const auto& w : shot.windows)
            if (w != shot.window && w != shot.image.getBounds())
                callouts.push_back (w);

        ASSERT_EQ (callouts.size(), 1u) << "one call-out";
        const int border = callouts[0].getWidth() - 320;
        EXPECT_TRUE (border >= 0 && border <= 60) << "call-out " << callouts[0].getWidth() << " x " << callouts[0].getHeight();
        EXPECT_EQ (callouts[0].getHeight() - c.tabsHeight, border);
    }
}
