/*
 * Draws the stereo image of the newest samples, as fading dots or as rays by direction, with an
 * eased correlation bar beneath. refresh() is the step that changes state: it loads the
 * parameters, copies the window into left and right, eases the correlation, then either fades and
 * redraws the trail or updates the direction bins, and last asks for repaints of the areas that
 * changed. paint() takes in no new samples; it shows what the last refresh() left in the members,
 * over a cached background. Both derive their geometry from layoutFor, so dots, guides, rays,
 * meter and repaint areas agree as long as they share its numbers.
 */
#include "GoniometerComponent.h"

#include "ColorMap.h"
#include "../render/FastPaint.h"
#include "../render/PixelBlend.h"
#include "ReadingText.h"
#include "../style/Fonts.h"
#include "../style/Theme.h"

#include <cmath>
#include <limits>
#include <tuple>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
constexpr float pi = 3.1415927f;
constexpr float invSqrt2 = 0.70711f;

// The id must name an existing parameter, as the pointer is dereferenced whatever it holds. The
// reference lets refresh() load the value at each frame without a lookup by name.
std::atomic<float>& parameter (VarnelAudioProcessor& p, const char* id)
{
    auto* value = p.apvts.getRawParameterValue (id);
    jassert (value != nullptr);
    return *value;
}

/** Mid, side, magnitude of one gained sample pair. */
struct StereoPoint
{
    float mid, side, magnitude;
};

// The pair turned by 45 degrees. The factor 1/sqrt(2) keeps its length, so magnitude is also the
// length of (side, mid). Side is right minus left, which puts the left channel on the left: l =
// 0.5, r = 0 at gain 1 gives mid 0.354, side -0.354, magnitude 0.5.
StereoPoint stereoPoint (float l, float r, float gain) noexcept
{
    const float gl = l * gain, gr = r * gain;
    return {(gl + gr) * invSqrt2, (gr - gl) * invSqrt2, std::sqrt (gl * gl + gr * gr)};
}

// One channel over the limit is enough. The test applies to the samples after the gain, so raising
// the gain can turn dots into clipped ones.
bool clips (float l, float r, float gain) noexcept
{
    return std::abs (l * gain) > 0.999f || std::abs (r * gain) > 0.999f;
}

/** Blends a row of colours, one for each column of the device, into the
    pixels of an edge table's rows: where the table covers a pixel partly,
    the colour at that pixel's coverage, as the renderer's gradient filler
    does. */
struct ColourRowFiller
{
    const juce::Image::BitmapData& pixels;
    const juce::PixelARGB* row;
    juce::PixelARGB* line = nullptr;

    void setEdgeTableYPos (int y) noexcept { line = reinterpret_cast<juce::PixelARGB*> (pixels.getLinePointer (y)); }
    void handleEdgeTablePixel (int x, int alpha) noexcept { line[x].blend (row[x], (juce::uint32) alpha); }
    void handleEdgeTablePixelFull (int x) noexcept { line[x].blend (row[x]); }

    // x indexes both the pixel line and the colour row, so row must be addressed by absolute
    // device column, and setEdgeTableYPos must have set the line first.
    void handleEdgeTableLine (int x, int width, int alpha) noexcept
    {
        if (alpha >= 0xff)
        {
            PixelBlend::blendLine (line + x, row + x, width);
            return;
        }

        for (int i = x; i < x + width; ++i)
            line[i].blend (row[i], (juce::uint32) alpha);
    }
};
} // namespace

// The buffers get their full size here and keep it, as every loop over the window relies on
// numSamples entries.
GoniometerComponent::GoniometerComponent (VarnelAudioProcessor& p) :
    processor (p),
    left ((size_t) numSamples, 0.0f),
    right ((size_t) numSamples, 0.0f),
    gainParam (parameter (p, "gonioGain")),
    modeParam (parameter (p, "gonioMode")),
    guidesParam (parameter (p, "gonioGuides")),
    normaliseParam (parameter (p, "gonioNormalize")),
    persistParam (parameter (p, "gonioPersist")),
    detectParam (parameter (p, "gonioDetect")),
    dotSizeParam (parameter (p, "gonioDotSize")),
    staticColourParam (parameter (p, "staticColor")),
    focusParam (parameter (p, "focus"))
{
}

