#pragma once

#include <juce_graphics/juce_graphics.h>

#include "../editions/Edition.h"
#include "../engine/VarnelState.h"

#include <optional>

/**
    Where the editor puts its controls and panes, as pure integer arithmetic.

    Two layouts: the full window (a header of controls in fixed-width slots
    over the spectrum row, the oscilloscope and goniometer row and the meter
    column, with splitters between the panes) and the compact strip (grip,
    five views in a row and a column with the gear and the switch back).
    Halves are integer divisions truncating towards zero; fractions become
    pixels by rounding to the nearest integer, halves to the even neighbour.
*/
namespace EditorLayout
{
/** Window size limits of the Suite's full layout. */
constexpr auto suiteWindow = Editions::facts (Edition::Suite).window;

/** Resize limits and height of the compact strip. */
constexpr int compactMinWidth = 400, compactMinHeight = 120, compactMaxWidth = 8192, compactMaxHeight = 400;
constexpr int compactHeight = 160;

/** Strip width used when the display list is empty. */
constexpr int fallbackDisplayWidth = 1920;

/** Limits and defaults of the layout values. */
constexpr auto meterWidth = VarnelState::meterWidth;
constexpr auto specFraction = VarnelState::specFraction;
constexpr auto scopeFraction = VarnelState::scopeFraction;
constexpr auto sgFraction = VarnelState::spectrogramFraction;

/** x rounded to the nearest integer, halves to the even neighbour. */
int nearest (double x) noexcept;

/** The user's pane sizes: meter column width and the three shares. */
struct Panes
{
    int meterW = meterWidth.defaultValue;
    float fracSpec = specFraction.defaultValue;
    float fracScope = scopeFraction.defaultValue;
    float fracSg = sgFraction.defaultValue;
};

/** Stored pane sizes held to their limits; a value that is not a number takes its default. */
Panes restorePanes (int meterW, float fracSpec, float fracScope, float fracSg) noexcept;

/** The window size for a stored size: each side held to its limits. */
juce::Point<int> windowSize (int w, int h, const VarnelState::WindowLimits& limits) noexcept;

/** Rectangles of the full layout. */
struct Full
{
    // Right-hand header slots.
    juce::Rectangle<int> gear, help, reset, mini, channel;
    // Left-hand header slots.
    juce::Rectangle<int> presetsLabel, presetBox, inLabel, inputKnob, outLabel, outputKnob, dim, focusLabel, focusBox, system;
    // Body.
    juce::Rectangle<int> meter, meterSplitter, spectrum, sgSplitter, splitSpectrogram, specSplitter, scope, scopeSplitter, gonio;
    /** Pixel lengths that splitter drags are divided by. */
    int specExtent = 1, scopeExtent = 1, sgExtent = 1;
};

/** The full layout of a w x h window; split puts the spectrogram beside the spectrum. */
Full full (int w, int h, const Panes& panes, bool split) noexcept;

/** Rectangles of the compact strip. */
struct Compact
{
    juce::Rectangle<int> grip, gear, mini, spectrum, splitSpectrogram, scope, gonio, meter;
};

/** Rectangles of a single-view window: the slim header's two buttons and the view. */
struct SingleView
{
    juce::Rectangle<int> gear, help, view;
};

/** Height of the full layout's header in a window h high. */
int headerHeight (int h) noexcept;

/** Height of the single-view header in a window h high. */
int singleViewHeaderHeight (int h) noexcept;

/** The single-view layout of a w x h window: the view fills the body under
    the header, the gear and help buttons are centred in the header's
    right-hand slots. */
SingleView singleView (int w, int h) noexcept;

/** The quick guide's size where the window has room for it. */
constexpr int guideWidth = 540, guideHeight = 520;

/** The quick guide's size in a w x h window whose help button is at button,
    shown in a call-out that adds border pixels on each side of it and hangs
    below the button: guideWidth x guideHeight where the call-out fits in the
    window that way, as much as fits where it does not (never negative). */
juce::Point<int> guideSize (int w, int h, juce::Rectangle<int> button, int border) noexcept;

/** The compact layout of a w x h strip. */
Compact compact (int w, int h) noexcept;

/** A pane share after a splitter drag of delta pixels over extent (at least 1)
    pixels, held to its limits. */
float dragFraction (float fraction, int delta, int extent, const VarnelState::Limits<float>& limits) noexcept;

/** The meter width after a meter splitter drag (dragging left widens the meter). */
int dragMeterWidth (int meterW, int delta) noexcept;

/** Where the compact strip goes: the user area of its display, or the fallback without one. */
struct Strip
{
    int x = 0, y = 0, width = fallbackDisplayWidth;
};

Strip stripFor (std::optional<juce::Rectangle<int>> userArea) noexcept;

/** The editor size of the compact strip when it is not inside a window of its own. */
juce::Point<int> embeddedStripSize (int currentWidth, const Strip& strip) noexcept;

/** The window y while dragging the strip: moved by the mouse, kept inside the user area. */
int dragStripY (int startWindowY, int mouseDeltaY, juce::Rectangle<int> userArea, int windowHeight) noexcept;
} // namespace EditorLayout
