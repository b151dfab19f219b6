/*
 * Opens the tabbed settings and the colour picker as call-outs at the gear button, and binds their
 * pages and buttons to the editor. Opening gathers one label and one page factory for each tab of
 * the edition; a factory reads the editor only when it runs. The main page is built from a
 * snapshot, so later changes show only after it is built again. The editor keeps pointers to the
 * call-outs, through which an open one is found.
 */
#include "SettingsCallout.h"

#include "HeaderActions.h"
#include "PluginEditor.h"
#include "SettingsTabs.h"

namespace SettingsCallout
{
namespace
{
using Editor = VarnelAudioProcessorEditor;

/** A callable that runs the action on the editor while the editor exists. */
template <typename Action>
std::function<void()> whileAlive (Editor& editor, Action action)
{
    // The action is copied into the callable, and the safe pointer turns null when the editor is
    // deleted, so a late click finds no editor and does nothing.
    return [safe = juce::Component::SafePointer<Editor> (&editor), action]
    {
        if (auto* e = safe.getComponent())
            action (*e);
    };
}
} // namespace

SettingsTabs::PageFactory pageFactory (Editor& editor, Editions::Tab tab)
{
    // The pages are built while their tab is shown, from the state of that moment.
    auto* e = &editor;
    // Already a reference, so the lambdas that capture it refer to the processor's tree and not to
    // a local of this function. The editor goes in as a copied pointer for the same reason.
    auto& apvts = editor.processor.apvts;

    switch (tab)
    {
        case Editions::Tab::spectrum:
            return [e, &apvts]
            { return SettingsPages::specPage (apvts, actionsFor (*e), Editions::spectrumPageRows (e->processor.edition)); };
        case Editions::Tab::scope:
            return [&apvts]
            { return SettingsPages::scopePage (apvts); };
        case Editions::Tab::gonio:
            return [&apvts]
            { return SettingsPages::gonioPage (apvts); };
        case Editions::Tab::levels:
            return [&apvts]
            { return SettingsPages::levelsPage (apvts); };
        // Leaves the switch for the main page below, which is also the return for a value matching
        // no case.
        case Editions::Tab::main: break;
    }

    return [e, &apvts]
    { return SettingsPages::mainPage (apvts, mainStateFor (*e), actionsFor (*e)); };
}

SettingsPages::Actions actionsFor (Editor& editor)
{
    SettingsPages::Actions actions;
    actions.captureReference = whileAlive (editor, [] (Editor& e)
                                           { e.spectrum.captureReference(); });
    actions.clearReference = whileAlive (editor, [] (Editor& e)
                                         { e.spectrum.clearReference(); });
    actions.pickFlatColour = whileAlive (editor, pickFlatColour);
    actions.resetLoudnessStats = whileAlive (editor, [] (Editor& e)
                                             { e.processor.loudness.requestReset(); });
    actions.showPresetMenu = whileAlive (editor, [] (Editor& e)
                                         { e.showPresetMenu(); });
    actions.toggleSystemAudio = whileAlive (editor, [] (Editor& e)
                                            { HeaderActions::toggleSystemAudio (e.processor, e.systemButton); });
    return actions;
}

SettingsPages::MainState mainStateFor (const Editor& editor)
{
    // Plain values taken once. headerControls matters most: without it the main page leaves out
    // all the rows that the other fields govern.
    SettingsPages::MainState state;
    state.headerControls = editor.headerControlsHidden();
    state.loudnessRows = Editions::loudnessRows (editor.processor.edition);
    state.presetRow = editor.facts().presets;
    state.systemAudioActive = editor.processor.sysAudioActive.load();
    state.systemAudioReception = editor.processor.systemAudioReception();
    state.systemAudioOffered = editor.systemAudioOffered;
    state.presetName = editor.presets.currentName();
    return state;
}

void rebuildMainPage (Editor& editor)
{
    auto* box = editor.settingsCallout.getComponent();
    // The call-out box holds its content as its first child. With no box open, or with other
    // content, the result is null and nothing is rebuilt.
    auto* tabs = box != nullptr ? dynamic_cast<SettingsTabs*> (box->getChildComponent (0)) : nullptr;
    if (tabs == nullptr)
        return;

    const auto shown = Editions::tabs (editor.processor.edition);
    // A tab index of -1 becomes a huge number in this cast and fails the range test below.
    const auto current = (size_t) tabs->getCurrentTab();

    // The index fits this list because open() adds the tabs in the same order. Showing the current
    // tab again is what builds its page anew.
    if (current < shown.size() && shown[current] == Editions::Tab::main)
        tabs->showTab (tabs->getCurrentTab());
}

void open (Editor& editor)
{
    juce::StringArray labels;
    std::vector<SettingsTabs::PageFactory> factories;

    // Labels and factories must grow in step, as a tab's number is its position in both.
    for (const auto tab : Editions::tabs (editor.processor.edition))
    {
        labels.add (Editions::label (tab));
        factories.push_back (pageFactory (editor, tab));
    }

    auto tabs = std::make_unique<SettingsTabs> (labels, std::move (factories), 0);
    // The box takes over the content and deletes itself when dismissed. With no parent component
    // given, the area has to be in screen coordinates.
    editor.settingsCallout = &juce::CallOutBox::launchAsynchronously (std::move (tabs), editor.gearButton.getScreenBounds(), nullptr);
}

void pickFlatColour (Editor& editor)
{
    // No alpha slider is asked for, which is why the starting colour below is made opaque.
    auto selector = std::make_unique<juce::ColourSelector> (juce::ColourSelector::showColourAtTop | juce::ColourSelector::showSliders | juce::ColourSelector::showColourspace,
                                                            4, 7);

    // Set before the editor listens: opening the picker picks nothing.
    selector->setCurrentColour (Theme::flatColour.withAlpha (1.0f), juce::dontSendNotification);
    selector->setSize (240, 300);
    selector->addChangeListener (&editor);
    // Taken before the move below, which hands the selector to the call-out box and leaves this
    // pointer empty.
    editor.colourPicker = selector.get();
    editor.colourCallout = &juce::CallOutBox::launchAsynchronously (std::move (selector), editor.gearButton.getScreenBounds(), nullptr);
}
} // namespace SettingsCallout
