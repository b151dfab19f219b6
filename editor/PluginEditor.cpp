/*
 * Builds the analyser window, binds its controls to the processor's parameters and then drives it
 * from a display-frame callback. The constructor restores the stored layout before the first
 * setSize(), and from then on resized() picks one of three layouts, while paint() draws the
 * background and header through a keyed cache. Splitter drags and full-size layouts write the
 * processor's layout atomics, and readLayoutValues() brings those values back after a preset.
 * tick() pulls in whatever changed elsewhere (theme, channel, capture state, preset name) and then
 * refreshes the views shown. Going to or from the strip takes two steps: setCompact() changes the
 * layout at once, and applyCompactWindow() changes the window in a later message.
 */
#include "PluginEditor.h"

#include "../engine/ThemePreference.h"
#include "../render/ComponentPicture.h"
#include "../style/Fonts.h"
#include "EditorEnvironment.h"
#include "EditorLayout.h"
#include "HeaderActions.h"
#include "HeaderPainter.h"
#include "HelpPanel.h"
#include "Logo.h"
#include "PresetMenu.h"
#include "SettingsCallout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace
{
/**
    Lets the modal manager finish at once what it would otherwise finish at
    its next message: deleting the owners of closed call-outs, and with them
    the call-outs' contents.
*/
struct ModalCleanUp : juce::ModalComponentManager
{
    static void runNow()
    {
        // The member pointer is named through the derived class because access to a protected
        // member is granted that way. Its type still belongs to the base class, so it can be
        // called on the real manager, which is not a ModalCleanUp. Without a manager there is
        // nothing pending.
        if (auto* manager = getInstanceWithoutCreating())
            (manager->*(&ModalCleanUp::handleAsyncUpdate))();
    }
};

/** Closes a call-out and destroys it and its content before returning. */
void closeNow (juce::Component::SafePointer<juce::CallOutBox>& box)
{
    // The pointer clears itself when the call-out is deleted, so a box that was never opened or is
    // already gone ends here.
    if (box == nullptr)
        return;

    // Leaving the modal state only marks the box as finished; the deletion waits for the manager's
    // update, which the next line runs. The order matters: run first, the update would find the
    // box still active and leave it alive.
    box->exitModalState (0);
    ModalCleanUp::runNow();
}

/** The look-and-feels of the open editors, oldest first. The newest is the
    desktop's default, which dresses the call-outs of every editor. */
std::vector<juce::LookAndFeel*>& openEditorLooks()
{
    // The list is shared by the editors of the process and does not own its entries. Each editor
    // adds its look in the constructor and must take it out in the destructor before the look
    // dies.
    static std::vector<juce::LookAndFeel*> looks;
    return looks;
}

/** The SYSTEM button's tooltip while capture hears what it names. */
const char* systemTipFor (SystemAudioCapture::Reception reception)
{
    using Editor = VarnelAudioProcessorEditor;

    // updateCaptureState() also passes receiving while capture is off, so the plain tip covers
    // both cases.
    switch (reception)
    {
        case SystemAudioCapture::Reception::noServer: return Editor::noServerTip;
        case SystemAudioCapture::Reception::noOutput: return Editor::noOutputTip;
        case SystemAudioCapture::Reception::receiving: break;
    }

    return Editor::systemTip;
}

/** The colours and look shown at this moment. */
Palette currentPalette()
{
    // The values are positional and must stay in the same order as in mix(): neighbouring entries
    // are all colours, so a swapped pair would still compile. Taken in the middle of a fade, this
    // yields the blended colours, which lets a new fade start from what is on screen.
    return {Theme::background, Theme::panel, Theme::panelEdge, Theme::grid, Theme::gridBright, Theme::text,
            Theme::textDim, Theme::accent, Theme::accent2, Theme::glow, Theme::glowBright, Theme::rampStyle};
}

/** Each colour of a mixed proportion p of the way from a to b; the look switches half-way. */
Palette mix (const Palette& a, const Palette& b, float p)
{
    const auto at = [p] (juce::Colour from, juce::Colour to)
    { return from.interpolatedWith (to, p); };

    // The ramp style cannot be blended. With the fade's steps of 0.12, p = 0.48 still gives a's
    // style and the fifth step, 0.60, gives b's.
    return {at (a.background, b.background), at (a.panel, b.panel), at (a.panelEdge, b.panelEdge),
            at (a.grid, b.grid), at (a.gridBright, b.gridBright), at (a.text, b.text),
            at (a.textDim, b.textDim), at (a.accent, b.accent), at (a.accent2, b.accent2),
            at (a.glow, b.glow), at (a.glowBright, b.glowBright), p < 0.5f ? a.rampStyle : b.rampStyle};
}
} // namespace

