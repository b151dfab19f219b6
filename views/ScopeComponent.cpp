#include "ScopeComponent.h"

#include "../style/Theme.h"
#include "ColorMap.h"
#include "../render/FastPaint.h"
#include "RingReader.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
/** Nearest integer, halves to even. */
double roundHalfEven (double x) noexcept
{
    return std::nearbyint (x);
}

float finiteOrZero (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}

uint8_t channelByte (float value) noexcept
{
    // Rounds in the default mode, to nearest with halves to even.
    return (uint8_t) std::lrint (juce::jlimit (0.0, 255.0, 255.0 * (double) value));
}

/** One envelope step: fast attack, release slowed by the anti-flicker amount. */
void follow (float& env, float level, float release) noexcept
{
    env += (level - env) * (level > env ? 0.6f : release);
}

std::atomic<float>& param (VarnelAudioProcessor& p, const char* id)
{
    return *p.apvts.getRawParameterValue (id);
}
} // namespace

ScopeComponent::ScopeComponent (VarnelAudioProcessor& p) :
    processor (p),
    left ((size_t) bufferSize, 0.0f),
    right ((size_t) bufferSize, 0.0f),
    wave ((size_t) bufferSize, 0.0f),
    low ((size_t) bufferSize, 0.0f),
    mid ((size_t) bufferSize, 0.0f),
    high ((size_t) bufferSize, 0.0f),
    msParam (param (p, "scopeMs")),
    zoomParam (param (p, "scopeZoom")),
    channelModeParam (param (p, "channelMode")),
    freeParam (param (p, "scopeFree")),
    brightParam (param (p, "scopeBright")),
    antiFlickerParam (param (p, "scopeAntiFlicker")),
    mirrorParam (param (p, "scopeMirror")),
    peakHistParam (param (p, "scopePeakHist")),
    colourMapParam (param (p, "scopeColorMap")),
    colourModeParam (param (p, "scopeColorMode")),
    staticColourParam (param (p, "staticColor")),
    focusParam (param (p, "focus")),
    freezeParam (param (p, "scopeFreeze"))
{
}

ScopeComponent::~ScopeComponent() = default;

//==============================================================================
int ScopeComponent::sampleCount (double ms, double sampleRate, double zoom) noexcept
{
    const double n = std::trunc (ms * sampleRate / 1000.0 / zoom);

    if (std::isnan (n))
        return minSamples;

    return (int) juce::jlimit ((double) minSamples, (double) maxSamples, n);
}

bool ScopeComponent::usesRollingView (int n, int componentWidth, bool freeRun) noexcept
{
    return freeRun || n > 2 * std::max (1, componentWidth);
}

ScopeComponent::RollingPlot ScopeComponent::rollingPlotFor (int componentWidth, int componentHeight, bool withStrip) noexcept
{
    RollingPlot plot;
    plot.width = std::max (componentWidth - 16, 0);
    plot.height = std::max (componentHeight - 34, 0);

    if (withStrip)
    {
        plot.stripRows = (int) roundHalfEven (0.24 * plot.height);
        plot.height = std::max (plot.height - plot.stripRows, 0);
    }

    return plot;
}

int ScopeComponent::findTrigger (const float* l, const float* r, int channelMode) noexcept
{
    float previous = FocusBands::monoMix (l[0], r[0], channelMode);

    for (int i = 1; i < triggerSearch; ++i)
    {
        const float m = FocusBands::monoMix (l[i], r[i], channelMode);
        if (previous <= 0.0f && m > 0.0f)
            return i;

        previous = m;
    }

    return 0;
}

float ScopeComponent::rowCoverage (float yHi, float yLo, int r) noexcept
{
    const auto top = (float) r;
    return juce::jlimit (0.0f, 1.0f, std::min (yLo, top + 1.0f) - std::max (yHi, top));
}

//==============================================================================
ScopeComponent::Palette::Palette (const ScopeComponent& s) :
    scope (s)
{
    if (scope.colourMode == 0)
        Theme::flatColour.withAlpha ((juce::uint8) 255).getHSB (flatHue, flatSaturation, flatBrightness);
}

