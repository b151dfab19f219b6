/*
 * Drives an editor and its processor through the settings call-out, the colour picker, the header
 * buttons and the preset box, and checks the parameters, windows, files and pictures that come of
 * it. A shared fixture resets the defaults before each test, builds the processor and then the
 * editor on it, and takes them down in the reverse order. Tests mostly call a control's handler or
 * set its value with a synchronous notification, then read the parameter tree or the fields of the
 * processor and editor. Whatever JUCE posts to its queue needs runMessages() before it can be
 * checked, and whatever the editor does per frame needs tick().
 */
#include "editor/HeaderPainter.h"
#include "editor/PluginEditor.h"
#include "editor/SettingsCallout.h"
#include "editor/SettingsTabs.h"
#include "editor/ToggleSwitch.h"

#include "support/ColourProbes.h"
#include "support/DesktopWindows.h"
#include "support/EditorDefaults.h"
#include "support/FakeCaptureBackend.h"
#include "support/MakeProcessor.h"
#include "support/ReferencePictures.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Call-outs and dialogs go on the (virtual) desktop, before any window exists.
const bool windowsAllowed = (desktopwindows::allowWithoutWindowManager(), true);

// Members are destroyed in reverse order of declaration, so juceInit has to stay first: it must
// outlive every component and timer below it. A test calls open() before openSettings(), raw(),
// set() or the loudness helpers, as these dereference pointers that are null until then.
class SettingsCalloutTest : public ::testing::Test
{
protected:
    void SetUp() override { resetEditorDefaults(); }

    // The editor holds on to the processor, so it goes first. A test may have reset either pointer
    // already; resetting an empty one does nothing. The message run lets posted deletions and
    // callbacks finish while the message manager still exists.
    void TearDown() override
    {
        editor.reset();
        processor.reset();
        runMessages();
    }

    // Meant to be called once per test: a second call would replace the processor while the old
    // editor still uses it. The default type behaves as a plug-in, so tests of system audio ask
    // for the standalone wrapper.
    VarnelAudioProcessorEditor& open (juce::AudioProcessor::WrapperType type = juce::AudioProcessor::wrapperType_Undefined)
    {
        processor = makeProcessor (type);
        editor = std::make_unique<VarnelAudioProcessorEditor> (*processor);
        editor->setTopLeftPosition (200, 100);
        return *editor;
    }

    // Dispatches for about 50 ms whether or not the queue runs dry, so a timer due later than that
    // stays undelivered. JUCE offers this call only in builds that permit modal loops.
    static void runMessages()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    /** Clicks the gear and returns the call-out's tabs. */
    SettingsTabs& openSettings()
    {
        // Calls the handler itself, since triggerClick() would only post the click and the
        // call-out would not exist yet on the next line.
        editor->gearButton.onClick();
        auto* box = editor->settingsCallout.getComponent();
        EXPECT_NE (box, nullptr);
        // A CallOutBox adds its content as its first child, which is how the tabs are reached.
        auto* tabs = box != nullptr ? dynamic_cast<SettingsTabs*> (box->getChildComponent (0)) : nullptr;
        EXPECT_NE (tabs, nullptr);
        return *tabs;
    }

    /** The control of the page's row with that label. */
    template <typename Control>
    static Control& control (SettingsTabs& tabs, const juce::String& label)
    {
        // Both the text and the control's type must match, so a row of that label with another
        // kind of control is passed over. The rows are those of the page now showing; after
        // showTab() the control must be fetched again, because the page is built anew.
        for (auto* row : tabs.getPage()->getRows())
            if (row->label->getText() == label)
                if (auto* c = dynamic_cast<Control*> (row->control.get()))
                    return *c;

        ADD_FAILURE() << "no row " << label;
        // ADD_FAILURE does not stop the test and a reference has to be returned, so a miss yields
        // one default-built control per Control type.
        static Control none;
        return none;
    }

