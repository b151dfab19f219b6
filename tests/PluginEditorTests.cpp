/*
 * Drives a real editor on a real processor and checks its layout, compact strip, themes,
 * spectrogram panes and shutdown. The fixture replaces the editor's clock, so a test decides how
 * much time passes between ticks, and a parameter change shows in the editor once a frame has run.
 * Compact window changes are posted as messages and need the message loop to run before sizes are
 * checked. Theme colours, the stored theme preference and the desktop scale are shared by the
 * whole process, so the order of setting up, opening and closing matters throughout.
 */
#include "editor/HelpPanel.h"
#include "editor/PluginEditor.h"
#include "engine/ThemePreference.h"
#include "support/ColourProbes.h"
#include "support/DesktopWindows.h"
#include "support/EditorDefaults.h"
#include "support/ScopedEnv.h"
#include "support/Signals.h"
#include "support/TemporaryHome.h"
#include "support/VisibleChildren.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <set>

namespace
{
// Windows and call-outs go on the (virtual) desktop, before any window exists.
const bool windowsAllowed = (desktopwindows::allowWithoutWindowManager(), true);

class PluginEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetEditorDefaults();
        processor = std::make_unique<VarnelAudioProcessor>();
    }

    void TearDown() override
    {
        // The editor refers to the processor and has to go first. The scale factor belongs to the
        // process, so one test's value would otherwise carry over to the next.
        editor.reset();
        processor.reset();
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    }

    VarnelAudioProcessorEditor& open()
    {
        editor = std::make_unique<VarnelAudioProcessorEditor> (*processor);
        editor->clock = [this]
        { return now; };
        return *editor;
    }

    /** One display frame, 16 ms after the previous one. */
    void frame (VarnelAudioProcessorEditor& e)
    {
        // Well past the 9.5 ms below which a tick is skipped, so each call here does a full
        // update.
        now += 16.0;
        e.tick();
    }

    // Takes a value in real units and sends it normalised, as a host would. With no processor
    // given it uses the fixture's own. The assertion leaves this helper, not the calling test.
    void set (const char* id, float value, VarnelAudioProcessor* p = nullptr)
    {
        auto* parameter = (p != nullptr ? p : processor.get())->apvts.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    float raw (const char* id, VarnelAudioProcessor* p = nullptr) const
    {
        return (p != nullptr ? p : processor.get())->apvts.getRawParameterValue (id)->load();
    }

    /** Lets posted messages (such as the compact window change) run. */
    static void runMessages()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    static int storedTheme()
    {
        // Opens the file anew, so the answer is what was written to disk and not a value kept in
        // memory. With no entry it is -1, which no theme index uses.
        juce::PropertiesFile file (ThemePreference::options());
        return file.getIntValue ("theme", -1);
    }

    juce::ScopedJuceInitialiser_GUI juceInit;
    TemporaryHome home;
    std::unique_ptr<VarnelAudioProcessor> processor;
    std::unique_ptr<VarnelAudioProcessorEditor> editor;
    double now = 1000.0;
};

bool sameColours (const Palette& a, const Palette& b)
{
    return a.background == b.background && a.panel == b.panel && a.text == b.text && a.accent == b.accent && a.glowBright == b.glowBright && a.rampStyle == b.rampStyle;
}

// Takes a copy of the live theme, which in mid-fade is a mixture of two palettes. The values are
// positional and must keep the order of Palette's members.
Palette shown()
{
    return {Theme::background, Theme::panel, Theme::panelEdge, Theme::grid, Theme::gridBright, Theme::text,
            Theme::textDim, Theme::accent, Theme::accent2, Theme::glow, Theme::glowBright, Theme::rampStyle};
}
} // namespace