GoniometerComponent::~GoniometerComponent() = default;

//==============================================================================
GoniometerComponent::Layout GoniometerComponent::layoutFor (float width, float height) noexcept
{
    // For a panel of 300 by 200: plotWidth 284, area 168, strip 24 high, plotHeight 138. The plot
    // then spans y 24 to 162, a gap of 6 follows, and the strip spans 168 to 192. The track is 188
    // wide. The clamps keep a panel too small for its margins from giving negative sizes, and the
    // image keeps at least one pixel each way.
    Layout l;
    l.plotWidth = std::max (width - 16.0f, 0.0f);

    const float area = std::max (std::max (height - 16.0f, 0.0f) - 16.0f, 0.0f);
    l.stripHeight = std::min (area, 24.0f);
    const float aboveStrip = area - l.stripHeight;
    l.plotHeight = aboveStrip - std::min (aboveStrip, 6.0f);
    l.stripTop = 24.0f + area - l.stripHeight;

    l.imageWidth = std::max (1, (int) l.plotWidth);
    l.imageHeight = std::max (1, (int) l.plotHeight);

    l.centreX = 8.0f + 0.5f * l.plotWidth;
    l.centreY = 24.0f + 0.5f * l.plotHeight;
    l.radius = 0.46f * std::min (l.plotWidth, l.plotHeight);

    l.readoutWidth = std::min (l.plotWidth, 56.0f);
    l.trackWidth = std::max (l.plotWidth - l.readoutWidth - 40.0f, 0.0f);
    return l;
}

float GoniometerComponent::correlationOf (const float* l, const float* r, int n) noexcept
{
    double lr = 0.0, ll = 0.0, rr = 0.0;
    int i = 0;

#if defined(__SSE2__)
    // Two samples at a time, each sum still taking them in turn: lr and ll
    // side by side in one register, rr alone.
    auto lrll = _mm_setzero_pd(), rrs = _mm_setzero_pd();

    // Stops while a whole pair is left; with an odd n the scalar loop below takes the last sample.
    for (; i + 2 <= n; i += 2)
    {
        // Loads exactly two floats, with no alignment needed, and widens them to double before any
        // product is formed.
        const auto ls = _mm_cvtps_pd (_mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (l + i))));
        const auto rs = _mm_cvtps_pd (_mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (r + i))));
        const auto lrs = _mm_mul_pd (ls, rs), lls = _mm_mul_pd (ls, ls), squares = _mm_mul_pd (rs, rs);
        // The low halves hold the first sample's lr and ll, the high halves the second's. Adding
        // them one after the other, not as a pair sum, keeps the scalar loop's order of additions
        // and so its rounding.
        lrll = _mm_add_pd (_mm_add_pd (lrll, _mm_unpacklo_pd (lrs, lls)), _mm_unpackhi_pd (lrs, lls));
        // The sums use the low lane alone: first the earlier sample's square, then the later
        // one's, moved down from the high lane. What the high lane of rrs holds does not matter.
        rrs = _mm_add_sd (_mm_add_sd (rrs, squares), _mm_unpackhi_pd (squares, squares));
    }

    lr = _mm_cvtsd_f64 (lrll);
    ll = _mm_cvtsd_f64 (_mm_unpackhi_pd (lrll, lrll));
    rr = _mm_cvtsd_f64 (rrs);
#endif

    for (; i < n; ++i)
    {
        lr += (double) l[i] * r[i];
        ll += (double) l[i] * l[i];
        rr += (double) r[i] * r[i];
    }

    // Equal channels give 1, opposite ones -1. Silence, or one silent channel, makes d 0 and the
    // result 0 instead of a division by zero. A NaN in d fails the comparison and also gives 0;
    // infinity over infinity is caught by the isfinite test.
    const double d = std::sqrt (ll * rr);
    const double c = d > 1e-9 ? lr / d : 0.0;
    return std::isfinite (c) ? (float) c : 0.0f;
}