juce::PixelARGB ScopeComponent::Palette::operator() (float lowLevel, float midLevel, float highLevel) const
{
    const float k = scope.brightness;
    const auto p = [] (float v)
    { return std::pow (std::max (v, 0.0f), 0.6f); };

    const float loudest = lowLevel >= midLevel && lowLevel >= highLevel ? lowLevel : (midLevel >= highLevel ? midLevel : highLevel);
    const auto quietness = [&]
    { return std::exp (-k * p (loudest)); };

    // The brightness multiplied as Colour::withMultipliedBrightness does, from the colour's hue, saturation and brightness.
    const auto withMultipliedBrightness = [] (float hue, float saturation, float value, float amount)
    { return juce::Colour (hue, saturation, std::min (1.0f, value * amount), (juce::uint8) 255).getPixelARGB(); };

    switch (scope.colourMode)
    {
        case 0:
        {
            const float c = quietness();
            return withMultipliedBrightness (flatHue, flatSaturation, flatBrightness, (1.0f - c) * 0.75f + 0.25f);
        }

        case 2:
            return ColorMap::spectro (1.0f - quietness(), scope.colourMap).getPixelARGB();

        case 3:
        {
            const float c = quietness();
            const float t = juce::jlimit (0.0f, 1.0f, (0.18f * lowLevel + 0.5f * midLevel + 0.85f * highLevel) / (lowLevel + midLevel + highLevel + 1e-9f));
            const auto& raised = scope.raisedRampColour (ColorMap::frequencyRamp (t));
            return withMultipliedBrightness (raised.hue, raised.saturation, raised.brightness, (1.0f - c) * 0.55f + 0.45f);
        }

        default:
        {
            const float pLow = p (lowLevel), pMid = p (midLevel), pHigh = p (highLevel);
            const float red = 1.0f - std::exp (-(k * pLow + 0.196f * k * pHigh));
            const float green = 1.0f - std::exp (-(0.196f * k * pHigh + k * pMid));
            const float blue = 1.0f - std::exp (-k * pHigh);
            return juce::PixelARGB (255, channelByte (red), channelByte (green), channelByte (blue));
        }
    }
}

const ScopeComponent::RaisedRampColour& ScopeComponent::raisedRampColour (juce::Colour rampColour) const
{
    const auto argb = rampColour.getARGB();
    static_assert (std::tuple_size_v<decltype (raisedRamp)> == 1 << 10);
    auto& kept = raisedRamp[(argb * 0x9e3779b1u) >> 22]; // the top 10 bits of a multiplicative hash

    if (kept.rampARGB != argb)
    {
        kept.rampARGB = argb;
        rampColour.withMultipliedSaturation (1.4f).getHSB (kept.hue, kept.saturation, kept.brightness);
    }

    return kept;
}

juce::Colour ScopeComponent::bandColour (float lowLevel, float midLevel, float highLevel) const
{
    return juce::Colour (Palette (*this) (lowLevel, midLevel, highLevel));
}

//==============================================================================
void ScopeComponent::refresh()
{
    const double ms = msParam.load();
    const int channelMode = (int) channelModeParam.load();
    freeRun = freeParam.load() > 0.5f;
    brightness = brightParam.load();
    antiFlicker = antiFlickerParam.load();
    mirror = mirrorParam.load() > 0.5f;
    peakHistory = peakHistParam.load() > 0.5f;
    colourMap = (int) colourMapParam.load();
    colourMode = staticColourParam.load() > 0.5f ? 0 : (int) colourModeParam.load();
    focus = (int) focusParam.load();
    frozen = freezeParam.load() > 0.5f;

    const uint32_t writePos = processor.ring.writePos.load (std::memory_order_acquire);

    if (frozen)
    {
        // Hold the picture; when unfrozen, resume from the present.
        lastWritePos = writePos;
        columnPhase = 0.0;

        if (!rolling)
            updateColours(); // the look may have changed

        repaintFrame();
        return;
    }

    const double rate = processor.analysisRate.load();
    const int n = sampleCount (ms, rate, (double) zoomParam.load());

    if (n != numSamples)
    {
        numSamples = n;
        resetColumns (writePos);

        if (image.isValid())
            image.clear (image.getBounds(), Theme::background);

        std::fill (inkRows.begin(), inkRows.end(), juce::Range<int>());

        changedCount = imageW;
    }

    const auto coefficients = FocusBands::coefficients (rate);
    rolling = usesRollingView (numSamples, getWidth(), freeRun);

    if (rolling)
        updateRolling (channelMode, writePos, rate, coefficients);
    else
        updateTriggered (channelMode, rate, coefficients);

    if (!rolling)
        updateColours();

    repaintFrame();
}