TEST_F (PluginEditor, DefaultWindowHasEveryPaneInPlace)
{
    auto& e = open();

    EXPECT_EQ (e.getWidth(), 1200);
    EXPECT_EQ (e.getHeight(), 660);
    // The numbers hang together: the spectrum ends at 10 + 910 = 920, a 6 px gap leads to the
    // meter at 926, and that ends at 1190, 10 px short of the window's edge.
    EXPECT_EQ (e.gearButton.getBounds(), juce::Rectangle<int> (1164, 24, 28, 28));
    EXPECT_EQ (e.channelControl.getBounds(), juce::Rectangle<int> (772, 25, 230, 26));
    EXPECT_EQ (e.meter.getBounds(), juce::Rectangle<int> (926, 66, 264, 588));
    EXPECT_EQ (e.spectrum.getBounds(), juce::Rectangle<int> (10, 66, 910, 329));
    EXPECT_FALSE (e.splitSpectrogram.isVisible());
    EXPECT_FALSE (e.sgSplitter.isVisible());
    EXPECT_EQ (e.splitSpectrogram.viewMode, 2);
    EXPECT_EQ (e.spectrum.viewMode, 0);
    EXPECT_TRUE (e.isResizable());
    EXPECT_EQ (e.getConstrainer()->getMinimumWidth(), 1200);
    EXPECT_EQ (e.getConstrainer()->getMaximumHeight(), 2000);

    // Not a standalone application: no system-audio switch, its slot stays empty.
    EXPECT_EQ (e.systemButton.getParentComponent(), nullptr);
    EXPECT_EQ (e.focusBox.getNumItems(), 4);
    EXPECT_EQ (e.channelControl.items.joinIntoString (","), "ST,MID,SIDE,L,R");
    EXPECT_EQ (e.presetBox.getTextWhenNothingSelected(), "Default");
    EXPECT_NE (e.logo, nullptr);
}

TEST_F (PluginEditor, StoredLayoutOutsideItsLimitsIsHeldToThem)
{
    // Set before the editor opens, because the stored layout is taken over while it is being
    // built.
    processor->uiW = 900;
    processor->uiH = 3000;
    processor->uiMeterW = 600;
    processor->uiFracSpec = 0.1f;
    processor->uiFracScope = 0.95f;
    // NaN compares false against both limits, so plain clamping would let it through; the expected
    // result is an even split.
    processor->uiFracSg = std::numeric_limits<float>::quiet_NaN();

    auto& e = open();

    EXPECT_EQ (e.getWidth(), 1200);
    EXPECT_EQ (e.getHeight(), 2000);
    EXPECT_EQ (e.meterW, 480);
    EXPECT_EQ (e.meter.getWidth(), 480);
    EXPECT_FLOAT_EQ (e.fracSpec, 0.25f);
    EXPECT_FLOAT_EQ (e.fracScope, 0.8f);
    EXPECT_FLOAT_EQ (e.fracSg, 0.5f);
    // The layout records the size it was given.
    EXPECT_EQ (processor->uiW.load(), 1200);
    EXPECT_EQ (processor->uiH.load(), 2000);
}

TEST_F (PluginEditor, SplitterDragsChangeThePanesAndTheStoredLayout)
{
    auto& e = open();

    // The meter lies to the right of its splitter, so dragging left widens it: 264 + 50 = 314. The
    // long drag to the right then stops at the minimum of 150.
    e.meterSplitter.onDrag (-50);
    EXPECT_EQ (e.meter.getWidth(), 314);
    EXPECT_EQ (processor->uiMeterW.load(), 314);

    e.meterSplitter.onDrag (1000);
    EXPECT_EQ (e.meter.getWidth(), 150);

    // 588 px of body: 58.8 px down moves the share by 0.1.
    e.specSplitter.onDrag (1000);
    EXPECT_FLOAT_EQ (e.fracSpec, 0.8f);
    EXPECT_FLOAT_EQ (processor->uiFracSpec.load(), 0.8f);
    // The share stops at 0.8, and 0.8 x 588 = 470.4, which makes 470 whole pixels.
    EXPECT_EQ (e.spectrum.getHeight(), 470);

    e.scopeSplitter.onDrag (-5000);
    EXPECT_FLOAT_EQ (processor->uiFracScope.load(), 0.2f);

    e.sgSplitter.onDrag (91);
    EXPECT_FLOAT_EQ (processor->uiFracSg.load(), 0.5f + 91.0f / (float) e.sgExtent);
}

