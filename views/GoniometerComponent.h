#pragma once

#include "../engine/PluginProcessor.h"
#include "../render/DotStamps.h"
#include "../render/LayerCache.h"
#include "../render/LiveRepaint.h"
#include "../render/TextStamp.h"
#include "../render/TrailImage.h"
#include "FocusedWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <tuple>
#include <vector>

/**
    The stereo-field panel: a goniometer above a correlation meter.

    Three display modes ("gonioMode"): Lissajous (each sample a dot at side,
    mid), Polar Sample (each sample a dot at its stereo direction, at a distance
    given by its level) and Polar Level (180 direction bins drawn as rays).
    The dot modes draw into an image that fades at every frame, which gives the
    trace its persistence.

    refresh() runs once per display frame on the message thread: it copies the
    newest samples, narrows them to the focused band, eases the correlation,
    draws the new dots or updates the direction bins, and repaints what
    changed. The goniometer always shows the
    true left and right channels, whatever the monitoring channel mode.

    The view data is public so that the editor and tests can read what the
    panel shows.
*/
class GoniometerComponent : public juce::Component
{
public:
    explicit GoniometerComponent (VarnelAudioProcessor&);
    ~GoniometerComponent() override;

    /** The per-frame update; ends with a repaint of what changed. */
    void refresh();

    void paint (juce::Graphics&) override;

    static constexpr int numSamples = 2048;
    static constexpr int numBins = 180;

    /** Where the plot and the correlation strip sit in a panel. */
    struct Layout
    {
        float plotWidth = 0.0f, plotHeight = 0.0f;
        int imageWidth = 1, imageHeight = 1;
        float centreX = 0.0f, centreY = 0.0f, radius = 0.0f; // of the guides and the rays
        float stripTop = 0.0f, stripHeight = 0.0f;
        float trackWidth = 0.0f; // of the correlation track, from x 28
        float readoutWidth = 0.0f;
    };

    /** The layout of a panel of the given size (pure). */
    static Layout layoutFor (float width, float height) noexcept;

    /** Normalised correlation of two channels, summed in double; 0 for silence
        and for any sum that is not finite. */
    static float correlationOf (const float* left, const float* right, int n) noexcept;

    /** The direction bin of a finite angle in -pi ... pi, always 0 ... 179. */
    static int polarBinIndex (float theta) noexcept;

    /** The colour of a level 0 ... 1 in the current theme's ramp (the Classic colour map). */
    static juce::Colour levelColour (float level, juce::uint8 alpha);

    /** The correlation readout: "+0.50", "0.00", "-0.25". */
    static juce::String correlationText (float correlation);

    VarnelAudioProcessor& processor;
    std::vector<float> left, right;
    float gain = 1.0f;
    float correlation = 0.0f;
    TrailImage trail;                             // the dots, fading at every frame
    static constexpr int trailX = 8, trailY = 24; // where the trail lies in the view
    LiveRepaint liveRepaint;
    int imageW = 0, imageH = 0;
    std::array<float, numBins> polarBins {};
    int mode = 0;
    int detect = 0;
    int lastMode = -1;
    bool guides = true;
    bool normalise = false;
    bool colourByLevel = true;
    float persistence = 0.55f;
    float dotSize = 1.5f;

private:
    void updatePolarBins();
    void drawGuides (juce::Graphics&, const Layout&) const;
    void drawPolarLevel (juce::Graphics&, const Layout&) const;
    /** Fades the trail and draws this frame's dots into it. */
    void drawDots();
    void drawCorrelationMeter (juce::Graphics&, const Layout&);
    juce::Rectangle<float> correlationRows (const Layout&) const;
    /** Where the correlation bar ends at a correlation -1 ... 1; at 0 it is the middle. */
    static float barEnd (const Layout&, float shown) noexcept;
    /** Where the meter changes when its correlation goes from one value to another: nothing when
        they show the same. */
    std::array<juce::Rectangle<int>, 2> correlationChange (const Layout&, float from, float to) const;
    /** The moving parts of the correlation meter and its labels. */
    void drawCorrelationStrip (juce::Graphics&, const Layout&);
    /** Fills barShape with a gradient, with the pixels of Graphics::setGradientFill and fillPath. */
    void fillBar (juce::Graphics&, const juce::ColourGradient&);
    /** The correlation meter's track, which does not move. */
    void drawCorrelationTrack (juce::Graphics&, const Layout&) const;

    /** Places this frame's dots and picks their shades. */
    void placeDots (float scale, float offset);

    static constexpr int numLevels = 1024; // the dot colours of levels 0 ... 1

    /** Each sample's dot: the top-left corner of its shape and its shade,
        which rounds to the index of its level's colour, or is clipped or none. */
    struct Dots
    {
        static constexpr int none = -1, clipped = numLevels;
        std::vector<float> x = std::vector<float> (numSamples), y = std::vector<float> (numSamples), shade = std::vector<float> (numSamples);
    };

    FocusedWindow window; // copies left and right, with the band filters' pre-roll
    Dots dots;
    DotStamps stamps;
    std::array<juce::PixelARGB, numLevels + 1> dotPixels;              // each shade's colour, the clipped one last
    std::tuple<int, bool, juce::uint32> dotPixelsLook {-1, false, 0u}; // the palette, the colouring and the flat colour they are for
    LayerCache background;                                             // the panel, the guides and the correlation track
    TextStamp minusOneLabel, plusOneLabel, readout;
    juce::Path barShape;                    // the correlation bar
    std::vector<juce::PixelARGB> barLookup; // its gradient's colours
    std::vector<juce::PixelARGB> barRow;    // its colour in each column of the device

    std::atomic<float>& gainParam;
    std::atomic<float>& modeParam;
    std::atomic<float>& guidesParam;
    std::atomic<float>& normaliseParam;
    std::atomic<float>& persistParam;
    std::atomic<float>& detectParam;
    std::atomic<float>& dotSizeParam;
    std::atomic<float>& staticColourParam;
    std::atomic<float>& focusParam;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GoniometerComponent)
};