// Bins are 2 degrees wide, starting at -pi. Angle 0 gives 0.5 * 180 = bin 90; pi gives 180, which
// the clamp brings back to 179. The angle must be finite, since converting NaN to int is
// undefined.
int GoniometerComponent::polarBinIndex (float theta) noexcept
{
    jassert (std::isfinite (theta));
    const int index = (int) ((theta + pi) / (2.0f * pi) * (float) numBins);
    return juce::jlimit (0, numBins - 1, index);
}

juce::Colour GoniometerComponent::levelColour (float level, juce::uint8 alpha)
{
    return ColorMap::spectro (level, 0).withAlpha (alpha);
}

juce::String GoniometerComponent::correlationText (float a)
{
    return ReadingText::of (a, 2, true);
}

//==============================================================================
void GoniometerComponent::refresh()
{
    // Loaded once per frame into members, so that the steps below and a later paint() work from
    // the same values even if a parameter moves in between.
    gain = gainParam.load();
    mode = (int) modeParam.load();
    guides = guidesParam.load() > 0.5f;
    normalise = normaliseParam.load() > 0.5f;
    persistence = persistParam.load();
    detect = (int) detectParam.load();
    dotSize = dotSizeParam.load();
    colourByLevel = staticColourParam.load() < 0.5f;

    if (!window.copyLatest (processor.ring, processor.analysisRate, left.data(), right.data(), numSamples, (int) focusParam.load()))
    {
        // The history is being resized or restarted at another rate: skip this frame.
        std::fill (left.begin(), left.end(), 0.0f);
        // The failed copy may already have written to the buffers, so they are cleared rather than
        // left with a mixed window. The correlation, the trail and the bins keep their last state.
        std::fill (right.begin(), right.end(), 0.0f);
        return;
    }

    const float shownCorrelation = correlation;
    // Moves a fifth of the remaining distance each frame: from 0 towards a steady 1 it goes 0.2,
    // 0.36, 0.488. The value before the step is kept to work out which part of the meter changes.
    correlation += (correlationOf (left.data(), right.data(), numSamples) - correlation) * 0.2f;

    const auto layout = layoutFor ((float) getWidth(), (float) getHeight());
    // The image must have its size before drawDots, and imageW and imageH must match it, because
    // placeDots centres the dots by them.
    trail.setSize (layout.imageWidth, layout.imageHeight);
    imageW = layout.imageWidth;
    imageH = layout.imageHeight;

    // Keeps the dots or levels of one mode from lingering in another. lastMode starts at -1, so
    // the first frame that gets a window also starts empty.
    if (mode != lastMode)
    {
        trail.clear();
        polarBins.fill (0.0f);
        lastMode = mode;
    }

    // The trace changes where it held ink before this frame's fade and where it holds ink after the new dots;
    // the rays of the polar level may reach anywhere in the plot.
    auto trace = getLocalBounds();

    if (mode == 2)
    {
        updatePolarBins();
    }
    else
    {
        const auto inkBefore = trail.getInkBounds();
        drawDots();
        // Ink bounds are in the image's own pixels; the shift turns them into the component's
        // coordinates, at the place where paint() draws the trail.
        trace = inkBefore.getUnion (trail.getInkBounds()).translated (trailX, trailY);
    }

    const auto meter = correlationChange (layout, shownCorrelation, correlation);
    liveRepaint.look (*this, processor);
    liveRepaint.repaint (*this, {trace, meter[0], meter[1]});
}