TEST_F (PluginEditor, CompactStateOpensCompactAndComesBackToItsSize)
{
    processor->uiW = 1500;
    processor->uiH = 900;
    processor->uiCompact = 1;

    auto& e = open();
    EXPECT_TRUE (e.compact);
    EXPECT_EQ (e.miniButton.getButtonText(), "FULL");
    EXPECT_TRUE (e.splitSpectrogram.isVisible());
    EXPECT_FALSE (e.presetBox.isVisible());
    EXPECT_FALSE (e.meterSplitter.isVisible());
    EXPECT_TRUE (e.spectrum.pianoDisabled);

    // The mode and the visible controls change at once, but the resize is posted, so the sizes
    // hold only after the messages have run.
    runMessages();
    // Without a window of its own the strip keeps the editor's width, within the display's.
    const auto display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (e.getScreenBounds());
    const int displayW = display != nullptr ? display->userArea.getWidth() : 1920;
    EXPECT_EQ (e.getHeight(), 160);
    EXPECT_EQ (e.getWidth(), std::min (1500, displayW));
    EXPECT_FALSE (e.isResizable());
    EXPECT_EQ (e.getConstrainer()->getMaximumHeight(), 400);
    // The full window's size must survive the strip, as it is what the editor goes back to below.
    EXPECT_EQ (processor->uiW.load(), 1500);
    EXPECT_EQ (processor->uiH.load(), 900);

    e.miniButton.onClick();
    EXPECT_FALSE (e.compact);
    EXPECT_EQ (processor->uiCompact.load(), 0);
    EXPECT_EQ (processor->uiW.load(), 1500); // the strip's size is never recorded

    runMessages();
    EXPECT_EQ (e.getWidth(), 1500);
    EXPECT_EQ (e.getHeight(), 900);
    EXPECT_TRUE (e.isResizable());
    EXPECT_EQ (e.getConstrainer()->getMinimumHeight(), 620);
    EXPECT_TRUE (e.presetBox.isVisible());
    EXPECT_FALSE (e.splitSpectrogram.isVisible());
}

TEST_F (PluginEditor, TheStripHidesTheHeadersControlsAndTheFullWindowShowsThemAgain)
{
    auto& e = open();

    const auto visible = [&e]
    {
        const auto children = visibleChildren (e);
        return std::set<const juce::Component*> (children.begin(), children.end());
    };
    const auto full = visible();
    // Without these two checks the last comparison would also pass if the header had been hidden
    // from the start.
    EXPECT_EQ (full.count (&e.presetBox), 1u);
    EXPECT_EQ (full.count (&e.helpButton), 1u);

    e.miniButton.onClick();
    runMessages();
    const std::set<const juce::Component*> strip {&e.gearButton, &e.miniButton, &e.spectrum, &e.splitSpectrogram, &e.scope, &e.gonio, &e.meter};
    EXPECT_EQ (visible(), strip);

    e.miniButton.onClick();
    runMessages();
    EXPECT_EQ (visible(), full);
}

TEST_F (PluginEditor, CompactWindowSpansItsDisplayAndReturns)
{
    processor->uiW = 1500;
    processor->uiH = 900;
    auto& e = open();

    // A window as the standalone application has.
    juce::DocumentWindow window ("Varnel Suite", juce::Colours::black, juce::DocumentWindow::closeButton);
    // The fixture keeps ownership of the editor. The window takes its size from the content, and
    // the offset position below makes the later move to the display's corner noticeable.
    window.setContentNonOwned (&e, true);
    window.setResizable (true, false);
    window.setTopLeftPosition (40, 50);
    window.setVisible (true);

    e.setCompact (true);
    runMessages();

    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window.getScreenBounds());
    ASSERT_NE (display, nullptr);
    EXPECT_EQ (e.getWidth(), display->userArea.getWidth());
    EXPECT_EQ (e.getHeight(), 160);
    EXPECT_EQ (window.getPosition(), display->userArea.getTopLeft());
    EXPECT_FALSE (window.isResizable());
    EXPECT_FALSE (e.isResizable());

    e.setCompact (false);
    runMessages();
    EXPECT_EQ (e.getWidth(), 1500);
    EXPECT_EQ (e.getHeight(), 900);
    EXPECT_TRUE (window.isResizable());

    // Detaches the editor before the window goes out of scope, as the editor lives on until
    // TearDown.
    window.clearContentComponent();
}