VarnelAudioProcessorEditor::VarnelAudioProcessorEditor (VarnelAudioProcessor& p) :
    juce::AudioProcessorEditor (p),
    processor (p),
    spectrum (p),
    splitSpectrogram (p),
    scope (p),
    gonio (p),
    meter (p),
    presets (p),
    systemAudioOffered (HeaderActions::systemAudioOffered (p))
{
    // This factor belongs to the desktop, so it affects every JUCE window in the process, not this
    // editor alone.
    if (const auto scale = EditorEnvironment::uiScale (std::getenv ("MORVEL_UI_SCALE")))
        juce::Desktop::getInstance().setGlobalScaleFactor (*scale);

    if (const auto forced = EditorEnvironment::theme (std::getenv ("VARNEL_THEME")))
    {
        if (auto* theme = processor.apvts.getParameter ("theme"))
        {
            // The parameter expects a normalised value, so an index from 0 to 3 is divided by 3:
            // index 2 is sent as about 0.667.
            theme->setValueNotifyingHost ((float) *forced / 3.0f);
            // Tells followTheme() not to record this editor's theme as the shared preference.
            themeForcedByEnv = true;
        }
    }

    // Preference changes made before this point count as seen. Otherwise the first tick could take
    // an old change for news and overwrite the theme parameter that was restored or forced.
    seenThemeGeneration = ThemePreference::generation.load();

    // The first tick fades between identical palettes, since themeIndex is still unset.
    const int index = (int) rawValue ("theme");
    // Applied before any child is set up, because setUpLabel() and buildLogo() read their colours
    // from Theme.
    Theme::applyPalette (Theme::paletteFor (index));

    // The presence of the property is itself the flag: without it, the flat colour follows the
    // accent of each new theme.
    userFlatColour = processor.apvts.state.hasProperty ("flatColour");
    // The property is read as a signed int and cast back to unsigned ARGB bits, so -1 becomes
    // ffffffff, opaque white.
    Theme::flatColour = userFlatColour ? juce::Colour ((juce::uint32) (int) processor.apvts.state.getProperty ("flatColour"))
                                       : Theme::paletteFor (index).accent;

    setOpaque (true);
    setLookAndFeel (&lookAndFeel);
    openEditorLooks().push_back (&lookAndFeel);
    juce::Desktop::getInstance().setDefaultLookAndFeel (&lookAndFeel);

    buildLogo();

    addAndMakeVisible (spectrum);
    // Starts hidden; resized() decides when it is shown.
    addChildComponent (splitSpectrogram);
    // This pane keeps mode 2. resized() changes the mode of the other pane, spectrum, to match.
    splitSpectrogram.viewMode = 2;
    addAndMakeVisible (scope);
    addAndMakeVisible (gonio);
    addAndMakeVisible (meter);

    miniButton.setTooltip (miniTip);
    miniButton.onClick = [this]
    {
        // In an edition without a compact mode the click does nothing.
        if (facts().compactMode)
            setCompact (!compact);
    };
    addAndMakeVisible (miniButton);

    addAndMakeVisible (gearButton);
    gearButton.setTooltip ("Settings - Spectrum / Scope / Gonio / Levels / Main, all in one place");

    helpButton.setTooltip ("Help - how everything works");
    helpButton.onClick = [this]
    { showQuickGuide(); };
    addAndMakeVisible (helpButton);

    resetButton.setButtonText ("RESET");
    resetButton.setTooltip ("Reset Integrated / LRA / True-Peak / max readouts.");
    resetButton.onClick = [this]
    { processor.loudness.requestReset(); };
    addAndMakeVisible (resetButton);

    setUpKnob (inputKnob, "Input gain / trim (-6..+6 dB) - affects the analysis AND the output.");
    setUpKnob (outputKnob, outputTip);
    // The attachments are declared after their controls in the class, so they are destroyed first
    // and never refer to a control that is gone.
    inputAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.apvts, "inputGain", inputKnob);
    outputAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.apvts, "outputGain", outputKnob);

    setUpLabel (inLabel, "IN");
    setUpLabel (outLabel, "OUT");
    setUpLabel (presetsLabel, "PRESETS");
    setUpLabel (focusLabel, "FOCUS AREA");

    dimButton.setClickingTogglesState (true);
    dimButton.setTooltip (dimTip);
    dimAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processor.apvts, "dim", dimButton);
    addAndMakeVisible (dimButton);

    if (systemAudioOffered)
    {
        systemButton.setClickingTogglesState (true);
        // Capture may already be running when the window opens, so the button starts from the
        // processor's state instead of off.
        systemButton.setToggleState (processor.sysAudioActive.load(), juce::dontSendNotification);
        systemButton.setTooltip (systemTip);
        systemButton.onClick = [this]
        { HeaderActions::toggleSystemAudio (processor, systemButton); };
        addAndMakeVisible (systemButton);
    }

    // The items must be in place before the attachment is made, because it turns the normalised
    // parameter value into an item index using the number of items. With four items, 0.667 gives
    // index 2, MID.
    focusBox.addItemList ({"FULL", "LOW", "MID", "HIGH"}, 1);
    focusBox.setJustificationType (juce::Justification::centred);
    focusBox.setTooltip ("Focus the analyzers on one band: spectrum zooms in, scope/gonio/levels show only that band (Low <200 Hz, Mid 200-2k, High >2k). Audio output and LUFS are not affected.");
    focusAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (processor.apvts, "focus", focusBox);
    addAndMakeVisible (focusBox);

    gearButton.onClick = [this]
    { SettingsCallout::open (*this); };

    // The order is that of the channelMode values, since easeChannelControl() uses the parameter
    // as a segment index: 2 selects SIDE.
    channelControl.items = {"ST", "MID", "SIDE", "L", "R"};
    channelControl.repaint();
    channelControl.setTooltip ("Channel - what you SEE and HEAR. ST stereo pass-through, MID mono sum, SIDE stereo difference, L / R single channel.");
    channelControl.onChange = [this] (int segment)
    { HeaderActions::selectChannel (processor, segment); };
    addAndMakeVisible (channelControl);
    // Sets the selected segment before the first paint. The marker's position moves just one
    // easing step here and glides on in later ticks.
    easeChannelControl();

    presetBox.setTextWhenNothingSelected ("Presets");
    presetBox.setJustificationType (juce::Justification::centred);
    presetBox.setTooltip ("Presets - factory looks + your saved snapshots. 'Save current...' stores the whole setup.");
    refreshPresetMenu();
    showPresetName();
    presetBox.onChange = [this]
    { presetBoxChanged(); };
    addAndMakeVisible (presetBox);

    for (auto* splitter : {&specSplitter, &scopeSplitter, &meterSplitter, &sgSplitter})
        addAndMakeVisible (splitter);

    followDrag (specSplitter, fracSpec, specExtent, processor.uiFracSpec, EditorLayout::specFraction);
    followDrag (scopeSplitter, fracScope, scopeExtent, processor.uiFracScope, EditorLayout::scopeFraction);
    followDrag (sgSplitter, fracSg, sgExtent, processor.uiFracSg, EditorLayout::sgFraction);

    // The meter column is kept in pixels, not as a fraction, so it does not go through
    // followDrag(). Each call starts from the width the previous call left.
    meterSplitter.onDrag = [this] (int d)
    {
        meterW = EditorLayout::dragMeterWidth (meterW, d);
        processor.uiMeterW = meterW;
        resized();
    };

    // Must come before setSize(), whose resized() lays out the panes with these values.
    readLayoutValues();

    // Setting the mode once is enough in a single-view window, because resized() returns there
    // before the lines that overwrite it.
    if (facts().spectrogramOnly)
        spectrum.viewMode = 2;

    const auto& window = facts().window;
    // The stored size is fitted to the edition's limits. setSize() runs resized() synchronously,
    // so the children have their bounds from here on.
    const auto size = EditorLayout::windowSize (processor.uiW, processor.uiH, window);
    setSize (size.x, size.y);
    setResizable (true, true);
    setResizeLimits (window.width.lowest, window.height.lowest, window.width.highest, window.height.highest);

    // The controls change only when used or when the theme changes: each keeps a picture of itself, so
    // that a paint of the whole window draws none of them again. The views draw every frame anyway.
    for (auto* child : getChildren())
        if (!isView (*child))
            child->setCachedComponentImage (new ComponentPicture (*child));

    // The strip's layout applies now, but the editor is not inside a window yet. setCompact()
    // therefore leaves the window change to a message that runs after construction.
    if (facts().compactMode && processor.uiCompact.load() != 0)
        setCompact (true);

    // Applied after the stored layout has been restored, so the preset's layout is the one that
    // stays.
    if (const auto preset = EditorEnvironment::factoryPreset (std::getenv ("VARNEL_PRESET")))
    {
        presets.applyFactory (*preset);
        applyPresetLayout();
        showPresetName();
    }

    // Created last, so that everything tick() uses is set up before frames arrive.
    vblank = std::make_unique<juce::VBlankAttachment> (this, [this]
                                                       { tick(); });
}

