#pragma once

#include <juce_dsp/juce_dsp.h>
#include <juce_graphics/juce_graphics.h>

#include "RealFft.h"

#include <array>
#include <memory>
#include <vector>

/**
    The analysis behind the scrolling spectrogram: three FFT resolutions of
    the same newest audio, blended by frequency, and the writing of one
    picture column from them.

    Band 0 (32768 points) covers the bass up to 300 Hz and fades out by
    600 Hz, band 1 (8192 points) the middle and band 2 (2048 points) the
    treble from 2200 Hz, alone from 4400 Hz. Cross-fades run over one octave
    in log frequency.

    Rows run from the top (highest frequency) to the bottom; a row's position
    t is 1 at the top and 0 at the bottom, mapped to a frequency by the scale
    (0 Log, 1 Linear, 2 Mel) between the view's lowest and highest frequency.
    Each row covers the frequencies from halfway to the row below to halfway
    to the row above, in the scale's own spacing. Where that span is wider
    than a band's bins the row shows the strongest bin it covers, so that a
    thin tone between two rows' frequencies still shows at its level; where
    rows are finer than the bins the row reads between the two bins at its
    frequency. The bands are read so first, then cross-faded.

    A band is analysed only once its window holds nothing from before the
    history's start (when the history starts afresh at another rate): where
    the silence that stands for the earlier samples ends, a transform sees a
    sudden onset and spreads it over every frequency. Until then the band
    reads as silence, as a window with nothing recorded in it would.
*/
class SpectrogramEngine
{
public:
    static constexpr float floorDb = -120.0f;

    /** Samples analysed per frame: the size of the largest band. */
    static constexpr int historySize = 32768;

    struct Band
    {
        int order = 0;
        int size = 0;
        float gainDb = 0.0f;
        std::unique_ptr<RealFft> fft;
        std::unique_ptr<juce::dsp::WindowingFunction<float>> window;
        std::vector<float> data;
        std::vector<float> db;
    };

    /** What decides the colours of a column besides the analysis. */
    struct ColumnStyle
    {
        int scale = 0;
        int colourMap = 0;
        float floorDb = -100.0f;
        float bias = 0.0f;
        float tilt = 0.0f;
        float minHz = 20.0f;
        float maxHz = 20000.0f;
        juce::Colour background;
    };

    SpectrogramEngine();

    /** Analyses the newest historySize samples (oldest first) at all three
        resolutions, of which the newest recorded were recorded since the
        history's start; a band whose window reaches back further reads as silence. */
    void analyse (const float* mono, int recorded) noexcept;

    /** The level in dB that a band reads at f, interpolated between bins. */
    float bandLevel (const Band& band, float f) const noexcept;

    /** The level at f, taken from the band or the cross-fade of two bands that covers f. */
    float levelAt (float f) const noexcept;

    /** Writes column x of the picture, one pixel per row, from the current analysis. */
    void writeColumn (juce::Image& image, int x, const ColumnStyle& style);

    /** The frequency shown at position t (0 bottom, 1 top) by a scale. */
    static float rowFrequency (int scale, float t, float minHz, float maxHz) noexcept;

    /** The position (0 bottom, 1 top, not clamped) of f on a scale: the inverse of rowFrequency. */
    static float scalePosition (int scale, float f, float minHz, float maxHz) noexcept;

    /** The position t of row r of a picture h rows high; a single row sits at the middle. */
    static float rowPosition (int r, int h) noexcept;

    double sampleRate = 48000.0;
    std::array<Band, 3> bands;

private:
    /** Where a frequency is read: a band position, or the cross-fade of two. */
    struct Tap
    {
        /** The strongest of count bins from bin on, or between bin and the next (a share u of it) when count is 0. */
        struct Point
        {
            int band = 0, bin = 1, count = 0;
            float u = 0.0f;
        };

        Point a, b;
        float share = 0.0f; // of b
    };

    /** What each row of a picture reads, kept while the rows' frequencies stay the same. */
    struct Row
    {
        float t = 0.0f, octaves = 0.0f;
        Tap tap;
    };

    /** The tap of a row at f covering lo to hi; the tap of f alone when lo and hi are f. */
    Tap tapFor (float f, float lo, float hi) const noexcept;
    Tap::Point pointFor (int band, float f, float lo, float hi) const noexcept;
    float levelOf (const Tap&) const noexcept;
    float levelOf (const Tap::Point&) const noexcept;

    std::vector<Row> rows;
    std::array<double, 5> rowsKey {};
};