TEST_F (PluginEditor, EnvironmentOverridesAreReadAtConstruction)
{
    {
        ScopedEnv scale ("MORVEL_UI_SCALE", "2.5");
        // There are four themes, so 9 is held to the last index, 3. The variables stay set until
        // the closing brace, which covers the construction of the editor.
        ScopedEnv theme ("VARNEL_THEME", "9");
        ScopedEnv preset ("VARNEL_PRESET", "Mastering");
        auto& e = open();

        EXPECT_FLOAT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), 2.5f);
        EXPECT_EQ (raw ("theme"), 3.0f);
        EXPECT_TRUE (e.themeForcedByEnv);
        EXPECT_EQ (Theme::rampStyle, 3);
        EXPECT_EQ (e.presets.currentName(), "Mastering");
        EXPECT_EQ (e.presetBox.getTextWhenNothingSelected(), "Mastering");
    }

    // The old editor has to close before its processor is replaced. The scale is put back by hand,
    // or the 2.5 would still be there when the next editor is expected to leave it at 1.
    editor.reset();
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    processor = std::make_unique<VarnelAudioProcessor>();

    // Unusable values: a scale that is not a number is ignored, theme -2 is held to 0 and still
    // beats the 2 set below, and a preset name in the wrong case matches nothing.
    ScopedEnv scale ("MORVEL_UI_SCALE", "nan");
    ScopedEnv theme ("VARNEL_THEME", "-2");
    ScopedEnv preset ("VARNEL_PRESET", "mastering");
    set ("theme", 2.0f);
    auto& e = open();

    EXPECT_FLOAT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), 1.0f);
    EXPECT_EQ (raw ("theme"), 0.0f);
    EXPECT_TRUE (e.themeForcedByEnv);
    EXPECT_EQ (e.presets.currentName(), "Default");
}

TEST_F (PluginEditor, SecondTickWithinNineAndAHalfMillisecondsDoesNothing)
{
    auto& e = open();
    frame (e);

    set ("channelMode", 4.0f);
    now += 5.0;
    e.tick();
    EXPECT_EQ (e.channelControl.selected, 0);

    now += 4.25; // 9.25 ms since the last tick that ran
    e.tick();
    EXPECT_EQ (e.channelControl.selected, 0);

    // Now 5 + 4.25 + 0.25 = 9.5 ms after the last tick that ran, so the limit itself is enough. It
    // also shows that skipped ticks do not restart the count; otherwise only 0.25 ms would have
    // passed.
    now += 0.25;
    e.tick();
    EXPECT_EQ (e.channelControl.selected, 4);
}

TEST_F (PluginEditor, ThemeChangeCrossFadesAndIsRecordedOnce)
{
    auto& e = open();

    // First frame: a fade between identical palettes, and the theme recorded as no file held one.
    frame (e);
    EXPECT_EQ (storedTheme(), 0);
    for (int i = 0; i < 8; ++i)
        frame (e);
    EXPECT_EQ (e.fadeProgress, 1.0f);

    // Read once the first fade and its recording are over, so that the one further write expected
    // below belongs to this change alone.
    const int generation = ThemePreference::generation.load();
    const auto from = shown();
    const auto to = Theme::paletteFor (2);
    set ("theme", 2.0f);

    int lookSwitchedAt = 0;
    // Each tick adds 0.12 to the fade. Four make 0.48 and five make 0.60, so the ramp style
    // switches on the fifth, past the halfway point; eight make 0.96 and the ninth completes it.
    for (int tickNumber = 1; tickNumber <= 9; ++tickNumber)
    {
        frame (e);

        if (tickNumber == 1)
        {
            EXPECT_EQ (Theme::flatColour, to.accent) << "the flat colour jumps at once";
            EXPECT_EQ (Theme::background, from.background.interpolatedWith (to.background, 0.12f));
        }

        if (lookSwitchedAt == 0 && Theme::rampStyle == 2)
            lookSwitchedAt = tickNumber;

        EXPECT_EQ (e.fadeProgress < 1.0f, tickNumber < 9) << tickNumber;
    }

    EXPECT_EQ (lookSwitchedAt, 5);
    EXPECT_TRUE (sameColours (shown(), to));
    EXPECT_EQ (ThemePreference::generation.load(), generation + 1);
    EXPECT_EQ (ThemePreference::current.load(), 2);
    EXPECT_EQ (storedTheme(), 2);

    for (int i = 0; i < 5; ++i)
        frame (e);
    EXPECT_EQ (ThemePreference::generation.load(), generation + 1);
}

