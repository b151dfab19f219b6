/*
 * Shows the signal as a spectrum curve, as bars or as a scrolling spectrogram. On each frame
 * refresh() eases the range and band, updates the reference's offset, then either smooths the
 * newest spectrum into displayDb and historyDb or writes one column of sgImage, and requests a
 * repaint of the area concerned. paint() makes no new analysis; it draws from that state through
 * tables, lines and pictures, many kept under a key of what they depend on. sgImage is circular:
 * sgColumn is the next column to write and, once the picture is full, the oldest one.
 */
#include "SpectrumComponent.h"

#include "../engine/PluginProcessor.h"
#include "../style/Theme.h"
#include "ColorMap.h"
#include "FocusBands.h"
#include "LabelPlacer.h"
#include "RingReader.h"
#include "SpectralFrame.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace
{
// Marks a pixel column that no bin fell into. Analysed levels are floored at -120 dB, so the tilt
// would have to take off more than another 500 dB before a real level fell below columnThreshold
// and passed for an empty one.
constexpr float emptyColumn = -1120.0f;
constexpr float columnThreshold = -620.0f;

bool isOn (const std::atomic<float>* p) noexcept
{
    // The pointer is read unchecked, so the parameter it came from must exist. Switches are stored
    // as floats, and anything above one half counts as on.
    return p->load() > 0.5f;
}

/** Eases value a fraction of the way to target, landing on target once within tolerance, so that what is keyed on it settles. */
float easeTowards (float value, float target, float fraction, float tolerance) noexcept
{
    const float next = value + (target - value) * fraction;
    // Without the landing, value would keep creeping and a key holding it would keep changing.
    // With a fraction of 0.25 and a tolerance of 0.001, a change of 12 dB lands after 33 frames.
    return std::abs (target - next) <= tolerance ? target : next;
}

/** As easeTowards on a log scale, landing on target once within a relative tolerance. */
float easeLogTowards (float value, float target, float fraction, float relativeTolerance) noexcept
{
    // Both value and target must be above 0. A move takes the same share of the remaining ratio
    // each time: from 20 towards 150 Hz with a fraction of 0.22 the first step reaches about 31
    // Hz.
    const float next = std::exp (std::log (value) + (std::log (target) - std::log (value)) * fraction);
    return std::abs (target - next) <= relativeTolerance * target ? target : next;
}

/** The frequency colour ramp at u (0 ... 1) of the current look. */
juce::Colour rampColour (float u, juce::uint8 alpha)
{
    return ColorMap::frequencyRamp (u).withAlpha (alpha);
}

/** End colours of the frequency gradients at 0 and 1 (opaque; the fill takes alpha 0x40). */
std::pair<juce::Colour, juce::Colour> rampEnds()
{
    switch (Theme::rampStyle)
    {
        case 1: return {juce::Colour (0xfffa1aff), juce::Colour (0xff1affff)};
        case 2: return {juce::Colour (0xff404040), juce::Colour (0xffffffff)};
        case 3: return {juce::Colour (0xff592216), juce::Colour (0xfff2d59d)};
        default: return {juce::Colour (0xffff4026), juce::Colour (0xffba26ff)};
    }
}

juce::ColourGradient frequencyGradient (const SpectrumGeometry& g, juce::uint8 alpha)
{
    // The gradient runs from the left to the right edge of the curve area, so a position u in it
    // is a share of that width. drawCurve() samples it by u and not by point.
    const auto [start, end] = rampEnds();
    juce::ColourGradient gradient (start.withAlpha (alpha), g.areaX, SpectrumGeometry::plotY,
                                   end.withAlpha (alpha), g.areaX + g.areaW, SpectrumGeometry::plotY, false);

    for (const float u : {0.15f, 0.30f, 0.45f, 0.60f, 0.75f, 0.90f})
        gradient.addColour (u, rampColour (u, alpha));

    return gradient;
}

/** A line through every non-empty column, empty columns bridged. */
void columnLine (ColumnLine& line, const std::vector<float>& column, const SpectrumGeometry& g)
{
    line.clear();

    for (size_t c = 0; c < column.size(); ++c)
        if (column[c] >= columnThreshold)
            line.add (g.areaX + (float) c, g.yOf (column[c]));
}

/** The left edge and width of the piano key of a note frequency: a quarter tone either side. */
std::pair<float, float> keyEdges (const SpectrumGeometry& geo, float fk) noexcept
{
    // The factors are 2 to the power of -1/24 and +1/24, so neighbouring keys share an edge: A at
    // 440 Hz runs from about 427.5 to 452.9 Hz. A key keeps at least one point of width so that it
    // stays visible in a narrow view.
    const float xl = geo.xOf (fk * 0.9715319f), xr = geo.xOf (fk * 1.0293022f);
    return {xl, std::max (1.0f, xr - xl)};
}

/** A colour as the canvas blends it. */
juce::PixelARGB pixel (juce::Colour c) noexcept
{
    return c.getPixelARGB();
}

bool isBlackKey (int pitchClass) noexcept
{
    // Pitch classes count from C = 0. A negative note must be brought into 0 ... 11 by the caller
    // first.
    return pitchClass == 1 || pitchClass == 3 || pitchClass == 6 || pitchClass == 8 || pitchClass == 10;
}

/** The MIDI note nearest to f, ties to even. */
double nearestNote (float f) noexcept
{
    // 440 Hz gives 69 and 450 Hz, 0.39 of a semitone higher, still gives 69. The result stays a
    // double so that freqToNote() can clamp it before it becomes an int.
    return std::nearbyint (12.0 * std::log2 ((double) f / 440.0) + 69.0);
}

float noteFrequency (int note) noexcept
{
    // The inverse of nearestNote() for whole notes: note 60 gives about 261.6 Hz.
    return 440.0f * std::pow (2.0f, (float) (note - 69) / 12.0f);
}

void fillRounded (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour fill)
{
    g.setColour (fill);
    g.fillRoundedRectangle (box, 3.0f);
    g.setColour (Theme::panelEdge);
    g.drawRoundedRectangle (box, 3.0f, 1.0f);
}
} // namespace

//==============================================================================
SpectrumComponent::Parameters::Parameters (juce::AudioProcessorValueTreeState& s) :
    fftSize (s.getRawParameterValue ("fftSize")),
    tilt (s.getRawParameterValue ("tilt")),
    specRange (s.getRawParameterValue ("specRange")),
    focus (s.getRawParameterValue ("focus")),
    channelMode (s.getRawParameterValue ("channelMode")),
    spectrogram (s.getRawParameterValue ("spectrogram")),
    specPiano (s.getRawParameterValue ("specPiano")),
    specRefDiff (s.getRawParameterValue ("specRefDiff")),
    specRefMatch (s.getRawParameterValue ("specRefMatch")),
    specSmooth (s.getRawParameterValue ("specSmooth")),
    specHistory (s.getRawParameterValue ("specHistory")),
    specRefFactory (s.getRawParameterValue ("specRefFactory")),
    specBands (s.getRawParameterValue ("specBands")),
    specFreqColor (s.getRawParameterValue ("specFreqColor")),
    staticColor (s.getRawParameterValue ("staticColor")),
    sgScale (s.getRawParameterValue ("sgScale")),
    sgColour (s.getRawParameterValue ("sgColour")),
    sgFloor (s.getRawParameterValue ("sgFloor")),
    sgBias (s.getRawParameterValue ("sgBias")),
    sgFreeze (s.getRawParameterValue ("sgFreeze")),
    pianoParameter (s.getParameter ("specPiano")),
    factoryParameter (s.getParameter ("specRefFactory"))
{
}

//==============================================================================
SpectrumComponent::SpectrumComponent (VarnelAudioProcessor& p) :
    processor (p),
    displayRate (p.analysisRate.load()),
    params (p.apvts)
{
    // Gives the buffers, window and transform a valid size (8192 points) from the start; the first
    // refresh() rebuilds them if the parameter asks for another.
    rebuild (13);

    spectrogram.sampleRate = 48000.0;
    sgLeft.assign (SpectrogramEngine::historySize, 0.0f);
    sgRight.assign (SpectrogramEngine::historySize, 0.0f);
    sgMono.assign (SpectrogramEngine::historySize, 0.0f);

    setMouseCursor (juce::MouseCursor::CrosshairCursor);

    referenceLoader.onLoaded = [this] (const ReferenceCurveEngine& analysed)
    {
        // The curve is taken over before referenceReplaced() runs, which cancels the loader and
        // resets the state tied to the reference that was there before.
        reference.copyFrom (analysed);
        referenceReplaced();
    };
}

SpectrumComponent::~SpectrumComponent() = default;

void SpectrumComponent::rebuild (int order)
{
    // Everything whose length follows the FFT size is remade here together. The tables of bins and
    // columns are not: they hold the size in their own keys or compare their length, and remake
    // themselves when next used.
    fftOrder = order;
    fftSize = 1 << order;
    numBins = fftSize / 2;

    fft = std::make_unique<RealFft> (order);
    window = SpectralFrame::makeWindow (fftSize);

    timeLeft.assign ((size_t) fftSize, 0.0f);
    timeRight.assign ((size_t) fftSize, 0.0f);
    // Twice the FFT size, as SpectralFrame::levels() uses the upper part as scratch while it
    // leaves the levels in the first numBins entries.
    fftData.assign ((size_t) (2 * fftSize), 0.0f);
    restartCurves();
}

void SpectrumComponent::restartCurves()
{
    // The assignments also set the length to numBins, which rebuild() relies on after a change of
    // FFT size.
    displayDb.assign ((size_t) numBins, minDb);
    historyDb.assign ((size_t) numBins, minDb);
    linesStale = true;

    // Makes the next frame copy the curve into the history as its starting point.
    historyPrimed = false;
}