// Works in three steps: every bin decays, the window's samples are gathered by direction, and each
// bin is merged with its new level by the chosen detector. Decaying first lets a new level enter
// at full strength.
void GoniometerComponent::updatePolarBins()
{
    // The share of a level kept per frame: 0.6 at persistence 0, 0.97 at 1, about 0.80 at 0.55.
    const float decay = 0.6f + 0.37f * persistence;
    for (auto& b : polarBins)
        b *= decay;

    std::array<float, numBins> largest {}, sumSquares {};
    std::array<int, numBins> count {};
    const bool rms = detect == 1;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto p = stereoPoint (left[(size_t) i], right[(size_t) i], gain);

        // A sample that overflowed has no direction; skip it like silence.
        if (!(p.magnitude >= 1e-6f && std::isfinite (p.magnitude)))
            continue;

        // With side first and mid second, angle 0 is a signal equal in both channels, and positive
        // angles lean to the right channel.
        const int bin = polarBinIndex (std::atan2 (p.side, p.mid));

        if (rms)
        {
            sumSquares[(size_t) bin] += p.magnitude * p.magnitude;
            ++count[(size_t) bin];
        }
        else
        {
            largest[(size_t) bin] = std::max (largest[(size_t) bin], p.magnitude);
        }
    }

    for (size_t b = 0; b < (size_t) numBins; ++b)
    {
        auto& bin = polarBins[b];

        if (rms)
        {
            // The mean is over the samples that fell into this bin, not over the window:
            // magnitudes 0.6 and 0.8 give sqrt((0.36 + 0.64) / 2) = 0.71. A bin without samples
            // counts as 0, which avoids dividing by zero and leaves its decayed level standing.
            const float v = count[b] > 0 ? std::min (1.0f, std::sqrt (sumSquares[b] / (float) count[b])) : 0.0f;
            bin = std::max (v, bin);
        }
        else if (detect == 2)
        {
            const float v = juce::jlimit (0.0f, 1.0f, largest[b]);
            // Rises fast and falls slowly, on top of the decay above: a bin at 0.4 goes to 0.7 for
            // a new level of 1, but only to 0.38 for a level of 0.
            bin += (v - bin) * (v > bin ? 0.5f : 0.05f);
        }
        else
        {
            // Holds the peak: a louder window replaces the level at once, a quieter one leaves the
            // decayed level.
            bin = std::max (juce::jlimit (0.0f, 1.0f, largest[b]), bin);
        }
    }
}

//==============================================================================
void GoniometerComponent::paint (juce::Graphics& g)
{
    const auto layout = layoutFor ((float) getWidth(), (float) getHeight());

    // The panel, the guides and the correlation track change only with the
    // palette and the guides switch.
    background.paint (g, getWidth(), getHeight(), {(double) Theme::generation, guides ? 1.0 : 0.0},
                      [this, &layout] (juce::Graphics& layer)
                      {
                          Theme::drawPanel (layer, getLocalBounds().toFloat(), "Goniometer");
                          if (guides)
                              drawGuides (layer, layout);
                          drawCorrelationTrack (layer, layout);
                      });

    // After a resize, paint() can run before refresh() has given the trail its new size. The dots
    // are then left out until the sizes match, since they would not line up with the guides.
    if (mode == 2)
        drawPolarLevel (g, layout);
    else if (trail.getImage().getWidth() == layout.imageWidth && trail.getImage().getHeight() == layout.imageHeight)
        trail.drawAt (g, trailX, trailY);

    drawCorrelationMeter (g, layout);
}

// d is the radius along a diagonal, so the two lines end on the circle. A signal in the left
// channel alone falls on the line towards the upper left, where the L stands, and one in the right
// channel alone towards the R.
void GoniometerComponent::drawGuides (juce::Graphics& g, const Layout& l) const
{
    const float cx = l.centreX, cy = l.centreY, r = l.radius;
    const float d = invSqrt2 * r;

    g.setColour (Theme::grid);
    g.drawEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r, 1.0f);
    g.drawLine (cx - d, cy + d, cx + d, cy - d, 1.0f);
    g.drawLine (cx - d, cy - d, cx + d, cy + d, 1.0f);

    g.setColour (Theme::textDim);
    g.setFont (Fonts::sans (12.5f));
    g.drawText ("L", juce::Rectangle<float> (cx - d - 12.0f, cy - d - 12.0f, 12.0f, 12.0f), juce::Justification::centred, true);
    g.drawText ("R", juce::Rectangle<float> (cx + d, cy - d - 12.0f, 12.0f, 12.0f), juce::Justification::centred, true);
}