TEST_F (PluginEditor, SecondEditorFollowsTheThemeAtItsNextFrame)
{
    auto& first = open();
    VarnelAudioProcessor otherProcessor;
    // Declared after its processor, so it is destroyed before it. Both editors read the same
    // clock, which moves on 16 ms for either one's frame, so neither has a tick skipped.
    VarnelAudioProcessorEditor second (otherProcessor);
    second.clock = [this]
    { return now; };

    frame (first);
    frame (second);
    EXPECT_EQ (raw ("theme", &otherProcessor), 0.0f);

    set ("theme", 3.0f);
    frame (first);
    // The first editor's frame records the choice but does not reach into the other processor; the
    // second editor picks it up in its own tick.
    EXPECT_EQ (raw ("theme", &otherProcessor), 0.0f);

    frame (second);
    EXPECT_EQ (raw ("theme", &otherProcessor), 3.0f);
    EXPECT_EQ (second.themeIndex, 3);

    // The follower does not write the choice back: one write in all.
    const int generation = ThemePreference::generation.load();
    for (int i = 0; i < 3; ++i)
    {
        frame (first);
        frame (second);
    }
    EXPECT_EQ (ThemePreference::generation.load(), generation);
}

TEST_F (PluginEditor, ForcedThemeFadesButIsNeverRecorded)
{
    ScopedEnv theme ("VARNEL_THEME", "1");
    auto& e = open();
    const int generation = ThemePreference::generation.load();

    frame (e);
    set ("theme", 2.0f);
    // Nine ticks, enough for a whole fade, so a write at its start or its end would be caught
    // below.
    for (int i = 0; i < 9; ++i)
        frame (e);

    EXPECT_TRUE (sameColours (shown(), Theme::paletteFor (2)));
    EXPECT_EQ (ThemePreference::generation.load(), generation);
    EXPECT_EQ (ThemePreference::current.load(), -1);
    EXPECT_EQ (storedTheme(), -1);
}

TEST_F (PluginEditor, PickedFlatColourSurvivesThemeChanges)
{
    // The state holds the colour as a signed int, hence the cast. It has to be there before the
    // editor opens, which is when it is marked as the user's own.
    processor->apvts.state.setProperty ("flatColour", (int) 0xffff0000, nullptr);
    auto& e = open();
    EXPECT_TRUE (e.userFlatColour);
    EXPECT_EQ (Theme::flatColour, juce::Colour (0xffff0000));

    frame (e);
    set ("theme", 1.0f);
    frame (e);
    EXPECT_EQ (Theme::flatColour, juce::Colour (0xffff0000));

    juce::ColourSelector picker (juce::ColourSelector::showColourAtTop | juce::ColourSelector::showSliders);
    picker.setCurrentColour (juce::Colour (0xff00ff00));
    // The callback is called directly in place of the selector's own broadcast, which would need
    // the message loop.
    e.changeListenerCallback (&picker);
    EXPECT_EQ (Theme::flatColour, juce::Colour (0xff00ff00));
    EXPECT_EQ ((int) processor->apvts.state.getProperty ("flatColour"), (int) 0xff00ff00);

    // Another broadcaster is ignored.
    juce::ChangeBroadcaster other;
    e.changeListenerCallback (&other);
    EXPECT_EQ (Theme::flatColour, juce::Colour (0xff00ff00));
}

TEST_F (PluginEditor, ChannelSelectorEasesTowardsTheChannelMode)
{
    auto& e = open();
    frame (e);
    set ("channelMode", 4.0f);

    // 30 % of the remaining distance per frame; it snaps once closer than 0.01,
    // which 4 x 0.7^k first is at k = 17.
    for (int k = 1; k <= 17; ++k)
    {
        frame (e);
        EXPECT_EQ (e.channelControl.selected, 4) << k;

        // At k = 16 the distance is 4 x 0.7^16 = 0.0133, still too far to snap. At k = 17 it would
        // be 0.0093, so the formula gives way to exactly 4.
        if (k < 17)
        {
            EXPECT_NEAR (e.channelControl.position, 4.0 - 4.0 * std::pow (0.7, k), 1.0e-4) << k;
        }
    }

    EXPECT_EQ (e.channelControl.position, 4.0f);

    set ("channelMode", 1.0f);
    frame (e);
    EXPECT_EQ (e.channelControl.selected, 1);
    // One frame from 4 towards 1 covers 0.3 x 3 = 0.9, which leaves 3.1.
    EXPECT_NEAR (e.channelControl.position, 3.1f, 1.0e-5f);
}

