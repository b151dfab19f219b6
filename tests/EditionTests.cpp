/*
 * Tests that each edition of the plug-in gets its own name, window limits, tabs, visible parts,
 * settings rows and guide text, mostly by running tables of expected values through a real
 * processor and editor. The fixture holds one processor, one editor and a hand-driven clock. A
 * test calls make() for an edition, then open() for a window on that processor, and then frames()
 * to let the window tick. The order matters, because the editor is built on the processor and has
 * to be destroyed before it. Saved states are made and read as XML, so that a test can set or drop
 * single attributes before a processor restores them.
 */
#include "editions/Edition.h"
#include "editor/EditorLayout.h"
#include "editor/HelpPanel.h"
#include "editor/PluginEditor.h"
#include "editor/SettingsCallout.h"
#include "editor/SettingsTabs.h"
#include "style/Fonts.h"

#include "support/DesktopWindows.h"
#include "support/EditorDefaults.h"
#include "support/FakeCaptureBackend.h"
#include "support/MakeProcessor.h"
#include "support/ScopedEnv.h"
#include "support/SettingsRows.h"
#include "support/Signals.h"
#include "support/TemporaryHome.h"
#include "support/VisibleChildren.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>

namespace
{
// Call-outs go on the (virtual) desktop, before any window exists.
const bool windowsAllowed = (desktopwindows::allowWithoutWindowManager(), true);

constexpr Edition allEditions[] {Edition::Suite, Edition::Levels, Edition::Spectrum, Edition::Gonio, Edition::Spectrogram, Edition::Scope};
// The list above without the Suite, whose window has more than one view. Tests that expect exactly
// one view beside the gear and help buttons loop over this one, so a new single-view edition
// belongs in both lists.
constexpr Edition singleViewEditions[] {Edition::Levels, Edition::Spectrum, Edition::Gonio, Edition::Spectrogram, Edition::Scope};

// Used mainly for SCOPED_TRACE, so that a failure inside a loop over editions says which edition
// was being checked.
std::string nameOf (Edition e)
{
    return Editions::facts (e).name;
}

/** A state chunk: a fresh processor's parameters with the given root properties set. */
juce::MemoryBlock chunkWith (const std::map<juce::String, juce::var>& properties)
{
    // The source is a throwaway processor whose saved state serves as the template. Its chunk is
    // decoded to XML, edited at the root and encoded again, so the result has the same binary
    // wrapping as a state that a host would hand back.
    VarnelAudioProcessor source;
    juce::MemoryBlock block;
    source.getStateInformation (block);
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());

    for (const auto& [key, value] : properties)
    {
        // A void value takes the attribute out, which stands for a state saved without that key.
        // Other values are written as text: 1200 becomes "1200", and "wide" goes in as it is,
        // which lets a test store a size that isn't a number.
        if (value.isVoid())
            xml->removeAttribute (key);
        else
            xml->setAttribute (key, value.toString());
    }

    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*xml, result);
    return result;
}