void GoniometerComponent::drawPolarLevel (juce::Graphics& g, const Layout& l) const
{
    // Normalising makes the strongest bin reach the full radius. The floor of 1e-6 keeps empty
    // bins from causing a division by zero.
    const float scale = normalise ? 1.0f / std::max (1e-6f, *std::max_element (polarBins.begin(), polarBins.end())) : 1.0f;
    juce::Path ray;

    for (int i = 0; i < numBins; ++i)
    {
        const float v = juce::jlimit (0.0f, 1.0f, polarBins[(size_t) i] * scale);
        const float length = l.radius * v;

        if (length < 1.0f)
            continue;

        // The reverse of polarBinIndex, giving the angle at which the bin starts. Bin 90 gives 0,
        // which sine and minus cosine turn into a ray straight up; bin 135 gives pi / 2, a ray to
        // the right.
        const float theta = (float) i / (float) numBins * 2.0f * pi - pi;
        ray.clear();
        ray.addLineSegment ({l.centreX, l.centreY, l.centreX + length * std::sin (theta), l.centreY - length * std::cos (theta)}, 1.0f);
        g.setColour (colourByLevel ? levelColour (v, 230) : Theme::flatColour.withAlpha ((juce::uint8) 0xE6));
        FastPaint::fillPath (g, ray);
    }
}

void GoniometerComponent::drawDots()
{
    // The fade comes before the new dots, so that they are drawn at full strength and older ones
    // grow weaker by age. The factor runs from 0.7 at persistence 0 to 0.97 at 1.
    trail.fade (0.7f + 0.27f * persistence);

    float scale = 1.0f;
    if (normalise)
    {
        // Magnitudes that are not finite are left out: a single infinite one would make the scale
        // 0 and pull all dots into the centre.
        float largest = 0.0f;
        for (int i = 0; i < numSamples; ++i)
            if (const float m = stereoPoint (left[(size_t) i], right[(size_t) i], gain).magnitude; std::isfinite (m))
                largest = std::max (largest, m);

        scale = 1.0f / std::max (1e-6f, largest);
    }

    // Dots of one pixel are squares at the dot, larger ones discs around it.
    const bool square = dotSize <= 1.0f;
    const float diameter = square ? 1.0f : dotSize, offset = square ? 0.0f : 0.5f * dotSize;
    stamps.prepare (diameter, square);

    // Each shade's colour, the clipped one last, as they change with the palette and the colouring.
    const auto flatPixel = Theme::flatColour.withAlpha ((juce::uint8) 0xD9).getPixelARGB();
    // Filling the table takes over a thousand colour lookups, so it is redone only when the
    // palette, the colouring or the flat colour differs from what it was built for.
    if (const auto look = std::make_tuple (Theme::generation, colourByLevel, flatPixel.getNativeARGB()); look != dotPixelsLook)
    {
        for (size_t i = 0; i < (size_t) numLevels; ++i)
            dotPixels[i] = colourByLevel ? levelColour ((float) i / (float) (numLevels - 1), 217).getPixelARGB() : flatPixel;

        dotPixels[(size_t) Dots::clipped] = Theme::red.getPixelARGB();
        dotPixelsLook = look;
    }

    // Must come before the loop below, which reads the positions and shades it writes.
    placeDots (scale, offset);

    const auto* colours = dotPixels.data();
    const float *x = dots.x.data(), *y = dots.y.data(), *shades = dots.shade.data();
    juce::Image::BitmapData pixels (trail.getImage(), juce::Image::BitmapData::readWrite);
    const auto brush = stamps.brushFor (pixels);
    TrailImage::DotInk ink (trail, brush.getSize());

    // One dot at a time, in the window's order, since dots overlap and each blends over what lies
    // there. The window runs oldest first, so the newest dots end up on top.
    for (int i = 0; i < numSamples; ++i)
    {
        // Rounds to an index into dotPixels: 0 to 1023 for levels, 1024 for clipped, and -1 for a
        // sample to skip, which must be tested before the lookup.
        const int shade = (int) std::lrint (shades[i]);
        if (shade != Dots::none)
            ink.add (brush.blend (x[i], y[i], colours[shade]));
    }
}