void ScopeComponent::repaintFrame()
{
    liveRepaint.look (*this, processor).with (rolling ? 1.0 : 0.0);
    liveRepaint.repaint (*this, liveAreas());
}

juce::Point<float> ScopeComponent::plotSize() const noexcept
{
    return {std::max ((float) getWidth() - 16.0f, 0.0f), std::max (std::max ((float) getHeight() - 16.0f, 0.0f) - 18.0f, 0.0f)};
}

const std::vector<juce::Rectangle<int>>& ScopeComponent::liveAreas()
{
    // The trace, the rolling picture and the peak history all lie in the plot; strokes reach a little past it.
    const auto size = plotSize();
    const auto plot = juce::Rectangle<int> (6, 23, (int) size.x + 4, (int) size.y + 5);
    areas.clear();

    if (!rolling || imageW == 0 || !image.isValid())
    {
        shownInkRows = {};
        areas.push_back (plot);
        return areas;
    }

    // The rolling picture moves on, but only over the rows its ink reaches; the smoothing of a picture
    // enlarged for the display reaches a row further. The enlargement's first and last columns (where the
    // newest column meets the oldest) differ a little from the background in every row, and move on too.
    const auto ink = rollingInkRows();
    const auto rows = shownInkRows.isEmpty() ? ink : ink.isEmpty() ? shownInkRows
                                                                   : ink.getUnionWith (shownInkRows);
    shownInkRows = ink;

    const auto area = rollingImageArea (size.y);
    if (!rows.isEmpty())
        areas.push_back (juce::Rectangle<int> (area.getX(), area.getY() + rows.getStart() - 1, area.getWidth(), rows.getLength() + 2).getIntersection (area));

    for (const int column : {shownWriteColumn, writeColumn})
        areas.push_back (area.withX (area.getX() + imageW - column - 1).withWidth (2).getIntersection (area));
    shownWriteColumn = writeColumn;

    if (peakHistory)
        areas.push_back (plot.withBottom (area.getY()));

    return areas;
}

juce::Range<int> ScopeComponent::rollingInkRows() const
{
    juce::Range<int> rows;
    for (const auto& column : inkRows)
        if (!column.isEmpty())
            rows = rows.isEmpty() ? column : rows.getUnionWith (column);

    return rows;
}

void ScopeComponent::resetColumns (uint32_t writePos)
{
    writeColumn = 0;
    columnPhase = 0.0;
    bandState = {};
    lastWritePos = writePos;
}