bool SpectrumComponent::showsSpectrogram() const noexcept
{
    // A viewMode of 0 follows the parameter. Any other value fixes the view: 2 the spectrogram,
    // the rest the spectrum.
    if (viewMode != 0)
        return viewMode == 2;

    return isOn (params.spectrogram);
}

float SpectrumComponent::liveLoudness() const noexcept
{
    const auto& meter = processor.loudness;
    // Until 100 gated blocks have been counted the short-term loudness stands in for the
    // integrated one.
    return meter.gatedBlocks.load() >= 100 ? meter.integrated.load() : meter.shortTerm.load();
}

//==============================================================================
void SpectrumComponent::refresh()
{
    static constexpr float loF[] = {20.0f, 20.0f, 150.0f, 1500.0f};
    static constexpr float hiF[] = {20000.0f, 250.0f, 2500.0f, 20000.0f};

    // The choice counts from 0 at 512 points: choice 4 gives order 13, which is 8192 points, and
    // choice 6 gives the largest, 32768. The clamp keeps an out-of-range value from asking for
    // another size.
    const int order = juce::jlimit (9, 15, (int) params.fftSize->load() + 9);
    if (order != fftOrder)
        rebuild (order);

    // The tilt needs no exact landing: it is not part of the key of the background picture, and
    // the lines and columns it shapes are made anew on each frame anyway.
    tilt += (params.tilt->load() - tilt) * 0.25f;

    // The range and band settle exactly on their targets, so that the grid's picture is kept once they do.
    dbFloor = easeTowards (dbFloor, 6.0f - params.specRange->load(), 0.25f, 1.0e-3f);

    const int f = juce::jlimit (0, 3, (int) params.focus->load());
    minHz = easeLogTowards (minHz, loF[f], 0.22f, 1.0e-4f);
    maxHz = easeLogTowards (maxHz, hiF[f], 0.22f, 1.0e-4f);

    const int channelMode = (int) params.channelMode->load();
    const bool spectrogramShown = showsSpectrogram();
    pianoShown = !pianoDisabled && isOn (params.specPiano);
    refDiff = isOn (params.specRefDiff);
    refMatch = isOn (params.specRefMatch);

    // Runs before the analysis, so the fit in it reads last frame's displayDb together with the
    // displayRate that those bins belong to. Were the rate changed first, the bins would be read
    // at the wrong frequencies.
    updateReference();

    if (spectrogramShown)
        refreshSpectrogram (channelMode);
    else
        refreshSpectrum (channelMode);

    // Must precede repaintFrame(), which builds the lines to find the rows they cover. Otherwise
    // an unchanged geometry would keep the lines of the previous frame.
    linesStale = true;
    repaintFrame();
}

void SpectrumComponent::takeSpectrogramFrom (SpectrumComponent& other)
{
    // With nothing to take, this view keeps its own picture.
    if (&other == this || !other.sgImage.isValid())
        return;

    // The image is shared, not copied; the other view keeps nothing of it, its pictures made from it included.
    sgImage = std::exchange (other.sgImage, {});
    sgImageW = std::exchange (other.sgImageW, 0);
    sgImageH = std::exchange (other.sgImageH, 0);
    sgColumn = std::exchange (other.sgColumn, 0);

    for (auto* view : {this, &other})
    {
        // These pictures are matched to their source by image, so clearing both makes each view
        // build its own again when it needs one, and lets go of the pixels they still refer to.
        view->sgEnlarged = view->sgEnlargedSource = {};
        view->sgStretched = view->sgStretchedSource = {};
        view->repaint();
    }
}

juce::Rectangle<int> SpectrumComponent::liveArea() const
{
    const auto geometry = SpectrumGeometry::make ((float) getWidth(), (float) getHeight(), minHz, maxHz, dbFloor);
    const bool hovering = hoverX >= geometry.areaX && hoverX <= geometry.areaX + geometry.areaW;

    // The read-out box, its vertical line and the highlighted key follow the pointer outside the
    // canvas drawing, so the whole view is taken while the pointer is over the curve area.
    if (hovering)
        return getLocalBounds();

    // Before the first column has been written there is no picture, and the empty area says that
    // nothing moves.
    if (showsSpectrogram())
        return sgImageW > 0 ? spectrogramArea (geometry) : juce::Rectangle<int>();

    auto area = plotArea (geometry);
    if (reference.loaded)
        area = area.getUnion (referenceLabelArea (geometry).getSmallestIntegerContainer());

    return area;
}

void SpectrumComponent::repaintFrame()
{
    liveRepaint.look (*this, processor).with (minHz).with (maxHz).with (dbFloor).with (hoverX).with (viewMode).with (pianoDisabled ? 1.0 : 0.0).with (reference.loaded ? 1.0 : 0.0);

    const auto geometry = SpectrumGeometry::make ((float) getWidth(), (float) getHeight(), minHz, maxHz, dbFloor);
    const bool hovering = hoverX >= geometry.areaX && hoverX <= geometry.areaX + geometry.areaW;
    // The narrow repaint holds for the plain curve only. Bars, a reference, its label or a hover
    // read-out reach rows that the curve's own lines say nothing about.
    const bool curveAlone = !showsSpectrogram() && (int) params.specBands->load() < 1 && !reference.loaded && !hovering;

    if (!curveAlone)
    {
        // The remembered rows no longer describe what was last shown, so they must not be joined
        // to those of a later curve.
        shownCurveRows.clear();
        liveRepaint.repaint (*this, {liveArea()});
        return;
    }

    // The curve, its fill and the history line change a pixel column only between where their lines ran in the
    // last frame and where they run in this one: the plot is repainted in strips of columns, each over those rows.
    const auto plot = plotArea (geometry);
    // Rounded up, so that a remainder at the right gets a strip of its own; that strip is cut at
    // the plot's edge below.
    const int strips = (plot.getWidth() + curveStripWidth - 1) / curveStripWidth;
    curveRowsOf (geometry, strips);
    curveAreas.clear();
    // After a change of width the old strips stand for other columns, so their rows are used only
    // while the count agrees.
    const bool lastKnown = shownCurveRows.size() == curveRows.size();

    for (int i = 0; i < strips; ++i)
    {
        auto span = curveRows[(size_t) i];
        // The old rows are needed to wipe the old line, the new ones to draw the new line. If a
        // strip's line moves from row 80 down to row 120, rows 80 to 120 have to be drawn again.
        if (lastKnown)
            span = span.getUnionWith (shownCurveRows[(size_t) i]);

        const int x = plot.getX() + i * curveStripWidth;
        // Rounded outwards: a row that is only partly covered must be repainted as well.
        curveAreas.push_back (juce::Rectangle<int>::leftTopRightBottom (x, (int) std::floor (span.getStart()), std::min (x + curveStripWidth, plot.getRight()),
                                                                        (int) std::ceil (span.getEnd())));
    }

    shownCurveRows = curveRows; // into the storage it had, once it has held as many strips
    liveRepaint.repaint (*this, curveAreas);
}

void SpectrumComponent::curveRowsOf (const SpectrumGeometry& geometry, int strips)
{
    const auto plot = plotArea (geometry);
    auto& rows = curveRows;
    // Each strip starts as an empty range at the bottom of the plot. Joining a line's rows to it
    // stretches the range from the line down to the bottom, which takes in the fill.
    rows.assign ((size_t) strips, juce::Range<float> (geometry.bottom, geometry.bottom));

    // A line covers a strip over the rows of its points in the strip, and of its pieces reaching into it,
    // widened by the stroke and its anti-aliased edge; the fill runs down from it to the plot's bottom corners.
    const auto cover = [&] (const ColumnLine& points, float reach)
    {
        for (size_t k = 0; k < points.size(); ++k)
        {
            // A point and the piece leading to it from the point before are covered together.
            // Strips the piece crosses get its full height, which can be more than the line uses
            // there but not less: a piece from x = 10 to 50 with a reach of 3 marks all strips
            // between 7 and 53.
            const float x = points.x (k), y = points.y (k);
            const float x0 = k > 0 ? std::min (x, points.x (k - 1)) : x;
            const int first = juce::jlimit (0, strips - 1, (int) std::floor ((x0 - reach - (float) plot.getX()) / (float) curveStripWidth));
            const int last = juce::jlimit (0, strips - 1, (int) std::floor ((x + reach - (float) plot.getX()) / (float) curveStripWidth));
            const float low = std::min (y, k > 0 ? points.y (k - 1) : y) - reach, high = std::max (y, k > 0 ? points.y (k - 1) : y) + reach;

            for (int i = first; i <= last; ++i)
                rows[(size_t) i] = rows[(size_t) i].getUnionWith ({low, high});
        }
    };

    // Fills curveLine and historyLine for this frame, which the lines below measure.
    updateLines (geometry);
    fillLine.clear();
    fillLine.add (geometry.areaX, geometry.bottom);
    fillLine.add (curveLine);
    fillLine.add (geometry.areaX + geometry.areaW, geometry.bottom);
    // A reach of 3 points is well over half the stroke widths used, 1.8 for the curve and 1.3 for
    // the history.
    cover (fillLine, 3.0f);
    cover (historyLine, 3.0f);
}

void SpectrumComponent::updateLines (const SpectrumGeometry& geometry)
{
    // Made once per frame and geometry: the repaint of a frame finds where they run before its paint draws them.
    const LinesKey key {geometry.plotW, geometry.plotH, geometry.bottom, geometry.areaX, geometry.areaW, geometry.minHz, geometry.maxHz, geometry.dbFloor, tilt, historyOn ? 1.0f : 0.0f};
    if (key == linesKey && !linesStale)
        return;

    linesKey = key;
    linesStale = false;
    // column is scratch shared by both lines: the curve's line has to be taken from it before the
    // history is built into it.
    buildColumn (displayDb, geometry, column);
    columnLine (curveLine, column, geometry);
    historyLine.clear();

    if (historyOn)
    {
        buildColumn (historyDb, geometry, column);
        columnLine (historyLine, column, geometry);
    }
}

