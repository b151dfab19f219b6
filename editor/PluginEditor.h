#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <array>

#include "../engine/PluginProcessor.h"
#include "../engine/PresetManager.h"
#include "../engine/VarnelState.h"
#include "../style/Theme.h"
#include "../style/VarnelLookAndFeel.h"
#include "../views/GoniometerComponent.h"
#include "../render/LayerCache.h"
#include "../views/MeterComponent.h"
#include "../views/ScopeComponent.h"
#include "../views/SpectrumComponent.h"
#include "GearButton.h"
#include "SegmentControl.h"
#include "SplitterBar.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

/**
    The analyser's window. In the Suite: a header strip of controls over the
    analyser views, separated by draggable splitters, or the compact strip
    across the top of the screen. In a single-view edition: one view under a
    slim header with only the gear and help buttons.

    It owns every view, control and splitter, the preset manager and the
    look-and-feel in every edition, and drives the views it shows once per
    display frame from tick().
    The layout values it changes are stored into the processor's layout
    atomics, which the saved state carries. Message thread only.
*/
class VarnelAudioProcessorEditor : public juce::AudioProcessorEditor,
                                   public juce::ChangeListener
{
public:
    explicit VarnelAudioProcessorEditor (VarnelAudioProcessor&);
    ~VarnelAudioProcessorEditor() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** What this window's edition is like. */
    const Editions::Facts& facts() const noexcept { return Editions::facts (processor.edition); }

    /** Whether this window shows one view only, under the slim header. */
    bool isSingleView() const noexcept { return facts().view != Editions::View::all; }

    /** Whether this window shows the view. */
    bool shows (Editions::View v) const noexcept { return Editions::shows (processor.edition, v); }

    /** Whether the header's monitoring controls are out of sight, so that
        the MAIN settings page offers them. */
    bool headerControlsHidden() const noexcept { return compact || isSingleView(); }

    /** Switches between the full window and the compact strip (Suite only). */
    void setCompact (bool shouldBeCompact);

    /** The per-frame update: theme, header state, then every view's refresh. */
    void tick();

    /** Rebuilds the preset box's items from the factory presets and the presets folder. */
    void refreshPresetMenu();

    /** Opens the popup of factory and user presets at the gear button. */
    void showPresetMenu();

    /** Tooltip of outputKnob and dimButton while system-audio capture runs. */
    static constexpr const char* unavailableTip = "Unavailable in system-audio mode: the capture is analysis-only, so Varnel is not in the playback path.";
    static constexpr const char* outputTip = "Output gain (-6..+6 dB) - monitoring level, applied after the meters.";
    static constexpr const char* dimTip = "Dim the output by the Dim amount (Global settings, default 6 dB) - monitoring only.";
    static constexpr const char* miniTip = "Compact mode - all meters in a thin full-width strip pinned to the top of the screen (settings live behind the gear while compact).";
    static constexpr const char* fullTip = "Back to the full-size window.";

    /** Tooltips of systemButton: while capture is off or what the computer
        plays arrives, and while capture is on but no sound server answers,
        or the server has no output. */
    static constexpr const char* systemTip = "Analyze what this PC is playing (system default output). Turn OFF to use an input device instead (Options > Audio Settings).";
    static constexpr const char* noServerTip = "Waiting for the sound server - no system audio arrives until a server runs; capture then starts by itself. Turn OFF to use an input device instead (Options > Audio Settings).";
    static constexpr const char* noOutputTip = "The sound server has no output - no system audio arrives until one appears; capture then starts by itself. Turn OFF to use an input device instead (Options > Audio Settings).";

    // The same object as the base class's processor, with its own type.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow-field")
    VarnelAudioProcessor& processor;
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    VarnelLookAndFeel lookAndFeel;
    std::unique_ptr<juce::Drawable> logo;
    juce::TooltipWindow tooltipWindow {this, 600};

    int themeIndex = -1;
    int seenThemeGeneration = 0;
    bool themeForcedByEnv = false;
    bool userFlatColour = false;
    Palette fadeFrom {};
    float fadeProgress = 1.0f;
    std::unique_ptr<juce::VBlankAttachment> vblank;
    double lastTickMs = 0.0;

    /** The millisecond clock that tick() throttles by; tests may replace it. */
    std::function<double()> clock = []
    { return juce::Time::getMillisecondCounterHiRes(); };

    int lastSysAudio = -1;
    SystemAudioCapture::Reception lastReception = SystemAudioCapture::Reception::receiving;

    SpectrumComponent spectrum;
    SpectrumComponent splitSpectrogram;
    ScopeComponent scope;
    GoniometerComponent gonio;
    MeterComponent meter;
    PresetManager presets;

    juce::ComboBox presetBox;
    GearButton gearButton;
    juce::TextButton helpButton {"?"};
    SegmentControl channelControl;
    juce::Label presetsLabel, focusLabel;
    juce::TextButton resetButton;
    juce::Slider inputKnob, outputKnob;
    juce::Label inLabel, outLabel;
    juce::TextButton dimButton {"DIM"};
    juce::TextButton systemButton {"SYSTEM"};
    /** Whether system-audio capture is offered here. */
    const bool systemAudioOffered;
    juce::ComboBox focusBox;

    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> focusAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> inputAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> outputAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> dimAttachment;

    juce::Component::SafePointer<juce::ColourSelector> colourPicker;
    juce::Component::SafePointer<juce::CallOutBox> settingsCallout;
    juce::Component::SafePointer<juce::CallOutBox> colourCallout;
    /** The call-out showing the quick guide, inside this window. */
    juce::Component::SafePointer<juce::CallOutBox> guideCallout;

    SplitterBar specSplitter {SplitterBar::Dir::horizontal};
    SplitterBar scopeSplitter {SplitterBar::Dir::vertical};
    SplitterBar meterSplitter {SplitterBar::Dir::vertical};
    SplitterBar sgSplitter {SplitterBar::Dir::vertical};

    float fracSpec = 0.56f;
    float fracScope = 0.6f;
    float fracSg = 0.5f;
    int meterW = 264;
    int specExtent = 1, scopeExtent = 1, sgExtent = 1;

    juce::TextButton miniButton {"MINI"};
    bool compact = false;
    bool lastSpectrogramOn = false;
    bool lastSgSplit = false;
    juce::Rectangle<int> gripArea;
    bool dragging = false;
    int dragStartWindowY = 0;
    int dragStartMouseY = 0;

    /** True from leaving compact mode until the full-layout size is back; the layout then records no size. */
    bool restoringFullSize = false;

private:
    void setUpKnob (juce::Slider&, const juce::String& tooltip);
    void setUpLabel (juce::Label&, const juce::String& text);

    /** Lets a splitter move a pane boundary: the fraction of the extent follows the drag within its limits and is stored. */
    void followDrag (SplitterBar&, float& fraction, const int& extent, std::atomic<float>& stored, const VarnelState::Limits<float>& limits);

    /** Copies the processor's layout values into the pane sizes, held to their limits. */
    void readLayoutValues();

    /** Carries out a choice made in the preset box, then shows no selection again. */
    void presetBoxChanged();

    /** Saves the current set-up under the name typed in the save dialog. */
    void savePreset (const juce::String& typed);

    /** Takes the layout of a preset just applied. */
    void applyPresetLayout();

    /** Rebuilds the logo in the current text colour. */
    void buildLogo();

    /** Opens the quick guide in a call-out pointing at the help button. */
    void showQuickGuide();

    /** Fits the open quick guide into the window below the help button; closes it when the button is hidden. */
    void fitQuickGuide();

    void layoutFull (bool split);
    void layoutSingleView();
    void layoutCompact();

    /** Runs after setCompact: turns the window into the strip or back. */
    void applyCompactWindow (bool toCompact);

    /** The user area of the display that overlaps the bounds most; none with an empty display list. */
    static std::optional<juce::Rectangle<int>> userAreaFor (juce::Rectangle<int> screenBounds);

    /** The editor's window when it sits in a document window of its own (the standalone application). */
    juce::DocumentWindow* ownWindow() const;

    float rawValue (const char* id) const;

    // Steps of tick().
    void followTheme();
    void advanceFade();

    /** The five views, and whether a child is one of them. */
    std::array<juce::Component*, 5> views() { return {&spectrum, &splitSpectrogram, &scope, &gonio, &meter}; }
    bool isView (const juce::Component&);

    /** The header's controls and the splitters that only the full layout shows: the strip and a single-view window hide them. */
    std::array<juce::Component*, 15> fullLayoutControls()
    {
        return {&presetBox, &presetsLabel, &focusLabel, &focusBox, &inputKnob, &outputKnob, &inLabel, &outLabel,
                &dimButton, &channelControl, &resetButton, &systemButton, &specSplitter, &scopeSplitter, &meterSplitter};
    }
    void easeChannelControl();
    void updateCaptureState();
    void showPresetName();

    /** The window's background, redrawn only for a new size, scale or palette. */
    LayerCache background;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VarnelAudioProcessorEditor)
};