void ScopeComponent::updateTriggered (int channelMode, double rate, const FocusBands::Coefficients& coefficients)
{
    const int n = numSamples;

    // The band filters start on the history just before the window, so that their start from zero has died
    // away at its first sample: the pre-roll of the focused band, or for the full signal, which all three bands
    // colour, that of the low band (the slowest filter). The copy holds at most bufferSize samples: for the
    // longest windows the pre-roll is cut to the room left, at least 2048 samples, over which the start falls
    // below 2^-19 even at 192 kHz.
    const int preRoll = std::min (FocusBands::preRollFor (rate, focus == 0 ? 1 : focus), bufferSize - triggerSearch - n);

    // Samples of another rate than the one the window and the filters were made for wait for the next frame.
    double recordedAt = 0.0;
    if (!RingReader::copyLatest (processor.ring, processor.analysisRate, left.data(), right.data(), preRoll + n + triggerSearch, recordedAt) || recordedAt != rate)
        return;

    // The trigger is searched for after the pre-roll, in the first samples of the newest n + triggerSearch;
    // the filters run from preRoll samples before it.
    const int t = preRoll + findTrigger (left.data() + preRoll, right.data() + preRoll, channelMode);
    float* mono = left.data() + (t - preRoll);
    FocusBands::mixBlock (mono, mono, right.data() + (t - preRoll), preRoll + n, channelMode);

    FocusBands::State state;
    FocusBands::advance (state, coefficients, mono, preRoll);
    FocusBands::resetIfNotFinite (state);
    mono += preRoll;

    for (int s = 0; s < n; ++s)
    {
        const float x = mono[s];
        const auto b = FocusBands::step (state, coefficients, x);
        FocusBands::resetIfNotFinite (state);

        // An overflow of the mix or the filters must not carry NaN into the trace's points and colours.
        const auto store = [this, s] (float shown, float l, float m, float h)
        {
            wave[(size_t) s] = std::isnan (shown) ? 0.0f : shown;
            low[(size_t) s] = finiteOrZero (l);
            mid[(size_t) s] = finiteOrZero (m);
            high[(size_t) s] = finiteOrZero (h);
        };

        switch (focus)
        {
            case 1: store (b.low, b.low, 0.0f, 0.0f); break;
            case 2: store (b.mid, 0.0f, b.mid, 0.0f); break;
            case 3: store (b.high, 0.0f, 0.0f, b.high); break;
            default: store (x, b.low, b.mid, b.high); break;
        }
    }
}

void ScopeComponent::updateColours()
{
    const int n = std::max (numSamples - 1, 0);
    if ((int) colours.size() < n)
        colours.resize ((size_t) n);

    const Palette palette (*this);

    for (int i = 0; i < n; ++i)
        colours[(size_t) i] = palette (std::abs (low[(size_t) i]), std::abs (mid[(size_t) i]), std::abs (high[(size_t) i]));
}