VarnelAudioProcessorEditor::~VarnelAudioProcessorEditor()
{
    // Closed at once rather than at the next message: their contents may hold
    // attachments to the processor, which can be destroyed right after us.
    closeNow (settingsCallout);
    closeNow (colourCallout);

    // If the picker went away with its call-out, the pointer is already null. If it is still
    // alive, it must drop this editor from its listeners, or it would later call a destroyed
    // object.
    if (colourPicker != nullptr)
        colourPicker->removeChangeListener (this);

    // While the default is still ours, it passes to the newest editor left
    // open, whose call-outs would otherwise lose their look.
    auto& looks = openEditorLooks();
    // Our look leaves the list before a successor is chosen, so the default cannot be handed back
    // to it.
    looks.erase (std::remove (looks.begin(), looks.end(), &lookAndFeel), looks.end());
    // With editors A, B and C open, C's look is the default: closing C passes it to B, while
    // closing A changes nothing. When no editor is left, nullptr restores JUCE's own default.
    if (&juce::Desktop::getInstance().getDefaultLookAndFeel() == &lookAndFeel)
        juce::Desktop::getInstance().setDefaultLookAndFeel (looks.empty() ? nullptr : looks.back());

    // The look is a member and dies before the component base class does, so the component must
    // let go of it first.
    setLookAndFeel (nullptr);
}

