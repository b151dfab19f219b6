#pragma once

#include "editor/SettingsPages.h"

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <vector>

/**
    The rows the settings pages should hold, in order, in groups as the pages
    put them together: the one table that the page tests and the edition
    tests both check against.
*/
namespace settingsrows
{
enum class Kind
{
    choice,
    toggle,
    slider,
    action,
    heading,
    note
};

/** A row as the page should have it: kind, label, and the parameter id
    (controls) or the button text (actions). */
struct ExpectedRow
{
    Kind kind;
    juce::String label, target;
};

using Rows = std::vector<ExpectedRow>;

inline Rows concat (std::initializer_list<Rows> parts)
{
    Rows all;
    for (const auto& part : parts)
        all.insert (all.end(), part.begin(), part.end());
    return all;
}

inline juce::StringArray labels (const Rows& rows)
{
    juce::StringArray result;
    for (const auto& row : rows)
        result.add (row.label);
    return result;
}

// The spectrum page: the Suite's two switches, then the spectrum's group and the spectrogram's.
inline const Rows spectrumSwitches {
    {Kind::toggle, "Spectrogram", "spectrogram"},
    {Kind::toggle, "Side by side", "sgSplit"},
};
inline const Rows spectrumRows {
    {Kind::slider, "Tilt dB/oct", "tilt"},
    {Kind::heading, "SPECTRUM", {}},
    {Kind::choice, "FFT Size", "fftSize"},
    {Kind::slider, "Range dB", "specRange"},
    {Kind::slider, "Smoothing", "specSmooth"},
    {Kind::slider, "Bands (0=line)", "specBands"},
    {Kind::toggle, "Freq color", "specFreqColor"},
    {Kind::toggle, "History line", "specHistory"},
    {Kind::choice, "Reference", "specRefFactory"},
    {Kind::toggle, "Ref difference", "specRefDiff"},
    {Kind::toggle, "Match loudness", "specRefMatch"},
    {Kind::action, "Capture ref", "Capture"},
    {Kind::action, "Clear ref", "Clear"},
};
inline const Rows spectrogramRows {
    {Kind::heading, "SPECTROGRAM", {}},
    {Kind::choice, "Scale", "sgScale"},
    {Kind::choice, "Color", "sgColour"},
    {Kind::slider, "Floor dB", "sgFloor"},
    {Kind::slider, "Bias low/high", "sgBias"},
    {Kind::toggle, "Freeze", "sgFreeze"},
};
inline const Rows specRows = concat ({spectrumSwitches, spectrumRows, spectrogramRows});

inline const Rows scopeRows {
    {Kind::slider, "Time (ms)", "scopeMs"},
    {Kind::slider, "Zoom", "scopeZoom"},
    {Kind::choice, "Color", "scopeColorMode"},
    {Kind::choice, "Map", "scopeColorMap"},
    {Kind::slider, "Brightness", "scopeBright"},
    {Kind::slider, "Anti-flicker", "scopeAntiFlicker"},
    {Kind::toggle, "Mirror", "scopeMirror"},
    {Kind::toggle, "Peak history", "scopePeakHist"},
    {Kind::toggle, "Free scroll", "scopeFree"},
    {Kind::toggle, "Freeze", "scopeFreeze"},
};

inline const Rows gonioRows {
    {Kind::choice, "Mode", "gonioMode"},
    {Kind::slider, "Gain", "gonioGain"},
    {Kind::slider, "Persistence", "gonioPersist"},
    {Kind::toggle, "Guides", "gonioGuides"},
    {Kind::toggle, "Normalize", "gonioNormalize"},
    {Kind::slider, "Dot Size", "gonioDotSize"},
    {Kind::choice, "Detection", "gonioDetect"},
};

inline const Rows levelsRows {
    {Kind::choice, "Scale", "meterScale"},
    {Kind::slider, "Speed (fast > slow)", "meterSpeed"},
    {Kind::slider, "VU 0dB ref", "vuRef"},
};

// The MAIN page: the look, then (where the header's controls are hidden) those
// controls, the loudness rows, the preset and the system-audio switch.
inline const Rows lookRows {
    {Kind::choice, "Theme", "theme"},
    {Kind::toggle, "Flat color", "staticColor"},
    {Kind::action, "Flat color pick", "Pick..."},
    {Kind::slider, "Dim amount (dB)", "dimAmount"},
};
inline const Rows headerStart {
    {Kind::heading, "HEADER CONTROLS", {}},
    {Kind::slider, "Input gain", "inputGain"},
};
/** Output gain and dim, or in their place the note while system audio is captured. */
inline const Rows outputRows {
    {Kind::slider, "Output gain", "outputGain"},
    {Kind::toggle, "Dim", "dim"},
};
inline const Rows noteRow {{Kind::note, SettingsPages::captureNote, {}}};
inline const Rows headerRows {
    {Kind::choice, "Focus area", "focus"},
    {Kind::choice, "Channel", "channelMode"},
};
inline const Rows loudnessRows {
    {Kind::choice, "Target", "loudTarget"},
    {Kind::action, "Loudness stats", "Reset"},
};
/** The preset row as it shows the preset "Mix Bus". */
inline const Rows presetRow {{Kind::action, "Preset", "Mix Bus"}};
inline const Rows headerEnd = concat ({headerRows, loudnessRows, presetRow});

/** The system-audio switch, its button reading "Turn on" or "Turn off". */
inline Rows systemRow (bool capturing)
{
    return {{Kind::action, "System audio", capturing ? "Turn off" : "Turn on"}};
}
} // namespace settingsrows