void GoniometerComponent::placeDots (float scale, float offset)
{
    // Positions are in the trail image's pixels, not the component's. The factor 0.46 is the one
    // layoutFor uses for the guides' radius; the two must change together, or full-level dots
    // leave the circle.
    const float cx = 0.5f * (float) imageW, cy = 0.5f * (float) imageH;
    const float r0 = 0.46f * (float) std::min (imageW, imageH);
    const float lastLevel = (float) (numLevels - 1);
    const float g = gain;
    const float *inLeft = left.data(), *inRight = right.data();
    float *x = dots.x.data(), *y = dots.y.data(), *shade = dots.shade.data();

    // Without branches, and with the mode and the scaling known to the
    // compiler, so that it places several samples at once.
    const auto placeEach = [&] (auto polar, auto byScale)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float l = inLeft[i], r = inRight[i];
            const auto p = stereoPoint (l, r, g);

            // In polar mode at the sample's direction: side and mid over the
            // magnitude are the sine and cosine of its angle.
            const float rho = byScale ? scale * p.magnitude : std::sqrt (std::min (p.magnitude, 1.0f));
            // Without normalising, the square root lifts quiet samples: a magnitude of 0.25 lands
            // at half the radius. Dividing by the magnitude makes reach * side and reach * mid a
            // point at that distance. A magnitude of 0 can give NaN here, which is harmless
            // because in polar mode such a sample gets the shade none and drawDots skips it.
            const float reach = r0 * juce::jlimit (0.0f, 1.0f, rho) / p.magnitude;
            const float side = byScale ? p.side * scale : p.side;
            const float mid = byScale ? p.mid * scale : p.mid;
            x[i] = (polar ? cx + reach * p.side : cx + r0 * juce::jlimit (-1.0f, 1.0f, side)) - offset;
            y[i] = (polar ? cy - reach * p.mid : cy - r0 * juce::jlimit (-1.0f, 1.0f, mid)) - offset;

            // A sample that overflowed the arithmetic has no place on the
            // plot, nor, in polar mode, one without a direction.
            const bool placed = p.magnitude <= std::numeric_limits<float>::max() && !(polar && p.magnitude < 1e-6f);
            const float level = byScale ? scale * p.magnitude : p.magnitude;
            // Unplaceable samples are sorted out first, so their positions are not used. Clipping
            // is judged without the normalising scale, so a clipped sample keeps its own colour
            // however the plot is scaled.
            shade[i] = !placed ? (float) Dots::none : clips (l, r, g) ? (float) Dots::clipped
                                                                      : juce::jlimit (0.0f, 1.0f, level) * lastLevel;
        }
    };

    const auto withScaling = [&] (auto polar)
    {
        if (normalise)
            placeEach (polar, std::true_type {});
        else
            placeEach (polar, std::false_type {});
    };

    // Mode 1 is the polar one. Mode 2 does not come here, as refresh() updates the bins instead.
    if (mode == 1)
        withScaling (std::true_type {});
    else
        withScaling (std::false_type {});
}

void GoniometerComponent::drawCorrelationMeter (juce::Graphics& g, const Layout& l)
{
    FastPaint::within (g, correlationRows (l), [&] (juce::Graphics&)
                       { drawCorrelationStrip (g, l); });
}

juce::Rectangle<float> GoniometerComponent::correlationRows (const Layout& l) const
{
    // Everything of the meter lies in the strip's rows, or within the glow around its middle.
    const float y = l.stripTop, k = l.stripHeight, yc = y + 0.5f * k;
    // The strip is usually the taller part. In a low panel it shrinks, and 14 rows around its
    // middle are then still needed for the glow, which is 13 high.
    return juce::Rectangle<float> (0.0f, y, (float) getWidth(), k).getUnion ({0.0f, yc - 7.0f, (float) getWidth(), 14.0f});
}