//==============================================================================
void VarnelAudioProcessorEditor::setUpKnob (juce::Slider& slider, const juce::String& tooltip)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The value bubble shows both while dragging and on hover, for 2000 ms. Giving it this editor
    // as parent keeps it inside the window instead of opening it on the desktop.
    slider.setPopupDisplayEnabled (true, true, this, 2000);
    slider.setTooltip (tooltip);
    slider.getProperties().set ("bipolar", true);
    addAndMakeVisible (slider);
}

void VarnelAudioProcessorEditor::setUpLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    // A colour set on the label itself outranks the look-and-feel, so it does not follow the theme
    // unaided. A label added here also belongs in advanceFade()'s list.
    label.setColour (juce::Label::textColourId, Theme::textDim);
    label.setFont (Fonts::sans (10.0f, true));
    addAndMakeVisible (label);
}

void VarnelAudioProcessorEditor::followDrag (SplitterBar& splitter, float& fraction, const int& extent, std::atomic<float>& stored,
                                             const VarnelState::Limits<float>& limits)
{
    // Fraction, extent and stored value are captured by reference, so they must outlive the
    // splitter's handler; callers pass members of the editor and the processor. The extent has to
    // be a reference, because layoutFull() replaces its initial 1 with the size of the latest
    // layout. The limits are copied.
    splitter.onDrag = [this, &fraction, &extent, &stored, limits] (int d)
    {
        // Without an extent a drag in pixels cannot be expressed as a fraction, so the pane stays
        // as it is.
        if (extent < 1)
            return;

        fraction = EditorLayout::dragFraction (fraction, d, extent, limits);
        stored = fraction;
        resized();
    };
}

void VarnelAudioProcessorEditor::readLayoutValues()
{
    const auto panes = EditorLayout::restorePanes (processor.uiMeterW, processor.uiFracSpec, processor.uiFracScope, processor.uiFracSg);
    meterW = panes.meterW;
    fracSpec = panes.fracSpec;
    fracScope = panes.fracScope;
    fracSg = panes.fracSg;
}

void VarnelAudioProcessorEditor::buildLogo()
{
    // The text colour is fixed in the drawable when it is made, which is why advanceFade() calls
    // this again at every step. The result may be null, and paint() tests for that.
    logo = Logo::create (Theme::text);
}

void VarnelAudioProcessorEditor::showQuickGuide()
{
    // The call-out takes over the content and deletes itself when it closes, so only a
    // self-clearing pointer is kept. With this editor as its parent, the target area is in the
    // editor's coordinates, which the button's bounds already are.
    guideCallout = &juce::CallOutBox::launchAsynchronously (HelpPanel::createQuickGuide (processor.edition), helpButton.getBounds(), this);
    // The room the call-out's border and arrow take is known once it exists.
    fitQuickGuide();
}

// Called right after opening and at the end of every layout, so the guide follows the button and
// the window size. With no guide open it does nothing.
void VarnelAudioProcessorEditor::fitQuickGuide()
{
    if (guideCallout == nullptr)
        return;

    // The compact strip has no help button to point at.
    if (!helpButton.isVisible())
    {
        guideCallout->dismiss();
        return;
    }

    const auto button = helpButton.getBounds();
    const auto size = EditorLayout::guideSize (getWidth(), getHeight(), button, guideCallout->getBorderSize());
    // Child 0 is the content given at launch, and the box takes its own size from it. Resizing the
    // content makes the box place itself for the old target, so the next call supplies the
    // button's new bounds and the new window area.
    guideCallout->getChildComponent (0)->setSize (size.x, size.y);
    guideCallout->updatePosition (button, getLocalBounds());
}

// Returns the parameter in its own units, so a choice parameter can be cast to its index. An
// unknown id reads as 0, which means off for a switch and the first entry for a choice.
float VarnelAudioProcessorEditor::rawValue (const char* id) const
{
    const auto* value = processor.apvts.getRawParameterValue (id);
    return value != nullptr ? value->load() : 0.0f;
}

//==============================================================================
void VarnelAudioProcessorEditor::refreshPresetMenu()
{
    PresetMenu::fillBox (presetBox, presets.userNames());
}

void VarnelAudioProcessorEditor::presetBoxChanged()
{
    // Interprets the choice and, for a preset, applies it. The selection is cleared below in all
    // cases, because showPresetName() updates the text only while no item is selected.
    const auto choice = PresetMenu::applyBoxChoice (presets, presetBox.getSelectedId(), presetBox.getText());

    if (choice == PresetMenu::BoxChoice::save)
    {
        // The dialog is answered later, when this function has long returned and the editor may be
        // closed, so the callback goes through a safe pointer.
        PresetMenu::showSaveDialog ([safe = SafePointer<VarnelAudioProcessorEditor> (this)] (const juce::String& typed)
                                    {
                                        if (safe != nullptr)
                                            safe->savePreset (typed); });
    }
    else if (choice == PresetMenu::BoxChoice::applied)
    {
        applyPresetLayout();
    }

    // Nothing stays selected, so the same item can be chosen again.
    presetBox.setSelectedId (0, juce::dontSendNotification);
    showPresetName();
}

