/*
 * Builds the settings pages out of reusable groups of rows. Each group appends to the panel it is
 * given, so the order of calls is the order on the page, and each row ties a label to a parameter
 * id or to an action. The page functions choose the groups, some by edition or by the editor's
 * state, and hand back a finished, sized panel that the caller owns. Nothing is updated
 * afterwards: a page whose conditions change has to be built again.
 */
#include "SettingsPages.h"

#include "../style/Theme.h"

namespace SettingsPages
{
namespace
{
// Shared by the spectrogram's and the scope's colour choices, so a change to the entries or their
// order affects both.
const juce::StringArray colourMaps {"Classic", "Magma", "Ice", "Fire", "Aurora", "Mono"};

/** A new page on the tree, filled by the row groups, then sized. */
template <typename Fill>
std::unique_ptr<SettingsPanel> page (juce::AudioProcessorValueTreeState& apvts, Fill&& fill)
{
    // The fill runs before this function returns, so the lambdas passed in may capture their
    // caller's arguments by reference. Sizing comes last because it depends on the rows added.
    auto panel = std::make_unique<SettingsPanel> (apvts);
    fill (*panel);
    panel->sizeToRows();
    return panel;
}
} // namespace

// Used only when the page shows the rows of both views.
void addSpectrumViewRows (SettingsPanel& p)
{
    p.addToggle ("Spectrogram", "spectrogram")
        .addToggle ("Side by side", "sgSplit");
}

// Kept apart from the spectrum section so that it stands above that section's heading.
void addTiltRow (SettingsPanel& p)
{
    p.addSlider ("Tilt dB/oct", "tilt");
}

void addSpectrumSection (SettingsPanel& p, const Actions& actions)
{
    // The FFT sizes are successive powers of two: entry 0 is 512 (2 to the 9th) and entry 6 is
    // 32768 (2 to the 15th). The two reference buttons run the actions handed in, while the other
    // rows work on parameters.
    p.addSection ("Spectrum")
        .addChoice ("FFT Size", "fftSize", {"512", "1024", "2048", "4096", "8192", "16384", "32768"})
        .addSlider ("Range dB", "specRange")
        .addSlider ("Smoothing", "specSmooth")
        .addSlider ("Bands (0=line)", "specBands")
        .addToggle ("Freq color", "specFreqColor")
        .addToggle ("History line", "specHistory")
        .addChoice ("Reference", "specRefFactory", {"Off", "Pink", "Natural", "Master"})
        .addToggle ("Ref difference", "specRefDiff")
        .addToggle ("Match loudness", "specRefMatch")
        .addAction ("Capture ref", "Capture", actions.captureReference)
        .addAction ("Clear ref", "Clear", actions.clearReference);
}

void addSpectrogramSection (SettingsPanel& p)
{
    p.addSection ("Spectrogram")
        .addChoice ("Scale", "sgScale", {"Log", "Linear", "Mel"})
        .addChoice ("Color", "sgColour", colourMaps)
        .addSlider ("Floor dB", "sgFloor")
        .addSlider ("Bias low/high", "sgBias")
        .addToggle ("Freeze", "sgFreeze");
}

void addScopeRows (SettingsPanel& p)
{
    p.addSlider ("Time (ms)", "scopeMs")
        .addSlider ("Zoom", "scopeZoom")
        .addChoice ("Color", "scopeColorMode", {"Static", "Multi-Band", "Color Map", "Spectral"})
        .addChoice ("Map", "scopeColorMap", colourMaps)
        .addSlider ("Brightness", "scopeBright")
        .addSlider ("Anti-flicker", "scopeAntiFlicker")
        .addToggle ("Mirror", "scopeMirror")
        .addToggle ("Peak history", "scopePeakHist")
        .addToggle ("Free scroll", "scopeFree")
        .addToggle ("Freeze", "scopeFreeze");
}

void addGonioRows (SettingsPanel& p)
{
    p.addChoice ("Mode", "gonioMode", {"Lissajous", "Polar Sample", "Polar Level"})
        .addSlider ("Gain", "gonioGain")
        .addSlider ("Persistence", "gonioPersist")
        .addToggle ("Guides", "gonioGuides")
        .addToggle ("Normalize", "gonioNormalize")
        .addSlider ("Dot Size", "gonioDotSize")
        .addChoice ("Detection", "gonioDetect", {"Peak", "RMS", "Envelope"});
}

void addLevelsRows (SettingsPanel& p)
{
    p.addChoice ("Scale", "meterScale", {"Normal", "K-20", "K-14", "K-12"})
        .addSlider ("Speed (fast > slow)", "meterSpeed")
        .addSlider ("VU 0dB ref", "vuRef");
}

void addLookRows (SettingsPanel& p, const Actions& actions)
{
    // These rows are on every main page, so the dim amount can be set even where the Dim switch
    // itself is left out.
    p.addChoice ("Theme", "theme", {"RGB", "Neon", "Mono", "Vintage"})
        .addToggle ("Flat color", "staticColor")
        .addAction ("Flat color pick", "Pick...", actions.pickFlatColour)
        .addSlider ("Dim amount (dB)", "dimAmount");
}

void addMonitoringRows (SettingsPanel& p, bool systemAudioActive)
{
    p.addSection ("Header controls")
        .addSlider ("Input gain", "inputGain");

    // While system audio is active, a note stands in place of the output gain and Dim rows. Input
    // gain, focus area and channel stay in both cases.
    if (systemAudioActive)
        p.addNote (captureNote, SettingsPanel::dimInk);
    else
        p.addSlider ("Output gain", "outputGain")
            .addToggle ("Dim", "dim");

    p.addChoice ("Focus area", "focus", {"Full", "Low", "Mid", "High"})
        .addChoice ("Channel", "channelMode", {"Stereo", "Mid", "Side", "Left", "Right"});
}

void addLoudnessRows (SettingsPanel& p, const Actions& actions)
{
    // The target is a parameter, but the reset is an action, since it acts on the processor's
    // running statistics and not on a stored value.
    p.addChoice ("Target", "loudTarget", {"Off", "Spotify", "YouTube", "Apple Music", "Tidal", "Amazon", "Deezer", "Club / DJ", "EBU R128", "ATSC A/85"})
        .addAction ("Loudness stats", "Reset", actions.resetLoudnessStats);
}

void addPresetRow (SettingsPanel& p, const juce::String& presetName, const Actions& actions)
{
    // The button's text is the preset name at the time of building; a later preset change shows
    // only once the page is rebuilt.
    p.addAction ("Preset", presetName, actions.showPresetMenu);
}

void addSystemAudioRow (SettingsPanel& p, bool systemAudioActive, SystemAudioCapture::Reception reception, const Actions& actions)
{
    using Reception = SystemAudioCapture::Reception;

    // The button names what a click will do, not the present state: "Turn off" while capture is
    // active.
    p.addAction ("System audio", systemAudioActive ? "Turn off" : "Turn on", actions.toggleSystemAudio);

    // The reception counts only while capture is active. No server gets its own note, and any
    // other state short of receiving gets the no-output note; when sound arrives or capture is
    // off, there is no note.
    if (systemAudioActive && reception != Reception::receiving)
        p.addNote (reception == Reception::noServer ? noServerNote : noOutputNote, SettingsPanel::textInk);
}

std::unique_ptr<SettingsPanel> specPage (juce::AudioProcessorValueTreeState& apvts, const Actions& actions, Editions::SpectrumPageRows rows)
{
    using Editions::SpectrumPageRows;

    // With all rows, the order is view switches, tilt, spectrum, spectrogram. The spectrum choice
    // gives tilt and the spectrum section, and the spectrogram choice gives that section alone.
    return page (apvts, [&] (SettingsPanel& p)
                 {
                     if (rows == SpectrumPageRows::all)
                         addSpectrumViewRows (p);

                     if (rows == SpectrumPageRows::all || rows == SpectrumPageRows::spectrum)
                     {
                         addTiltRow (p);
                         addSpectrumSection (p, actions);
                     }

                     if (rows == SpectrumPageRows::all || rows == SpectrumPageRows::spectrogram)
                         addSpectrogramSection (p); });
}

std::unique_ptr<SettingsPanel> scopePage (juce::AudioProcessorValueTreeState& apvts)
{
    // The row group takes just the panel, so it can serve as the fill directly, without a lambda.
    return page (apvts, addScopeRows);
}

std::unique_ptr<SettingsPanel> gonioPage (juce::AudioProcessorValueTreeState& apvts)
{
    return page (apvts, addGonioRows);
}

std::unique_ptr<SettingsPanel> levelsPage (juce::AudioProcessorValueTreeState& apvts)
{
    return page (apvts, addLevelsRows);
}

std::unique_ptr<SettingsPanel> mainPage (juce::AudioProcessorValueTreeState& apvts, const MainState& state, const Actions& actions)
{
    return page (apvts, [&] (SettingsPanel& p)
                 {
                     addLookRows (p, actions);

                     // Ends the page after the look rows. The loudness, preset and system audio
                     // flags have no effect then, even when they are set.
                     if (! state.headerControls)
                         return;

                     addMonitoringRows (p, state.systemAudioActive);

                     if (state.loudnessRows)
                         addLoudnessRows (p, actions);

                     if (state.presetRow)
                         addPresetRow (p, state.presetName, actions);

                     // The offer decides whether the row exists at all; the active flag and the
                     // reception only shape its text and note.
                     if (state.systemAudioOffered)
                         addSystemAudioRow (p, state.systemAudioActive, state.systemAudioReception, actions); });
}
} // namespace SettingsPages