juce::Rectangle<int> SpectrumComponent::plotArea (const SpectrumGeometry& geometry) const
{
    // The plot with a little room for strokes at its edges.
    return juce::Rectangle<int> ((int) SpectrumGeometry::plotX - 2, (int) SpectrumGeometry::plotY - 2, (int) geometry.plotW + 4, (int) geometry.plotH + 4)
        .getIntersection (getLocalBounds());
}

juce::Rectangle<float> SpectrumComponent::referenceLabelArea (const SpectrumGeometry& geo)
{
    // The lower limits of 0 keep the area from turning negative in a view smaller than its
    // margins.
    return {geo.areaX + 6.0f, 30.0f, std::max (0.0f, geo.areaW - 12.0f), std::min (14.0f, std::max (0.0f, geo.plotH - 8.0f))};
}

bool SpectrumComponent::analyseLatest (int channelMode, double& rate)
{
    // A resize of the ring or a change of rate overlapped the copy: nothing new to analyse.
    if (!RingReader::copyLatest (processor.ring, processor.analysisRate, timeLeft.data(), timeRight.data(), fftSize, rate))
        return false;

    // The mono mix goes into the first fftSize entries of fftData, where it is then transformed in
    // place. displayDb is left alone, so a caller can use the raw levels in fftData without
    // disturbing the shown curve.
    FocusBands::mixBlock (fftData.data(), timeLeft.data(), timeRight.data(), fftSize, channelMode);
    SpectralFrame::levels (*fft, *window, fftData.data());
    return true;
}

void SpectrumComponent::refreshSpectrum (int channelMode)
{
    const float smooth = params.specSmooth->load();

    // Without a new frame, last frame's spectrum stays.
    double rate = 0.0;
    if (!analyseLatest (channelMode, rate))
        return;

    // The bins of another rate lie at other frequencies: what the curve and its
    // history hold from that rate goes, and they start again from this frame.
    if (rate != displayRate)
    {
        restartCurves();
        displayRate = rate;
    }

    // A rising level is smoothed half as much as a falling one. With smooth at 0.8, rise is 0.6
    // and fall 0.2: a bin going from -60 to -20 dB shows -36 after one frame, and back from -20 to
    // -60 it shows -28. At 0 both are 1 and the curve follows at once.
    const float rise = juce::jlimit (0.05f, 1.0f, 1.0f - 0.5f * smooth);
    const float fall = juce::jlimit (0.02f, 1.0f, 1.0f - smooth);

    const float* levels = fftData.data();
    float* shown = displayDb.data();

    for (int i = 0; i < numBins; ++i)
        shown[i] += (levels[i] - shown[i]) * (levels[i] > shown[i] ? rise : fall);

    historyOn = isOn (params.specHistory);

    if (historyOn)
    {
        if (historyPrimed)
        {
            // The history sinks by 0.12 dB per frame, about 7 dB per second at 60 frames, but not
            // below the current curve, which pushes it up again.
            for (int i = 0; i < numBins; ++i)
                historyDb[(size_t) i] = std::max (historyDb[(size_t) i] - 0.12f, displayDb[(size_t) i]);
        }
        else
        {
            // The first frame with the history on starts from the curve itself; starting from
            // older contents would show peaks from before it was switched on.
            std::copy (displayDb.begin(), displayDb.end(), historyDb.begin());
        }
    }

    // Turning the history off clears this, so turning it on again starts afresh.
    historyPrimed = historyOn;
}

void SpectrumComponent::refreshSpectrogram (int channelMode)
{
    sgScale = (int) params.sgScale->load();
    sgColour = (int) params.sgColour->load();
    sgFloor = params.sgFloor->load();
    sgBias = params.sgBias->load();

    // While frozen neither the ring nor the picture is touched, so the columns and sgColumn stay
    // as they are.
    if (isOn (params.sgFreeze))
        return;

    constexpr int n = SpectrogramEngine::historySize;
    double rate = 0.0;
    int recorded = 0;
    if (!RingReader::copyLatest (processor.ring, processor.analysisRate, sgLeft.data(), sgRight.data(), n, rate, recorded))
        return;

    FocusBands::mixBlock (sgMono.data(), sgLeft.data(), sgRight.data(), n, channelMode);

    // Set before writeColumn(), which works out from it which bins a row reads.
    spectrogram.sampleRate = rate;
    spectrogram.analyse (sgMono.data(), recorded);

    // The margins around the plot take 16 points of width and 49 of height: a view of 800 x 300
    // gives a picture of 784 x 251. A view too small for one pixel gives 0 and no picture.
    const int w = getWidth() >= 17 ? getWidth() - 16 : 0;
    const int h = getHeight() >= 50 ? getHeight() - 49 : 0;
    if (w == 0 || h == 0)
        return;

    if (w != sgImageW || h != sgImageH)
    {
        // Every pixel of the picture is opaque: kept in the window's own format, it is copied to it as rows.
        sgImage = juce::Image (juce::Image::ARGB, w, h, false);
        // The image was created without being cleared, so the columns not yet written need the
        // background before they are shown.
        sgImage.clear (sgImage.getBounds(), Theme::background);
        sgImageW = w;
        sgImageH = h;
        sgColumn = 0;
    }

    SpectrogramEngine::ColumnStyle style;
    style.scale = sgScale;
    style.colourMap = sgColour;
    style.floorDb = sgFloor;
    style.bias = sgBias;
    // The eased values are used, so while the band or tilt is still moving successive columns are
    // written with slightly different ones. Columns already in the picture are not redone.
    style.tilt = tilt;
    style.minHz = minHz;
    style.maxHz = maxHz;
    style.background = Theme::background;

    spectrogram.writeColumn (sgImage, sgColumn, style);
    // One column per frame, wrapping round: with w = 784, column 783 is followed by column 0,
    // which overwrites the oldest. Nothing is moved in the image; paintSpectrogram() puts the
    // columns in order.
    sgColumn = (sgColumn + 1) % w;
}

//==============================================================================
void SpectrumComponent::updateReference()
{
    static const char* const fn[] = {"Off", "Pink", "Natural", "Master"};

    const int q = (int) params.specRefFactory->load();
    // Acts on a change of the choice, not on its value, so a captured or loaded reference is not
    // replaced on each frame by the factory setting.
    if (q != factoryIndex)
    {
        factoryIndex = q;

        if (q != 0)
            reference.applyFactory (q, fn[juce::jlimit (0, 3, q)]);
        else
            reference.clear();

        // A file still loading would otherwise arrive later and replace the curve just chosen.
        referenceLoader.cancel();
        refOffsetValid = false;
    }

    if (!reference.loaded)
    {
        // Without a reference the offset goes back to its starting state, so a later one begins at
        // its own target instead of gliding from an old value.
        refOffsetValid = false;
        refOffsetIsLoudness = false;
        refOffsetDb = 0.0f;
        return;
    }

    float target = 0.0f;
    bool isLoudness = false;

    // Loudness matching needs a usable loudness on both sides, above -100. With the signal at -14
    // and the reference at -20 the target is +6 dB.
    if (refMatch && reference.refLoudness > -100.0f)
    {
        if (const float live = liveLoudness(); live > -100.0f)
        {
            target = live - reference.refLoudness;
            isLoudness = true;
        }
    }

    // Reached when matching is off or one of the two loudnesses is missing: the offset is then
    // fitted to the shown spectrum.
    if (!isLoudness)
        target = reference.fitOffset (displayDb.data(), fftSize, numBins, displayRate, dbFloor, refOffsetDb);

    refOffsetIsLoudness = isLoudness;

    if (refOffsetValid)
    {
        // Covers 3 % of the remaining distance per frame, so half of a change is made after about
        // 23 frames. A new reference skips this and starts at its target.
        refOffsetDb += (target - refOffsetDb) * 0.03f;
    }
    else
    {
        refOffsetDb = target;
        refOffsetValid = true;
    }
}

void SpectrumComponent::referenceReplaced()
{
    // A file still being analysed was dropped before this reference came, and gives way to it.
    referenceLoader.cancel();
    // The parameter and factoryIndex go to 0 together. If only the parameter did, the next
    // updateReference() would see a new choice of Off and clear the reference that has just been
    // put in place.
    params.factoryParameter->setValueNotifyingHost (0.0f);
    factoryIndex = 0;
    refOffsetValid = false;
    refOffsetIsLoudness = false;
    repaint();
}

void SpectrumComponent::captureReference()
{
    // The smoothed spectrum is kept only while it is shown; behind the
    // spectrogram the signal's spectrum is taken as it is now.
    const float* levels = displayDb.data();
    // levels and rate are kept as a pair: both from the shown curve, or both from the fresh
    // analysis below if that succeeds.
    double rate = displayRate, analysedAt = 0.0;
    std::vector<float> current;

    if (showsSpectrogram() && analyseLatest ((int) params.channelMode->load(), analysedAt))
    {
        // Only the first numBins entries hold levels; the rest of fftData is scratch. current has
        // to outlive the capture, as levels points into it.
        current.assign (fftData.begin(), fftData.begin() + numBins);
        levels = current.data();
        rate = analysedAt;
    }

    reference.capture (levels, fftSize, numBins, rate, liveLoudness());
    referenceReplaced();
}

void SpectrumComponent::clearReference()
{
    reference.clear();
    // Also switches the factory choice to Off, so picking the same factory curve again counts as a
    // change and brings it back.
    referenceReplaced();
}

bool SpectrumComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    // One supported file among those dragged is enough to accept the drag.
    for (const auto& file : files)
        if (ReferenceCurveEngine::isSupportedFileName (file))
            return true;

    return false;
}