void VarnelAudioProcessorEditor::savePreset (const juce::String& typed)
{
    // A blank name saves nothing, so the menu and the shown name need no update.
    if (PresetMenu::save (presets, processor, typed) == PresetMenu::SaveResult::blank)
        return;

    refreshPresetMenu();
    showPresetName();
}

void VarnelAudioProcessorEditor::showPresetMenu()
{
    PresetMenu::popup (presets.userNames())
        .showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&gearButton),
                        [safe = SafePointer<VarnelAudioProcessorEditor> (this)] (int result)
                        {
                            // JUCE reports 0 when the menu is dismissed without a choice. The
                            // editor may also close while the menu is open, so the pointer is
                            // tested before anything uses it.
                            if (safe == nullptr || result == 0)
                                return;

                            PresetMenu::applyPopupChoice (safe->presets, result);
                            safe->applyPresetLayout();
                        });
}

void VarnelAudioProcessorEditor::applyPresetLayout()
{
    // The preset's layout is in the processor's atomics, so it has to be copied into the pane
    // sizes before resized() can use it.
    readLayoutValues();
    resized();
}

//==============================================================================
bool VarnelAudioProcessorEditor::isView (const juce::Component& child)
{
    for (const juce::Component* view : views())
        if (&child == view)
            return true;

    return false;
}

void VarnelAudioProcessorEditor::paint (juce::Graphics& g)
{
    // The visible views cover these areas with their own drawing. They are cut out of the clip
    // first, so the background below does not paint there.
    for (const juce::Component* view : views())
        if (view->isVisible())
            HeaderPainter::excludePanelInterior (g, view->getBounds());

    // The background and the header change only with the palette and the layout.
    const int w = getWidth(), h = getHeight();
    const auto channel = channelControl.getBounds();
    // The SYSTEM button, where it is offered, stands just left of the headphones.
    const int headphonesClearOf = systemAudioOffered ? systemButton.getRight() : 0;
    // The key must hold every changing input of the drawing code below, apart from the size, which
    // is passed separately. Whatever new value that code starts to depend on belongs here too, or
    // a stale picture stays on screen. The edition is left out because it selects the single-view
    // header by itself.
    const LayerCache::Key key {(double) Theme::generation, compact ? 1.0 : 0.0, (double) channel.getX(), (double) channel.getY(),
                               (double) channel.getHeight(), (double) gripArea.getCentreX(), (double) gripArea.getCentreY(),
                               (double) headphonesClearOf};

    background.paint (g, w, h, key, [this, w, h, channel, headphonesClearOf] (juce::Graphics& layer)
                      {
                          HeaderPainter::paintBackground (layer, w, h);

                          if (isSingleView())
                          {
                              HeaderPainter::paintSingleViewHeader (layer, logo.get(), w, h, facts().title);
                              return;
                          }

                          if (compact)
                          {
                              HeaderPainter::paintGrip (layer, gripArea);
                              return;
                          }

                          if (logo != nullptr)
                              HeaderPainter::paintLogo (layer, *logo, w, h);

                          HeaderPainter::paintTitle (layer, w, h);
                          HeaderPainter::paintHeadphones (layer, channel, headphonesClearOf); });
}

void VarnelAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The callback accepts any broadcaster, so a source that is not a colour selector is ignored.
    auto* selector = dynamic_cast<juce::ColourSelector*> (source);
    if (selector == nullptr)
        return;

    HeaderActions::storeFlatColour (processor, selector->getCurrentColour());
    // From now on followTheme() leaves the flat colour alone instead of replacing it with the
    // theme's accent.
    userFlatColour = true;
    repaint();
}

//==============================================================================
void VarnelAudioProcessorEditor::resized()
{
    if (isSingleView())
    {
        layoutSingleView();
        fitQuickGuide();
        return;
    }

    const bool spectrogramOn = rawValue ("spectrogram") > 0.5f;
    const bool splitOn = rawValue ("sgSplit") > 0.5f;
    const bool split = spectrogramOn && splitOn && !compact;

    // tick() compares the parameters with these two values and lays out again when either differs,
    // so they are recorded in the strip as well.
    lastSpectrogramOn = spectrogramOn;
    lastSgSplit = splitOn;

    for (auto* c : fullLayoutControls())
        c->setVisible (!compact);

    // Handled apart from fullLayoutControls(), because a single-view window hides that list but
    // keeps its help button.
    helpButton.setVisible (!compact);

    sgSplitter.setVisible (split);
    splitSpectrogram.setVisible (compact || split);
    // Mode 1 goes with the spectrogram having a pane of its own, in the strip or in the split. In
    // mode 0 this pane may show the spectrogram itself, as the test of showsSpectrogram() below
    // allows for.
    spectrum.viewMode = compact || split ? 1 : 0;
    miniButton.setButtonText (compact ? "FULL" : "MINI");

    // At most one pane shows the spectrogram, and its picture goes with it from pane to pane: a pane coming back
    // shows what was last on screen, frozen or not, never an older picture it drew itself before it was hidden.
    if (splitSpectrogram.isVisible())
        splitSpectrogram.takeSpectrogramFrom (spectrum);
    else if (spectrum.showsSpectrogram())
        spectrum.takeSpectrogramFrom (splitSpectrogram);

    if (compact)
        layoutCompact();
    else
        layoutFull (split);

    fitQuickGuide();
}

