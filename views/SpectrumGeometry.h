#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    Where the spectrum view draws things, as pure arithmetic.

    The plot is the view less 8 px on every side, 18 px more at the top and
    15 px more at the bottom. In the spectrum the curve area leaves a column
    of up to 34 px on the plot's left for the level labels. Frequency runs
    logarithmically from minHz to maxHz across the curve area; level runs
    from +6 dB at the top of the plot to dbFloor at its bottom.
*/
struct SpectrumGeometry
{
    static constexpr float plotX = 8.0f;
    static constexpr float plotY = 26.0f;

    /** The geometry of a view of the given size showing minHz ... maxHz and +6 ... dbFloor dB. */
    static SpectrumGeometry make (float width, float height, float minHz, float maxHz, float dbFloor) noexcept;

    /** x(f): the x of a frequency, clamped to the curve area. */
    float xOf (float f) const noexcept;

    /** f(x): the frequency at an x, clamped to the curve area. */
    float freqAt (float x) const noexcept;

    /** y(v): the y of a level in dB, clamped to the plot. */
    float yOf (float v) const noexcept;

    /** Position of f across the curve area: 0 at minHz, 1 at maxHz, clamped. */
    float positionOf (float f) const noexcept;

    float plotW = 0.0f, plotH = 0.0f, bottom = plotY;
    float areaX = plotX, areaW = 0.0f;
    float minHz = 20.0f, maxHz = 20000.0f, dbFloor = -90.0f;
};

/** The span of FFT bins and the x extent of bar i of n. */
struct BarSlot
{
    float x0 = 0.0f, x1 = 0.0f;
    int lo = 1, hi = 0; // no bin when hi < lo
};

namespace SpectrumLayout
{
/** Bar i of n across the curve area, with the bins whose frequencies it covers. */
BarSlot barSlot (const SpectrumGeometry& g, int i, int n, int fftSize, int numBins, double sampleRate) noexcept;

/** The filled rectangle of a bar from x0 to x1 whose top is at top: 1 px gap when wider than 3 px, at least 1 px wide. */
juce::Rectangle<float> barRect (float x0, float x1, float top, float bottom) noexcept;

/** Level grid spacing: 24 dB when the span from +6 dB to dbFloor exceeds 108 dB, else 12 dB. */
int levelGridStep (float dbFloor) noexcept;

/** True when the band is narrow enough (less than 50:1) for the dense frequency grid. */
bool useDenseGrid (float minHz, float maxHz) noexcept;

/** The label of a frequency grid line: "50", "1.5k", "20k". */
juce::String frequencyLabel (float f);

/** Left edge of a box of width boxW following the pointer at hoverX + offset,
    kept from running past the curve area's edges. */
float followBoxX (float hoverX, float offset, float boxW, float areaX, float areaW) noexcept;

/** The piano toggle button of a view h pixels high. */
juce::Rectangle<float> pianoToggleBounds (float height) noexcept;

/** Where the labels of a view may stand: inside its edge. */
juce::Rectangle<float> labelBounds (float width, float height) noexcept;

/** Where the frequency labels of a view may stand: inside its edge, right of the piano toggle when that shows. */
juce::Rectangle<float> frequencyLabelBounds (float width, float height, bool toggleShown) noexcept;
} // namespace SpectrumLayout
