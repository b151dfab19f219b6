#pragma once

#include "../engine/PluginProcessor.h"
#include "FocusBands.h"
#include "../render/LiveRepaint.h"
#include "../render/PanelCache.h"
#include "../render/TraceCanvas.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

/**
    The oscilloscope panel.

    Two views of the mono mix of the analysed signal:
    - triggered: a short window that starts at a rising zero crossing, drawn
      whole every frame as line segments, each in the colour of its sample;
    - rolling: an image in which each new pixel column summarises a slice of
      the signal (its extent, coloured by its band envelopes) and old columns
      scroll to the left, with an optional strip of recent band levels above.

    refresh() runs once per display frame on the message thread: it reads the
    parameters, copies the newest samples from the processor's ring, updates
    the view data (the triggered window's colours too, even when frozen, as
    the look may change) and repaints. paint() draws only what refresh() left.

    The view data is public so that the editor and tests can read what the
    panel shows.
*/
class ScopeComponent : public juce::Component
{
public:
    explicit ScopeComponent (VarnelAudioProcessor&);
    ~ScopeComponent() override;

    /** The per-frame update; ends with repaint(). */
    void refresh();

    void paint (juce::Graphics&) override;

    /** The colour of a sample or column from its three (non-negative) band levels. */
    juce::Colour bandColour (float low, float mid, float high) const;

    struct BandHist
    {
        float low = 0.0f, mid = 0.0f, high = 0.0f;
    };

    static constexpr int bufferSize = 524288;
    static constexpr int minSamples = 128;
    static constexpr int maxSamples = 520192;
    static constexpr int triggerSearch = 2048;

    /** Samples per window for a length in ms, a sample rate and a zoom, in 128 ... 520192. */
    static int sampleCount (double ms, double sampleRate, double zoom) noexcept;

    /** True when a window of n samples rolls in a component of this width. */
    static bool usesRollingView (int n, int componentWidth, bool freeRun) noexcept;

    /** The rolling image's size and the peak-history strip's rows for a component size. */
    struct RollingPlot
    {
        int width = 0, height = 0, stripRows = 0;
    };
    static RollingPlot rollingPlotFor (int componentWidth, int componentHeight, bool peakHistory) noexcept;

    /** The first i in 1 ... 2047 where the mono mix rises from <= 0 to > 0; 0 when none. */
    static int findTrigger (const float* left, const float* right, int channelMode) noexcept;

    /** How much of row r (spanning r ... r + 1) lies between yHi and yLo. */
    static float rowCoverage (float yHi, float yLo, int r) noexcept;

    VarnelAudioProcessor& processor;
    std::vector<float> left, right;
    std::vector<float> wave;
    std::vector<float> low, mid, high;
    std::vector<juce::PixelARGB> colours; // of the triggered window's samples, but the last
    int numSamples = 2048;
    uint32_t lastWritePos = 0;
    bool freeRun = false;
    bool rolling = false;
    juce::Image image;
    int imageW = 0, imageH = 0;
    int writeColumn = 0;
    double columnPhase = 0.0;
    FocusBands::State bandState;
    float envLow = 0.0f, envMid = 0.0f, envHigh = 0.0f;
    std::vector<BandHist> history;
    float histLow = 0.0f, histMid = 0.0f, histHigh = 0.0f;
    int colourMode = 1;
    int colourMap = 0;
    int focus = 0;
    float brightness = 1.0f;
    float antiFlicker = 0.35f;
    bool mirror = true;
    bool peakHistory = false;
    bool frozen = false;

    /** What each frame repaints. */
    LiveRepaint liveRepaint;

private:
    /** The look's colours of band levels, with what they all share worked out once. */
    struct Palette
    {
        explicit Palette (const ScopeComponent&);
        juce::PixelARGB operator() (float low, float mid, float high) const;

        const ScopeComponent& scope;
        float flatHue = 0.0f, flatSaturation = 0.0f, flatBrightness = 0.0f;
    };

    /** A ramp colour with its saturation raised for the Spectral mode, as hue, saturation and brightness. */
    struct RaisedRampColour
    {
        juce::uint32 rampARGB = 0; // of the ramp colour; 0 while none is kept (ramp colours are opaque)
        float hue = 0.0f, saturation = 0.0f, brightness = 0.0f;
    };

    /** The ramp colour with its saturation raised, kept from earlier samples where it was met before. */
    const RaisedRampColour& raisedRampColour (juce::Colour rampColour) const;

    void updateTriggered (int channelMode, double rate, const FocusBands::Coefficients&);

    /** Colours the triggered window's samples from their band levels in the current look. */
    void updateColours();
    void updateRolling (int channelMode, uint32_t writePos, double rate, const FocusBands::Coefficients&);
    void resetColumns (uint32_t writePos);

    /** Overwrites the image column writeColumn: background, with the span
        lo ... hi (signal values) in the colour, edges anti-aliased. Returns
        the column's rows that hold ink. */
    juce::Range<int> writeColumnPixels (juce::Image::BitmapData&, juce::Colour, float lo, float hi) const;

    /** The rows of the rolling image where any column holds ink. */
    juce::Range<int> rollingInkRows() const;
    void drawRolling (juce::Graphics&, float plotWidth, float plotHeight);

    /** The rolling image enlarged s times, as the renderer would draw it
        enlarged; brought up to date where columns changed since the last call. */
    const juce::Image& enlargedImage (int s);

    /** Where paint() puts the rolling image, for a plot of this height. */
    juce::Rectangle<int> rollingImageArea (float plotHeight) const;
    void drawHistoryStrip (juce::Graphics&, float plotWidth, float strip) const;
    void drawTriggered (juce::Graphics&, float plotWidth, float plotHeight);

    /** Draws the panel, leaving out area where the device scale is whole
        (there what paint() draws next covers the area opaquely). */
    void panelAround (juce::Graphics&, juce::Rectangle<int> area);
    void repaintFrame();

    /** The parts of the view that move with the signal from one frame to the next: the plot, or in the rolling
        view the rows of its image that held ink in the last frame or hold it now, and the peak history. */
    const std::vector<juce::Rectangle<int>>& liveAreas();

    /** The width and height of the plot inside the panel. */
    juce::Point<float> plotSize() const noexcept;

    std::vector<juce::Range<int>> inkRows;   // of each column of the rolling image
    juce::Range<int> shownInkRows;           // of the whole image in the last frame
    int shownWriteColumn = 0;                // and the column it was to write next
    std::vector<juce::Rectangle<int>> areas; // what this frame repaints

    /** Ramp colours met before, by the colour (what one becomes does not change), for raisedRampColour. */
    mutable std::array<RaisedRampColour, 1024> raisedRamp {};

    const juce::String title {"Oscilloscope"};
    PanelCache panel;

    /** The plot of the triggered view, drawn over a kept picture of the panel. */
    TraceCanvas trace;

    /** The rolling image enlarged to whole device pixels, and the image's
        columns written since it was last brought up to date (circularly,
        from changedFirst). */
    juce::Image enlarged;
    int changedFirst = 0, changedCount = 0;

    std::atomic<float>& msParam;
    std::atomic<float>& zoomParam;
    std::atomic<float>& channelModeParam;
    std::atomic<float>& freeParam;
    std::atomic<float>& brightParam;
    std::atomic<float>& antiFlickerParam;
    std::atomic<float>& mirrorParam;
    std::atomic<float>& peakHistParam;
    std::atomic<float>& colourMapParam;
    std::atomic<float>& colourModeParam;
    std::atomic<float>& staticColourParam;
    std::atomic<float>& focusParam;
    std::atomic<float>& freezeParam;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScopeComponent)
};