void VarnelAudioProcessorEditor::layoutFull (bool split)
{
    const int w = getWidth(), h = getHeight();

    // setCompact (false) lays out at once, while the window still has the strip's size. Recording
    // that would overwrite the very uiW and uiH that applyCompactWindow() is about to read as the
    // full size.
    if (!restoringFullSize)
    {
        processor.uiW = w;
        processor.uiH = h;
    }

    const auto r = EditorLayout::full (w, h, {meterW, fracSpec, fracScope, fracSg}, split);

    gearButton.setBounds (r.gear);
    helpButton.setBounds (r.help);
    resetButton.setBounds (r.reset);
    miniButton.setBounds (r.mini);
    channelControl.setBounds (r.channel);

    presetsLabel.setBounds (r.presetsLabel);
    presetBox.setBounds (r.presetBox);
    inLabel.setBounds (r.inLabel);
    inputKnob.setBounds (r.inputKnob);
    outLabel.setBounds (r.outLabel);
    outputKnob.setBounds (r.outputKnob);
    dimButton.setBounds (r.dim);
    focusLabel.setBounds (r.focusLabel);
    focusBox.setBounds (r.focusBox);
    systemButton.setBounds (r.system);

    // The splitter handlers hold references to these extents, so the next drag is measured against
    // this layout.
    specExtent = r.specExtent;
    scopeExtent = r.scopeExtent;
    sgExtent = r.sgExtent;

    meter.setBounds (r.meter);
    meterSplitter.setBounds (r.meterSplitter);
    spectrum.setBounds (r.spectrum);

    // Without the split both components are hidden, so the bounds they keep have no effect:
    // paint() skips hidden views.
    if (split)
    {
        sgSplitter.setBounds (r.sgSplitter);
        splitSpectrogram.setBounds (r.splitSpectrogram);
    }

    specSplitter.setBounds (r.specSplitter);
    scope.setBounds (r.scope);
    scopeSplitter.setBounds (r.scopeSplitter);
    gonio.setBounds (r.gonio);
}

// Shows the edition's own view under the slim header and hides the rest. Hiding the split
// spectrogram also stops its refreshes, because tick() goes by its visibility.
void VarnelAudioProcessorEditor::layoutSingleView()
{
    for (auto* c : fullLayoutControls())
        c->setVisible (false);

    miniButton.setVisible (false);
    sgSplitter.setVisible (false);
    splitSpectrogram.setVisible (false);

    spectrum.setVisible (shows (Editions::View::spectrum));
    scope.setVisible (shows (Editions::View::scope));
    gonio.setVisible (shows (Editions::View::gonio));
    meter.setVisible (shows (Editions::View::meter));

    const int w = getWidth(), h = getHeight();
    processor.uiW = w;
    processor.uiH = h;

    const auto r = EditorLayout::singleView (w, h);
    gearButton.setBounds (r.gear);
    helpButton.setBounds (r.help);

    for (auto* view : views())
        if (view->isVisible())
            view->setBounds (r.view);
}

// Unlike the other two layouts, this one does not store the window size, so uiW and uiH keep the
// full size to return to.
void VarnelAudioProcessorEditor::layoutCompact()
{
    const auto r = EditorLayout::compact (getWidth(), getHeight());

    // The grip's position is also part of the cache key in paint(), so moving it redraws the
    // background.
    gripArea = r.grip;
    gearButton.setBounds (r.gear);
    miniButton.setBounds (r.mini);
    spectrum.setBounds (r.spectrum);
    splitSpectrogram.setBounds (r.splitSpectrogram);
    scope.setBounds (r.scope);
    gonio.setBounds (r.gonio);
    meter.setBounds (r.meter);
}

void VarnelAudioProcessorEditor::setCompact (bool shouldBeCompact)
{
    if (compact == shouldBeCompact)
        return;

    compact = shouldBeCompact;
    // Stored so that the next editor built on this processor opens in the same form, where its
    // edition has a compact mode.
    processor.uiCompact.exchange (shouldBeCompact ? 1 : 0);

    spectrum.pianoDisabled = shouldBeCompact;
    splitSpectrogram.pianoDisabled = shouldBeCompact;
    miniButton.setTooltip (shouldBeCompact ? fullTip : miniTip);

    // Until the window change has brought the full size back, layouts must not record the strip's size.
    if (!shouldBeCompact)
        restoringFullSize = true;

    // The flag travels by value, so quick toggles are carried out in order. On and then off, for
    // example, first shrinks the window and then restores it; the first message lays out in full,
    // but restoringFullSize keeps the strip's size from being stored.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<VarnelAudioProcessorEditor> (this), shouldBeCompact]
                                     {
                                         if (safe != nullptr)
                                             safe->applyCompactWindow (shouldBeCompact); });

    resized();
    repaint();
}

