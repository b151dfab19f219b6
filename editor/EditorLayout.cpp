/*
 * Computes the pixel rectangles of the editor's full, single-view and compact windows, and the new
 * pane sizes and strip positions while something is dragged. Everything is a pure function of its
 * arguments, so the caller keeps the pane state and passes it in again. The full and compact
 * layouts hand out space from a running remaining width, which makes the order of the slots part
 * of the result: earlier slots get their nominal width and later ones shrink, down to zero.
 */
#include "EditorLayout.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace EditorLayout
{
namespace
{
using Rect = juce::Rectangle<int>;

/** Takes a slot of nominal width n out of the remaining width: min(remaining, n). */
int take (int& remaining, int n) noexcept
{
    const int w = std::min (remaining, n);
    remaining -= w;
    return w;
}

/** A control of size cw x ch centred horizontally in the slot [x, x + w), at y. */
Rect centredIn (int x, int w, int cw, int ch, int y) noexcept
{
    // The control keeps its size even in a narrower slot, where it sticks out on both sides.
    return {x + w / 2 - cw / 2, y, cw, ch};
}

/** A value held to its limits: lowered to the upper limit first, then raised to the lower one. */
template <typename Type>
Type limit (Type value, const VarnelState::Limits<Type>& limits) noexcept
{
    return std::max (limits.lowest, std::min (limits.highest, value));
}

float limitFraction (float value, const VarnelState::Limits<float>& limits) noexcept
{
    // Without the NaN test, limit() would turn a NaN into the highest value, because std::min
    // returns its first argument when the comparison fails.
    return std::isnan (value) ? limits.defaultValue : limit (value, limits);
}
} // namespace

int nearest (double x) noexcept
{
    const double down = std::floor (x);
    const double diff = x - down;

    if (diff < 0.5)
        return (int) down;
    if (diff > 0.5)
        return (int) down + 1;

    // An exact half goes to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -0.5 gives 0.
    return std::fmod (down, 2.0) == 0.0 ? (int) down : (int) down + 1;
}

Panes restorePanes (int meterW, float fracSpec, float fracScope, float fracSg) noexcept
{
    return {limit (meterW, meterWidth),
            limitFraction (fracSpec, specFraction),
            limitFraction (fracScope, scopeFraction),
            limitFraction (fracSg, sgFraction)};
}

juce::Point<int> windowSize (int w, int h, const VarnelState::WindowLimits& limits) noexcept
{
    return {limit (w, limits.width), limit (h, limits.height)};
}

Full full (int w, int h, const Panes& panes, bool split) noexcept
{
    Full r;
    const int hh = headerHeight (h);

    // Right-hand slots, from the right edge leftwards.
    int remaining = w;
    const auto rightSlot = [&] (int nominal, int cw, int ch, int y)
    {
        const int sw = take (remaining, nominal);
        // Slots are taken from the right edge, so what remains is also this slot's left edge. At w
        // = 1200 the gear's slot starts at 1156 and the gear at 1156 + 22 - 14 = 1164.
        return centredIn (remaining, sw, cw, ch, y);
    };

    r.gear = rightSlot (44, 28, 28, 24);
    r.help = rightSlot (30, 26, 26, 25);
    r.reset = rightSlot (64, 60, 26, 25);
    r.mini = rightSlot (56, 52, 26, 25);
    r.channel = rightSlot (238, 230, 26, 25);

    // Left-hand slots, from x 0 rightwards; the first holds the painted logo
    // and title, and the last is not taken from the remaining width.
    int x = 0;
    // Labels start at y 8 and are 12 px high, less once the header is under 20 px.
    const int labelH = std::min (std::max (hh - 8, 0), 12);
    const auto leftSlot = [&] (int nominal, bool last)
    {
        const int sw = std::min (remaining, nominal);
        const int sx = x;

        if (!last)
        {
            remaining -= sw;
            x += sw;
        }

        return std::pair<int, int> {sx, sw};
    };

    // The result is dropped, but the call still moves x and remaining past the logo.
    leftSlot (252, false);

    const auto [px, pw] = leftSlot (178, false);
    r.presetsLabel = {px, 8, pw, labelH};
    r.presetBox = centredIn (px, pw, 170, 26, 25);

    const auto [ix, iw0] = leftSlot (46, false);
    r.inLabel = {ix, 8, iw0, labelH};
    r.inputKnob = centredIn (ix, iw0, 34, 34, 21);

    const auto [ox, ow] = leftSlot (46, false);
    r.outLabel = {ox, 8, ow, labelH};
    r.outputKnob = centredIn (ox, ow, 34, 34, 21);

    const auto [dx, dw] = leftSlot (54, false);
    r.dim = centredIn (dx, dw, 48, 26, 25);

    const auto [fx, fw] = leftSlot (92, false);
    r.focusLabel = {fx, 8, fw, labelH};
    r.focusBox = centredIn (fx, fw, 86, 26, 25);

    const auto [sx, sw] = leftSlot (76, true);
    r.system = centredIn (sx, sw, 72, 26, 25);

    // Body: 6 px under the header and at the bottom, 10 px at each side.
    const int top = hh + 6;
    const int iw = std::max (w - 20, 0);
    const int bh = std::max (h - hh - 12, 0);

    // The meter takes its width first and the splitter next; L is what the other panes share. With
    // w = 1200 and a 300 px meter, iw is 1180, the meter starts at 890, its splitter at 884, and L
    // is 874.
    const int mw = std::min (iw, panes.meterW);
    r.meter = {10 + iw - mw, top, mw, bh};

    const int gap = std::min (iw - mw, 6);
    r.meterSplitter = {10 + iw - mw - gap, top, gap, bh};
    const int L = iw - mw - gap;

    r.specExtent = bh;
    // The lower row gets the rest after rounding, so the heights add up to bh: at h = 660, bh is
    // 588, and a fraction of 0.6 gives 353 + 6 + 229.
    const int sh = std::min (bh, nearest ((double) bh * (double) panes.fracSpec));

    r.sgExtent = L;
    if (split)
    {
        // The fraction applies to the width without the 6 px splitter: L = 874 at 0.5 gives 434 on
        // each side of it.
        const int lw = std::min (L, nearest ((double) (L - 6) * (double) panes.fracSg));
        r.spectrum = {10, top, lw, sh};
        const int g = std::min (L - lw, 6);
        r.sgSplitter = {10 + lw, top, g, sh};
        r.splitSpectrogram = {10 + lw + g, top, L - lw - g, sh};
    }
    else
    {
        r.spectrum = {10, top, L, sh};
    }

    const int g2 = std::min (bh - sh, 6);
    r.specSplitter = {10, top + sh, L, g2};
    const int y = top + sh + g2;
    const int lh = bh - sh - g2;

    r.scopeExtent = L;
    const int cw = std::min (L, nearest ((double) (L - 6) * (double) panes.fracScope));
    r.scope = {10, y, cw, lh};
    const int g3 = std::min (L - cw, 6);
    r.scopeSplitter = {10 + cw, y, g3, lh};
    r.gonio = {10 + cw + g3, y, L - cw - g3, lh};

    return r;
}

int headerHeight (int h) noexcept
{
    return std::min (h, 60);
}

int singleViewHeaderHeight (int h) noexcept
{
    return std::min (h, 44);
}

SingleView singleView (int w, int h) noexcept
{
    const int hh = singleViewHeaderHeight (h);
    const int gw = std::min (w, 42);
    const int rest = w - gw;
    const int hw = std::min (rest, 34);

    // The 28 px button is centred in the rightmost 42 px and the 26 px one in the 34 px before it.
    // For 960 x 540 they start at x 925 and 888, and the view is 944 x 484 at (8, 50).
    return {{rest + (gw - 28) / 2, (hh - 28) / 2, 28, 28},
            {rest - hw + (hw - 26) / 2, (hh - 26) / 2, 26, 26},
            {8, hh + 6, std::max (0, w - 16), std::max (0, h - hh - 12)}};
}

juce::Point<int> guideSize (int w, int h, juce::Rectangle<int> button, int border) noexcept
{
    // The height is what is left below the button, less a border above and below; in a tiny window
    // both sizes stop at 0.
    return {std::clamp (w - 2 * border, 0, guideWidth),
            std::clamp (h - button.getBottom() - 2 * border, 0, guideHeight)};
}

Compact compact (int w, int h) noexcept
{
    Compact r;

    const int ax = 4, ay = 3;
    const int iw = std::max (w - 8, 0);
    const int ih = std::max (h - 6, 0);

    int remaining = iw;
    const int gw = take (remaining, 10);
    r.grip = {ax, ay, gw, ih};

    // Right column: gear on top, the switch back below it.
    const int cw = take (remaining, 44);
    const int colX = ax + iw - cw;
    const int th = std::min (ih, 26);
    r.gear = {colX + (cw - 24) / 2, ay + (th - 24) / 2, 24, 24};
    const int g = std::min (ih - th, 6);
    // The lower button gets the height left under the gear and the gap. With less than 20 px it
    // keeps its size and stays centred on that slot, so it moves up.
    const int mh = std::min (ih - th - g, 20);
    r.mini = {colX + (cw - 42) / 2, ay + th + g + (mh - 20) / 2, 42, 20};

    // From the right: gap, meter, gap, square goniometer, gap.
    int right = colX;
    const auto fromRight = [&] (int nominal)
    {
        const int pw = take (remaining, nominal);
        right -= pw;
        return pw;
    };

    fromRight (4);
    const int mw = fromRight (272);
    r.meter = {right, ay, mw, ih};
    fromRight (4);
    // The inner height is asked for as the width, which makes the pane square unless less width
    // remains.
    const int gw2 = fromRight (ih);
    r.gonio = {right, ay, gw2, ih};
    fromRight (4);

    // The rest, from the left: spectrum, gap, spectrogram, gap, oscilloscope.
    const int rest = remaining;
    // The two 4 px gaps come off before the split into 0.4, 0.3 and the rest. A 1200 x 160 strip
    // leaves rest = 700 and a = 692, so the panes are 277, 208 and 207 px wide.
    const int a = rest - 8;
    int left = ax + gw;
    const auto fromLeft = [&] (int width)
    {
        const int px = left;
        left += width;
        remaining -= width;
        return px;
    };

    const int specW = std::min (remaining, nearest (0.4 * a));
    r.spectrum = {fromLeft (specW), ay, specW, ih};
    fromLeft (std::min (remaining, 4));
    const int sgW = std::min (remaining, nearest (0.3 * a));
    r.splitSpectrogram = {fromLeft (sgW), ay, sgW, ih};
    fromLeft (std::min (remaining, 4));
    // Copied first, because fromLeft() takes the width out of remaining, which would then be 0
    // when the rectangle's width is read.
    const int scopeW = remaining;
    r.scope = {fromLeft (scopeW), ay, scopeW, ih};

    return r;
}

float dragFraction (float fraction, int delta, int extent, const VarnelState::Limits<float>& limits) noexcept
{
    // The drag distance counts as a share of the extent: 60 px over 600 adds 0.1.
    return limit (fraction + (float) delta / (float) extent, limits);
}

int dragMeterWidth (int meterW, int delta) noexcept
{
    // The meter sits at the right edge, so dragging its splitter to the right makes it narrower.
    return limit (meterW - delta, meterWidth);
}

Strip stripFor (std::optional<juce::Rectangle<int>> userArea) noexcept
{
    if (!userArea)
        return {};

    return {userArea->getX(), userArea->getY(), userArea->getWidth()};
}

juce::Point<int> embeddedStripSize (int currentWidth, const Strip& strip) noexcept
{
    // The strip's width is applied last and wins: a strip narrower than the window's lowest width
    // gives a size below that limit.
    return {std::min (std::max (currentWidth, suiteWindow.width.lowest), strip.width), compactHeight};
}

int dragStripY (int startWindowY, int mouseDeltaY, juce::Rectangle<int> userArea, int windowHeight) noexcept
{
    const int minY = userArea.getY();
    // A window taller than the area would put maxY above the top; raising it to minY pins the
    // window there. An area at y 25, 1000 px high, lets a 160 px window move between 25 and 865.
    const int maxY = std::max (minY, minY + userArea.getHeight() - windowHeight);
    return std::max (minY, std::min (maxY, startWindowY + mouseDeltaY));
}
} // namespace EditorLayout