void SpectrumComponent::filesDropped (const juce::StringArray& files, int, int)
{
    // juce::File expects an absolute path, so anything else is turned away before one is made.
    if (files.isEmpty() || !juce::File::isAbsolutePath (files[0]))
        return;

    // Of several files the first is loaded. The reference does not change here but when onLoaded
    // is called with the analysed curve.
    referenceLoader.load (juce::File (files[0]));
}

//==============================================================================
void SpectrumComponent::mouseMove (const juce::MouseEvent& e)
{
    // Only the position is stored. The next refresh() repaints with it, so pointer moves cause no
    // repaints of their own.
    hoverX = e.position.x;
}

void SpectrumComponent::mouseExit (const juce::MouseEvent&)
{
    // Lies to the left of the curve area, which the hover tests take as not hovering.
    hoverX = -1.0f;
}

void SpectrumComponent::mouseDown (const juce::MouseEvent& e)
{
    // pianoToggle is set when the button is painted and emptied when it is not shown, so a click
    // has no effect in the spectrogram. The parameter takes normalised values, 0 for off and 1 for
    // on.
    if (pianoToggle.contains (e.position))
        params.pianoParameter->setValueNotifyingHost (params.pianoParameter->getValue() > 0.5f ? 0.0f : 1.0f);
}

juce::String SpectrumComponent::freqToNote (float f)
{
    static const char* const names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

    // Written as a negation so that NaN is turned away as well as 0 and negative values.
    if (!(f > 0.0f) || !std::isfinite (f))
        return {};

    // Far outside hearing the note number is still named, without overflow.
    const int n = (int) juce::jlimit (-100000.0, 100000.0, nearestNote (f));
    // The remainder of a negative number is negative in C++, hence the added 12: note -1 becomes
    // pitch class 11.
    const int pitchClass = ((n % 12) + 12) % 12;
    // Taking the pitch class off first makes the division exact for negative notes too. 440 Hz is
    // note 69, class 9 and octave 4, so A4; 27.5 Hz is note 21 and gives A0.
    const int octave = (n - pitchClass) / 12 - 1;

    return juce::String (names[pitchClass]) + juce::String (octave);
}

//==============================================================================
void smoothColumn (std::vector<float>& column, int radius)
{
    // Scratch space kept between calls: once the widest column has been seen, smoothing allocates nothing.
    thread_local std::vector<double> weights, levels, counts, sums;
    thread_local std::vector<int> counted; // of the entries before each that count

    const size_t size = column.size(), taps = (size_t) (2 * radius + 1);
    const double sigma = 0.6 * radius;
    // The added 1 keeps the divisor above 0 for a radius of 0. With a radius of 3, sigma is 1.8
    // and spread 7.48, so a direct neighbour weighs about 0.87 and an entry at the edge about
    // 0.30.
    const double spread = 2.0 * sigma * sigma + 1.0;

    weights.resize (taps);
    for (int k = -radius; k <= radius; ++k)
        weights[(size_t) (k + radius)] = std::exp (-(double) (k * k) / spread);

    // The entries that count, and nothing past the ends; each tap is then one pass over the column, and every
    // entry adds up its taps in the same order as when each is taken alone (adding a nothing leaves a sum as
    // it is).
    levels.assign (size + taps - 1, 0.0);
    // Both arrays have radius entries of padding at either end. Entry i sits at i + radius, so
    // index i + k is the entry k - radius away from it, and no tap needs a bounds check.
    counts.assign (size + taps - 1, 0.0);
    for (size_t i = 0; i < size; ++i)
    {
        if (column[i] >= columnThreshold)
        {
            // Empty entries stay 0 in both arrays, so they add neither level nor weight. Averaging
            // in their marker value would pull the columns next to a gap far down.
            levels[i + (size_t) radius] = column[i];
            counts[i + (size_t) radius] = 1.0;
        }
    }

    sums.assign (size, 0.0);
    for (size_t k = 0; k < taps; ++k)
    {
        const double w = weights[k];
        const double* level = levels.data() + k;
        for (size_t i = 0; i < size; ++i)
            sums[i] += w * level[i];
    }

    // An entry's weights that count add up to the sum of them all where every tap counts, as along most of a
    // column; elsewhere they are added up for the entry alone, in the same order.
    double allWeights = 0.0;
    for (size_t k = 0; k < taps; ++k)
        allWeights += weights[k];

    counted.assign (size + taps, 0);
    // A running count: counted[i + taps] - counted[i] is the number of non-empty entries under the
    // taps of entry i, found without going through them.
    for (size_t i = 0; i < size + taps - 1; ++i)
        counted[i + 1] = counted[i] + (counts[i] > 0.0 ? 1 : 0);

    for (size_t i = 0; i < size; ++i)
    {
        // An empty entry stays empty. Any other counts itself, with a weight of 1, so total cannot
        // be 0 in the division below.
        if (column[i] < columnThreshold)
            continue;

        double total = 0.0;
        if (counted[i + taps] - counted[i] == (int) taps)
            total = allWeights;
        else
            for (size_t k = 0; k < taps; ++k)
                total += weights[k] * counts[i + k];

        // Dividing by the weights that counted keeps a level line level up to the ends and beside
        // gaps.
        column[i] = (float) (sums[i] / total);
    }
}

void smoothColumnAbovePeaks (std::vector<float>& column, int radius)
{
    // radius must be at least 1, as the drops are divided by its square; buildColumn() passes 3 or
    // more. With a radius of 3 the drops are 0.33, 1.33 and 3 dB at distances 1, 2 and 3.
    constexpr float drop = 3.0f; // dB at the edge of the radius

    thread_local std::vector<float> peaks, drops, raised;

    const size_t size = column.size(), taps = (size_t) (2 * radius + 1);
    drops.resize (taps);
    for (int k = -radius; k <= radius; ++k)
        drops[(size_t) (k + radius)] = drop * (float) (k * k) / (float) (radius * radius);

    // Each entry first rises to its neighbours less a drop growing with the
    // square of their distance, so that the smoothing softens a narrow peak
    // into a hump instead of averaging it into its surroundings. Past the
    // ends lies nothing to rise to; each tap is one pass over the column.
    peaks.assign (size + taps - 1, -std::numeric_limits<float>::infinity());
    // peaks keeps the original levels, offset by radius, while raised takes the results. Raising
    // in place would let a lifted entry lift its neighbours in turn and spread a peak past the
    // radius.
    std::copy (column.begin(), column.end(), peaks.begin() + radius);
    raised.assign (column.begin(), column.end());

    for (size_t k = 0; k < taps; ++k)
    {
        const float lower = drops[k];
        const float* peak = peaks.data() + k;
        // A lone peak of -20 dB among levels of -60, with a radius of 3, lifts its neighbours to
        // -20.33, -21.33 and -23 dB.
        for (size_t i = 0; i < size; ++i)
            raised[i] = std::max (raised[i], peak[i] - lower);
    }

    // Empty entries keep their marker although raised has a level for them, so that the smoothing
    // skips them and the line bridges them.
    for (size_t i = 0; i < size; ++i)
        if (!(column[i] < columnThreshold))
            column[i] = raised[i];

    smoothColumn (column, radius);

    // Averaging can still pull a peak below its measured level. This puts it back, so the curve
    // does not run under the strongest bin of a column.
    for (size_t i = 0; i < size; ++i)
        column[i] = std::max (column[i], peaks[i + (size_t) radius]);
}

//==============================================================================
SpectrumComponent::TextStyles::TextStyles() :
    grid (Fonts::sans (12.5f)),
    label (Fonts::sans (11.0f)),
    labelBold (Fonts::sans (11.0f, true)),
    key (Fonts::sans (8.5f, true)),
    tag (Fonts::sans (10.0f, true)),
    readout (Fonts::sans (15.0f))
{
}

void SpectrumComponent::updateBinTables()
{
    const double rate = displayRate;
    // The length stands for the FFT size here, so a change of either size or rate makes the tables
    // again.
    if (binOctaves.size() == (size_t) numBins && binTableRate == rate)
        return;

    binTableRate = rate;
    binLogHz.resize ((size_t) numBins);
    binOctaves.resize ((size_t) numBins);

    // Starts at 1 because bin 0 is 0 Hz, which has no logarithm; its entries keep the value that
    // resize() gave them.
    for (int j = 1; j < numBins; ++j)
    {
        const float f = (float) (j * rate / fftSize);
        binLogHz[(size_t) j] = std::log (f);
        binOctaves[(size_t) j] = std::log2 (f / 1000.0f);
    }
}

void SpectrumComponent::updateColumnTables (const SpectrumGeometry& g)
{
    const double rate = displayRate;
    // The difference curve reads displayDb through these bins, so size and rate belong to the key
    // beside the geometry.
    const ColumnTables::Key key {g.areaX, g.areaW, g.minHz, g.maxHz, (double) fftSize, rate};
    if (key == columnTables.key)
        return;

    columnTables.key = key;
    const int cols = std::max (1, (int) g.areaW);
    columnTables.octaves.resize ((size_t) cols);
    columnTables.refPosition.resize ((size_t) cols);
    columnTables.bin.resize ((size_t) cols);

    for (int j = 0; j < cols; ++j)
    {
        // One frequency per whole point of width, the same spacing as the columns of the curve.
        // What drawReference() needs at it is worked out here so that no logarithm is taken while
        // drawing.
        const float f = g.freqAt (g.areaX + (float) j);
        columnTables.octaves[(size_t) j] = std::log2 (f / 1000.0f);
        columnTables.refPosition[(size_t) j] = ReferenceCurveEngine::positionOf (f);
        columnTables.bin[(size_t) j] = SpectralFrame::binOf (f, fftSize, numBins, rate);
    }
}