// Saves the processor's state and decodes it for inspection. The caller owns the tree, which is
// separate from the processor, so changing it has no effect on the processor until it is encoded
// and restored.
std::unique_ptr<juce::XmlElement> savedState (VarnelAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

// The tests reach everything through the processor and editor members, and references returned by
// make() and open() stay good just until the next call that replaces those objects. A test that
// loops over editions therefore has to take fresh references on each turn.
class EditionTest : public ::testing::Test
{
protected:
    void SetUp() override { resetEditorDefaults(); }

    void TearDown() override
    {
        // The editor was constructed from the processor and refers to it, so it goes first. The
        // message loop then runs for 20 ms, so that messages posted during the teardown are
        // handled while JUCE is still initialised.
        editor.reset();
        processor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    // Replaces the processor, closing any open editor first because that editor refers to the old
    // processor. The new processor is built before the assignment destroys the old one, so for a
    // moment both exist.
    VarnelAudioProcessor& make (Edition e, juce::AudioProcessor::WrapperType type = juce::AudioProcessor::wrapperType_Undefined)
    {
        editor.reset();
        processor = makeProcessor (type, e);
        return *processor;
    }

    // Needs a processor from make(), as it dereferences it at once. The editor's clock is replaced
    // by one that reads the fixture's time at each call, so time passes for the window when
    // frames() moves it and not with the speed of the machine.
    VarnelAudioProcessorEditor& open()
    {
        editor = std::make_unique<VarnelAudioProcessorEditor> (*processor);
        editor->clock = [this]
        { return now; };
        return *editor;
    }

    void frames (int n)
    {
        for (int i = 0; i < n; ++i)
        {
            // The clock moves before the tick, so each tick sees 16 ms more than the one before.
            // Twelve frames therefore cover 192 ms of the editor's time, however long they take to
            // run.
            now += 16.0;
            editor->tick();
        }
    }

    // Takes the value in the parameter's own units and converts it, because setValueNotifyingHost
    // expects a value from 0 to 1. The id has to name an existing parameter, since the pointer is
    // used without a test.
    void set (const char* id, float value)
    {
        auto* parameter = processor->apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    /** Fills the processor's ring buffer with a stereo tone, as the audio thread would. */
    void feedTone (double hz, double dbfs)
    {
        processor->prepareToPlay (48000.0, 512);
        const auto tone = testsignals::sine (48000.0, hz, testsignals::dbToGain (dbfs), 1.0);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;

        // Only whole blocks of 512 samples are sent and a shorter rest is dropped: 48000 samples
        // would give 93 blocks and leave out 384. Adding to start, rather than subtracting from
        // the size, keeps the unsigned arithmetic from wrapping when the tone is shorter than a
        // block.
        for (size_t start = 0; start + 512 <= tone.size(); start += 512)
        {
            // Both channels get the same samples, so left and right are equal. They are copied in
            // again for each block because processBlock works in place and may have changed the
            // buffer.
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, tone.data() + start, 512);
            processor->processBlock (buffer, midi);
        }
    }

    /** Clicks the gear of the open editor and returns the call-out's tabs. */
    SettingsTabs* openSettings()
    {
        editor->setTopLeftPosition (100, 100);
        editor->gearButton.onClick();
        auto* box = editor->settingsCallout.getComponent();
        // The tabs are the call-out's first child. The result is null when no call-out opened or
        // when it holds something else, so callers check it before use.
        return box != nullptr ? dynamic_cast<SettingsTabs*> (box->getChildComponent (0)) : nullptr;
    }

    /** Clicks the help button of the open editor and returns the call-out that
        shows the guide in it. The click runs at once: JUCE closes a call-out
        of a program without the focus, which a test whose editor is not on
        the screen never has, at the first messages that run 200 ms after it
        opened. */
    juce::CallOutBox* openGuide()
    {
        editor->helpButton.onClick();
        return guideBox();
    }

    /** The call-out in the open editor that holds the quick guide, if one is open. */
    juce::CallOutBox* guideBox() const
    {
        // Goes through the editor's direct children and tests both the box and its content, so a
        // hidden box, or a call-out that holds something other than the guide, doesn't count as an
        // open guide.
        for (auto* child : editor->getChildren())
            if (auto* box = dynamic_cast<juce::CallOutBox*> (child); box != nullptr && box->isVisible())
                if (dynamic_cast<HelpPanel*> (box->getChildComponent (0)) != nullptr)
                    return box;
        return nullptr;
    }

    /** Checks that the guide in the box can be read in the open window: the box
        lies inside it below the help button, every line of the text lies across
        the part of the text area the window shows, and the last line comes into
        that part when the text is scrolled to its end. */
    void expectGuideReadable (juce::CallOutBox& box) const
    {
        auto& ed = *editor;
        // The cast to a reference would throw if the box held anything but a HelpPanel. guideBox()
        // has already tested that for the boxes passed in here.
        auto& text = dynamic_cast<HelpPanel&> (*box.getChildComponent (0)).editor;
        const auto window = ed.getLocalBounds();
        EXPECT_TRUE (window.contains (box.getBounds())) << box.getBounds().toString() << " in " << window.toString();
        EXPECT_GE (ed.getLocalArea (&text, text.getLocalBounds()).getY(), ed.helpButton.getBottom()) << "the guide covers its button";

        // The text editor keeps its viewport as an internal child, so it is found by type. A
        // failed ASSERT_NE leaves this helper and not the calling test, which goes on with its
        // next step.
        juce::Viewport* viewport = nullptr;
        for (auto* child : text.getChildren())
            if (auto* v = dynamic_cast<juce::Viewport*> (child))
                viewport = v;
        ASSERT_NE (viewport, nullptr);

        // What of the text area the window shows, in the window's coordinates.
        const auto shown = ed.getLocalArea (viewport, juce::Rectangle<int> (viewport->getViewWidth(), viewport->getViewHeight())).getIntersection (window);
        // Gives the rectangles that a range of characters takes up, in the window's coordinates. A
        // range can wrap over several lines, hence a list; its getBounds() is the box around them
        // all. The positions include the current scrolling, so a result from before a scroll
        // doesn't hold after it.
        const auto inWindow = [&] (juce::Range<int> range)
        {
            juce::RectangleList<int> rects;
            for (auto r : text.getTextBounds (range))
                rects.add (ed.getLocalArea (&text, r));
            return rects;
        };

        // Each word (the spaces a wrap leaves at a line's end take no room).
        const auto all = text.getText();
        for (int start = 0; start < all.length();)
        {
            // Finds the first whitespace at or after start. When start is itself whitespace, end
            // equals start and there is no word to check, and the step to end + 1 moves on by one
            // character. For "a  b" the starts are 0, 2 and 3, giving the words at 0 and 3 and
            // nothing at 2.
            const int end = [&]
            {
                int i = start;
                while (i < all.length() && !juce::CharacterFunctions::isWhitespace (all[i]))
                    ++i;
                return i;
            }();

            if (end > start)
            {
                const auto word = inWindow ({start, end}).getBounds();
                // Only left and right are compared, because text below the shown part can be
                // reached by scrolling while text cut at the side can't. The loop stops at the
                // first word outside, so that one narrow layout gives one report and not hundreds.
                if (word.getX() < shown.getX() || word.getRight() > shown.getRight())
                {
                    ADD_FAILURE() << "\"" << all.substring (start, end) << "\" at " << word.toString() << " outside " << shown.toString();
                    break;
                }
            }

            start = end + 1;
        }

        // The synchronous notification moves the text before the next statement, so the bounds
        // taken below are those after scrolling.
        viewport->getVerticalScrollBar().scrollToBottom (juce::sendNotificationSync);
        const auto trimmed = all.trimEnd();
        // The end is trimmed first, or a closing newline would make the last line empty. Without
        // any newline lastIndexOfChar gives -1, so the range starts at 0 and takes the whole text.
        // Trimming removes nothing from the front, so these indices also fit the untrimmed text in
        // the editor.
        const juce::Range<int> lastLine (trimmed.lastIndexOfChar ('\n') + 1, trimmed.length());
        const auto last = inWindow (lastLine).getBounds();
        EXPECT_TRUE (shown.contains (last)) << "last line at " << last.toString() << " outside " << shown.toString();
    }

    /** The control of the shown page's row with that label. */
    static juce::Component* rowControl (SettingsTabs& tabs, const juce::String& label)
    {
        // Searches just the page now shown, so the right tab has to be selected first, and gives
        // null when the page has no such row. The control belongs to its row; look it up again
        // after showTab(), which can put another page in place.
        for (auto* row : tabs.getPage()->getRows())
            if (row->label->getText() == label)
                return row->control.get();
        return nullptr;
    }

    static juce::TextButton* rowButton (SettingsTabs& tabs, const juce::String& label)
    {
        // Null means either that the row is missing or that its control isn't a text button, as
        // the cast passes a null pointer through.
        return dynamic_cast<juce::TextButton*> (rowControl (tabs, label));
    }

    /** The editor's visible children by name, sorted (tooltips and the resize corner left out). */
    static juce::StringArray visibleChildNames (VarnelAudioProcessorEditor& ed)
    {
        const std::pair<juce::Component*, const char*> names[] {
            {&ed.gearButton, "gear"}, {&ed.helpButton, "help"}, {&ed.spectrum, "spectrum"}, {&ed.scope, "scope"}, {&ed.gonio, "gonio"}, {&ed.meter, "meter"}, {&ed.systemButton, "system"}};

        juce::StringArray visible;
        for (auto* child : visibleChildren (ed))
        {
            const auto* named = std::find_if (std::begin (names), std::end (names), [child] (const auto& n)
                                              { return n.first == child; });
            // A visible child that isn't in the table is listed as "other" instead of being
            // skipped, so an unexpected component makes the comparison with singleViewChildren()
            // fail.
            visible.add (named != std::end (names) ? named->second : "other");
        }

        // Sorting removes the order of the children, which follows their stacking and isn't under
        // test. singleViewChildren() sorts its list the same way, so the two can be compared
        // directly.
        visible.sort (false);
        return visible;
    }

    /** What a single-view window of the edition shows: its view, the gear and the help button. */
    static juce::StringArray singleViewChildren (Edition e)
    {
        const auto view = Editions::facts (e).view;
        // The last branch gives "scope" for every view not named before it, including the Suite's,
        // so this is meaningful for single-view editions alone. A new kind of view needs its own
        // branch here and an entry in visibleChildNames().
        juce::StringArray wanted {"gear", "help",
                                  view == Editions::View::meter      ? "meter"
                                  : view == Editions::View::spectrum ? "spectrum"
                                  : view == Editions::View::gonio    ? "gonio"
                                                                     : "scope"};
        wanted.sort (false);
        return wanted;
    }

    // Members are built in this order and destroyed in reverse. JUCE is therefore up before any
    // processor or editor exists and goes down after them, and the temporary home outlasts both.
    // The editor is declared after the processor because it refers to it.
    juce::ScopedJuceInitialiser_GUI juceInit;
    TemporaryHome home;
    std::unique_ptr<VarnelAudioProcessor> processor;
    std::unique_ptr<VarnelAudioProcessorEditor> editor;
    double now = 1000.0;
};

//==============================================================================
TEST (EditionTable, EachEditionHasItsNameTitleSizesAndTabs)
{
    using Editions::Tab;
    // Each row gives the default, lowest and highest width and then the same for the height.
    // Levels, for example, opens at 360 wide and can go from 300 to 560. Other tests here repeat
    // some of these limits as plain numbers, so a changed limit has to be changed there too.
    const struct
    {
        Edition edition;
        const char* name;
        const char* title;
        int w, wLow, wHigh, h, hLow, hHigh;
        std::vector<Tab> tabs;
    } cases[] {
        {Edition::Suite, "Varnel Suite", "", 1200, 1200, 3200, 660, 620, 2000, {Tab::spectrum, Tab::scope, Tab::gonio, Tab::levels, Tab::main}},
        {Edition::Levels, "Varnel Levels", "LEVELS", 360, 300, 560, 680, 520, 2200, {Tab::levels, Tab::main}},
        {Edition::Spectrum, "Varnel Spectrum", "SPECTRUM", 960, 640, 3200, 540, 380, 2000, {Tab::spectrum, Tab::main}},
        {Edition::Gonio, "Varnel Gonio", "GONIO", 540, 400, 1400, 600, 460, 1600, {Tab::gonio, Tab::main}},
        {Edition::Spectrogram, "Varnel Spectrogram", "SPECTROGRAM", 960, 640, 3200, 540, 380, 2000, {Tab::spectrum, Tab::main}},
        {Edition::Scope, "Varnel Scope", "SCOPE", 960, 640, 3200, 460, 320, 1600, {Tab::scope, Tab::main}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto& f = Editions::facts (c.edition);
        // EXPECT_STREQ compares the characters; comparing the two const char pointers would test
        // their addresses.
        EXPECT_STREQ (f.name, c.name);
        EXPECT_STREQ (f.title, c.title);
        EXPECT_EQ (f.window.width.defaultValue, c.w);
        EXPECT_EQ (f.window.width.lowest, c.wLow);
        EXPECT_EQ (f.window.width.highest, c.wHigh);
        EXPECT_EQ (f.window.height.defaultValue, c.h);
        EXPECT_EQ (f.window.height.lowest, c.hLow);
        EXPECT_EQ (f.window.height.highest, c.hHigh);
        EXPECT_EQ (Editions::tabs (c.edition), c.tabs);
        EXPECT_EQ (f.compactMode, c.edition == Edition::Suite);
        EXPECT_EQ (f.presets, c.edition == Edition::Suite);
    }

    juce::StringArray labels;
    // The labels are collected in tab order, so this fixes both the wording and the sequence of
    // the Suite's tabs.
    for (auto tab : Editions::tabs (Edition::Suite))
        labels.add (Editions::label (tab));
    EXPECT_EQ (labels, juce::StringArray ({"SPEC", "SCOPE", "GONIO", "LEVELS", "MAIN"}));
}

TEST_F (EditionTest, AFreshProcessorHasItsEditionsNameAndWindowSize)
{
    for (auto e : allEditions)
    {
        SCOPED_TRACE (nameOf (e));
        auto& p = make (e);
        EXPECT_EQ (p.getName(), juce::String (Editions::facts (e).name));
        EXPECT_EQ (p.uiW.load(), Editions::facts (e).window.width.defaultValue);
        EXPECT_EQ (p.uiH.load(), Editions::facts (e).window.height.defaultValue);
        // The meter width and the compact flag start the same in each edition, including those
        // whose windows have no use for them, so that a state can move between editions.
        EXPECT_EQ (p.uiMeterW.load(), 264);
        EXPECT_EQ (p.uiCompact.load(), 0);
    }
}

TEST_F (EditionTest, RestoredWindowSizesAreHeldToTheEditionsLimits)
{
    using Props = std::map<juce::String, juce::var>;
    // A void value, which chunkWith() turns into a missing attribute. The rows that use it check
    // that a state without a size gives the edition's default, unlike a size of 0, which is held
    // to the lowest.
    const juce::var none;

    // Width and height are held separately. A Suite state of 1200 x 660 in Levels becomes 560 x
    // 660: 1200 is above the highest width of 560, while 660 lies between 520 and 2200 and stays.
    // Text in place of a width ends at the lowest width, as a number below the range does, and not
    // at the default.
    const struct
    {
        const char* what;
        Edition edition;
        Props props;
        int w, h;
    } cases[] {
        {"no size, Levels", Edition::Levels, {{"uiW", none}, {"uiH", none}}, 360, 680},
        {"no size, Spectrum", Edition::Spectrum, {{"uiW", none}, {"uiH", none}}, 960, 540},
        {"no size, Gonio", Edition::Gonio, {{"uiW", none}, {"uiH", none}}, 540, 600},
        {"no size, Spectrogram", Edition::Spectrogram, {{"uiW", none}, {"uiH", none}}, 960, 540},
        {"no size, Scope", Edition::Scope, {{"uiW", none}, {"uiH", none}}, 960, 460},
        {"Suite state in Levels", Edition::Levels, {{"uiW", 1200}, {"uiH", 660}}, 560, 660},
        {"Suite state in Gonio", Edition::Gonio, {{"uiW", 1200}, {"uiH", 660}}, 1200, 660},
        {"Suite state 1600 x 900 in Levels", Edition::Levels, {{"uiW", 1600}, {"uiH", 900}}, 560, 900},
        {"Levels state in Gonio", Edition::Gonio, {{"uiW", 360}, {"uiH", 680}}, 400, 680},
        {"Levels state in Spectrum", Edition::Spectrum, {{"uiW", 360}, {"uiH", 680}}, 640, 680},
        {"Levels state in Scope", Edition::Scope, {{"uiW", 360}, {"uiH", 680}}, 640, 680},
        {"Levels state in the Suite", Edition::Suite, {{"uiW", 360}, {"uiH", 680}}, 1200, 680},
        {"height 2100 in Levels", Edition::Levels, {{"uiW", 400}, {"uiH", 2100}}, 400, 2100},
        {"height 2100 in Gonio", Edition::Gonio, {{"uiW", 500}, {"uiH", 2100}}, 500, 1600},
        {"height 2100 in Spectrum", Edition::Spectrum, {{"uiW", 1000}, {"uiH", 2100}}, 1000, 2000},
        {"width 0", Edition::Gonio, {{"uiW", 0}, {"uiH", 600}}, 400, 600},
        {"negative width", Edition::Levels, {{"uiW", -50}, {"uiH", 600}}, 300, 600},
        {"width that is text", Edition::Scope, {{"uiW", "wide"}, {"uiH", 600}}, 640, 600},
        {"limits stay", Edition::Levels, {{"uiW", 560}, {"uiH", 520}}, 560, 520},
        {"Scope lowest height", Edition::Scope, {{"uiW", 960}, {"uiH", 300}}, 960, 320},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& p = make (c.edition);
        const auto chunk = chunkWith (c.props);
        p.setStateInformation (chunk.getData(), (int) chunk.getSize());
        EXPECT_EQ (p.uiW.load(), c.w);
        EXPECT_EQ (p.uiH.load(), c.h);
    }
}

TEST_F (EditionTest, EveryEditionKeepsAllParametersAndTheCompactFlagItNeverUses)
{
    for (auto e : singleViewEditions)
    {
        SCOPED_TRACE (nameOf (e));
        auto& p = make (e);
        auto chunk = chunkWith ({{"uiCompact", 1}});
        {
            // A value this edition never shows.
            auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
            // Parameters are child elements with an id and a value, while chunkWith() reaches
            // attributes of the root alone, so this one is changed by decoding the chunk again.
            for (auto* param : xml->getChildIterator())
                if (param->getStringAttribute ("id") == "gonioGain")
                    param->setAttribute ("value", 2.5);
            juce::AudioProcessor::copyXmlToBinary (*xml, chunk);
        }
        p.setStateInformation (chunk.getData(), (int) chunk.getSize());

        auto& ed = open();
        // The restored state asks for the compact strip, but a single-view window has to open in
        // full. The flag is still expected in the state saved below, so it has to be kept without
        // being acted on.
        EXPECT_FALSE (ed.compact);
        EXPECT_EQ (visibleChildNames (ed), singleViewChildren (e)) << visibleChildNames (ed).joinIntoString (",");
        ed.miniButton.onClick();
        EXPECT_FALSE (ed.compact) << "MINI does nothing";
        // The editor is closed before saving, so that anything it writes to the processor while
        // open or while closing is part of the state checked below.
        editor.reset();

        const auto saved = savedState (p);
        EXPECT_EQ (saved->getIntAttribute ("uiCompact"), 1);
        // Fixes the number of child elements in the saved state for each single-view edition. A
        // parameter added to the shared set changes it, while an edition that left out parameters
        // it doesn't show would fail here.
        EXPECT_EQ (saved->getNumChildElements(), 47);

        auto* gonioGain = saved->getChildByAttribute ("id", "gonioGain");
        ASSERT_NE (gonioGain, nullptr);
        EXPECT_DOUBLE_EQ (gonioGain->getDoubleAttribute ("value"), 2.5);
    }
}

//==============================================================================
TEST_F (EditionTest, TheEditorOpensWithinItsEditionsRangeAndKeepsToIt)
{
    // The held size is what the processor has when the window opens, the second pair what the
    // window must have. Levels holding 1200 x 660 opens at 560 x 660, and 100 x 100 is raised to
    // 300 x 520.
    const struct
    {
        Edition edition;
        int heldW, heldH, w, h;
    } cases[] {
        {Edition::Levels, 360, 680, 360, 680},
        {Edition::Levels, 1200, 660, 560, 660},
        {Edition::Levels, 100, 100, 300, 520},
        {Edition::Scope, 960, 300, 960, 320},
        {Edition::Gonio, 2000, 2000, 1400, 1600},
        {Edition::Spectrum, 960, 540, 960, 540},
        {Edition::Spectrogram, 5000, 5000, 3200, 2000},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (nameOf (c.edition) + " holding " + std::to_string (c.heldW) + " x " + std::to_string (c.heldH));
        auto& p = make (c.edition);
        p.uiW = c.heldW;
        p.uiH = c.heldH;

        auto& ed = open();
        EXPECT_EQ (ed.getWidth(), c.w);
        EXPECT_EQ (ed.getHeight(), c.h);
        // The size goes back to the processor after it has been held to the range, so the next
        // saved state carries 560 and not the 1200 that was put in.
        EXPECT_EQ (p.uiW.load(), c.w) << "the layout stores the opened size";
        EXPECT_EQ (p.uiH.load(), c.h);

        const auto& window = Editions::facts (c.edition).window;
        // The constrainer holds sizes the user drags the window to. It has to carry the same
        // limits as the table, or a window could be dragged to a size it wouldn't reopen with.
        auto* limits = ed.getConstrainer();
        ASSERT_NE (limits, nullptr);
        EXPECT_EQ (limits->getMinimumWidth(), window.width.lowest);
        EXPECT_EQ (limits->getMaximumWidth(), window.width.highest);
        EXPECT_EQ (limits->getMinimumHeight(), window.height.lowest);
        EXPECT_EQ (limits->getMaximumHeight(), window.height.highest);
    }
}

TEST_F (EditionTest, ASingleViewWindowShowsOnlyItsViewGearAndHelp)
{
    // Capture is offered, so a standalone sets up its SYSTEM button.
    FakeCaptureBackend backend;
    const auto standalone = juce::AudioProcessor::wrapperType_Standalone;

    const struct
    {
        Edition edition;
        juce::AudioProcessor::WrapperType wrapper;
    } cases[] {
        {Edition::Levels, standalone},
        {Edition::Spectrum, standalone},
        {Edition::Gonio, standalone},
        {Edition::Spectrogram, standalone},
        {Edition::Scope, juce::AudioProcessor::wrapperType_VST3},
        {Edition::Scope, juce::AudioProcessor::wrapperType_LV2},
    };

    for (const auto& c : cases)
    {
        const auto e = c.edition;
        SCOPED_TRACE (nameOf (e) + " as " + juce::AudioProcessor::getWrapperTypeDescription (c.wrapper));
        make (e, c.wrapper);
        auto& ed = open();

        // The standalone sets the button up and the layout hides it; a plug-in never adds it.
        const bool standaloneBuild = c.wrapper == standalone;
        EXPECT_EQ (ed.systemButton.getParentComponent(), standaloneBuild ? &ed : nullptr);
        EXPECT_EQ (ed.systemButton.getTooltip().isNotEmpty(), standaloneBuild);
        EXPECT_FALSE (ed.systemButton.isVisible());

        // The second size pairs the edition's lowest width with a height of 2000. setSize()
        // doesn't go through the constrainer, so sizes beyond the limits take effect as well:
        // Gonio and Scope end at 1600, yet the layout has to work at 2000 and store it.
        for (auto size : {juce::Point<int> {960, 540}, juce::Point<int> {Editions::facts (e).window.width.lowest, 2000}})
        {
            ed.setSize (size.x, size.y);
            ed.systemButton.setVisible (true); // shown by other code: the next layout hides it again
            ed.resized();

            EXPECT_EQ (visibleChildNames (ed), singleViewChildren (e)) << visibleChildNames (ed).joinIntoString (",");

            // The buttons are compared with the layout function's own result, so this checks that
            // the editor applies the layout and leaves the positions themselves untested.
            const auto r = EditorLayout::singleView (size.x, size.y);
            EXPECT_EQ (ed.gearButton.getBounds(), r.gear);
            EXPECT_EQ (ed.helpButton.getBounds(), r.help);
            EXPECT_EQ (processor->uiW.load(), size.x);
            EXPECT_EQ (processor->uiH.load(), size.y);
        }

        // The capture a standalone started ends with its processor, before the stand-in does.
        editor.reset();
        processor.reset();
    }
}

TEST_F (EditionTest, TheSpectrogramWindowAlwaysShowsTheSpectrogramAndTheSpectrumWindowFollowsTheParameter)
{
    make (Edition::Spectrogram);
    auto& spectrogramWindow = open();
    EXPECT_TRUE (spectrogramWindow.spectrum.showsSpectrogram());
    frames (2);
    EXPECT_EQ (spectrogramWindow.spectrum.viewMode, 2);

    // This destroys the first window, so spectrogramWindow must not be used from here on.
    make (Edition::Spectrum);
    auto& spectrumWindow = open();
    EXPECT_FALSE (spectrumWindow.spectrum.showsSpectrogram());
    set ("spectrogram", 1.0f);
    frames (2);
    EXPECT_TRUE (spectrumWindow.spectrum.showsSpectrogram());
    // The Spectrum window turns to the spectrogram through the parameter while its view mode stays
    // 0. The Spectrogram window above has mode 2 instead, which is why it shows the spectrogram
    // without the parameter.
    EXPECT_EQ (spectrumWindow.spectrum.viewMode, 0) << "neither the layout nor the frame sets the mode";
}

TEST_F (EditionTest, AFactoryPresetTurningTheSpectrogramOnReachesOnlyTheSpectrumWindow)
{
    // "Sound Design" is a factory look with the spectrogram on.
    const ScopedEnv preset ("VARNEL_PRESET", "Sound Design");

    for (auto e : {Edition::Spectrum, Edition::Spectrogram})
    {
        SCOPED_TRACE (nameOf (e));
        auto& p = make (e);
        // The size lies inside the range of both editions, 640 to 3200 by 380 to 2000, so no limit
        // changes it and any other size at the end would come from the preset.
        p.uiW = 1000;
        p.uiH = 600;
        auto& ed = open();
        // Shows that the preset took effect. Without it, the checks below could pass in the
        // Spectrogram window with no preset loaded at all.
        ASSERT_GT (p.apvts.getRawParameterValue ("spectrogram")->load(), 0.5f);
        EXPECT_TRUE (ed.spectrum.showsSpectrogram());
        EXPECT_EQ (ed.spectrum.viewMode, e == Edition::Spectrogram ? 2 : 0);
        EXPECT_EQ (ed.getWidth(), 1000) << "the preset leaves the window size";
        EXPECT_EQ (ed.getHeight(), 600);
    }
}

TEST_F (EditionTest, EachWindowAnalysesOnlyTheViewItShows)
{
    for (auto e : allEditions)
    {
        SCOPED_TRACE (nameOf (e));
        make (e);
        feedTone (1000.0, -12.0);
        auto& ed = open();
        // Read before the FFT size changes, so that the comparison after the frames shows whether
        // this window rebuilt its FFT.
        const int order = ed.spectrum.fftOrder;
        set ("fftSize", 2.0f);  // 2048 points
        set ("scopeMs", 20.0f); // the triggered view
        frames (6);

        const bool spectrumFed = ed.shows (Editions::View::spectrum);
        const auto loudest = *std::max_element (ed.spectrum.displayDb.begin(), ed.spectrum.displayDb.end());
        // Comparing two truth values tests both directions: a window that shows the curve must
        // have a level above -40 from the -12 dBFS tone, and the others must not. The Spectrogram
        // window analyses the spectrum but leaves the curve's levels alone, hence the second
        // condition.
        EXPECT_EQ (loudest > -40.0f, spectrumFed && !ed.spectrum.showsSpectrogram()) << "spectrum level " << loudest;
        EXPECT_EQ (ed.spectrum.fftOrder != order, spectrumFed) << "only a window that analyses the spectrum rebuilds its FFT";

        EXPECT_EQ (ed.meter.peakDb[0] > -20.0f, ed.shows (Editions::View::meter)) << "meter peak " << ed.meter.peakDb[0];

        const auto gonioMax = *std::max_element (ed.gonio.left.begin(), ed.gonio.left.end());
        EXPECT_EQ (gonioMax > 0.1f, ed.shows (Editions::View::gonio));

        // The wave can be empty in a window that doesn't feed its scope, and the end iterator that
        // max_element then returns must not be dereferenced, so an empty wave counts as silence.
        const auto scopeMax = ed.scope.wave.empty() ? 0.0f : *std::max_element (ed.scope.wave.begin(), ed.scope.wave.end());
        EXPECT_EQ (scopeMax > 0.1f, ed.shows (Editions::View::scope));
    }
}

TEST_F (EditionTest, TheSpectrogramWindowDrawsColumnsWhateverTheParameterHolds)
{
    make (Edition::Spectrogram);
    feedTone (1000.0, -12.0);
    auto& ed = open();
    set ("spectrogram", 0.0f);
    // The column is read before any frame runs, with the parameter at 0. A changed column after
    // five frames shows that drawing doesn't depend on the parameter.
    const int column = ed.spectrum.sgColumn;
    frames (5);
    EXPECT_NE (ed.spectrum.sgColumn, column);
}

TEST_F (EditionTest, TheSlimHeaderShowsTheWordmarkAndTheEditionsTitleInTheAccentColour)
{
    for (auto e : singleViewEditions)
    {
        SCOPED_TRACE (nameOf (e));
        make (e);
        auto& ed = open();
        frames (12); // past the first fade

        const auto picture = ed.createComponentSnapshot (ed.getLocalBounds(), true, 1.0f);
        // The wordmark's width is measured with a font instead of being written down. The regions
        // below follow from it: the word starts at x = 44, and the title is looked for from 10
        // pixels after its end, over 100 pixels. The snapshot's scale of 1 makes its pixels match
        // the component's coordinates.
        const auto wordW = (int) Fonts::sans (20.0f, true).getStringWidthFloat ("VARNEL");

        int white = 0, accent = 0, accentInWord = 0;
        for (int y = 0; y < 44; ++y)
            for (int x = 44; x < 44 + wordW + 10 + 100; ++x)
            {
                const auto c = picture.getPixelAt (x, y);
                const bool inWord = x < 44 + wordW;
                white += inWord && c == juce::Colours::white ? 1 : 0;
                // The three channel differences are summed and have to stay below 12, so 3, 4 and
                // 4 still count as the accent and 3, 4 and 5 don't. Most blended edge pixels of
                // the letters drop out, which is why the counts below ask for a few dozen pixels.
                const bool isAccent = std::abs (c.getRed() - Theme::accent.getRed()) + std::abs (c.getGreen() - Theme::accent.getGreen()) + std::abs (c.getBlue() - Theme::accent.getBlue()) < 12;
                // Pixels in the 10-pixel gap after the wordmark count for neither part, so a soft
                // edge of the last letter isn't taken for the title.
                accent += !inWord && x >= 54 + wordW && isAccent ? 1 : 0;
                accentInWord += inWord && isAccent ? 1 : 0;
            }

        EXPECT_GT (white, 60) << "the wordmark";
        EXPECT_GT (accent, 20) << "the title after the wordmark";
        EXPECT_EQ (accentInWord, 0);
    }
}

//==============================================================================
TEST_F (EditionTest, TheGearOpensTheEditionsTabsOnTheFirst)
{
    // The height is that of the first page plus the 38 pixels above it. Levels has a first page of
    // 126, so its tabs are 164 high; the Suite's 730 gives 768. A row added to a first page
    // changes both this table and the page heights in EachEditionsSettingsPagesHoldItsRows.
    const struct
    {
        Edition edition;
        juce::StringArray labels;
        int height;
    } cases[] {
        {Edition::Suite, {"SPEC", "SCOPE", "GONIO", "LEVELS", "MAIN"}, 768},
        {Edition::Levels, {"LEVELS", "MAIN"}, 164},
        {Edition::Spectrum, {"SPEC", "MAIN"}, 500},
        {Edition::Gonio, {"GONIO", "MAIN"}, 300},
        {Edition::Spectrogram, {"SPEC", "MAIN"}, 262},
        {Edition::Scope, {"SCOPE", "MAIN"}, 402},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (nameOf (c.edition));
        make (c.edition);
        auto& ed = open();
        ed.setTopLeftPosition (100, 100);
        EXPECT_EQ (ed.gearButton.getTooltip(), "Settings - Spectrum / Scope / Gonio / Levels / Main, all in one place");

        ed.gearButton.onClick();
        auto* box = ed.settingsCallout.getComponent();
        ASSERT_NE (box, nullptr);
        auto* tabs = dynamic_cast<SettingsTabs*> (box->getChildComponent (0));
        ASSERT_NE (tabs, nullptr);

        juce::StringArray labels;
        // getTab() gives null past the last tab, which ends the loop, so an additional tab shows
        // up in the labels instead of being missed.
        for (int i = 0; tabs->getTab (i) != nullptr; ++i)
            labels.add (tabs->getTab (i)->getButtonText());
        EXPECT_EQ (labels, c.labels);
        EXPECT_TRUE (tabs->getTab (0)->getToggleState());
        EXPECT_EQ (tabs->getWidth(), 320);
        EXPECT_EQ (tabs->getHeight(), c.height);

        // Two tabs share the width evenly: 320 less a margin of 8 on each side leaves 304, so each
        // gets 152 and the second starts at 160.
        if (c.labels.size() == 2)
        {
            EXPECT_EQ (tabs->getTab (0)->getBounds(), juce::Rectangle<int> (8, 5, 152, 28));
            EXPECT_EQ (tabs->getTab (1)->getBounds(), juce::Rectangle<int> (160, 5, 152, 28));
            EXPECT_EQ (tabs->getPage()->getPosition(), juce::Point<int> (24, 38));
        }
    }
}

TEST_F (EditionTest, TheGuideSendsEachWindowToATargetItHas)
{
    // Where each window at its opening size offers the loudness target, and the
    // guide's words for it. (The Levels meter drops its box when the window is
    // too short for the loudness readout; the MAIN tab always has the row.)
    const struct
    {
        Edition edition;
        bool meterBox, mainRow, compactMainRow;
        const char* guide;
    } cases[] {
        {Edition::Suite, true, false, true, "- Target (the meter's Target box; in the compact strip, the gear's MAIN tab):"},
        {Edition::Levels, true, true, false, "- Target (the meter's Target box, or the gear's MAIN tab):"},
        {Edition::Spectrum, false, false, false, nullptr},
        {Edition::Gonio, false, false, false, nullptr},
        {Edition::Spectrogram, false, false, false, nullptr},
        {Edition::Scope, false, false, false, nullptr},
    };

    const auto meterShowsTargetBox = [this]
    {
        // A child's isVisible() tells its own flag and not whether its parent is hidden, so the
        // meter has to be tested first. The target box is then recognised by the text of its
        // second item.
        if (!editor->meter.isVisible())
            return false;
        for (auto* child : editor->meter.getChildren())
            if (auto* box = dynamic_cast<juce::ComboBox*> (child); box != nullptr && box->isVisible() && box->getItemText (1) == "Spotify")
                return true;
        return false;
    };

    const auto mainTabHasTarget = [this]
    {
        auto* tabs = openSettings();
        if (tabs == nullptr)
            return false;
        // MAIN is the last tab in each edition's list, so its index is the number of tabs less
        // one: 4 in the Suite and 1 elsewhere.
        tabs->showTab ((int) Editions::tabs (processor->edition).size() - 1);
        const bool found = rowControl (*tabs, "Target") != nullptr;
        // The call-out is dismissed and the messages run, so that it is gone before the next check
        // opens settings again, possibly for the compact strip with other rows.
        editor->settingsCallout->dismiss();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        return found;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (nameOf (c.edition));
        make (c.edition);
        auto& ed = open();

        ed.helpButton.onClick();
        const HelpPanel* guide = nullptr;
        for (auto* child : ed.getChildren())
            if (auto* box = dynamic_cast<juce::CallOutBox*> (child))
                guide = dynamic_cast<HelpPanel*> (box->getChildComponent (0));
        ASSERT_NE (guide, nullptr);
        const auto text = guide->editor.getText();

        // A null text in the table means that the guide mustn't mention a target at all, since
        // such a window offers none.
        if (c.guide != nullptr)
            EXPECT_TRUE (text.contains (c.guide)) << text;
        else
            EXPECT_FALSE (text.contains ("Target"));

        // The places the guide names are there, and no other.
        EXPECT_EQ (meterShowsTargetBox(), c.meterBox);
        EXPECT_EQ (mainTabHasTarget(), c.mainRow);

        if (Editions::facts (c.edition).compactMode)
        {
            // The Suite changes places here: the strip has no meter box, and its MAIN tab gains
            // the row that the full window's MAIN tab lacks.
            ed.setCompact (true);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
            EXPECT_FALSE (meterShowsTargetBox());
            EXPECT_EQ (mainTabHasTarget(), c.compactMainRow);
        }
    }
}

TEST_F (EditionTest, TheGuideFitsInsideEachWindowAndCanBeReadToItsEnd)
{
    // Each edition at its default and its smallest size; the Suite has the room
    // for the guide's full size wherever the window can be.
    for (const auto e : allEditions)
    {
        const auto& window = Editions::facts (e).window;
        for (const auto size : {juce::Point<int> {window.width.defaultValue, window.height.defaultValue},
                                juce::Point<int> {window.width.lowest, window.height.lowest}})
        {
            SCOPED_TRACE (nameOf (e) + " at " + std::to_string (size.x) + " x " + std::to_string (size.y));
            auto& p = make (e);
            p.uiW = size.x;
            p.uiH = size.y;
            auto& ed = open();
            // The bottom right corner equals the size just when the window sits at 0, 0, so this
            // one comparison checks position and size together.
            ASSERT_EQ (ed.getBounds().getBottomRight(), size);

            auto* box = openGuide();
            ASSERT_NE (box, nullptr) << "no guide in the window";
            expectGuideReadable (*box);

            if (e == Edition::Suite)
            {
                // Dropping the origin leaves the size alone to compare. Even the Suite's smallest
                // window, 1200 x 620, has to give the guide its full 540 x 520.
                EXPECT_EQ (box->getChildComponent (0)->getBounds().withZeroOrigin(), juce::Rectangle<int> (540, 520));
            }
        }
    }
}

TEST_F (EditionTest, AnOpenGuideFollowsTheWindowAsItIsResized)
{
    make (Edition::Levels);
    auto& ed = open();
    auto* box = openGuide();
    ASSERT_NE (box, nullptr);
    // The safe pointer turns null when its box is deleted, so a guide that was closed and opened
    // again doesn't pass for the same one, even if the new box got the old address.
    juce::Component::SafePointer<juce::CallOutBox> opened (box);

    const auto& window = Editions::facts (Edition::Levels).window;
    for (const auto size : {juce::Point<int> {window.width.lowest, window.height.lowest},
                            juce::Point<int> {window.width.highest, window.height.highest}})
    {
        SCOPED_TRACE (std::to_string (size.x) + " x " + std::to_string (size.y));
        ed.setSize (size.x, size.y);
        ASSERT_EQ (guideBox(), opened.getComponent()) << "the same guide stays open";
        expectGuideReadable (*box);
    }

    // The compact strip has no help button: the guide goes with it.
    make (Edition::Suite);
    // make() has destroyed the Levels window, so ed and box are no longer valid and the rest goes
    // through the editor member.
    open();
    ASSERT_NE (openGuide(), nullptr);
    editor->setCompact (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (guideBox(), nullptr);
}

TEST_F (EditionTest, EachEditionsSettingsPagesHoldItsRows)
{
    namespace rows = settingsrows;
    const auto look = rows::labels (rows::lookRows);
    // With capture off, the monitoring part has the output rows. With capture on, a note takes
    // their place between the same header rows.
    const auto monitoring = rows::labels (rows::concat ({rows::headerStart, rows::outputRows, rows::headerRows}));
    const auto monitoringCapturing = rows::labels (rows::concat ({rows::headerStart, rows::noteRow, rows::headerRows}));
    const auto loudness = rows::labels (rows::loudnessRows);
    const auto system = rows::labels (rows::systemRow (false));
    const auto spectrumRows = rows::labels (rows::spectrumRows);
    const auto spectrogramRows = rows::labels (rows::spectrogramRows);

    const auto join = [] (std::initializer_list<juce::StringArray> parts)
    {
        juce::StringArray all;
        for (const auto& part : parts)
            all.addArray (part);
        return all;
    };

    FakeCaptureBackend backend;
    const auto standalone = juce::AudioProcessor::wrapperType_Standalone;

    // An empty first list or system button text means that the case doesn't check it. The main
    // heights add up by part: the system row adds 34 (360 to 394), the loudness rows add 68 (394
    // to 462), and capture being on takes off 16 (394 to 378).
    const struct
    {
        const char* what;
        Edition edition;
        juce::AudioProcessor::WrapperType wrapper;
        bool captureBuilt, capturing;
        juce::StringArray first, main;
        int firstHeight, mainHeight;
        juce::String systemButton;
    } cases[] {
        {"Gonio, capture off", Edition::Gonio, standalone, true, false, {}, join ({look, monitoring, system}), 262, 394, "Turn on"},
        {"Gonio, capture on", Edition::Gonio, standalone, true, true, {}, join ({look, monitoringCapturing, system}), 262, 378, "Turn off"},
        {"Spectrum, build without capture", Edition::Spectrum, standalone, false, false, spectrumRows, join ({look, monitoring}), 462, 360, {}},
        {"Spectrogram", Edition::Spectrogram, standalone, true, false, spectrogramRows, join ({look, monitoring, system}), 224, 394, "Turn on"},
        {"Levels, capture off", Edition::Levels, standalone, true, false, {}, join ({look, monitoring, loudness, system}), 126, 462, "Turn on"},
        {"Levels, capture on", Edition::Levels, standalone, true, true, {}, join ({look, monitoringCapturing, loudness, system}), 126, 446, "Turn off"},
        {"Levels, build without capture", Edition::Levels, standalone, false, false, {}, join ({look, monitoring, loudness}), 126, 428, {}},
        {"Scope as a plug-in", Edition::Scope, juce::AudioProcessor::wrapperType_VST3, true, false, {}, join ({look, monitoring}), 364, 360, {}},
        {"Suite, full window", Edition::Suite, standalone, true, false, {}, look, 730, 160, {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Set before make(), because a standalone built with capture supported starts with it on.
        // The cases with capture on rely on that and call nothing more, while the others switch it
        // off before the window opens.
        backend.supported = c.captureBuilt;
        make (c.edition, c.wrapper);
        if (c.wrapper == standalone && !c.capturing)
            processor->setSystemAudio (false);
        ASSERT_EQ (processor->sysAudioActive.load(), c.capturing);

        open();
        auto* tabs = openSettings();
        ASSERT_NE (tabs, nullptr);

        // Reads the page at the time of the call, so the same lambda serves the first tab and,
        // after showTab(), the MAIN tab.
        const auto labels = [tabs]
        {
            juce::StringArray result;
            for (auto* row : tabs->getPage()->getRows())
                result.add (row->label->getText());
            return result;
        };

        if (!c.first.isEmpty())
        {
            EXPECT_EQ (labels(), c.first);
        }
        EXPECT_EQ (tabs->getPage()->getHeight(), c.firstHeight);

        tabs->showTab (Editions::facts (c.edition).view == Editions::View::all ? 4 : 1);
        EXPECT_EQ (labels(), c.main) << labels().joinIntoString (" | ");
        EXPECT_EQ (tabs->getPage()->getBounds(), juce::Rectangle<int> (24, 38, 272, c.mainHeight));

        if (c.systemButton.isNotEmpty())
        {
            // The system-audio row comes last on the page, after the loudness rows where there are
            // any.
            auto* button = dynamic_cast<juce::TextButton*> (tabs->getPage()->getRows().getLast()->control.get());
            ASSERT_NE (button, nullptr);
            EXPECT_EQ (button->getButtonText(), c.systemButton);
        }

        EXPECT_EQ (processor->apvts.state.hasProperty ("sysAudio"), c.wrapper == standalone) << "only a standalone writes the switch";
    }
}

TEST_F (EditionTest, TheMainPageSaysWhatCaptureIsMissingAndFollowsWhatItHears)
{
    using Reception = SystemAudioCapture::Reception;
    FakeCaptureBackend backend;

    // A single-view window, and the Suite's strip, which has the same row.
    for (const auto edition : {Edition::Gonio, Edition::Suite})
    {
        SCOPED_TRACE (nameOf (edition));
        // The reception is set before the processor exists, so that capture begins as receiving
        // and isn't left at what the previous edition's turn ended with.
        backend.hears (Reception::receiving);
        make (edition, juce::AudioProcessor::wrapperType_Standalone);
        open();
        if (edition == Edition::Suite)
            editor->setCompact (true);
        frames (1);

        auto* tabs = openSettings();
        ASSERT_NE (tabs, nullptr);
        const int mainTab = (int) Editions::tabs (edition).size() - 1;

        // The row under the system-audio switch, when there is one.
        const auto noteUnderSwitch = [tabs]
        {
            const auto& rows = tabs->getPage()->getRows();
            for (int i = 0; i + 1 < rows.size(); ++i)
                if (rows[i]->label->getText() == "System audio" && rows[i + 1]->isNote)
                    return rows[i + 1]->label->getText();
            return juce::String();
        };

        // Another tab's page is left alone.
        auto* firstPage = tabs->getPage();
        backend.hears (Reception::noServer);
        frames (1);
        // The page is compared by address: a change in reception may rebuild the MAIN page, but a
        // page that doesn't show it has to stay the same object, so that its controls aren't
        // replaced under the user.
        EXPECT_EQ (tabs->getPage(), firstPage);

        tabs->showTab (mainTab);
        // Each state differs from the one before, the first from the noServer set above, so each
        // has to bring a visible change. The last goes back to receiving and checks that a note is
        // also taken away.
        const struct
        {
            const char* what;
            Reception heard;
            juce::String note;
        } states[] {
            {"audio arrives", Reception::receiving, {}},
            {"the server has no output", Reception::noOutput, SettingsPages::noOutputNote},
            {"no server", Reception::noServer, SettingsPages::noServerNote},
            {"audio arrives again", Reception::receiving, {}},
        };

        for (const auto& state : states)
        {
            SCOPED_TRACE (state.what);
            backend.hears (state.heard);
            frames (1);
            EXPECT_EQ (noteUnderSwitch(), state.note) << "the open page at the next frame";
            ASSERT_NE (rowButton (*tabs, "System audio"), nullptr);
            EXPECT_EQ (rowButton (*tabs, "System audio")->getButtonText(), "Turn off");

            // Going to another tab and back checks the second way to the note: the frame updates a
            // page that is already open, while this reads the state as the page is opened.
            tabs->showTab (0);
            tabs->showTab (mainTab);
            EXPECT_EQ (noteUnderSwitch(), state.note) << "a page built now";
        }

        // Switched off, capture misses nothing.
        backend.hears (Reception::noServer);
        processor->setSystemAudio (false);
        frames (1);
        tabs->showTab (mainTab);
        EXPECT_EQ (noteUnderSwitch(), juce::String());
        EXPECT_EQ (rowButton (*tabs, "System audio")->getButtonText(), "Turn on");
    }
}

TEST_F (EditionTest, CaptureThenClearInTheSpectrumWindowLeavesNoReferenceAndActionsOutliveNothing)
{
    make (Edition::Spectrum);
    feedTone (1000.0, -12.0);
    auto& ed = open();
    frames (4);
    auto* tabs = openSettings();
    ASSERT_NE (tabs, nullptr);

    // The factory reference is put on something other than 0, so that the 0 expected after the
    // capture shows that capturing turned it off.
    set ("specRefFactory", 1.0f);
    auto* capture = rowButton (*tabs, "Capture ref");
    auto* clear = rowButton (*tabs, "Clear ref");
    ASSERT_NE (capture, nullptr);
    ASSERT_NE (clear, nullptr);

    capture->onClick();
    EXPECT_TRUE (ed.spectrum.reference.loaded);
    EXPECT_EQ (processor->apvts.getRawParameterValue ("specRefFactory")->load(), 0.0f);

    clear->onClick();
    EXPECT_FALSE (ed.spectrum.reference.loaded);
    EXPECT_EQ (processor->apvts.getRawParameterValue ("specRefFactory")->load(), 0.0f);

    // The page's actions, kept past the editor, then do nothing.
    auto keptCapture = capture->onClick;
    auto keptClear = clear->onClick;
    editor.reset();
    // Set to 2 after the editor is gone: both actions leave this parameter at 0 while the editor
    // lives, so a kept action that still ran would show as a changed value.
    set ("specRefFactory", 2.0f);
    keptCapture();
    keptClear();
    // Gives anything the actions may have posted the time to run, so that a late change or a
    // dialog would be seen by the two checks below.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (processor->apvts.getRawParameterValue ("specRefFactory")->load(), 2.0f);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST_F (EditionTest, TheMainPageShowsTheSwitchAsItWasWhenBuiltAndResetsLevelsStatistics)
{
    FakeCaptureBackend backend;
    make (Edition::Levels, juce::AudioProcessor::wrapperType_Standalone);
    processor->setSystemAudio (false);
    open();
    auto* tabs = openSettings();
    ASSERT_NE (tabs, nullptr);

    tabs->showTab (1);
    auto* system = rowButton (*tabs, "System audio");
    ASSERT_NE (system, nullptr);
    system->onClick();
    EXPECT_TRUE (processor->sysAudioActive.load());
    // No frame runs in this test, and the click itself doesn't rebuild the page, so the button
    // keeps its text and the output gain row stays although capture is now on. Going to another
    // tab and back shows the new state.
    EXPECT_EQ (system->getButtonText(), "Turn on") << "the page stays as built";
    EXPECT_NE (rowControl (*tabs, "Output gain"), nullptr);

    tabs->showTab (0);
    tabs->showTab (1);
    ASSERT_NE (rowButton (*tabs, "System audio"), nullptr);
    EXPECT_EQ (rowButton (*tabs, "System audio")->getButtonText(), "Turn off");
    EXPECT_EQ (rowControl (*tabs, "Output gain"), nullptr);

    auto& m = processor->loudness;
    // Values that differ from those of a reset, so that each check after the click shows a real
    // change: -14 to -100, 55 to 0 and false to true.
    m.integrated = -14.0f;
    m.gatedBlocks = 55;
    m.resetRequested = false;

    auto* reset = rowButton (*tabs, "Loudness stats");
    ASSERT_NE (reset, nullptr);
    reset->onClick();
    EXPECT_FLOAT_EQ (m.integrated, -100.0f);
    EXPECT_EQ (m.gatedBlocks.load(), 0);
    EXPECT_TRUE (m.resetRequested.load());

    // The capture ends with the processor, before its stand-in does.
    editor.reset();
    processor.reset();
}
} // namespace