TEST_F (PluginEditor, SystemAudioCaptureGreysOutTheMonitoringControls)
{
    auto& e = open();
    frame (e);
    EXPECT_TRUE (e.outputKnob.isEnabled());
    EXPECT_EQ (e.dimButton.getTooltip(), VarnelAudioProcessorEditor::dimTip);

    processor->sysAudioActive = true;
    frame (e);
    EXPECT_FALSE (e.outputKnob.isEnabled());
    EXPECT_FALSE (e.outLabel.isEnabled());
    EXPECT_FALSE (e.dimButton.isEnabled());
    // Input gain is still usable during capture; the output and dim controls are the ones locked.
    EXPECT_TRUE (e.inputKnob.isEnabled());
    EXPECT_EQ (e.outputKnob.getTooltip(), VarnelAudioProcessorEditor::unavailableTip);
    EXPECT_EQ (e.dimButton.getTooltip(), VarnelAudioProcessorEditor::unavailableTip);

    processor->sysAudioActive = false;
    frame (e);
    EXPECT_TRUE (e.outputKnob.isEnabled());
    EXPECT_TRUE (e.dimButton.isEnabled());
    EXPECT_EQ (e.outputKnob.getTooltip(), VarnelAudioProcessorEditor::outputTip);
}

TEST_F (PluginEditor, SpectrogramSwitchesReLayOutAtTheNextFrame)
{
    auto& e = open();
    frame (e);

    // The separate pane needs both switches. With this one alone the main pane keeps its full
    // width.
    set ("spectrogram", 1.0f);
    frame (e);
    EXPECT_FALSE (e.splitSpectrogram.isVisible());
    EXPECT_EQ (e.spectrum.viewMode, 0);

    set ("sgSplit", 1.0f);
    frame (e);
    EXPECT_TRUE (e.splitSpectrogram.isVisible());
    EXPECT_TRUE (e.sgSplitter.isVisible());
    EXPECT_EQ (e.spectrum.viewMode, 1);
    // The 910 px are shared evenly around a 6 px gap: (910 - 6) / 2 = 452, and the second half
    // starts at 10 + 452 + 6 = 468.
    EXPECT_EQ (e.spectrum.getBounds(), juce::Rectangle<int> (10, 66, 452, 329));
    EXPECT_EQ (e.splitSpectrogram.getBounds(), juce::Rectangle<int> (468, 66, 452, 329));

    // The split switch stays on here, yet its pane goes as soon as there is no spectrogram to
    // show.
    set ("spectrogram", 0.0f);
    frame (e);
    EXPECT_FALSE (e.splitSpectrogram.isVisible());
    EXPECT_EQ (e.spectrum.getWidth(), 910);
}