void VarnelAudioProcessorEditor::applyCompactWindow (bool toCompact)
{
    auto* window = ownWindow();
    // Measured on the display the editor is on now, before any size changes.
    const auto strip = EditorLayout::stripFor (userAreaFor (getScreenBounds()));

    if (toCompact)
    {
        // Resize limits make the editor resizable by the host again, so they come first.
        setResizeLimits (EditorLayout::compactMinWidth, EditorLayout::compactMinHeight, EditorLayout::compactMaxWidth, EditorLayout::compactMaxHeight);
        setResizable (false, false);

        if (window != nullptr)
        {
            // In its own window the editor may change size and position, so the strip is sized
            // first and the window then moved to the strip's corner.
            window->setResizable (false, false);
            setSize (strip.width, EditorLayout::compactHeight);
            window->setTopLeftPosition (strip.x, strip.y);
        }
        else
        {
            // Inside a host the window cannot be placed from here, so only the editor's size
            // changes, based on its current width.
            const auto size = EditorLayout::embeddedStripSize (getWidth(), strip);
            setSize (size.x, size.y);
        }
    }
    else
    {
        if (window != nullptr)
            window->setResizable (true, false);

        const auto& limits = facts().window;
        setResizable (true, true);
        setResizeLimits (limits.width.lowest, limits.height.lowest, limits.width.highest, limits.height.highest);

        const auto size = EditorLayout::windowSize (processor.uiW, processor.uiH, limits);
        setSize (size.x, size.y);
        // Cleared last, so the layouts triggered while the limits and the size change do not touch
        // uiW and uiH, which are read just above.
        restoringFullSize = false;
    }
}

std::optional<juce::Rectangle<int>> VarnelAudioProcessorEditor::userAreaFor (juce::Rectangle<int> screenBounds)
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (screenBounds))
        return display->userArea;

    return std::nullopt;
}

juce::DocumentWindow* VarnelAudioProcessorEditor::ownWindow() const
{
    // Null when the top-level component is not a document window, which sends applyCompactWindow()
    // down its embedded path.
    return dynamic_cast<juce::DocumentWindow*> (getTopLevelComponent());
}

void VarnelAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    dragging = false;
    auto* top = getTopLevelComponent();

    // A drag moves the outer window, so it needs the strip, the standalone application and a
    // top-level component other than the editor itself.
    if (compact && processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone && top != this)
    {
        dragging = true;
        // Both start values are in screen coordinates. Positions relative to the editor would
        // shift as the window moves under the mouse.
        dragStartWindowY = top->getY();
        dragStartMouseY = e.getScreenY();
    }
}

void VarnelAudioProcessorEditor::mouseDrag (const juce::MouseEvent& e)
{
    auto* top = getTopLevelComponent();

    // The strip may be left while the button is still held, so the compact state is checked again
    // for each movement.
    if (!dragging || !compact || top == this)
        return;

    const auto area = userAreaFor (top->getScreenBounds());
    if (!area)
        return;

    // The offset is always taken from the start of the drag, so rounding or limits do not add up:
    // a press at 10 and a mouse now at 40 give 30. Only the vertical position changes; x stays as
    // it is.
    const int y = EditorLayout::dragStripY (dragStartWindowY, e.getScreenY() - dragStartMouseY, *area, top->getHeight());
    top->setTopLeftPosition (top->getX(), y);
}

//==============================================================================
void VarnelAudioProcessorEditor::tick()
{
    const double now = clock();
    // Limits the work on fast displays. At 60 Hz frames are 16.7 ms apart and all pass; at 144 Hz,
    // 6.9 ms apart, every second one passes, giving 72 updates per second.
    if (now - lastTickMs < 9.5)
        return;

    lastTickMs = now;

    // The theme is checked before the fade advances, so a new theme takes its first step in the
    // same tick.
    followTheme();
    advanceFade();
    easeChannelControl();
    updateCaptureState();

    // Only the Suite's layout depends on these two.
    if (!isSingleView() && ((rawValue ("spectrogram") > 0.5f) != lastSpectrogramOn || (rawValue ("sgSplit") > 0.5f) != lastSgSplit))
        resized();

    // Asked again at each tick, so the name also follows changes made outside the preset box.
    if (facts().presets)
        showPresetName();

    // Each window analyses only what it shows.
    if (shows (Editions::View::spectrum))
        spectrum.refresh();
    if (splitSpectrogram.isVisible())
        splitSpectrogram.refresh();

    if (shows (Editions::View::scope))
        scope.refresh();
    if (shows (Editions::View::gonio))
        gonio.refresh();
    if (shows (Editions::View::meter))
        meter.refresh();
}