void SpectrumComponent::updateBinColumns (const SpectrumGeometry& g)
{
    // Reads binLogHz and binTableRate, so updateBinTables() has to run first.
    const BinColumns::Key key {g.areaW, g.minHz, g.maxHz, (double) fftSize, binTableRate};
    if (key == binColumns.key)
        return;

    binColumns.key = key;
    binColumns.runs.clear();

    const int cols = std::max (1, (int) g.areaW);
    const double binsPerHz = fftSize / binTableRate;
    const float lnMin = std::log (g.minHz), lnSpan = std::log (g.maxHz / g.minHz);
    // Rounded outwards by up to a bin on either side; the exact test against the band in the loop
    // then drops those outside. Bin 0 is left out.
    const int first = std::max (1, (int) std::floor (g.minHz * binsPerHz));
    const int last = std::min (numBins - 1, (int) std::ceil (g.maxHz * binsPerHz));

    for (int j = first; j <= last; ++j)
    {
        const float f = (float) (j * binTableRate / fftSize);
        if (f < g.minHz || f > g.maxHz)
            continue;

        // Neighbouring bins in one column make one run.
        const float t = juce::jlimit (0.0f, 1.0f, (binLogHz[(size_t) j] - lnMin) / lnSpan);
        // With 8192 points at 48 kHz, a band of 20 to 20000 Hz and 800 columns, bins 4 and 5 fall
        // in columns 18 and 44 with nothing between them, while near the top one column takes
        // about 30 bins.
        const int c = juce::jlimit (0, cols - 1, (int) (t * g.areaW));
        auto& runs = binColumns.runs;
        if (!runs.empty() && runs.back().column == c && runs.back().end == j)
            ++runs.back().end;
        else
            runs.push_back ({c, j, j + 1});
    }
}

juce::Range<int> SpectrumComponent::BinColumns::binsOf (int pixel) const noexcept
{
    // The bins of the band go to the columns in order, so each column holds one run.
    const auto run = std::lower_bound (runs.begin(), runs.end(), pixel, [] (const Run& r, int c)
                                       { return r.column < c; });
    return run != runs.end() && run->column == pixel ? juce::Range<int> (run->first, run->end) : juce::Range<int>();
}

void SpectrumComponent::buildColumn (const std::vector<float>& db, const SpectrumGeometry& g, std::vector<float>& out)
{
    // The order matters: the runs are worked out from the bin tables.
    updateBinTables();
    updateBinColumns (g);

    const int cols = std::max (1, (int) g.areaW);
    out.assign ((size_t) cols, emptyColumn);

    for (const auto& run : binColumns.runs)
    {
        float peak = out[(size_t) run.column];
        // The tilt is added before the comparison, as it can change which of a column's bins is
        // the strongest. The strongest is kept rather than the mean so that a thin tone does not
        // shrink where many bins share a column.
        for (int j = run.first; j < run.end; ++j)
            peak = std::max (peak, db[(size_t) j] + tilt * binOctaves[(size_t) j]);
        out[(size_t) run.column] = peak;
    }

    // The radius grows with the width: 800 columns give 400 / 55, which is 7, and views below 440
    // columns use the minimum of 3.
    smoothColumnAbovePeaks (out, std::max (3, (cols / 2) / 55));
}

//==============================================================================
void SpectrumComponent::paint (juce::Graphics& g)
{
    const auto geometry = SpectrumGeometry::make ((float) getWidth(), (float) getHeight(), minHz, maxHz, dbFloor);

    if (showsSpectrogram())
    {
        // The button is not drawn in this view, so its click area is removed.
        pianoToggle = {};
        paintSpectrogram (g, geometry);
        return;
    }

    // The plot is drawn a pixel column at a time over a kept picture of the panel and grids; the rest of the
    // panel is copied from its own picture.
    const auto plot = plotArea (geometry);
    const auto drawBackground = [this, &geometry] (juce::Graphics& layer)
    {
        Theme::drawPanel (layer, getLocalBounds().toFloat(), "Spectrum");
        drawGrid (layer, geometry);
    };

    // The panel and the grids change only with the size, the theme, the band and the range.
    const LayerCache::Key key {0.0, (double) Theme::generation, minHz, maxHz, dbFloor, pianoDisabled ? 1.0 : 0.0};
    {
        juce::Graphics::ScopedSaveState state (g);
        // The canvas supplies the plot from a picture under the same key, so drawing the panel
        // there as well would be wasted.
        g.excludeClipRegion (plot);
        background.paint (g, getWidth(), getHeight(), key, drawBackground);
    }

    if (canvas.begin (g, plot, key, drawBackground))
    {
        const bool flat = isOn (params.staticColor) || !isOn (params.specFreqColor);
        const int bands = (int) params.specBands->load();

        // Later steps lie over earlier ones: the curve or bars first, then the history, the piano
        // keys and the reference on top.
        if (bands < 1)
            drawCurve (geometry, flat);
        else
            drawBars (geometry, bands, flat);

        if (historyOn)
            drawHistory (geometry);

        if (pianoShown)
            drawPianoStrip (geometry);

        if (reference.loaded)
            drawReference (geometry);

        canvas.end (g);
    }

    // What follows the pointer is drawn straight onto the graphics after the canvas has been put
    // there, and so lies above the plot.
    const bool hovering = hoverX >= geometry.areaX && hoverX <= geometry.areaX + geometry.areaW;

    if (pianoShown && hovering)
        drawHoveredKey (g, geometry);

    if (reference.loaded)
        drawReferenceLabel (g, geometry);

    if (hovering)
        drawHoverReadout (g, geometry);

    drawPianoToggle (g);
}

void SpectrumComponent::paintSpectrogram (juce::Graphics& g, const SpectrumGeometry& geometry)
{
    const auto picture = spectrogramArea (geometry);
    const bool hasPicture = sgImageW > 0 && sgImage.isValid() && !picture.isEmpty();

    // A picture kept from another size, frozen while the view was resized, is stretched over the plot so that
    // its rows stay at their frequencies; the first frame after the freeze makes it again at the plot's size.
    const bool stretched = hasPicture && (picture.getWidth() != sgImageW || picture.getHeight() != sgImageH);
    // The stretched copy is given up as soon as the picture fits again, so its memory is held only
    // while needed.
    if (!stretched)
        sgStretched = {};

    {
        // The opaque picture hides the panel behind it: copy the panel around it only.
        juce::Graphics::ScopedSaveState state (g);
        if (hasPicture)
            g.excludeClipRegion (picture);

        // The key starts with 1 where the spectrum view's starts with 0: both views share this
        // cache, and without the difference one could be shown the other's panel.
        background.paint (g, getWidth(), getHeight(), {1.0, (double) Theme::generation},
                          [this] (juce::Graphics& layer)
                          { Theme::drawPanel (layer, getLocalBounds().toFloat(), "Spectrogram"); });
    }

    // On a display with more device pixels than points the picture is copied from a version at that scale.
    const float scale = hasPicture ? LayerCache::wholePixelScale (g).value_or (1.0f) : 1.0f;

    if (stretched)
    {
        updateStretchedSpectrogram (picture, scale);
        // The stretched picture is already in device pixels; scaling by 1 / scale places it back
        // in points.
        FastPaint::drawOpaqueImage (g, sgStretched, juce::AffineTransform::scale (1.0f / scale).translated (picture.getPosition().toFloat()));
    }
    else if (hasPicture)
    {
        if (scale != 1.0f)
            updateEnlargedSpectrogram (scale);

        const auto& shown = scale != 1.0f ? sgEnlarged : sgImage;
        const auto drawColumns = [&] (int x, int first, int count)
        {
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (x, picture.getY(), count, sgImageH);
            // The image is shifted so that its column first lands at x, and the clip hides the
            // columns outside the piece.
            FastPaint::drawOpaqueImage (g, shown, juce::AffineTransform::translation ((float) -first * scale, 0.0f).scaled (1.0f / scale).translated ((float) x, (float) picture.getY()));
        };

        // With sgColumn at 100 of 784, columns 100 to 783 are drawn first at the left, 684 wide,
        // then columns 0 to 99 to the right of them. At sgColumn = 0 the first piece is the whole
        // picture.
        const int older = sgImageW - sgColumn;
        drawColumns (picture.getX(), sgColumn, older);

        if (sgColumn > 0)
            drawColumns (picture.getX() + older, 0, sgColumn);
    }

    updateSpectrogramScale (geometry);

    if (geometry.plotW > 0.0f)
    {
        g.setColour (Theme::gridBright.withAlpha ((juce::uint8) 0x66));
        for (const float y : sgScaleLines.lines)
            g.drawHorizontalLine (juce::roundToInt (y), SpectrumGeometry::plotX, SpectrumGeometry::plotX + geometry.plotW);
    }

    g.setColour (Theme::text);
    g.setFont (text.label);
    for (const auto& label : sgScaleLines.labels)
        g.drawText (label.text, label.area, label.justification, false);
}