float GoniometerComponent::barEnd (const Layout& l, float shown) noexcept
{
    const float midX = 28.0f + 0.5f * l.trackWidth;
    return midX + 0.5f * l.trackWidth * shown;
}

std::array<juce::Rectangle<int>, 2> GoniometerComponent::correlationChange (const Layout& l, float from, float to) const
{
    // Clamped as the drawing clamps them, so two values that show the same bar ask for no repaint.
    const float a = juce::jlimit (-1.0f, 1.0f, from), b = juce::jlimit (-1.0f, 1.0f, to);
    if (a == b)
        return {};

    // The bar and the discs between the middle and either end, with the discs' glow and edges, and the readout
    // with room for its glyphs.
    const auto rows = correlationRows (l).getSmallestIntegerContainer();
    const float middle = barEnd (l, 0.0f), before = barEnd (l, a), after = barEnd (l, b);
    // The middle is always included because the bar's gradient runs from there to its end: when
    // the end moves, the colours along the whole bar change. The margin of 9 exceeds the glow's
    // radius of 6.5. With a track of 188, going from 0.2 to 0.4 gives 113 to 168.6.
    const float x0 = std::min ({middle, before, after}) - 9.0f, x1 = std::max ({middle, before, after}) + 9.0f;
    const float readoutX = 8.0f + l.plotWidth - l.readoutWidth - 8.0f;

    return {rows.withLeft ((int) std::floor (x0)).withRight ((int) std::ceil (x1)), rows.withLeft ((int) std::floor (readoutX))};
}

void GoniometerComponent::drawCorrelationStrip (juce::Graphics& g, const Layout& l)
{
    const float y = l.stripTop, k = l.stripHeight, yc = y + 0.5f * k;
    const float a = juce::jlimit (-1.0f, 1.0f, correlation);
    const float tw = l.trackWidth;

    const float midX = barEnd (l, 0.0f), endX = barEnd (l, a);
    const auto barColour = a < 0.0f ? Theme::red : Theme::accent;

    // Each shape with the clip reduced to it: its edge table covers its own rows only.
    if (endX != midX)
    {
        // A negative correlation puts the end left of the middle, so the left edge is the smaller
        // of the two and the width their distance.
        const juce::Rectangle<float> bar (std::min (midX, endX), yc - 2.5f, std::abs (endX - midX), 5.0f);
        FastPaint::within (g, bar, [&] (juce::Graphics&)
                           {
            barShape.clear();
            barShape.addRoundedRectangle (bar, 2.5f);
            fillBar (g, juce::ColourGradient (barColour.withAlpha ((juce::uint8) 0x40), midX, yc, barColour, endX, yc, false)); });
    }

    g.setColour (Theme::gridBright);
    // The order sets what covers what: the centre mark lies over the bar, and the discs, drawn
    // next, lie over the mark when the correlation is near 0.
    g.fillRect (juce::Rectangle<float> (midX - 0.75f, yc - 5.5f, 1.5f, 11.0f));

    const auto disc = [&g] (juce::Rectangle<float> bounds, juce::Colour colour)
    {
        FastPaint::within (g, bounds, [&] (juce::Graphics&)
                           {
            g.setColour (colour);
            g.fillEllipse (bounds); });
    };
    disc ({endX - 6.5f, yc - 6.5f, 13.0f, 13.0f}, barColour.withAlpha ((juce::uint8) 0x4C));
    disc ({endX - 3.5f, yc - 3.5f, 7.0f, 7.0f}, barColour);

    const auto labelFont = Fonts::sans (10.0f);
    minusOneLabel.draw (g, "-1", labelFont, Theme::textDim, {10.0f, y, 15.0f, k}, juce::Justification::centredRight);
    plusOneLabel.draw (g, "+1", labelFont, Theme::textDim, {28.0f + tw + 3.0f, y, 15.0f, k}, juce::Justification::centredLeft);

    const auto text = correlationText (a);
    // The colour follows the sign in the text rather than the value, so the two cannot disagree
    // for values that round to zero.
    readout.draw (g, text, Fonts::mono (12.5f), text.startsWithChar ('-') ? Theme::red : Theme::text,
                  {8.0f + l.plotWidth - l.readoutWidth, y, l.readoutWidth, k}, juce::Justification::centredRight);
}

