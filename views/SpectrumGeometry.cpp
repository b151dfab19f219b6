/*
 * Turns a view's size, frequency band and level floor into pixel positions, and back from x to
 * frequency. make fills in the fields that the mapping methods read, and the SpectrumLayout
 * functions place bars, grids and labels from the results. Frequency to x goes through positionOf,
 * and freqAt undoes it; barSlot uses freqAt to turn a bar's pixel edges into FFT bins.
 */
#include "SpectrumGeometry.h"

#include "LabelPlacer.h"

#include <algorithm>
#include <cmath>

SpectrumGeometry SpectrumGeometry::make (float width, float height, float minHz, float maxHz, float dbFloor) noexcept
{
    SpectrumGeometry g;
    // The fixed margins come off only while at least 1 px of plot remains, otherwise the side
    // becomes 0 and never negative: a height of 249 gives plotH 200 and bottom 226.
    g.plotW = width >= 17.0f ? width - 16.0f : 0.0f;
    g.plotH = height >= 50.0f ? height - 49.0f : 0.0f;
    g.bottom = plotY + g.plotH;

    const float labels = std::min (34.0f, g.plotW);
    g.areaX = plotX + labels;
    g.areaW = g.plotW - labels;

    g.minHz = minHz;
    g.maxHz = maxHz;
    g.dbFloor = dbFloor;
    return g;
}

float SpectrumGeometry::positionOf (float f) const noexcept
{
    // Needs minHz above 0 and different from maxHz. With 20 to 20000 Hz, 200 Hz gives log 10 / log
    // 1000, a third of the way across.
    return juce::jlimit (0.0f, 1.0f, std::log (f / minHz) / std::log (maxHz / minHz));
}

float SpectrumGeometry::xOf (float f) const noexcept
{
    return areaX + positionOf (f) * areaW;
}

float SpectrumGeometry::freqAt (float x) const noexcept
{
    // An area without width would divide by zero, so every x there reads as minHz.
    const float t = areaW > 0.0f ? juce::jlimit (0.0f, 1.0f, (x - areaX) / areaW) : 0.0f;
    return minHz * std::pow (maxHz / minHz, t);
}

float SpectrumGeometry::yOf (float v) const noexcept
{
    return plotY + juce::jlimit (0.0f, 1.0f, (6.0f - v) / (6.0f - dbFloor)) * plotH;
}

namespace SpectrumLayout
{
BarSlot barSlot (const SpectrumGeometry& g, int i, int n, int fftSize, int numBins, double sampleRate) noexcept
{
    const float t0 = (float) i / (float) n, t1 = (float) (i + 1) / (float) n;

    BarSlot slot;
    slot.x0 = g.areaX + t0 * g.areaW;
    slot.x1 = g.areaX + t1 * g.areaW;

    const double binsPerHz = fftSize / sampleRate;
    // Bin 0, the constant part of the signal, is left out. Rounding outwards gives narrow bars a
    // bin too, so neighbours may share one: 100 to 110 Hz at 4096 points and 48 kHz is 8.53 to
    // 9.39, hence bins 8 to 10.
    slot.lo = (int) std::max (1.0, std::floor (g.freqAt (slot.x0) * binsPerHz));
    slot.hi = (int) std::min (std::ceil (g.freqAt (slot.x1) * binsPerHz), (double) numBins - 1);
    return slot;
}

juce::Rectangle<float> barRect (float x0, float x1, float top, float bottom) noexcept
{
    const float width = x1 - x0;
    const float gap = width > 3.0f ? 1.0f : 0.0f;
    // Half the gap goes on either side, so a slot from 100 to 110 is filled from 100.5 to 109.5.
    return {x0 + gap / 2.0f, top, std::max (1.0f, width - gap), bottom - top};
}

int levelGridStep (float dbFloor) noexcept
{
    return 6.0f - dbFloor > 108.0f ? 24 : 12;
}

bool useDenseGrid (float minHz, float maxHz) noexcept
{
    return maxHz / minHz < 50.0f;
}

juce::String frequencyLabel (float f)
{
    if (f < 1000.0f)
        return juce::String ((int) f);

    const float k = f / 1000.0f;
    const bool whole = std::fmod (f, 1000.0f) == 0.0f;
    return (whole ? juce::String ((int) k) : juce::String (k, 1)) + "k";
}

float followBoxX (float hoverX, float offset, float boxW, float areaX, float areaW) noexcept
{
    const float anchor = hoverX + offset;
    return anchor < areaX ? areaX : std::min (areaX + areaW - boxW, anchor);
}

juce::Rectangle<float> pianoToggleBounds (float height) noexcept
{
    return {8.0f, height - 22.0f, 26.0f, 15.0f};
}

/** Labels keep this far from the view's edge, clear of the panel's border. */
constexpr float labelInset = 4.0f;

juce::Rectangle<float> labelBounds (float width, float height) noexcept
{
    return juce::Rectangle<float> (width, height).reduced (labelInset);
}

juce::Rectangle<float> frequencyLabelBounds (float width, float height, bool toggleShown) noexcept
{
    auto bounds = labelBounds (width, height);
    if (toggleShown)
        bounds.setLeft (std::max (bounds.getX(), pianoToggleBounds (height).getRight() + LabelPlacer::gap));
    return bounds;
}
} // namespace SpectrumLayout