void ScopeComponent::updateRolling (int channelMode, uint32_t writePos, double rate, const FocusBands::Coefficients& coefficients)
{
    const auto plot = rollingPlotFor (getWidth(), getHeight(), peakHistory);
    const int w = plot.width, h = plot.height;

    if (w == 0 || h == 0)
        return;

    if (w != imageW || h != imageH)
    {
        image = juce::Image (juce::Image::ARGB, w, h, false);
        image.clear (image.getBounds(), Theme::background);
        changedCount = w;
        imageW = w;
        imageH = h;
        resetColumns (writePos);
        envLow = envMid = envHigh = 0.0f;
        history.assign ((size_t) w, {});
        inkRows.assign ((size_t) w, {});
        return;
    }

    if ((int) history.size() != w)
        history.assign ((size_t) w, {});

    if ((int) inkRows.size() != w)
        inkRows.assign ((size_t) w, {0, h}); // unknown: anywhere

    const double spc = std::max (1.0, (double) numSamples / (double) w);
    const int perColumn = std::max (1, (int) std::round (spc));

    const uint32_t d = writePos - lastWritePos;
    lastWritePos = writePos;

    if (d > (uint32_t) processor.ring.capacity())
    {
        columnPhase = 0.0;
        return;
    }

    columnPhase += (double) d;
    const double k = std::trunc (columnPhase / spc);

    if (k < 1.0)
        return;

    int columns;
    if (k > (double) w)
    {
        columns = w;
        columnPhase = 0.0;
    }
    else
    {
        columns = (int) k;
        columnPhase -= k * spc;
    }

    const int n = (int) std::min<int64_t> ((int64_t) columns * perColumn, bufferSize);
    const auto behind = (uint32_t) std::trunc (columnPhase);

    double recordedAt = 0.0;
    if (!RingReader::copyEndingAt (processor.ring, processor.analysisRate, writePos - behind, left.data(), right.data(), n, recordedAt) || recordedAt != rate)
        return;

    float* mono = left.data();
    FocusBands::mixBlock (mono, mono, right.data(), n, channelMode);

    const float release = 0.5f - 0.48f * antiFlicker;

    juce::Image::BitmapData bits (image, juce::Image::BitmapData::writeOnly);

    for (int j = 0; j < columns; ++j)
    {
        const int first = std::min (j * perColumn, n);
        const int last = std::min (first + perColumn, n);

        float lowest = 1e9f, highest = -1e9f;
        float lowMax = 0.0f, midMax = 0.0f, highMax = 0.0f;

        // Locals, so the running state stays in registers.
        auto state = bandState;
        float eLow = envLow, eMid = envMid, eHigh = envHigh;

        for (int i = first; i < last; ++i)
        {
            const float x = mono[i];
            const auto b = FocusBands::step (state, coefficients, x);
            const float v = FocusBands::select (b, x, focus);

            lowest = std::min (lowest, v);
            highest = std::max (highest, v);

            follow (eLow, std::abs (b.low), release);
            follow (eMid, std::abs (b.mid), release);
            follow (eHigh, std::abs (b.high), release);
            lowMax = std::max (lowMax, eLow);
            midMax = std::max (midMax, eMid);
            highMax = std::max (highMax, eHigh);
        }

        // An overflow must not leave the filters or envelopes stuck at NaN or Inf.
        FocusBands::resetIfNotFinite (state);
        bandState = state;
        envLow = finiteOrZero (eLow);
        envMid = finiteOrZero (eMid);
        envHigh = finiteOrZero (eHigh);
        lowMax = finiteOrZero (lowMax);
        midMax = finiteOrZero (midMax);
        highMax = finiteOrZero (highMax);

        const auto colour = bandColour (focus == 0 || focus == 1 ? lowMax : 0.0f,
                                        focus == 0 || focus == 2 ? midMax : 0.0f,
                                        focus == 0 || focus == 3 ? highMax : 0.0f);

        histLow = std::max (histLow * 0.9f, lowMax);
        histMid = std::max (histMid * 0.9f, midMax);
        histHigh = std::max (histHigh * 0.9f, highMax);
        history[(size_t) writeColumn] = {histLow, histMid, histHigh};

        float lo = 0.0f, hi = 0.0f;
        if (last > first && std::isfinite (lowest) && std::isfinite (highest))
        {
            if (mirror)
            {
                hi = std::max (std::abs (lowest), std::abs (highest));
                lo = -hi;
            }
            else
            {
                lo = std::min (lowest, 0.0f);
                hi = std::max (highest, 0.0f);
            }
        }

        inkRows[(size_t) writeColumn] = writeColumnPixels (bits, colour, lo, hi);

        if (changedCount == 0)
            changedFirst = writeColumn;
        changedCount = std::min (changedCount + 1, w);

        writeColumn = (writeColumn + 1) % w;
    }

    histLow = finiteOrZero (histLow);
    histMid = finiteOrZero (histMid);
    histHigh = finiteOrZero (histHigh);
}

juce::Range<int> ScopeComponent::writeColumnPixels (juce::Image::BitmapData& bits, juce::Colour colour, float lo, float hi) const
{
    const int h = imageH;
    const float halfH = 0.5f * (float) h, scaleH = 0.46f * (float) h;
    const float yHi = halfH - scaleH * juce::jlimit (-1.0f, 1.0f, hi);
    const float yLo = halfH - scaleH * juce::jlimit (-1.0f, 1.0f, lo);

    const auto background = Theme::background;
    const auto backgroundPixel = background.getPixelARGB();
    const auto colourPixel = colour.getPixelARGB();

    // Rows above floor (yHi) and from ceil (yLo) on have no coverage, and
    // only the first and the last row between can be partly covered.
    const int rowFirst = juce::jlimit (0, h, (int) std::floor (yHi));
    const int rowEnd = juce::jlimit (rowFirst, h, (int) std::ceil (yLo));
    const auto edgePixel = [&] (int r)
    {
        const float coverage = rowCoverage (yHi, yLo, r);

        if (coverage >= 1.0f)
            return colourPixel;

        return coverage > 0.0f ? background.interpolatedWith (colour, coverage).getPixelARGB() : backgroundPixel;
    };

    auto* pixel = bits.getPixelPointer (writeColumn, 0);
    const auto stride = (size_t) bits.lineStride;
    const auto put = [&pixel, stride] (juce::PixelARGB value)
    {
        *reinterpret_cast<juce::PixelARGB*> (pixel) = value;
        pixel += stride;
    };

    for (int r = 0; r < rowFirst; ++r)
        put (backgroundPixel);

    for (int r = rowFirst; r < rowEnd; ++r)
        put (r == rowFirst || r == rowEnd - 1 ? edgePixel (r) : colourPixel);

    for (int r = rowEnd; r < h; ++r)
        put (backgroundPixel);

    return {rowFirst, rowEnd};
}