TEST_F (PluginEditor, ASpectrogramPaneComingBackShowsTheFrozenMomentOrStartsBlankNeverAnOlderPicture)
{
    // Where the spectrogram shows: the main pane, the compact strip, the split pane, or nowhere (the spectrum alone).
    enum class Shown
    {
        main,
        strip,
        split,
        nowhere
    };
    // frozenMoment is the band played last, just before the freeze; ownPicture is the band the
    // pane itself showed before it was hidden; blank allows nothing but background and scale
    // lines.
    enum class Expect
    {
        frozenMoment,
        blank,
        ownPicture
    };
    // The pane under test is shown first, hidden while the view is at meanwhile, then brought
    // back. The path names the user's steps and appears in failure messages.
    struct Case
    {
        const char* path;
        Shown pane, meanwhile;
        bool frozen;
        Expect expected;
    };

    const Case cases[] = {
        {"freeze, then MINI", Shown::strip, Shown::main, true, Expect::frozenMoment},
        {"MINI", Shown::strip, Shown::main, false, Expect::blank},
        {"freeze, then split on", Shown::split, Shown::main, true, Expect::frozenMoment},
        {"split on", Shown::split, Shown::main, false, Expect::blank},
        {"freeze in the strip, then FULL", Shown::main, Shown::strip, true, Expect::frozenMoment},
        {"FULL", Shown::main, Shown::strip, false, Expect::blank},
        {"freeze in the split pane, then split off", Shown::main, Shown::split, true, Expect::frozenMoment},
        {"split off", Shown::main, Shown::split, false, Expect::blank},
        // Where no other pane showed it meanwhile, a pane resumes the picture it was hidden with.
        {"spectrogram off and on", Shown::main, Shown::nowhere, false, Expect::ownPicture},
        {"freeze, FULL with the spectrogram off, then MINI", Shown::strip, Shown::nowhere, true, Expect::ownPicture},
    };

    // An octave of closely spaced tones, so that every row of even the strip's picture within it is lit.
    struct Band
    {
        float low, high;
        std::vector<float> samples;
    };
    const auto band = [] (float low, float high, float step)
    {
        // One second at 48 kHz. The tones include both ends: 200 to 400 Hz in steps of 2 makes 101
        // of them, and 2000 to 4000 Hz in steps of 5 makes 401.
        Band b {low, high, std::vector<float> (48000, 0.0f)};
        for (int k = 0; low + (float) k * step <= high; ++k)
        {
            const auto tone = testsignals::sine (48000.0, low + k * step, 0.01, 1.0, 0.1 * k * k); // spread phases
            for (size_t i = 0; i < b.samples.size(); ++i)
                b.samples[i] += tone[i];
        }
        return b;
    };
    const auto older = band (200.0f, 400.0f, 2.0f), current = band (2000.0f, 4000.0f, 5.0f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        // Each case starts from a new processor and editor, closed in the order TearDown uses, so
        // no picture carries over from the case before.
        editor.reset();
        processor = std::make_unique<VarnelAudioProcessor>();
        auto& e = open();

        const auto play = [this] (const Band& b)
        { processor->ring.write (b.samples.data(), b.samples.data(), (int) b.samples.size()); };
        const auto frames = [&] (int n)
        {
            for (int i = 0; i < n; ++i)
                frame (e);
        };
        const auto show = [&] (Shown where)
        {
            // The strip's resize is posted, so it runs before the switches are set. The closing
            // frame then lets the editor lay out its panes for them.
            e.setCompact (where == Shown::strip);
            runMessages();
            set ("sgSplit", where == Shown::split ? 1.0f : 0.0f);
            set ("spectrogram", where == Shown::nowhere ? 0.0f : 1.0f);
            frame (e);
        };

        set ("sgColour", 5.0f); // Mono: the louder, the brighter
        set ("theme", 0.0f);

        // The older picture, in the pane that comes back, of another band and in another theme.
        show (c.pane);
        play (older);
        frames (60);

        // With a new theme a leftover picture would differ in background as well as in band. The
        // 160 frames that follow also outlast the nine-tick fade, so the painted colours are
        // settled.
        set ("theme", 3.0f);
        show (c.meanwhile);
        play (current);
        frames (160);
        // The freeze gets a frame of its own, so it takes hold in the pane showing the current
        // band before the view changes.
        set ("sgFreeze", c.frozen ? 1.0f : 0.0f);
        frame (e);

        show (c.pane);
        // The strip and the split view share one component; the main pane is the other.
        auto& pane = c.pane == Shown::main ? e.spectrum : e.splitSpectrogram;
        ASSERT_TRUE (pane.isVisible() && pane.showsSpectrogram());

        auto image = colourprobes::blankImage (pane.getWidth(), pane.getHeight());
        {
            // The inner block ends the Graphics before any pixel is read, so its drawing is
            // finished by then.
            juce::Graphics g (image);
            pane.paint (g);
        }

        // Rebuilt from the pane's own size and limits, so that frequencies map to the rows it
        // painted. Higher frequencies have smaller y, which is why the row loop below runs from
        // high to low.
        const auto geo = SpectrumGeometry::make ((float) pane.getWidth(), (float) pane.getHeight(), pane.minHz, pane.maxHz, pane.dbFloor);
        const auto rowOf = [&] (float hz)
        { return juce::roundToInt (geo.bottom - SpectrogramEngine::scalePosition (0, hz, pane.minHz, pane.maxHz) * geo.plotH); };
        const auto scaleLine = colourprobes::over (Theme::gridBright.withAlpha ((juce::uint8) 0x66), Theme::background);
        // An empty spectrogram is not one flat colour, as faint scale lines cross it. The small
        // tolerance takes in rounding from the blending.
        const auto unlit = [&] (juce::Colour pixel)
        { return colourprobes::channelDistance (pixel, Theme::background) <= 2 || colourprobes::channelDistance (pixel, scaleLine) <= 2; };

        // The share of a band's rows (less two at either edge) that the picture shows lit in a pixel column.
        const auto lit = [&] (int x, const Band& b)
        {
            int count = 0, shown = 0;
            for (int y = rowOf (b.high) + 2; y <= rowOf (b.low) - 2; ++y, ++count)
                shown += image.getPixelAt (x, y).getPerceivedBrightness() > 0.45f ? 1 : 0;
            return (float) shown / (float) count;
        };

        // Columns just left of the newest, which the last frame wrote at the right edge.
        for (const int fromRight : {10, 30})
        {
            const int x = (int) (SpectrumGeometry::plotX + geo.plotW) - fromRight;

            if (c.expected == Expect::blank)
            {
                int stray = 0;
                juce::String first;
                // The count goes up for every stray pixel, but the text is written only when it
                // was still 0, so the message names the topmost one.
                for (int y = (int) SpectrumGeometry::plotY; y < (int) geo.bottom; ++y)
                    if (const auto pixel = image.getPixelAt (x, y); !unlit (pixel) && stray++ == 0)
                        first << "y " << y << ": " << pixel.toDisplayString (true);

                EXPECT_EQ (stray, 0) << "x " << x << ", the first at " << first;
            }
            else
            {
                // The two bands don't overlap, so the wrong picture fails both ways: too few lit
                // rows in the band expected, and some in the one that should be dark.
                const auto& shown = c.expected == Expect::frozenMoment ? current : older;
                const auto& hidden = c.expected == Expect::frozenMoment ? older : current;
                EXPECT_GE (lit (x, shown), 0.9f) << "x " << x << ": " << shown.low << " to " << shown.high << " Hz";
                EXPECT_EQ (lit (x, hidden), 0.0f) << "x " << x << ": " << hidden.low << " to " << hidden.high << " Hz";
            }
        }
    }
}

