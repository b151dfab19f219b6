#pragma once

#include "../engine/VarnelState.h"

#include <array>
#include <vector>

/**
    Which deliverable a build is: the Suite with every view, or one of the
    single-view windows. Each deliverable's entry point fixes it when it
    creates the processor; nothing at run time changes it.
*/
enum class Edition
{
    Suite,
    Levels,
    Spectrum,
    Gonio,
    Spectrogram,
    Scope
};

/**
    The one table of what differs between the editions. Shared code asks it
    wherever an edition behaves differently, and nowhere else.
*/
namespace Editions
{
/** The analyser view a window shows: all of them, or one. */
enum class View
{
    all,
    meter,
    spectrum,
    gonio,
    scope
};

/** A tab of the settings call-out. */
enum class Tab
{
    spectrum,
    scope,
    gonio,
    levels,
    main
};

/** Which rows the spectrum tab's page holds. */
enum class SpectrumPageRows
{
    none,
    all,
    spectrum,
    spectrogram
};

struct Facts
{
    /** The application name: the processor's name, and in a standalone the
        window title and the name of its settings file. */
    const char* name;
    /** Shown after the "VARNEL" wordmark of the slim header; the Suite's full header has none. */
    const char* title;
    /** The window size the processor starts with, and the limits of every stored or opened size. */
    VarnelState::WindowLimits window;
    View view;
    /** The main spectrum view always shows the spectrogram, whatever "spectrogram" holds. */
    bool spectrogramOnly;
    /** The window can become the compact strip. */
    bool compactMode;
    /** Presets can be reached from the window: preset box, menu, save dialog and "Preset" row. */
    bool presets;
};

inline constexpr std::array<Facts, 6> table {{
    {"Varnel Suite", "", {{1200, 1200, 3200}, {660, 620, 2000}}, View::all, false, true, true},
    {"Varnel Levels", "LEVELS", {{360, 300, 560}, {680, 520, 2200}}, View::meter, false, false, false},
    {"Varnel Spectrum", "SPECTRUM", {{960, 640, 3200}, {540, 380, 2000}}, View::spectrum, false, false, false},
    {"Varnel Gonio", "GONIO", {{540, 400, 1400}, {600, 460, 1600}}, View::gonio, false, false, false},
    {"Varnel Spectrogram", "SPECTROGRAM", {{960, 640, 3200}, {540, 380, 2000}}, View::spectrum, true, false, false},
    {"Varnel Scope", "SCOPE", {{960, 640, 3200}, {460, 320, 1600}}, View::scope, false, false, false},
}};

constexpr const Facts& facts (Edition e) noexcept
{
    return table[(size_t) e];
}

/** Whether the edition's window shows the view, and so feeds it every frame. */
constexpr bool shows (Edition e, View v) noexcept
{
    return facts (e).view == View::all || facts (e).view == v;
}

/** Which rows the spectrum tab's page holds: those of the spectrum view the window shows. */
constexpr SpectrumPageRows spectrumPageRows (Edition e) noexcept
{
    if (facts (e).view == View::all)
        return SpectrumPageRows::all;
    if (!shows (e, View::spectrum))
        return SpectrumPageRows::none;
    return facts (e).spectrogramOnly ? SpectrumPageRows::spectrogram : SpectrumPageRows::spectrum;
}

/** Whether the MAIN page offers the loudness target and the statistics' reset: where the levels are shown. */
constexpr bool loudnessRows (Edition e) noexcept
{
    return shows (e, View::meter);
}

/** The settings call-out's tabs, left to right; it opens on the first. */
std::vector<Tab> tabs (Edition);

/** A tab's label, short and in capitals, as the settings call-out shows it. */
const char* label (Tab) noexcept;
} // namespace Editions