//==============================================================================
void ScopeComponent::paint (juce::Graphics& g)
{
    const auto [plotWidth, plotHeight] = plotSize();

    if (rolling && imageW > 0 && image.isValid())
    {
        // At whole device scales the rolling image covers its area opaquely:
        // the panel is copied around it only.
        panelAround (g, rollingImageArea (plotHeight));
        drawRolling (g, plotWidth, plotHeight);
    }
    else
    {
        drawTriggered (g, plotWidth, plotHeight);
    }
}

void ScopeComponent::panelAround (juce::Graphics& g, juce::Rectangle<int> area)
{
    const juce::Graphics::ScopedSaveState saved (g);
    const float deviceScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (deviceScale == std::round (deviceScale))
        g.excludeClipRegion (area);

    panel.draw (g, getWidth(), getHeight(), title);
}

juce::Rectangle<int> ScopeComponent::rollingImageArea (float plotHeight) const
{
    const float strip = peakHistory ? 0.24f * plotHeight : 0.0f;
    return {8, (int) (26.0f + strip), imageW, imageH};
}

void ScopeComponent::drawRolling (juce::Graphics& g, float plotWidth, float plotHeight)
{
    const float strip = peakHistory ? 0.24f * plotHeight : 0.0f;
    const float top = 26.0f + strip;
    const auto area = rollingImageArea (plotHeight);

    // Oldest column at the left; the image is opaque, and the blits take the current colour's opacity.
    // At a whole device scale above 1, from the kept enlargement of the image.
    g.setColour (juce::Colours::black);
    const int older = imageW - writeColumn;
    const float deviceScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int s = deviceScale > 1.0f && deviceScale == std::round (deviceScale) ? (int) deviceScale : 1;
    const auto& picture = s > 1 ? enlargedImage (s) : image;

    const auto place = [s] (int x, int y)
    { return juce::AffineTransform::scale (1.0f / (float) s).translated ((float) x, (float) y); };

    FastPaint::drawOpaqueImage (g, picture.getClippedImage ({writeColumn * s, 0, older * s, imageH * s}), place (area.getX(), area.getY()));
    if (writeColumn > 0)
        FastPaint::drawOpaqueImage (g, picture.getClippedImage ({0, 0, writeColumn * s, imageH * s}), place (area.getX() + older, area.getY()));

    if (plotWidth > 0.0f)
    {
        g.setColour (Theme::grid);
        g.fillRect (juce::Rectangle<float> (8.0f, (float) roundHalfEven (top + 0.5f * (plotHeight - strip)), plotWidth, 1.0f));
    }

    if (peakHistory && (int) history.size() == imageW && plotWidth > 0.0f && strip > 0.0f)
        drawHistoryStrip (g, plotWidth, strip);
}

const juce::Image& ScopeComponent::enlargedImage (int s)
{
    if (enlarged.getWidth() != imageW * s || enlarged.getHeight() != imageH * s)
    {
        enlarged = juce::Image (juce::Image::ARGB, imageW * s, imageH * s, false);
        changedCount = imageW;
    }

    // The smoothing of the enlargement reaches one column to each side. At
    // the image's edges it fades a little towards transparency: there it
    // fades towards the background instead, so that the picture is opaque.
    juce::Graphics g (enlarged);
    const auto enlarge = [&] (int first, int count)
    {
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion ({(first - 1) * s, 0, (count + 2) * s, imageH * s});
        g.fillAll (Theme::background);
        g.drawImageTransformed (image, juce::AffineTransform::scale ((float) s));
    };

    if (changedCount >= imageW)
    {
        enlarge (0, imageW);
    }
    else if (changedCount > 0)
    {
        const int end = changedFirst + changedCount;
        enlarge (changedFirst, std::min (end, imageW) - changedFirst);
        if (end > imageW)
            enlarge (0, end - imageW);
    }

    // The newest and the oldest column are drawn at opposite ends of the
    // plot: each is smoothed towards its own side only.
    if (writeColumn > 0)
    {
        const auto enlargeEnd = [&] (int column, juce::Rectangle<int> piece)
        {
            const juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion ({column * s, 0, s, imageH * s});
            g.fillAll (Theme::background);
            g.drawImageTransformed (image.getClippedImage (piece), juce::AffineTransform::scale ((float) s).translated ((float) (piece.getX() * s), 0.0f));
        };

        enlargeEnd (writeColumn - 1, {0, 0, writeColumn, imageH});
        enlargeEnd (writeColumn, {writeColumn, 0, imageW - writeColumn, imageH});
    }

    changedCount = 0;
    return enlarged;
}