TEST_F (PluginEditor, PresetBoxShowsTheCurrentPreset)
{
    auto& e = open();
    frame (e);

    // Applied behind the box's back, so its text can follow only through the frame below.
    e.presets.applyFactory ("Vocal");
    frame (e);
    EXPECT_EQ (e.presetBox.getTextWhenNothingSelected(), "Vocal");
}

TEST_F (PluginEditor, ClosingWithCallOutsOpenReleasesThemBeforeTheProcessorGoes)
{
    // A settings page binds controls to the processor's parameters.
    struct Page : juce::Component
    {
        explicit Page (juce::AudioProcessorValueTreeState& state) :
            attachment (state, "inputGain", slider)
        {
            addAndMakeVisible (slider);
            setSize (200, 100);
        }

        // The slider must come before the attachment, which is built on it and has to be destroyed
        // first. The attachment is tied to the processor's parameters, so the page may not outlive
        // the processor.
        juce::Slider slider;
        juce::AudioProcessorValueTreeState::SliderAttachment attachment;
    };

    auto& e = open();

    // The call-outs float beside the editor, not inside it. (Two modal call-outs
    // on a desktop without a window manager keep raising each other in JUCE.)
    juce::Component screen;
    screen.setSize (1920, 1080);

    auto page = std::make_unique<Page> (processor->apvts);
    // Taken before the page is moved into the call-out; it turns null by itself when the page is
    // deleted.
    juce::Component::SafePointer<juce::Component> pageAlive (page.get());
    e.settingsCallout = &juce::CallOutBox::launchAsynchronously (std::move (page), {100, 100, 20, 20}, &screen);

    auto picker = std::make_unique<juce::ColourSelector>();
    picker->setSize (240, 300);
    // The editor listens to the picker, which is a second tie that closing has to undo.
    picker->addChangeListener (&e);
    e.colourPicker = picker.get();
    e.colourCallout = &juce::CallOutBox::launchAsynchronously (std::move (picker), {100, 100, 20, 20}, &screen);

    // The quick guide opens in a call-out inside the editor, holding the guide.
    e.helpButton.onClick();
    runMessages();
    // Shows that the page is still open at this point; otherwise the check after closing would
    // prove nothing.
    ASSERT_NE (pageAlive, nullptr);
    HelpPanel* guide = nullptr;
    for (auto* child : e.getChildren())
        if (auto* box = dynamic_cast<juce::CallOutBox*> (child))
            guide = dynamic_cast<HelpPanel*> (box->getChildComponent (0));
    ASSERT_NE (guide, nullptr) << "no quick guide call-out in the editor";
    EXPECT_EQ (guide->editor.getText(), HelpPanel::createQuickGuide (Edition::Suite)->editor.getText());
    juce::Component::SafePointer<juce::Component> guideAlive (guide);

    editor.reset();
    // Checked before any messages run, since the processor goes right after: the editor's
    // destructor must delete the page itself rather than post its removal.
    EXPECT_EQ (pageAlive, nullptr) << "the settings page outlived the editor";

    processor.reset();
    runMessages();
    // The guide holds no parameter controls, so it is given until after the message loop to go.
    EXPECT_EQ (guideAlive, nullptr) << "the quick guide outlived the editor";
}