    // Keeps the order of the rows, so a test can compare the whole list or pick a row by index.
    static juce::StringArray labels (SettingsTabs& tabs)
    {
        juce::StringArray result;
        for (auto* row : tabs.getPage()->getRows())
            result.add (row->label->getText());
        return result;
    }

    // Gives the value in the parameter's own units, not the 0 to 1 range of a host: channel mode
    // "SIDE" reads 2 here while getValue() reads 0.5. The id must exist, as an unknown one gives a
    // null pointer.
    float raw (const char* id) const { return processor->apvts.getRawParameterValue (id)->load(); }

    // Takes the value in the parameter's units and normalises it, because setValueNotifyingHost()
    // expects 0 to 1. Going through the host's path means that listeners, such as the controls of
    // an open page, hear of the change.
    void set (const char* id, float value)
    {
        auto* p = processor->apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    /** Gives the loudness meter readings that a reset must clear or keep. */
    void fillLoudness()
    {
        // Each reading differs from what a reset leaves (-100 for the levels, 0 for peak, range
        // and count, true for the flag), so a field that a reset missed shows up in
        // expectLoudnessReset().
        auto& m = processor->loudness;
        m.momentary = -10.0f;
        m.shortTerm = -12.0f;
        m.integrated = -14.0f;
        m.maxMomentary = -5.0f;
        m.maxShortTerm = -6.0f;
        m.truePeakMax = 0.9f;
        m.loudnessRange = 7.0f;
        m.gatedBlocks = 55;
        m.resetRequested = false;
    }

    // Needs fillLoudness() first: the last two checks look for its -10 and -12, which a reset must
    // not touch.
    void expectLoudnessReset()
    {
        auto& m = processor->loudness;
        EXPECT_FLOAT_EQ (m.integrated, -100.0f);
        EXPECT_FLOAT_EQ (m.maxMomentary, -100.0f);
        EXPECT_FLOAT_EQ (m.maxShortTerm, -100.0f);
        EXPECT_FLOAT_EQ (m.truePeakMax, 0.0f);
        EXPECT_FLOAT_EQ (m.loudnessRange, 0.0f);
        EXPECT_EQ (m.gatedBlocks.load(), 0);
        EXPECT_TRUE (m.resetRequested.load());
        EXPECT_FLOAT_EQ (m.momentary, -10.0f) << "momentary is live and stays";
        EXPECT_FLOAT_EQ (m.shortTerm, -12.0f) << "short-term is live and stays";
    }

    juce::ScopedJuceInitialiser_GUI juceInit;
    TemporaryHome home;
    // Setting startSucceeds to false makes later starts fail. Declared above the processor so that
    // it is still there when the processor goes.
    FakeCaptureBackend backend; // system audio can be captured, from the standalone only
    std::unique_ptr<VarnelAudioProcessor> processor;
    std::unique_ptr<VarnelAudioProcessorEditor> editor;
};

TEST_F (SettingsCalloutTest, GearOpensTheFiveTabsAtSpecInACalloutOnTheDesktop)
{
    open();
    auto& tabs = openSettings();

    EXPECT_EQ (tabs.getCurrentTab(), 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (tabs.getTab (i)->getButtonText(), (juce::StringArray {"SPEC", "SCOPE", "GONIO", "LEVELS", "MAIN"})[i]);

    EXPECT_EQ (tabs.getWidth(), 320);
    EXPECT_EQ (tabs.getHeight(), 768);
    // With a window of its own, the call-out is not cut off at the editor's edges.
    EXPECT_TRUE (editor->settingsCallout->isOnDesktop());

    // The tabs take their height from the page they hold: 768 for SPEC drops to 164 for LEVELS, at
    // index 3.
    tabs.showTab (3);
    EXPECT_EQ (tabs.getHeight(), 164);
}

TEST_F (SettingsCalloutTest, EveryPageChangesItsParameterAndClosingWithTheCalloutOpenIsSafe)
{
    open();
    auto& tabs = openSettings();
    runMessages();

    tabs.getTab (0)->onClick();
    // Item ids start at 1, because JUCE keeps 0 for "nothing selected", while the parameter counts
    // its choices from 0. So id 4 stores 3 here, and id 3 stores 2 for the meter scale below.
    control<juce::ComboBox> (tabs, "FFT Size").setSelectedId (4, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (raw ("fftSize"), 3.0f);

    tabs.getTab (1)->onClick();
    control<ToggleSwitch> (tabs, "Mirror").setToggleState (false, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (raw ("scopeMirror"), 0.0f);

    tabs.getTab (2)->onClick();
    control<juce::Slider> (tabs, "Gain").setValue (2.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (raw ("gonioGain"), 2.0f);

    tabs.getTab (3)->onClick();
    control<juce::ComboBox> (tabs, "Scale").setSelectedId (3, juce::sendNotificationSync); // "K-14"
    EXPECT_FLOAT_EQ (raw ("meterScale"), 2.0f);

    tabs.getTab (4)->onClick();
    control<juce::Slider> (tabs, "Dim amount (dB)").setValue (12.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (raw ("dimAmount"), 12.0f);

    // A change made elsewhere reaches the open page.
    set ("dimAmount", 20.0f);
    // No messages run between set() and this check, so the slider has to follow within the call
    // itself.
    EXPECT_DOUBLE_EQ (control<juce::Slider> (tabs, "Dim amount (dB)").getValue(), 20.0);

    runMessages();
    // A SafePointer turns null when its component is deleted, so it can be checked after the reset
    // without touching freed memory. No messages run in between, which means the page must go
    // within the editor's destructor and not by a posted deletion.
    juce::Component::SafePointer<SettingsPanel> page (tabs.getPage());

    editor.reset();
    EXPECT_EQ (page, nullptr);
    processor.reset();
    runMessages();
}

TEST_F (SettingsCalloutTest, ClosingWithThePickerAndTheSettingsOpenIsSafe)
{
    open();
    auto& tabs = openSettings();
    tabs.showTab (4);
    control<juce::TextButton> (tabs, "Flat color pick").onClick();
    ASSERT_NE (editor->colourCallout, nullptr);
    ASSERT_NE (editor->colourPicker, nullptr);
    runMessages();

    // Both call-outs go with the editor, before the processor that their
    // controls are attached to.
    juce::Component::SafePointer<juce::CallOutBox> settings (editor->settingsCallout), picker (editor->colourCallout);
    juce::Component::SafePointer<juce::ColourSelector> selector (editor->colourPicker);
    // The picker was opened from a row of the settings page. Had that closed the settings, the
    // null check after the reset would pass without proving anything.
    ASSERT_NE (settings, nullptr);

    editor.reset();
    EXPECT_EQ (settings, nullptr);
    EXPECT_EQ (picker, nullptr);
    EXPECT_EQ (selector, nullptr);

    processor.reset();
    runMessages();
}

TEST_F (SettingsCalloutTest, MainPageOffersTheHeaderControlsOnlyWhileCompact)
{
    open();
    auto& tabs = openSettings();
    tabs.showTab (4);
    EXPECT_EQ (labels (tabs), (juce::StringArray {"Theme", "Flat color", "Flat color pick", "Dim amount (dB)"}));
    EXPECT_EQ (tabs.getPage()->getHeight(), 160);

    editor->setCompact (true);
    // Showing a tab again, even the current one, builds its page anew. Rows and button texts are
    // settled at that moment, so this call is needed after each change to the editor that the page
    // should reflect.
    tabs.showTab (4);
    EXPECT_EQ (tabs.getPage()->getHeight(), 462); // a plug-in: no system-audio row
    // Index 4 is the first row after the four that the wide editor offers.
    EXPECT_EQ (labels (tabs)[4], "HEADER CONTROLS");
    EXPECT_EQ (control<juce::TextButton> (tabs, "Preset").getButtonText(), "Default");

    editor->presets.applyFactory ("Vocal");
    tabs.showTab (4);
    EXPECT_EQ (control<juce::TextButton> (tabs, "Preset").getButtonText(), "Vocal");
}

TEST_F (SettingsCalloutTest, SystemAudioRowSwitchesCaptureAndTheHeaderButtonButNotItsPage)
{
    auto& e = open (juce::AudioProcessor::wrapperType_Standalone);
    ASSERT_TRUE (processor->sysAudioActive.load());
    ASSERT_EQ (e.systemButton.getParentComponent(), &e);
    EXPECT_TRUE (e.systemButton.getToggleState());

    e.setCompact (true);
    auto& tabs = openSettings();
    tabs.showTab (4);
    // The height tells the two layouts apart: 480 with the capture note while capturing, 496 once
    // capture is off, when "Output gain" is among the rows.
    EXPECT_EQ (tabs.getPage()->getHeight(), 480);
    EXPECT_TRUE (labels (tabs).contains (SettingsPages::captureNote));

    auto& system = control<juce::TextButton> (tabs, "System audio");
    EXPECT_EQ (system.getButtonText(), "Turn off");
    // The reference is read again after its own click, which works only because the click leaves
    // the open page in place. Rebuilding the page here would delete the button in the middle of
    // its own handler.
    system.onClick();
    EXPECT_FALSE (processor->sysAudioActive.load());
    EXPECT_FALSE (e.systemButton.getToggleState());
    EXPECT_EQ (system.getButtonText(), "Turn off") << "the open page keeps its rows";
    EXPECT_TRUE (labels (tabs).contains (SettingsPages::captureNote));

    tabs.showTab (4);
    EXPECT_EQ (tabs.getPage()->getHeight(), 496);
    EXPECT_EQ (control<juce::TextButton> (tabs, "System audio").getButtonText(), "Turn on");
    EXPECT_TRUE (labels (tabs).contains ("Output gain"));
}

TEST_F (SettingsCalloutTest, SystemButtonWhoseCaptureCannotStartShowsOffAndTheMainPageOffersTurnOn)
{
    auto& e = open (juce::AudioProcessor::wrapperType_Standalone);
    // Capture is running when the standalone editor opens, so this first click turns it off; only
    // then can the second one ask for a start, which the backend refuses. triggerClick() posts its
    // click, hence the message run after each.
    e.systemButton.triggerClick();
    runMessages();
    ASSERT_FALSE (processor->sysAudioActive.load());

    backend.startSucceeds = false;
    e.systemButton.triggerClick();
    runMessages();
    EXPECT_FALSE (processor->sysAudioActive.load());
    EXPECT_FALSE (e.systemButton.getToggleState()) << "at once, not at the next frame";

    e.setCompact (true);
    auto& tabs = openSettings();
    tabs.showTab (4);
    EXPECT_EQ (control<juce::TextButton> (tabs, "System audio").getButtonText(), "Turn on");
    EXPECT_TRUE (labels (tabs).contains ("Output gain"));
    EXPECT_FALSE (labels (tabs).contains (SettingsPages::captureNote));
}

TEST_F (SettingsCalloutTest, HeaderButtonFollowsACaptureThatStopsUnderItAtTheNextFrame)
{
    auto& e = open (juce::AudioProcessor::wrapperType_Standalone);
    e.tick();
    ASSERT_TRUE (e.systemButton.getToggleState());

    // The audio device changes and the capture cannot start again.
    backend.startSucceeds = false;
    // Preparing again restarts the capture, which now fails and clears sysAudioActive. The header
    // button catches up when tick() compares the two.
    processor->prepareToPlay (48000.0, 512);
    ASSERT_FALSE (processor->sysAudioActive.load());

    // This test sets no clock of its own, so real time has to pass: tick() skips a call that comes
    // too soon after the last one.
    juce::Thread::sleep (20); // past the frame limit
    e.tick();
    EXPECT_FALSE (e.systemButton.getToggleState());
    EXPECT_TRUE (e.outputKnob.isEnabled());
}

TEST_F (SettingsCalloutTest, ReferenceAndLoudnessActionsActOnTheEditorsViewsAndMeter)
{
    open();
    editor->setCompact (true);
    auto& tabs = openSettings();

    // A non-zero factory reference is chosen before each action, so that its return to 0 can be
    // seen. No showTab() is needed, as the call-out opens on SPEC, the page with these two rows.
    set ("specRefFactory", 2.0f);
    control<juce::TextButton> (tabs, "Capture ref").onClick();
    EXPECT_FLOAT_EQ (raw ("specRefFactory"), 0.0f);

    set ("specRefFactory", 3.0f);
    control<juce::TextButton> (tabs, "Clear ref").onClick();
    EXPECT_FLOAT_EQ (raw ("specRefFactory"), 0.0f);

    tabs.showTab (4);
    fillLoudness();
    control<juce::TextButton> (tabs, "Loudness stats").onClick();
    expectLoudnessReset();

    control<juce::TextButton> (tabs, "Preset").onClick();
    runMessages();
    // The return value says whether a menu was open, so one call both checks the popup and closes
    // it for the tests that follow.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "the preset popup is open";
    runMessages();
}

TEST_F (SettingsCalloutTest, ClosingOneEditorLeavesAnotherEditorsCalloutAsItWas)
{
    // Two plug-in editors in one host: the second one opened last.
    open (juce::AudioProcessor::wrapperType_VST3);
    openSettings();
    // The fixture holds one pair only, so the second is local, again with the processor declared
    // first to outlive its editor.
    auto secondProcessor = makeProcessor (juce::AudioProcessor::wrapperType_VST3, Edition::Scope);
    auto second = std::make_unique<VarnelAudioProcessorEditor> (*secondProcessor);

    auto* box = editor->settingsCallout.getComponent();
    ASSERT_NE (box, nullptr);
    const auto picture = [box]
    { return box->createComponentSnapshot (box->getLocalBounds(), true, 1.0f); };
    // A desktop window has no parent to take a look from and falls back on the desktop's default
    // one, which all editors in the process share. If the second editor took that look away on
    // closing, this picture would change.
    const auto before = picture();

    second.reset();
    runMessages();
    EXPECT_TRUE (referencepictures::alike (picture(), before, "call-out after the other editor closed", 0, 0.0));

    // With the last editor closed, the desktop keeps no look of ours.
    editor.reset();
    // getDefaultLookAndFeel() returns a reference, to JUCE's own look when none is set, so the
    // check asks for the class and not for null.
    EXPECT_EQ (dynamic_cast<VarnelLookAndFeel*> (&juce::Desktop::getInstance().getDefaultLookAndFeel()), nullptr);
}

TEST_F (SettingsCalloutTest, TheOpenPageTakesANewThemeAsAPageBuiltUnderIt)
{
    auto& e = open();
    double now = 1000.0;
    // The editor reads this variable as its time, so frames() can step 16 ms per tick without
    // waiting. Twelve frames make 192 ms, enough for a fade to end both here and after the change
    // of theme.
    e.clock = [&now]
    { return now; };
    const auto frames = [&e, &now] (int n)
    {
        for (int i = 0; i < n; ++i)
        {
            now += 16.0;
            e.tick();
        }
    };

    frames (12); // past the first fade
    auto& tabs = openSettings();
    tabs.showTab (4);
    auto* box = e.settingsCallout.getComponent();
    const auto picture = [box]
    { return box->createComponentSnapshot (box->getLocalBounds(), true, 1.0f); };
    const auto before = picture();

    // Neon, chosen on the open page.
    control<juce::ComboBox> (tabs, "Theme").setSelectedId (2, juce::sendNotificationSync);
    frames (12);
    const auto followed = picture();
    // Without this check, a choice of theme that changed nothing at all would pass the comparison
    // below.
    EXPECT_FALSE (referencepictures::alike (followed, before, "the page under the old theme"));

    tabs.showTab (4);
    EXPECT_TRUE (referencepictures::alike (followed, picture(), "the page built anew under the new theme"));
}

TEST_F (SettingsCalloutTest, ActionsDoNothingOnceTheEditorIsGone)
{
    open (juce::AudioProcessor::wrapperType_Standalone);
    // The actions are plain callables that can be kept longer than the editor lives, so each has
    // to find out for itself whether the editor is still there.
    const auto actions = SettingsCallout::actionsFor (*editor);
    editor.reset();

    // The processor is still alive, so an action that reached it by another way could change these
    // values. They are set after the editor has gone and must come through untouched.
    fillLoudness();
    set ("specRefFactory", 2.0f);

    for (const auto& action : {actions.captureReference, actions.clearReference, actions.pickFlatColour,
                               actions.resetLoudnessStats, actions.showPresetMenu, actions.toggleSystemAudio})
        action();

    runMessages();
    EXPECT_FLOAT_EQ (processor->loudness.integrated, -14.0f);
    EXPECT_FLOAT_EQ (raw ("specRefFactory"), 2.0f);
    EXPECT_TRUE (processor->sysAudioActive.load());
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST_F (SettingsCalloutTest, OpeningThePickerPicksNothingAndAPickedRedIsStoredAsSignedArgb)
{
    auto& e = open();
    // Half transparent on purpose: the picker shows the colour with full alpha, 0x80 becoming
    // 0xff, and that adjustment must not count as a pick.
    Theme::flatColour = juce::Colour (0x8040a0c0);

    SettingsCallout::pickFlatColour (e);
    ASSERT_NE (e.colourPicker, nullptr);
    ASSERT_NE (e.colourCallout, nullptr);
    EXPECT_EQ (e.colourPicker->getCurrentColour(), juce::Colour (0xff40a0c0));
    EXPECT_EQ (e.colourPicker->getWidth(), 240);
    EXPECT_EQ (e.colourPicker->getHeight(), 300);

    // ColourSelector reports changes through the message queue, so the checks that nothing was
    // picked mean something only after it has run.
    runMessages();
    EXPECT_FALSE (e.userFlatColour);
    EXPECT_FALSE (processor->apvts.state.hasProperty ("flatColour"));

    e.colourPicker->setCurrentColour (juce::Colour (0xffff0000));
    runMessages();
    EXPECT_TRUE (e.userFlatColour);
    EXPECT_EQ (Theme::flatColour, juce::Colour (0xffff0000));
    // The property holds the ARGB bits as a signed 32-bit number: 0xffff0000 is 4294901760, and
    // 4294901760 - 4294967296 = -65536.
    EXPECT_EQ ((int) processor->apvts.state.getProperty ("flatColour"), -65536);
}

TEST_F (SettingsCalloutTest, HeaderResetChannelMiniAndSystemAct)
{
    auto& e = open (juce::AudioProcessor::wrapperType_Standalone);
    ASSERT_EQ (e.systemButton.getParentComponent(), &e);

    fillLoudness();
    e.resetButton.onClick();
    expectLoudnessReset();

    e.channelControl.onChange (2); // "SIDE"
    EXPECT_FLOAT_EQ (raw ("channelMode"), 2.0f);
    // 0.5 is 2 / 4, so this pins the parameter's range as well as the choice; a further mode added
    // at the end would break it.
    EXPECT_FLOAT_EQ (processor->apvts.getParameter ("channelMode")->getValue(), 0.5f);
    EXPECT_EQ (e.channelControl.selected, 0) << "the control follows the parameter at the next frame";

    ASSERT_TRUE (processor->sysAudioActive.load());
    e.systemButton.triggerClick();
    runMessages();
    EXPECT_FALSE (e.systemButton.getToggleState());
    EXPECT_FALSE (processor->sysAudioActive.load());
    e.systemButton.triggerClick();
    runMessages();
    EXPECT_TRUE (processor->sysAudioActive.load());

    e.miniButton.onClick();
    EXPECT_TRUE (e.compact);
    e.miniButton.onClick();
    EXPECT_FALSE (e.compact);
}

TEST_F (SettingsCalloutTest, CompactEditorPaintsOnlyTheGripDotsOverItsBackground)
{
    auto& e = open();
    e.setCompact (true);
    runMessages();
    ASSERT_FALSE (e.gripArea.isEmpty());

    // Both pictures have the editor's size. Calling paint() directly leaves out the child
    // components, so a difference from the bare background is something the editor itself drew or
    // left out.
    const auto render = [&e] (bool background)
    {
        auto image = colourprobes::blankImage (e.getWidth(), e.getHeight());
        juce::Graphics g (image);
        if (background)
            HeaderPainter::paintBackground (g, e.getWidth(), e.getHeight());
        else
            e.paint (g);
        return image;
    };

    const auto painted = render (false), background = render (true);
    const auto dots = e.gripArea.withSizeKeepingCentre (5, 37);
    int differing = 0;

    // The views cover their panels' insides, which the editor leaves to them.
    const auto underAView = [&e] (int x, int y)
    {
        for (const juce::Component* view : std::initializer_list<const juce::Component*> {&e.spectrum, &e.splitSpectrogram, &e.scope, &e.gonio, &e.meter})
        {
            // The two reduced boxes form a cross, one trimmed more at the sides and the other more
            // at top and bottom. Together they cover the panel's inside except for its corners,
            // which are not held to the rule for views.
            const auto b = view->getBounds();
            if (view->isVisible() && (b.reduced (HeaderPainter::panelCornerSize, HeaderPainter::panelMargin).contains (x, y) || b.reduced (HeaderPainter::panelMargin, HeaderPainter::panelCornerSize).contains (x, y)))
                return true;
        }

        return false;
    };

    // Under a view the editor must leave the pixel fully transparent; elsewhere it may differ from
    // the background only within the dots' 5 by 37 box. ASSERT stops at the first bad pixel and
    // prints its position. Columns from 400 on are not compared.
    for (int y = 0; y < e.getHeight(); ++y)
        for (int x = 0; x < std::min (e.getWidth(), 400); ++x)
            if (underAView (x, y))
                ASSERT_EQ (painted.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
            else if (painted.getPixelAt (x, y) != background.getPixelAt (x, y))
            {
                ASSERT_TRUE (dots.contains (x, y)) << x << ", " << y;
                ++differing;
            }

    // The loop alone would accept an editor that drew no dots, so more than 20 pixels have to
    // differ.
    EXPECT_GT (differing, 5 * 4);
}

TEST_F (SettingsCalloutTest, SameFactoryPresetChosenTwiceInTheBoxAppliesTwice)
{
    auto& e = open();

    for (int round = 0; round < 2; ++round)
    {
        // Tilt and meter width are moved off the preset's values in each round, so the second
        // choice has something to put right.
        set ("tilt", 0.5f);
        processor->uiMeterW = 200;
        e.presetBox.setSelectedId (3, juce::sendNotificationSync); // "Mastering"

        EXPECT_FLOAT_EQ (raw ("tilt"), 4.5f);
        EXPECT_EQ (e.meterW, 340) << "the preset's layout is taken";
        // A ComboBox notifies only when its selection changes. The box therefore falls back to 0
        // after each choice and shows the name as its "nothing selected" text; were 3 still
        // selected, the second round would apply nothing.
        EXPECT_EQ (e.presetBox.getSelectedId(), 0);
        EXPECT_EQ (e.presetBox.getTextWhenNothingSelected(), "Mastering");
    }
}

TEST_F (SettingsCalloutTest, SavingFromThePresetBoxWritesListsAndLoadsThePreset)
{
    auto& e = open();
    const auto presetDir = home.folder.getChildFile (".config/Morvel Media/Varnel/Presets");

    // Id 9999 is the box's save entry, which opens a modal dialog; result 1 saves and 0 cancels.
    // The dialog's callback comes through the queue, hence the message run. A failed ASSERT leaves
    // only this lambda, not the test.
    const auto saveAs = [&] (const juce::String& typed, int result)
    {
        e.presetBox.setSelectedId (9999, juce::sendNotificationSync);
        auto* dialog = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        ASSERT_NE (dialog, nullptr);
        dialog->getTextEditor ("name")->setText (typed);
        dialog->exitModalState (result);
        runMessages();
        ASSERT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    };

    set ("tilt", 5.5f);
    saveAs ("  Mix Bus  ", 0); // cancelled
    EXPECT_FALSE (presetDir.getChildFile ("Mix Bus.xml").exists());
    // Twelve entries is the list without a user preset, so the cancelled save has added none.
    EXPECT_EQ (e.presetBox.getNumItems(), 12);

    saveAs ("  Mix Bus  ", 1);
    EXPECT_TRUE (presetDir.getChildFile ("Mix Bus.xml").existsAsFile());
    EXPECT_EQ (e.presetBox.getTextWhenNothingSelected(), "Mix Bus");
    // A factory preset and the user's may share a name; the ids keep them apart, 2 for the factory
    // one and 100 for the user's file.
    EXPECT_EQ (e.presetBox.getItemText (e.presetBox.indexOfItemId (2)), "Mix Bus");
    EXPECT_EQ (e.presetBox.getItemText (e.presetBox.indexOfItemId (100)), "Mix Bus");

    saveAs ("?", 1); // nothing left to name a file: nothing saved
    EXPECT_EQ (e.presetBox.getTextWhenNothingSelected(), "Mix Bus");
    EXPECT_EQ (presetDir.findChildFiles (juce::File::findFiles, false).size(), 1);

    // The two presets hold different tilts, 3.0 and the saved 5.5, so the value shows which of
    // them was loaded.
    e.presetBox.setSelectedId (2, juce::sendNotificationSync); // the factory "Mix Bus"
    EXPECT_FLOAT_EQ (raw ("tilt"), 3.0f);

    e.presetBox.setSelectedId (100, juce::sendNotificationSync); // the user's file
    EXPECT_FLOAT_EQ (raw ("tilt"), 5.5f);
    EXPECT_EQ (e.presetBox.getTextWhenNothingSelected(), "Mix Bus");
}
} // namespace

namespace
{
TEST_F (SettingsCalloutTest, SaveDialogAndPresetPopupOutlivingTheEditorDoNothing)
{
    auto& e = open();
    const auto presetDir = home.folder.getChildFile (".config/Morvel Media/Varnel/Presets");

    e.presetBox.setSelectedId (9999, juce::sendNotificationSync);
    juce::Component::SafePointer<juce::Component> dialog (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (dialog, nullptr);

    e.showPresetMenu();
    runMessages();

    editor.reset();
    processor.reset();
    runMessages();

    ASSERT_NE (dialog, nullptr) << "the save dialog went with the editor";
    // Result 1 is the one that saves while the editor lives, so the empty folder at the end shows
    // that the callback gave up.
    dialog->exitModalState (1);
    runMessages();
    // JUCE closes an open popup of a program that has lost the focus, or never
    // had it (each run of these tests has a screen of its own, on which the
    // popup takes the focus when it can); only while this process has the
    // focus must the popup still be open.
    const bool keptFocus = juce::Process::isForegroundProcess();
    // Called outside the condition so that the popup is closed in either case.
    const bool popupWasOpen = juce::PopupMenu::dismissAllActiveMenus();
    if (keptFocus)
    {
        EXPECT_TRUE (popupWasOpen) << "the preset popup went with the editor";
    }
    runMessages();

    EXPECT_TRUE (presetDir.findChildFiles (juce::File::findFiles, false).isEmpty());
}
} // namespace
