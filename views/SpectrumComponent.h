#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "../render/ColumnCanvas.h"
#include "../render/LayerCache.h"
#include "../render/LiveRepaint.h"
#include "LabelPlacer.h"
#include "RealFft.h"
#include "ReferenceCurveEngine.h"
#include "ReferenceFileLoader.h"
#include "SpectrogramEngine.h"
#include "SpectrumGeometry.h"
#include "../render/TextStamp.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

class VarnelAudioProcessor;

/**
    The spectrum analyser view: a smoothed FFT spectrum with tilt, history
    line, piano strip and reference curve, or a scrolling three-resolution
    spectrogram.

    The editor sets viewMode (0 follows the "spectrogram" parameter, 1 always
    the spectrum, 2 always the spectrogram) and pianoDisabled, and calls
    refresh() once per display frame on the message thread. refresh() reads
    the processor's parameters and analysis ring, updates the view's data and
    repaints. Audio files dropped on the view become the reference curve once
    they are analysed, which happens in the background.
*/
class SpectrumComponent : public juce::Component,
                          public juce::FileDragAndDropTarget
{
public:
    static constexpr float minDb = -120.0f;

    explicit SpectrumComponent (VarnelAudioProcessor&);
    ~SpectrumComponent() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** Sets the spectrum FFT to 2^order points; the spectrum and history restart at -120 dB. */
    void rebuild (int order);

    /** One display frame: eases the axes, analyses the newest audio and repaints. */
    void refresh();

    /** Copies the live spectrum and loudness into the reference. */
    void captureReference();

    /** Empties the reference. */
    void clearReference();

    /** The note nearest to a frequency, such as "A4"; empty for 0, negative or non-finite input. */
    static juce::String freqToNote (float f);

    /** True when the view shows the spectrogram this frame. */
    bool showsSpectrogram() const noexcept;

    /** The part of the view that moves with the signal from one frame to the next, as the settings stand. */
    juce::Rectangle<int> liveArea() const;

    /** Takes over the spectrogram's picture that another view drew, which is left without one; does nothing when
        the other view has none. The picture, frozen or not, thus goes with the spectrogram to the view that shows
        it now: a picture kept from another size is shown stretched while frozen and otherwise starts again blank. */
    void takeSpectrogramFrom (SpectrumComponent& other);

    VarnelAudioProcessor& processor;

    int fftOrder = 13;
    int fftSize = 8192;
    int numBins = 4096;
    std::unique_ptr<RealFft> fft;
    std::unique_ptr<juce::dsp::WindowingFunction<float>> window;
    std::vector<float> timeLeft, timeRight;
    std::vector<float> fftData;
    std::vector<float> displayDb;
    std::vector<float> historyDb;
    double displayRate; // the rate of the samples displayDb and historyDb come from

    SpectrogramEngine spectrogram;
    std::vector<float> sgLeft, sgRight, sgMono;
    juce::Image sgImage;
    int sgImageW = 0, sgImageH = 0;
    int sgColumn = 0;

    float tilt = 2.0f;
    int viewMode = 0;
    bool pianoDisabled = false;
    float hoverX = -1.0f;
    bool historyOn = false;
    bool historyPrimed = false;
    bool pianoShown = false;
    juce::Rectangle<float> pianoToggle;
    int sgScale = 0;
    int sgColour = 0;
    float sgFloor = -100.0f;
    float sgBias = 0.0f;
    float dbFloor = -90.0f;

    ReferenceCurveEngine reference;
    ReferenceFileLoader referenceLoader; // analyses dropped files into reference
    int factoryIndex = 0;
    bool refDiff = false;
    bool refMatch = true;
    float refOffsetDb = 0.0f;
    bool refOffsetValid = false;
    bool refOffsetIsLoudness = false;

    float minHz = 20.0f, maxHz = 20000.0f;

    /** What each frame repaints. */
    LiveRepaint liveRepaint;

private:
    /** The parameters read every frame, looked up once. */
    struct Parameters
    {
        explicit Parameters (juce::AudioProcessorValueTreeState&);

        std::atomic<float>*fftSize, *tilt, *specRange, *focus, *channelMode, *spectrogram, *specPiano,
            *specRefDiff, *specRefMatch, *specSmooth, *specHistory, *specRefFactory, *specBands,
            *specFreqColor, *staticColor, *sgScale, *sgColour, *sgFloor, *sgBias, *sgFreeze;
        juce::RangedAudioParameter *pianoParameter, *factoryParameter;
    };

    void updateReference();
    /** Transforms the newest FFT-size samples into fftData's levels in dB,
        and gives the rate they were recorded at; false when the ring could
        not be read. */
    bool analyseLatest (int channelMode, double& rate);

    /** The curve and its history start again at -120 dB. */
    void restartCurves();
    void refreshSpectrum (int channelMode);
    void refreshSpectrogram (int channelMode);
    float liveLoudness() const noexcept;
    void referenceReplaced();

    void paintSpectrogram (juce::Graphics&, const SpectrumGeometry&);

    /** Brings sgScaleLines up to date with the size, the band and the frequency scale. */
    void updateSpectrogramScale (const SpectrumGeometry&);

    /** The plot, where the spectrogram's picture is shown. */
    static juce::Rectangle<int> spectrogramArea (const SpectrumGeometry&);

    /** Brings sgStretched, the picture in time order stretched over a plot of another size, at scale device pixels
        per point, up to date. */
    void updateStretchedSpectrogram (juce::Rectangle<int> plot, float scale);

    /** Brings sgEnlarged, the spectrogram at scale device pixels per point, up to date with the columns written since. */
    void updateEnlargedSpectrogram (float scale);
    void drawGrid (juce::Graphics&, const SpectrumGeometry&);
    void drawCurve (const SpectrumGeometry&, bool flat);
    void drawBars (const SpectrumGeometry&, int count, bool flat);
    void drawHistory (const SpectrumGeometry&);
    void drawPianoStrip (const SpectrumGeometry&);
    void drawPianoKeys (juce::Graphics&, const SpectrumGeometry&);
    void drawHoveredKey (juce::Graphics&, const SpectrumGeometry&);
    void drawReference (const SpectrumGeometry&);
    void drawReferenceLabel (juce::Graphics&, const SpectrumGeometry&);
    juce::Rectangle<int> plotArea (const SpectrumGeometry&) const;

    /** Repaints what changed in this frame: with the curve alone in the plot, strips of it over the rows its lines
        moved through, otherwise the live area. */
    void repaintFrame();

    /** Finds curveRows: the rows the curve, its fill's top and the history line reach in each strip of the plot. */
    void curveRowsOf (const SpectrumGeometry&, int strips);
    static constexpr int curveStripWidth = 48;

    /** Makes curveLine and historyLine for this frame's data and a geometry, unless they are made already. */
    void updateLines (const SpectrumGeometry&);
    using LinesKey = std::array<float, 10>;
    LinesKey linesKey {};
    bool linesStale = true;                                    // the data has changed since they were made
    ColumnLine curveLine, historyLine;                         // empty while the history is off
    std::vector<juce::Range<float>> curveRows, shownCurveRows; // in this frame and in the last
    std::vector<juce::Rectangle<int>> curveAreas;              // the strips this frame repaints
    static juce::Rectangle<float> referenceLabelArea (const SpectrumGeometry&);
    void drawHoverReadout (juce::Graphics&, const SpectrumGeometry&);

    /** The level (without tilt) read out at x: the strongest bin of the curve's columns drawn in the pixel there
        or, where they hold none, the bin nearest to x's frequency. */
    float levelAt (float x, const SpectrumGeometry&);
    void drawPianoToggle (juce::Graphics&);

    /** The per-pixel-column maximum of db (with tilt) over the bins of each column, smoothed but never below that maximum. */
    void buildColumn (const std::vector<float>& db, const SpectrumGeometry&, std::vector<float>& column);

    /** Brings the per-bin and per-column tables up to date with the FFT, the rate and the geometry. */
    void updateBinTables();
    void updateColumnTables (const SpectrumGeometry&);
    void updateBinColumns (const SpectrumGeometry&);

    /** The fonts of the drawing, made once. */
    struct TextStyles
    {
        TextStyles();
        juce::Font grid, label, labelBold, key, tag, readout;
    };

    /** Values of each pixel column of the curve area for the reference and difference curves. */
    struct ColumnTables
    {
        using Key = std::array<double, 6>;
        Key key {};
        std::vector<float> octaves;     // log2 (f / 1 kHz)
        std::vector<float> refPosition; // where f lies among the reference points
        std::vector<int> bin;           // the FFT bin nearest to f
    };

    /** The FFT bins whose levels go to each pixel column of the curve area, as runs; bins outside the band in none. */
    struct BinColumns
    {
        using Key = std::array<double, 5>;
        Key key {};

        // The bins first ... end - 1 fall into the column, left to right.
        struct Run
        {
            int column, first, end;
        };
        std::vector<Run> runs;

        /** The bins of a column; empty when none falls into it. */
        juce::Range<int> binsOf (int pixel) const noexcept;
    };

    Parameters params;

    // Drawing state reused from frame to frame, so that painting allocates as little as possible.
    TextStyles text;
    LayerCache background;
    LayerCache toggleLayer; // the piano strip's button

    // The texts drawn over the plot, kept as they change only now and then.
    TextStamp keyText, referenceText, readoutText;
    ColumnCanvas canvas;
    std::vector<float> column;
    ColumnLine line, fillLine;
    std::vector<juce::PixelARGB> columnColours; // the curve's colour in each device pixel column
    std::vector<int> barOfColumn, sharingBar;   // the bar each device pixel column shows, and a narrow neighbour sharing it, or -1
    std::vector<juce::PixelARGB> sharingColours;
    std::vector<float> barPeaks;
    juce::Image pianoPicture;
    juce::Image sgEnlarged, sgEnlargedSource;
    float sgEnlargedScale = 0.0f;
    int sgEnlargedColumn = 0;
    juce::Image sgStretched, sgStretchedSource;
    int sgStretchedColumn = 0;

    /** The spectrogram's frequency lines and the labels drawn beside them, placed once for each size and scale. */
    struct SpectrogramScale
    {
        using Key = std::array<double, 5>;
        Key key {};
        std::vector<float> lines;
        std::vector<LabelPlacer::Label> labels;
    };
    SpectrogramScale sgScaleLines;

    ColumnCanvas::Key pianoKey {};
    std::vector<float> binLogHz, binOctaves; // ln f and log2 (f / 1 kHz) of every bin
    double binTableRate = 0.0;
    ColumnTables columnTables;
    BinColumns binColumns;
    juce::String referenceLabel, labelName, labelOffset;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumComponent)
};

/** Gaussian smoothing of a column in place over radius entries either side; entries below -620 (empty) are neither changed nor used. */
void smoothColumn (std::vector<float>& column, int radius);

/** smoothColumn over an upper envelope of the column: the result softens and fills between peaks but no entry ends below its own value. */
void smoothColumnAbovePeaks (std::vector<float>& column, int radius);