void SpectrumComponent::updateSpectrogramScale (const SpectrumGeometry& geometry)
{
    // The size, the band and the scale decide where lines and labels go; the colours are applied
    // while painting and need no place in the key.
    const SpectrogramScale::Key key {(double) getWidth(), (double) getHeight(), minHz, maxHz, (double) sgScale};
    if (key == sgScaleLines.key)
        return;

    static constexpr int labelFreqs[] = {50, 100, 200, 500, 1000, 2000, 5000, 10000};
    static const juce::String labels[] = {"50", "100", "200", "500", "1k", "2k", "5k", "10k"};
    const bool dense = SpectrumLayout::useDenseGrid (minHz, maxHz);

    sgScaleLines.key = key;
    sgScaleLines.lines.clear();
    sgScaleLines.labels.clear();

    // Every line is drawn; a label that would overlap one below it is left out.
    LabelPlacer placer;
    const auto bounds = getLocalBounds().toFloat();

    for (size_t i = 0; i < std::size (labelFreqs); ++i)
    {
        const int f = labelFreqs[i];
        if (!dense && f != 100 && f != 1000 && f != 10000)
            continue;

        // A line up to 2 % outside the band is still shown, and the clamp below puts it on the
        // edge. With minHz at 101, the 100 Hz line passes, as the limit is then 98.98.
        if ((float) f < minHz * 0.98f || (float) f > maxHz * 1.02f)
            continue;

        const float t = juce::jlimit (0.0f, 1.0f, SpectrogramEngine::scalePosition (sgScale, (float) f, minHz, maxHz));
        const float y = geometry.bottom - t * geometry.plotH;
        sgScaleLines.lines.push_back (y);

        if (const auto label = placer.place ({labels[i], {11.0f, y - 13.0f, 36.0f, 13.0f}, juce::Justification::topLeft}, text.label, bounds))
            sgScaleLines.labels.push_back (*label);
    }
}

juce::Rectangle<int> SpectrumComponent::spectrogramArea (const SpectrumGeometry& geometry)
{
    return {(int) SpectrumGeometry::plotX, (int) SpectrumGeometry::plotY, (int) geometry.plotW, (int) geometry.plotH};
}

void SpectrumComponent::updateStretchedSpectrogram (juce::Rectangle<int> plot, float scale)
{
    const int w = juce::roundToInt ((float) plot.getWidth() * scale), h = juce::roundToInt ((float) plot.getHeight() * scale);
    // The column is compared as well as the image, since writing a column leaves the image itself
    // the same object.
    if (sgStretched.getWidth() == w && sgStretched.getHeight() == h && sgStretchedSource == sgImage && sgStretchedColumn == sgColumn)
        return;

    // The columns in time order, oldest at the left, as the picture is shown at its own size.
    juce::Image ordered (juce::Image::RGB, sgImageW, sgImageH, false, juce::SoftwareImageType());
    {
        juce::Graphics g (ordered);
        const int older = sgImageW - sgColumn;
        g.drawImageAt (sgImage.getClippedImage ({sgColumn, 0, older, sgImageH}), 0, 0);
        if (sgColumn > 0)
            g.drawImageAt (sgImage.getClippedImage ({0, 0, sgColumn, sgImageH}), older, 0);
    }

    sgStretched = juce::Image (juce::Image::RGB, w, h, false, juce::SoftwareImageType());
    juce::Graphics g (sgStretched);
    // The image was created without being cleared, and smoothing can leave its outer pixels only
    // partly covered.
    g.fillAll (Theme::background);
    g.drawImageTransformed (ordered, juce::AffineTransform::scale ((float) w / (float) sgImageW, (float) h / (float) sgImageH));

    sgStretchedSource = sgImage;
    sgStretchedColumn = sgColumn;
}

void SpectrumComponent::updateEnlargedSpectrogram (float scale)
{
    const int w = juce::roundToInt ((float) sgImageW * scale), h = juce::roundToInt ((float) sgImageH * scale);
    const auto redraw = [this, scale] (int first, int last) // columns first ... last of the picture
    {
        juce::Graphics enlarged (sgEnlarged);
        // The clip is rounded out to whole device pixels so that a fractional scale leaves no part
        // of a column undrawn. The whole picture is then drawn through it, which keeps the
        // smoothing at the clip's edges the same as in a full redraw.
        enlarged.reduceClipRegion (juce::Rectangle<float> ((float) first * scale, 0.0f, (float) (last - first + 1) * scale, (float) sgEnlarged.getHeight()).getSmallestIntegerContainer());
        enlarged.drawImageTransformed (sgImage, juce::AffineTransform::scale (scale));
    };

    if (sgEnlarged.getWidth() != w || sgEnlarged.getHeight() != h || sgEnlargedSource != sgImage || sgEnlargedScale != scale)
    {
        sgEnlarged = juce::Image (juce::Image::RGB, w, h, true, juce::SoftwareImageType());
        sgEnlargedSource = sgImage;
        sgEnlargedScale = scale;
        redraw (0, sgImageW - 1);
    }
    else if (sgEnlargedColumn != sgColumn)
    {
        // The columns written since, with a neighbour either side, whose smoothing they change.
        const int first = sgEnlargedColumn - 1, last = sgColumn >= sgEnlargedColumn ? sgColumn : sgColumn + sgImageW;
        // With so many columns changed the ranges would overlap, so one full redraw replaces them.
        if (last - first + 1 >= sgImageW)
        {
            redraw (0, sgImageW - 1);
        }
        else
        {
            // The part inside the picture comes first, then what passed either end. In the example
            // above this draws 781 to 783, and the last call draws 0 and 1.
            redraw (std::max (0, first), std::min (sgImageW - 1, last));
            if (first < 0)
                redraw (sgImageW - 1, sgImageW - 1);
            if (last >= sgImageW)
                redraw (0, last - sgImageW);
        }
    }

    sgEnlargedColumn = sgColumn;
}

void SpectrumComponent::drawGrid (juce::Graphics& g, const SpectrumGeometry& geo)
{
    static constexpr float freqsFull[] = {20, 30, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000};
    static constexpr float freqsDense[] = {20, 30, 40, 50, 60, 80, 100, 150, 200, 250, 300, 400, 500,
                                           700, 1000, 1500, 2000, 2500, 3000, 4000, 5000, 7000, 10000, 15000, 20000};

    g.setFont (text.grid);

    // Every line is drawn. A label that would be cut off at the view's edge is moved just inside it, a frequency
    // label also just right of the piano toggle; one that would overlap another or the toggle is left out.
    LabelPlacer labels;
    const float w = (float) getWidth(), h = (float) getHeight();
    // Reserved before any label is placed, so that the button has priority over them.
    if (!pianoDisabled)
        labels.reserve (SpectrumLayout::pianoToggleBounds (h));

    const auto drawLabel = [&] (const LabelPlacer::Label& label, juce::Rectangle<float> bounds)
    {
        // Placing has a memory: a label takes its room from those after it. The frequencies
        // therefore win over the levels, and lower frequencies over higher ones.
        if (const auto placed = labels.place (label, text.grid, bounds))
        {
            g.setColour (Theme::textDim);
            g.drawText (placed->text, placed->area, placed->justification, false);
        }
    };

    const bool dense = SpectrumLayout::useDenseGrid (minHz, maxHz);
    const float* freqs = dense ? freqsDense : freqsFull;
    const int count = dense ? (int) std::size (freqsDense) : (int) std::size (freqsFull);
    const auto frequencyBounds = SpectrumLayout::frequencyLabelBounds (w, h, !pianoDisabled);

    for (int i = 0; i < count; ++i)
    {
        const float f = freqs[i];
        // The 2 % of tolerance keeps the lines at the band's limits, such as 20 and 20000 Hz, even
        // if minHz or maxHz is slightly off them.
        if (f < minHz * 0.98f || f > maxHz * 1.02f)
            continue;

        const float x = geo.xOf (f);

        if (geo.plotH > 0.0f)
        {
            const bool major = f == 100.0f || f == 1000.0f || f == 10000.0f;
            g.setColour (major ? Theme::gridBright : Theme::grid);
            g.drawVerticalLine (juce::roundToInt (x), SpectrumGeometry::plotY, geo.bottom);
        }

        drawLabel ({SpectrumLayout::frequencyLabel (f), {x - 18.0f, geo.bottom + 1.0f, 36.0f, 12.0f}, juce::Justification::centred},
                   frequencyBounds);
    }

    // The floor is 6 dB minus the range, so a range under 6 dB puts it above 0 and no level of the
    // grid is in view.
    if (dbFloor > 0.0f)
        return;

    const int step = SpectrumLayout::levelGridStep (dbFloor);
    const auto levelBounds = SpectrumLayout::labelBounds (w, h);

    // Counts down from 0, so 0 dB has a line whatever the step is. The 6 dB above it get none.
    for (int level = 0; (float) level >= dbFloor; level -= step)
    {
        const float y = geo.yOf ((float) level);

        if (geo.areaW > 0.0f)
        {
            g.setColour (Theme::grid);
            g.drawHorizontalLine (juce::roundToInt (y), geo.areaX, geo.areaX + geo.areaW);
        }

        drawLabel ({juce::String (level), {geo.areaX - 34.0f, y - 7.0f, 30.0f, 14.0f}, juce::Justification::centredRight}, levelBounds);
    }
}