// Has the same left edge, middle row and height as the moving bar, which is drawn over it. It
// belongs to the cached background, so its colour is renewed when the palette's generation
// changes.
void GoniometerComponent::drawCorrelationTrack (juce::Graphics& g, const Layout& l) const
{
    g.setColour (Theme::rampStyle == 3 ? juce::Colour (0xFF202225) : Theme::background.brighter (0.07f));
    g.fillRoundedRectangle (28.0f, l.stripTop + 0.5f * l.stripHeight - 2.5f, l.trackWidth, 5.0f, 2.5f);
}

// Computes one row of colours and blends it through the shape's coverage on each pixel row,
// instead of working out the gradient anew. Where that shortcut does not apply, it falls back to
// the ordinary gradient fill. barShape must be set before the call.
void GoniometerComponent::fillBar (juce::Graphics& g, const juce::ColourGradient& gradient)
{
    const auto [state, clip] = FastPaint::argbTarget (g);
    const auto toDevice = clip != nullptr ? state->transform.getTransformWith ({}) : juce::AffineTransform();

    // The renderer's gradient fill of a shape, step by step, where the gradient runs along the device's rows.
    auto onDevice = gradient;
    // Shifts by half a pixel, so that a whole column number stands for the centre of its pixel
    // when the colours are looked up.
    const auto shift = toDevice.translated (-0.5f, -0.5f);
    onDevice.point1.applyTransform (shift);
    onDevice.point2.applyTransform (shift);
    const auto p1 = onDevice.point1, p2 = onDevice.point2;

    // A single row of colours suffices only for a linear gradient of two colours that runs level
    // in the device, under a plain translation. Ends less than a pixel apart are also excluded, as
    // the division by their distance below needs a sound width. A null clip must be caught here,
    // before it is dereferenced.
    if (clip == nullptr || !shift.isOnlyTranslation() || gradient.isRadial || gradient.getNumColours() != 2 || std::abs (p1.y - p2.y) >= 0.001f || std::abs (p1.x - p2.x) < 1.0f)
    {
        g.setGradientFill (gradient);
        g.fillPath (barShape);
        return;
    }

    auto table = FastPaint::clippedEdgeTable (*clip, barShape, toDevice);
    if (table.isEmpty())
        return;

    // The gradient's colours, and the one of each column the table reaches, found as the renderer finds them.
    const int numEntries = juce::jlimit (1, 256, 3 * (int) p1.getDistanceFrom (p2));
    // Three entries for each whole pixel of length, at most 256: a bar 51 pixels long gets 153,
    // one of 94 gets the full 256.
    barLookup.resize ((size_t) numEntries);
    onDevice.createLookupTable (barLookup.data(), numEntries);

    const int last = numEntries - 1;
    // Table steps per column in fixed point with 12 fraction bits. With p1.x = 100, p2.x = 151 and
    // last = 152, scale is 12208 and start 1220800; column 125 gives 305200 >> 12 = entry 74. A
    // bar running left makes scale negative and the same formula holds.
    const int scale = juce::roundToInt ((double) ((juce::int64) last << 12) / (double) (p2.x - p1.x));
    const int start = juce::roundToInt (p1.x * (float) scale);
    const auto columns = table.getMaximumBounds();
    // Sized up to the right edge rather than to the bar's width, because the filler indexes it by
    // device column. Entries left of the table's bounds are not filled and not read.
    barRow.resize ((size_t) columns.getRight());

    for (int x = columns.getX(); x < columns.getRight(); ++x)
        barRow[(size_t) x] = barLookup[(size_t) juce::jlimit (0, last, (x * scale - start) >> 12)];

    const juce::Image::BitmapData pixels (state->image, juce::Image::BitmapData::readWrite);
    // Holds a plain pointer into barRow, so that vector must not be resized until iterate has
    // finished.
    ColourRowFiller filler {pixels, barRow.data()};
    table.iterate (filler);
}
