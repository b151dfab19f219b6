#pragma once

#include "../editions/Edition.h"
#include "../engine/SystemAudioCapture.h"
#include "SettingsPanel.h"

#include <functional>
#include <memory>

/**
    The pages of the settings call-out, built from groups of rows.

    Each page is a composition of row groups, so a window with fewer views
    can combine the same groups into smaller pages. The buttons' behaviour
    comes in as callables, which the editor binds to itself (each holding a
    safe pointer, so a click after the editor has gone does nothing).
*/
namespace SettingsPages
{
/** What the action rows call. */
struct Actions
{
    std::function<void()> captureReference;   ///< "Capture ref"
    std::function<void()> clearReference;     ///< "Clear ref"
    std::function<void()> pickFlatColour;     ///< "Flat color pick"
    std::function<void()> resetLoudnessStats; ///< "Loudness stats"
    std::function<void()> showPresetMenu;     ///< "Preset"
    std::function<void()> toggleSystemAudio;  ///< "System audio"
};

/** The editor's state that decides the MAIN page's rows, read when it is built. */
struct MainState
{
    /** The header's controls are out of sight (compact, or a single-view
        window), so the page offers them. */
    bool headerControls = false;
    /** The window has a loudness target and statistics to reset. */
    bool loudnessRows = true;
    /** The window reaches presets. */
    bool presetRow = true;
    /** System-audio capture is on: output gain and dim are unavailable. */
    bool systemAudioActive = false;
    /** What the capture hears while it is on. */
    SystemAudioCapture::Reception systemAudioReception = SystemAudioCapture::Reception::receiving;
    /** System-audio capture can be offered (standalone, and the system supports it). */
    bool systemAudioOffered = false;
    /** The current preset's name, shown on the "Preset" button. */
    juce::String presetName;
};

/** The note shown in place of "Output gain" and "Dim" while capture runs. */
inline const juce::String captureNote {"Output gain / Dim: unavailable in system-audio mode - the capture is analysis-only."};

/** The notes under the system-audio switch while capture is on but hears
    nothing: no sound server answers, or the server has no output. */
inline const juce::String noServerNote {"Waiting for the sound server - no system audio arrives until a server runs."};
inline const juce::String noOutputNote {"The sound server has no output - no system audio arrives until one appears."};

// Row groups ------------------------------------------------------------------

/** "Spectrogram" and "Side by side": which spectrum views show. */
void addSpectrumViewRows (SettingsPanel&);

/** "Tilt dB/oct". */
void addTiltRow (SettingsPanel&);

/** The "Spectrum" section, with the reference curve's capture and clear. */
void addSpectrumSection (SettingsPanel&, const Actions&);

/** The "Spectrogram" section. */
void addSpectrogramSection (SettingsPanel&);

/** The oscilloscope's rows. */
void addScopeRows (SettingsPanel&);

/** The goniometer's rows. */
void addGonioRows (SettingsPanel&);

/** The meters' rows. */
void addLevelsRows (SettingsPanel&);

/** Theme, flat colour and its picker, dim amount. */
void addLookRows (SettingsPanel&, const Actions&);

/** The "Header controls" section: input gain, output gain and dim (or the
    capture note while capture runs), focus area and channel. */
void addMonitoringRows (SettingsPanel&, bool systemAudioActive);

/** Loudness target and the loudness statistics' reset. */
void addLoudnessRows (SettingsPanel&, const Actions&);

/** The preset popup, its button showing the current preset's name. */
void addPresetRow (SettingsPanel&, const juce::String& presetName, const Actions&);

/** The system-audio switch, its button reading what a click would do, and
    under it, while capture is on but hears nothing, a note of what is missing. */
void addSystemAudioRow (SettingsPanel&, bool systemAudioActive, SystemAudioCapture::Reception, const Actions&);

// Pages -----------------------------------------------------------------------

/** The spectrum page: every spectrum and spectrogram row, or those of one of the two views. */
std::unique_ptr<SettingsPanel> specPage (juce::AudioProcessorValueTreeState&, const Actions&, Editions::SpectrumPageRows = Editions::SpectrumPageRows::all);
std::unique_ptr<SettingsPanel> scopePage (juce::AudioProcessorValueTreeState&);
std::unique_ptr<SettingsPanel> gonioPage (juce::AudioProcessorValueTreeState&);
std::unique_ptr<SettingsPanel> levelsPage (juce::AudioProcessorValueTreeState&);

/** The look rows, and while the header's controls are out of sight those
    controls, the loudness and preset rows where the window has them and
    (where offered) the system-audio row. */
std::unique_ptr<SettingsPanel> mainPage (juce::AudioProcessorValueTreeState&, const MainState&, const Actions&);
} // namespace SettingsPages