void SpectrumComponent::drawCurve (const SpectrumGeometry& geo, bool flat)
{
    // Does nothing if the repaint of this frame already built the lines for the same geometry.
    updateLines (geo);

    // The colours change only with the look, the colour and the area.
    if (canvas.needsFill ({flat ? 1.0 : 2.0, (double) Theme::rampStyle, (double) Theme::flatColour.getARGB(), geo.areaX, geo.areaW, geo.bottom}))
    {
        // The first value of the key tells the fills apart, 1 for flat, 2 for coloured and 3 for
        // bars, so that changing between them makes the canvas take a new fill.
        const int n = canvas.getNumColumns();
        const auto fill = frequencyGradient (geo, 0x40), strokeColours = frequencyGradient (geo, 0xff);
        const juce::ColourGradient flatFill (Theme::flatColour.withAlpha ((juce::uint8) 0x59), 0.0f, SpectrumGeometry::plotY,
                                             Theme::flatColour.withAlpha ((juce::uint8) 0x05), 0.0f, geo.bottom, false);

        // The fill lies inside the curve area, coloured by column or, when flat, by row.
        const int rows = canvas.getNumRows();
        // A flat fill fades from top to bottom and needs one colour per row; a coloured one
        // changes from left to right and needs one per column. The lambda below picks the index to
        // match.
        std::vector<juce::PixelARGB> fillColours ((size_t) (flat ? rows : n));
        std::vector<char> columnInside ((size_t) n), rowInside ((size_t) rows);
        columnColours.resize ((size_t) n);

        for (int c = 0; c < n; ++c)
        {
            const float x = canvas.columnLeft (c);
            // Taken at the middle of the device column, as a share of the area's width.
            const float u = (x + 0.5f / canvas.getScale() - geo.areaX) / geo.areaW;
            columnInside[(size_t) c] = x >= geo.areaX && x < geo.areaX + geo.areaW;
            columnColours[(size_t) c] = pixel (flat ? Theme::flatColour.withAlpha ((juce::uint8) 0xff) : strokeColours.getColourAtPosition (u));
            if (!flat)
                fillColours[(size_t) c] = pixel (fill.getColourAtPosition (u));
        }

        for (int r = 0; r < rows; ++r)
        {
            const float y = canvas.rowTop (r);
            rowInside[(size_t) r] = y >= SpectrumGeometry::plotY && y < geo.bottom;
            if (flat)
                fillColours[(size_t) r] = pixel (flatFill.getColourAtPosition ((y + 0.5f / canvas.getScale() - SpectrumGeometry::plotY) / geo.plotH));
        }

        canvas.makeFill ([&] (int c, int r)
                         { return columnInside[(size_t) c] && rowInside[(size_t) r] ? fillColours[(size_t) (flat ? r : c)] : juce::PixelARGB(); });
    }

    if (!curveLine.isEmpty())
    {
        // The fill reaches down to the bottom corners of the curve area.
        fillLine.clear();
        fillLine.add (geo.areaX, geo.bottom);
        fillLine.add (curveLine);
        fillLine.add (geo.areaX + geo.areaW, geo.bottom);

        // point is passed on from one column to the next, and the columns are gone through from
        // left to right.
        size_t point = 0;
        for (int c = 0; c < canvas.getNumColumns(); ++c)
        {
            const float x = canvas.columnLeft (c) + 0.5f / canvas.getScale();
            if (x >= geo.areaX && x <= geo.areaX + geo.areaW)
                canvas.setFillTop (c, fillLine.yAt (x, point));
        }
    }

    // The fill goes down before the stroke, so that the line keeps its full colour over it.
    canvas.composeFill();
    canvas.stroke (curveLine, 1.8f, ColumnCanvas::Joints::rounded, columnColours);
}

void SpectrumComponent::drawBars (const SpectrumGeometry& geo, int count, bool flat)
{
    // Sets binTableRate, which the bar slots are worked out from, and binOctaves, used for the
    // peaks.
    updateBinTables();
    const int n = std::min (count, 1024);
    const int columns = canvas.getNumColumns();

    // Which bar each pixel column shows, and how much of the column it covers, change only with the bars and the area.
    if (canvas.needsFill ({3.0, (double) n, (double) Theme::rampStyle, (double) Theme::flatColour.getARGB(), geo.areaX, geo.areaW, geo.bottom}))
    {
        // A column is filled by the bar covering most of it; a narrow bar's neighbour sharing the column
        // is blended over it by its own share, as edges drawn one after another are.
        barOfColumn.assign ((size_t) columns, -1);
        sharingBar.assign ((size_t) columns, -1);
        std::vector<float> owned ((size_t) columns, 0.0f), shared ((size_t) columns, 0.0f);

        for (int i = 0; i < n; ++i)
        {
            const auto slot = SpectrumLayout::barSlot (geo, i, n, fftSize, numBins, binTableRate);
            const auto rect = SpectrumLayout::barRect (slot.x0, slot.x1, 0.0f, 1.0f);

            // Starts one column early in case rounding put the bar's edge a column too far to the
            // right, and ends at the first column beginning past the bar. Columns without overlap
            // are skipped below.
            for (int c = std::max (0, (int) canvas.devicePosition (rect.getX(), 0.0f).x - 1); c < columns && canvas.columnLeft (c) < rect.getRight(); ++c)
            {
                const float left = canvas.columnLeft (c), right = left + 1.0f / canvas.getScale();
                // The covered share of one device column. At a scale of 2 a column runs from 10.0
                // to 10.5; a bar ending at 10.2 covers 0.4 of it.
                const float overlap = std::min (1.0f, (std::min (right, rect.getRight()) - std::max (left, rect.getX())) * canvas.getScale());
                auto& owner = barOfColumn[(size_t) c];
                if (overlap <= 0.0f)
                    continue;

                if (overlap > owned[(size_t) c])
                {
                    // The bar that had the column becomes the sharing one. If bar 3 covers 0.4 and
                    // bar 4 then covers 0.6, bar 4 takes the column and bar 3 is kept with its
                    // 0.4.
                    std::swap (owner, sharingBar[(size_t) c]);
                    shared[(size_t) c] = owned[(size_t) c];
                    owner = i;
                    owned[(size_t) c] = overlap;
                }
                else if (overlap > shared[(size_t) c])
                {
                    sharingBar[(size_t) c] = i;
                    shared[(size_t) c] = overlap;
                }
            }
        }

        // The share scales the opacity of 0xe6 / 255, about 0.9: a bar covering 0.4 of a column is
        // drawn there at about 0.36.
        const auto barColour = [flat, n] (int bar, float share)
        { return pixel ((flat ? Theme::flatColour : rampColour (((float) bar + 0.5f) / (float) n, 0xff)).withAlpha ((float) 0xe6 / 255.0f * share)); };

        std::vector<juce::PixelARGB> colours ((size_t) columns);
        sharingColours.resize ((size_t) columns);
        for (int c = 0; c < columns; ++c)
        {
            if (barOfColumn[(size_t) c] >= 0)
                colours[(size_t) c] = barColour (barOfColumn[(size_t) c], owned[(size_t) c]);
            if (sharingBar[(size_t) c] >= 0)
                sharingColours[(size_t) c] = barColour (sharingBar[(size_t) c], shared[(size_t) c]);
        }

        canvas.makeFill ([&] (int c, int r)
                         {
                             const float y = canvas.rowTop (r);
                             return y >= SpectrumGeometry::plotY && y < geo.bottom ? colours[(size_t) c] : juce::PixelARGB(); });
    }

    barPeaks.resize ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const auto slot = SpectrumLayout::barSlot (geo, i, n, fftSize, numBins, binTableRate);

        float peak = emptyColumn;
        // Both ends of a slot are included, unlike the runs of binColumns, whose end is one past
        // the last bin.
        for (int j = slot.lo; j <= slot.hi; ++j)
            peak = std::max (peak, displayDb[(size_t) j] + tilt * binOctaves[(size_t) j]);

        barPeaks[(size_t) i] = peak;
    }

    for (int c = 0; c < columns; ++c)
    {
        // The assignment of columns to bars is kept from the frame that made the fill. Only the
        // heights are new on each frame.
        const int bar = barOfColumn[(size_t) c];
        if (bar >= 0 && barPeaks[(size_t) bar] >= columnThreshold)
            canvas.setFillTop (c, geo.yOf (barPeaks[(size_t) bar]));
    }

    canvas.composeFill();

    for (int c = 0; c < columns; ++c)
    {
        const int bar = sharingBar[(size_t) c];
        // Done after composeFill(), since a sharing bar is blended over the fill. It has its own
        // height, which may differ from that of the bar owning the column.
        if (bar >= 0 && barPeaks[(size_t) bar] >= columnThreshold)
            canvas.fillSpan (c, geo.yOf (barPeaks[(size_t) bar]), geo.bottom, sharingColours[(size_t) c]);
    }
}

void SpectrumComponent::drawHistory (const SpectrumGeometry& geo)
{
    // drawBars() does not use the lines, so with bars this call makes sure that historyLine is
    // there.
    updateLines (geo);
    canvas.stroke (historyLine, 1.3f, ColumnCanvas::Joints::rounded, pixel (Theme::text.withAlpha ((juce::uint8) 0x80)));
}

void SpectrumComponent::drawPianoStrip (const SpectrumGeometry& geo)
{
    static constexpr float stripH = 17.0f;
    const float s = geo.bottom - stripH;
    // One past the last column, which is the right edge of the canvas in points.
    const float right = canvas.columnLeft (canvas.getNumColumns());

    // The keys change only with the band, the area, the scale and the palette.
    const ColumnCanvas::Key key {(double) Theme::generation, minHz, maxHz, geo.areaX, geo.areaW, geo.bottom, canvas.getScale()};
    if (key != pianoKey)
    {
        pianoKey = key;
        const float scale = canvas.getScale();
        pianoPicture = juce::Image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt ((right - geo.areaX) * scale)), juce::roundToInt (stripH * scale), true,
                                    juce::SoftwareImageType());

        juce::Graphics layer (pianoPicture);
        // Moves the strip's top left corner to the origin and then scales to device pixels, so
        // drawPianoKeys() can work in the view's own coordinates.
        layer.addTransform (juce::AffineTransform::translation (-geo.areaX, -s).scaled (scale));
        drawPianoKeys (layer, geo);
    }

    canvas.blendPicture (pianoPicture, canvas.devicePosition (geo.areaX, s));
}