void ScopeComponent::drawHistoryStrip (juce::Graphics& g, float plotWidth, float strip) const
{
    const int n = (int) history.size();
    const float base = 26.0f + strip - 1.0f;
    const float scale = 0.92f * strip;

    juce::Path paths[3];

    for (int i = 0; i < n; ++i)
    {
        const auto& record = history[(size_t) ((writeColumn + i) % n)];
        const float x = 8.0f + (float) i;
        const float values[] = {record.low, record.mid, record.high};

        for (int band = 0; band < 3; ++band)
        {
            const float y = base - juce::jlimit (0.0f, 1.0f, values[band]) * scale;

            if (i == 0)
                paths[band].startNewSubPath (x, y);
            else
                paths[band].lineTo (x, y);
        }
    }

    const juce::uint32 lineColours[] = {0xe6ff2626, 0xe61aff4c, 0xe65973ff};

    for (int band = 0; band < 3; ++band)
    {
        g.setColour (juce::Colour (lineColours[band]));
        g.strokePath (paths[band], juce::PathStrokeType (1.2f));
    }

    g.setColour (Theme::gridBright.withAlpha ((juce::uint8) 0x99));
    g.fillRect (juce::Rectangle<float> (8.0f, (float) roundHalfEven (26.0 + strip), plotWidth, 1.0f));
}

void ScopeComponent::drawTriggered (juce::Graphics& g, float plotWidth, float plotHeight)
{
    const float centreY = 26.0f + 0.5f * plotHeight;

    // The plot, with room for the trace's width at its edges, is drawn over a
    // kept picture of the panel and the centre line; the rest of the panel is
    // copied from its own picture.
    const auto plot = juce::Rectangle<int> (7, 25, (int) plotWidth + 2, (int) plotHeight + 2).getIntersection (getLocalBounds());
    const auto drawBackdrop = [this, plotWidth, centreY] (juce::Graphics& layer)
    {
        panel.draw (layer, getWidth(), getHeight(), title);

        if (plotWidth > 0.0f)
        {
            layer.setColour (Theme::grid);
            layer.fillRect (juce::Rectangle<float> (8.0f, (float) roundHalfEven (centreY), plotWidth, 1.0f));
        }
    };

    panelAround (g, plot);

    if (!trace.begin (g, plot, {(double) Theme::generation, (double) getWidth(), (double) getHeight()}, drawBackdrop))
        return;

    // While rolling without an image (a plot too small for one, or before the
    // first rolling update) the wave does not hold this window, which may be
    // hundreds of thousands of samples long: draw no trace.
    if (numSamples >= 2 && !rolling)
    {
        const int n = numSamples;
        const float amplitude = 0.46f * plotHeight;
        const auto pointAt = [&] (int i)
        {
            return juce::Point<float> (8.0f + plotWidth * (float) i / (float) (n - 1),
                                       centreY - amplitude * juce::jlimit (-1.0f, 1.0f, wave[(size_t) i]));
        };

        // Before the first refresh there are no colours yet.
        if ((int) colours.size() < n - 1)
            updateColours();

        // Each segment in the colour of the sample it starts at.
        auto from = pointAt (0);

        for (int i = 0; i < n - 1; ++i)
        {
            const auto to = pointAt (i + 1);
            trace.drawSegment (from, to, 0.75f, colours[(size_t) i]);
            from = to;
        }
    }

    trace.end (g);
}