void VarnelAudioProcessorEditor::followTheme()
{
    // A new generation means the shared preference was changed elsewhere. It is written into the
    // parameter first, and the code below then treats it like any other change of that parameter.
    if (const int generation = ThemePreference::generation.load(); generation != seenThemeGeneration)
    {
        seenThemeGeneration = generation;

        if (auto* theme = processor.apvts.getParameter ("theme"))
            theme->setValueNotifyingHost (theme->convertTo0to1 ((float) ThemePreference::current.load()));
    }

    const int index = (int) rawValue ("theme");
    if (index == themeIndex)
        return;

    // The colours on screen become the starting point, so a theme chosen during a fade does not
    // jump. themeIndex already names the target while the fade runs.
    fadeFrom = currentPalette();
    themeIndex = index;
    fadeProgress = 0.0f;

    if (!userFlatColour)
        Theme::flatColour = Theme::paletteFor (index).accent;

    if (!themeForcedByEnv)
    {
        ThemePreference::record (index);
        // Our own write must not come back to us as another editor's choice.
        seenThemeGeneration = ThemePreference::generation.load();
    }
}

void VarnelAudioProcessorEditor::advanceFade()
{
    // A progress of 1 means no fade is running, so an ordinary tick does none of the costly
    // recolouring below.
    if (fadeProgress >= 1.0f)
        return;

    // Steps of 0.12 reach 0.96 after eight ticks, and the ninth is held to exactly 1, which lands
    // on the target palette and ends the fade. At 60 updates per second that takes about 150 ms.
    fadeProgress = std::min (fadeProgress + 0.12f, 1.0f);
    Theme::applyPalette (mix (fadeFrom, Theme::paletteFor (themeIndex), fadeProgress));
    // Must follow applyPalette(), as the look and the logo take their colours from Theme, and must
    // precede the look-and-feel notices that make components redraw.
    lookAndFeel.applyTheme();
    buildLogo();

    // The controls take the new colours (the labels' own colour too) and renew the pictures they keep.
    for (auto* label : {&inLabel, &outLabel, &presetsLabel, &focusLabel})
        label->setColour (juce::Label::textColourId, Theme::textDim);

    sendLookAndFeelChange();

    // The call-outs sit on the desktop, outside this window: their open pages follow too.
    for (auto* box : {settingsCallout.getComponent(), colourCallout.getComponent()})
        if (box != nullptr)
            box->sendLookAndFeelChange();
}

void VarnelAudioProcessorEditor::easeChannelControl()
{
    auto& c = channelControl;
    // At least 1, so the upper limit n - 1 below never drops under the lower limit 0 when there
    // are no items.
    const int n = std::max (c.items.size(), 1);
    const int target = juce::jlimit (0, n - 1, (int) rawValue ("channelMode"));
    const auto t = (float) target;

    // The marker is already in place, so a repaint is needed only if the selection itself changed.
    // An idle control thus keeps its cached picture.
    if (std::abs (c.position - t) <= 0.002f)
    {
        if (c.selected != target)
            c.repaint();
    }
    else
    {
        // Each tick covers 30% of the remaining way: from 0 to 4 the marker passes 1.2, 2.04 and
        // 2.63. Such steps never quite arrive, so a remainder under 0.01 snaps to the target; a
        // move by one segment takes 13 ticks.
        c.position += (t - c.position) * 0.3f;
        if (std::abs (t - c.position) < 0.01f)
            c.position = t;

        c.repaint();
    }

    // The selection changes at once while the position is still gliding. It is set after the
    // comparison above, which needs the previous value.
    c.selected = target;
}

void VarnelAudioProcessorEditor::updateCaptureState()
{
    using Reception = SystemAudioCapture::Reception;

    // Held as 0 or 1 against a start value of -1, so the first call always goes through and sets
    // up the controls.
    const int s = processor.sysAudioActive.load() ? 1 : 0;
    // Reception is asked for only while capture runs. Off counts as receiving, so the button does
    // not look as if it were waiting.
    const auto reception = s != 0 ? processor.systemAudioReception() : Reception::receiving;
    if (s == lastSysAudio && reception == lastReception)
        return;

    // Must be worked out before lastSysAudio is overwritten on the next line.
    const bool switched = s != lastSysAudio;
    lastSysAudio = s;
    lastReception = reception;
    const bool on = s != 0;

    // SYSTEM reads as on but waiting while capture hears nothing, and says why.
    systemButton.setToggleState (on, juce::dontSendNotification);
    systemButton.getProperties().set (VarnelLookAndFeel::waitingProperty, reception != Reception::receiving);
    systemButton.setTooltip (systemTipFor (reception));
    systemButton.repaint();

    // During capture the output controls have no effect on what is heard, so they are disabled and
    // their tooltips say why.
    outputKnob.setEnabled (!on);
    outLabel.setEnabled (!on);
    dimButton.setEnabled (!on);
    outputKnob.setTooltip (on ? unavailableTip : outputTip);
    dimButton.setTooltip (on ? unavailableTip : dimTip);

    // What capture hears is news that an open MAIN page passes on at once;
    // the switch itself it shows as it was when built.
    if (!switched)
        SettingsCallout::rebuildMainPage (*this);
}

void VarnelAudioProcessorEditor::showPresetName()
{
    const auto name = presets.currentName();

    // Text is replaced only when it differs, since tick() calls this continually and each change
    // would redraw the box.
    if (presetBox.getSelectedId() == 0 && presetBox.getTextWhenNothingSelected() != name)
        presetBox.setTextWhenNothingSelected (name);
}