void SpectrumComponent::drawPianoKeys (juce::Graphics& g, const SpectrumGeometry& geo)
{
    static constexpr float stripH = 17.0f, blackH = 10.54f;
    static const juce::String octaveNames[] = {"C0", "C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8", "C9", "C10"};
    const float s = geo.bottom - stripH;

    g.setColour (juce::Colour (0xf0c2c6cf));
    g.fillRect (juce::Rectangle<float> (geo.areaX, s, geo.areaW, stripH));
    g.setColour (Theme::panelEdge);
    g.drawHorizontalLine ((int) s, geo.areaX, geo.areaX + geo.areaW);

    g.setFont (text.key);

    // Notes 12 to 132 are C0 to C10. These limits keep the index k / 12 - 1 within the eleven
    // octave names: note 60 gives 4, C4.
    for (int k = 12; k <= 132; ++k)
    {
        const float fk = noteFrequency (k);
        if (fk < minHz || fk > maxHz)
            continue;

        const auto [xl, kw] = keyEdges (geo, fk);
        const int pitchClass = k % 12;

        if (isBlackKey (pitchClass))
        {
            // Black keys are drawn as shorter blocks over the pale strip. White keys are the strip
            // itself, parted by a line at their left edge.
            g.setColour (juce::Colour (0xf20e1015));
            g.fillRect (juce::Rectangle<float> (xl, s, kw, blackH));
            continue;
        }

        g.setColour (juce::Colour (0x99868a94));
        g.drawVerticalLine ((int) xl, s, s + stripH);

        // A key of 9 points or less has no room for its name.
        if (pitchClass == 0 && kw > 9.0f)
        {
            g.setColour (juce::Colour (0xff23262d));
            g.drawText (octaveNames[k / 12 - 1], juce::Rectangle<float> (xl + 1.0f, geo.bottom - 9.0f, kw + 14.0f, 9.0f),
                        juce::Justification::centredLeft, false);
        }
    }
}

void SpectrumComponent::drawHoveredKey (juce::Graphics& g, const SpectrumGeometry& geo)
{
    static constexpr float stripH = 17.0f, blackH = 10.54f;
    const float s = geo.bottom - stripH;

    const float f = geo.freqAt (hoverX);
    const int note = (int) nearestNote (f);
    const float fn = noteFrequency (note);

    // Near the edge of the band the nearest note may lie outside it while the pointer is still
    // inside. The strip shows no such key, so none is highlighted.
    if (fn < minHz || fn > maxHz)
        return;

    const auto [xl, kw] = keyEdges (geo, fn);
    g.setColour (Theme::accent.withAlpha ((juce::uint8) 0xd9));
    g.fillRect (juce::Rectangle<float> (xl, s, kw, isBlackKey (((note % 12) + 12) % 12) ? blackH : stripH));

    const juce::Rectangle<float> tag (SpectrumLayout::followBoxX (hoverX, -18.0f, 36.0f, geo.areaX, geo.areaW), s - 17.0f, 36.0f, 15.0f);
    fillRounded (g, tag, Theme::panel.withAlpha ((juce::uint8) 0xf2));
    keyText.draw (g, freqToNote (f), text.tag, Theme::accent, tag, juce::Justification::centred);
}

void SpectrumComponent::drawReference (const SpectrumGeometry& geo)
{
    updateColumnTables (geo);
    const int cols = std::max (1, (int) geo.areaW);

    line.clear();
    for (int j = 0; j < cols; ++j)
    {
        const float r = reference.valueAt (columnTables.refPosition[(size_t) j]);
        // The curve's tilt is added to the reference too, so that the two can be compared at any
        // tilt. Positions where the reference has no value are left out and bridged by the line.
        if (!ReferenceCurveEngine::isEmpty (r))
            line.add (geo.areaX + (float) j, geo.yOf (r + tilt * columnTables.octaves[(size_t) j] + refOffsetDb));
    }

    canvas.stroke (line, 1.4f, ColumnCanvas::Joints::mitered, pixel (Theme::accent2.withAlpha ((juce::uint8) 0xd9)));

    if (!refDiff)
        return;

    // The difference has its own zero line in the middle of the plot, rounded to a whole point.
    const float y0 = (float) juce::roundToInt (SpectrumGeometry::plotY + geo.plotH / 2.0f);
    const auto zero = pixel (Theme::grid);
    for (int c = 0; c < canvas.getNumColumns(); ++c)
    {
        const float x = canvas.columnLeft (c);
        if (x >= geo.areaX && x < geo.areaX + geo.areaW)
            canvas.fillSpan (c, y0, y0 + 1.0f, zero);
    }

    line.clear();
    for (int j = 0; j < cols; ++j)
    {
        const float r = reference.valueAt (columnTables.refPosition[(size_t) j]);
        if (ReferenceCurveEngine::isEmpty (r))
            continue;

        // No tilt here: it would be added to both sides and cancel out. The level is that of the
        // one bin nearest to the column's frequency, without the smoothing of the curve.
        const float d = displayDb[(size_t) columnTables.bin[(size_t) j]] - r - refOffsetDb;
        // The full height stands for 48 dB: at a height of 240, a signal 12 dB above the reference
        // is drawn 60 above the zero line. Beyond 24 dB either way the line stays at the edge.
        line.add (geo.areaX + (float) j, y0 - juce::jlimit (-24.0f, 24.0f, d) * geo.plotH / 48.0f);
    }

    canvas.stroke (line, 1.4f, ColumnCanvas::Joints::mitered, pixel (Theme::accent.withAlpha ((juce::uint8) 0xe6)));
}

void SpectrumComponent::drawReferenceLabel (juce::Graphics& g, const SpectrumGeometry& geo)
{
    // The label's text changes only with the reference and the offset it shows.
    const auto offsetText = ReferenceCurveEngine::offsetText (refOffsetDb, refOffsetIsLoudness);
    // Comparing the finished offset text rather than its value avoids rebuilding the label when
    // the change is too small to be seen in it.
    if (offsetText != labelOffset || reference.name != labelName)
    {
        labelOffset = offsetText;
        labelName = reference.name;
        referenceLabel = "REF: " + labelName + "  " + labelOffset;
    }

    referenceText.draw (g, referenceLabel, text.labelBold, Theme::accent2, referenceLabelArea (geo), juce::Justification::topRight);
}

void SpectrumComponent::drawHoverReadout (juce::Graphics& g, const SpectrumGeometry& geo)
{
    const float f = geo.freqAt (hoverX);
    // This level is without the tilt, so with a tilt set it differs from what the grid shows at
    // the curve's height.
    const float v = levelAt (hoverX, geo);

    if (geo.plotH > 0.0f)
    {
        g.setColour (Theme::text.withAlpha ((juce::uint8) 0x59));
        g.drawVerticalLine ((int) hoverX, SpectrumGeometry::plotY, geo.bottom);
    }

    const auto readout = (f < 100.0f ? juce::String (f, 1) : juce::String ((double) f)) + " Hz    " + juce::String (v, 1) + " dB    " + freqToNote (f);

    const juce::Rectangle<float> box (SpectrumLayout::followBoxX (hoverX, 8.0f, 244.0f, geo.areaX, geo.areaW), 32.0f, 244.0f, 27.0f);
    fillRounded (g, box, Theme::panel.withAlpha ((juce::uint8) 0xeb));
    readoutText.draw (g, readout, text.readout, Theme::text, box, juce::Justification::centred);
}

float SpectrumComponent::levelAt (float x, const SpectrumGeometry& geo)
{
    updateBinTables();
    updateBinColumns (geo);

    // The pixel at x shows the curve from the point of its own column to the point of the next one: the read-out is
    // the strongest bin of both. Where pixels are finer than bins, neither may hold one and the curve there is
    // bridged between bins: the read-out is then the bin nearest to x's frequency.
    const int own = juce::jlimit (0, std::max (1, (int) geo.areaW) - 1, (int) (x - geo.areaX));
    auto bins = binColumns.binsOf (own);
    const auto next = binColumns.binsOf (own + 1);
    if (bins.isEmpty())
        bins = next;
    else if (!next.isEmpty())
        bins.setEnd (next.getEnd());

    if (bins.isEmpty())
        return displayDb[(size_t) SpectralFrame::binOf (geo.freqAt (x), fftSize, numBins, displayRate)];

    return *std::max_element (displayDb.begin() + bins.getStart(), displayDb.begin() + bins.getEnd());
}

void SpectrumComponent::drawPianoToggle (juce::Graphics& g)
{
    if (pianoDisabled)
    {
        // Also removes the click area of a button drawn earlier.
        pianoToggle = {};
        return;
    }

    const float h = (float) getHeight();
    // Kept as a member because mouseDown() tests against it.
    pianoToggle = SpectrumLayout::pianoToggleBounds (h);

    // The button changes only with its state and the palette: it is copied from a kept picture, drawn with
    // its top left corner (whole pixels) at the origin.
    const juce::Graphics::ScopedSaveState saved (g);
    g.setOrigin (pianoToggle.getPosition().toInt());
    toggleLayer.paint (g, (int) pianoToggle.getWidth(), (int) pianoToggle.getHeight(), {(double) Theme::generation, pianoShown ? 1.0 : 0.0},
                       [this, h] (juce::Graphics& layer)
                       {
                           // Undoes the shift to the origin, so that the shapes below are given in
                           // the view's coordinates.
                           layer.addTransform (juce::AffineTransform::translation (-pianoToggle.getX(), -pianoToggle.getY()));

                           const auto state = pianoShown ? Theme::accent : Theme::textDim;
                           layer.setColour (pianoShown ? Theme::accent.withAlpha ((juce::uint8) 0x33) : Theme::panel.brighter (0.04f));
                           layer.fillRoundedRectangle (pianoToggle, 2.5f);
                           layer.setColour (state.withAlpha ((juce::uint8) 0xe6));
                           layer.drawRoundedRectangle ({8.5f, h - 21.5f, 25.0f, 14.0f}, 2.5f, 1.0f);

                           layer.setColour (state);
                           layer.fillRect (juce::Rectangle<float> (8.0f + 8.58f - 1.0f, h - 20.0f, 2.0f, 8.25f));
                           layer.fillRect (juce::Rectangle<float> (8.0f + 17.16f - 1.0f, h - 20.0f, 2.0f, 8.25f));
                       });
}
