/*
 * Turns the newest mono samples into one picture column at a time, using three FFTs of different
 * lengths. analyse() fills the dB spectrum of each band; writeColumn() then reads those spectra
 * through taps, which say for a row which bins of which one or two bands to read and how to mix
 * them. The taps are kept between columns and remade when the height, scale, band or sampleRate
 * changes, so sampleRate must be that of the analysed samples before writeColumn() or levelAt() is
 * called.
 */
#include "SpectrogramEngine.h"

#include "ColorMap.h"
#include "SpectralFrame.h"

#include <algorithm>
#include <cmath>

namespace
{
float mel (float f) noexcept
{
    return 2595.0f * std::log10 (1.0f + f / 700.0f);
}

float octavesAbove (float f, float base) noexcept
{
    return juce::jlimit (0.0f, 1.0f, std::log2 (f / base));
}
} // namespace

SpectrogramEngine::SpectrogramEngine()
{
    constexpr float twiceDb = 6.0206f; // 20 log10 2
    const int orders[] = {15, 13, 11};
    // A full-scale sine centred on a bin thus reads about +6 dB in band 0, 0 dB in band 1 and -6
    // dB in band 2.
    const float gains[] = {twiceDb, 0.0f, -twiceDb};

    for (size_t b = 0; b < bands.size(); ++b)
    {
        auto& band = bands[b];
        band.order = orders[b];
        band.size = 1 << band.order;
        band.gainDb = gains[b];
        band.fft = std::make_unique<RealFft> (band.order);
        band.window = SpectralFrame::makeWindow (band.size);
        band.data.assign ((size_t) (2 * band.size), 0.0f);
        band.db.assign ((size_t) (band.size / 2), floorDb);
    }
}

void SpectrogramEngine::analyse (const float* mono, int recorded) noexcept
{
    for (auto& band : bands)
    {
        if (band.size > recorded)
        {
            // The gain is added here too, so an unanalysed band reads exactly like an analysed
            // silent one: band 0 at about -114 dB.
            std::fill (band.db.begin(), band.db.end(), floorDb + band.gainDb);
            continue;
        }

        float* data = band.data.data();
        std::copy (mono + historySize - band.size, mono + historySize, data);

        SpectralFrame::levels (*band.fft, *band.window, data);
        juce::FloatVectorOperations::add (band.db.data(), data, band.gainDb, band.size / 2);
    }
}

SpectrogramEngine::Tap::Point SpectrogramEngine::pointFor (int band, float f, float lo, float hi) const noexcept
{
    const int size = bands[(size_t) band].size;
    const double binsPerHz = (double) size / sampleRate;

    // The bins from lo up to but not including hi, so that rows sharing an edge share no bin.
    const double kLo = binsPerHz * lo, kHi = binsPerHz * hi;
    // At 48 kHz band 0 has 0.683 bins per Hz: a row from 100 to 110 Hz spans 68.3 to 75.1 and
    // takes bins 69 to 75. With lo equal to hi the span is 0 and the read is interpolated below.
    if (kHi - kLo > 1.0)
    {
        const int first = std::max (1, (int) std::ceil (kLo));
        const int end = std::min (size / 2, (int) std::ceil (kHi));
        if (end > first)
            return {band, first, end - first, 0.0f};
    }

    // Stops one short of the last bin, as levelOf() also reads bin + 1. Bin 0 is left out: below
    // bin 1 the share clamps to 0 and bin 1 is read alone.
    const int last = size / 2 - 2;
    const double k = juce::jlimit (0.0, (double) last + 1.0, binsPerHz * f);
    const int i = juce::jlimit (1, last, (int) k);

    return {band, i, 0, juce::jlimit (0.0f, 1.0f, (float) (k - i))};
}

SpectrogramEngine::Tap SpectrogramEngine::tapFor (float f, float lo, float hi) const noexcept
{
    const auto point = [&] (int band)
    { return pointFor (band, f, lo, hi); };

    // One band alone, or the upper band faded in over an octave (share a).
    if (f <= 300.0f)
        return {point (0), point (0), 0.0f};

    // At 450 Hz the share of band 1 is log2(1.5), about 0.58. It is 0 at 300 Hz and nears 1 at 600
    // Hz, so the level has no step at either end.
    if (f < 600.0f)
        return {point (0), point (1), octavesAbove (f, 300.0f)};

    if (f <= 2200.0f)
        return {point (1), point (1), 0.0f};

    if (f < 4400.0f)
        return {point (1), point (2), octavesAbove (f, 2200.0f)};

    return {point (2), point (2), 0.0f};
}

float SpectrogramEngine::levelOf (const Tap::Point& p) const noexcept
{
    const auto& db = bands[(size_t) p.band].db;
    if (p.count > 0)
        return juce::FloatVectorOperations::findMaximum (db.data() + p.bin, p.count);

    return (1.0f - p.u) * db[(size_t) p.bin] + p.u * db[(size_t) p.bin + 1];
}

float SpectrogramEngine::levelOf (const Tap& tap) const noexcept
{
    if (tap.share == 0.0f)
        return levelOf (tap.a);

    return tap.share * levelOf (tap.b) + (1.0f - tap.share) * levelOf (tap.a);
}

float SpectrogramEngine::bandLevel (const Band& band, float f) const noexcept
{
    // The index comes from the address, so band must be an element of this object's own bands.
    return levelOf (pointFor ((int) (&band - bands.data()), f, f, f));
}

float SpectrogramEngine::levelAt (float f) const noexcept
{
    return levelOf (tapFor (f, f, f));
}

void SpectrogramEngine::writeColumn (juce::Image& image, int x, const ColumnStyle& style)
{
    const int h = image.getHeight();
    if (x < 0 || x >= image.getWidth() || h <= 0)
        return;

    // The rows' frequencies, and where they read the bands, change only with the scale and the band shown.
    const std::array<double, 5> key {(double) h, (double) style.scale, style.minHz, style.maxHz, sampleRate};
    if (key != rowsKey || rows.size() != (size_t) h)
    {
        rowsKey = key;
        rows.resize ((size_t) h);

        // A row reaches halfway to each neighbour; the outer rows end at the picture's edges.
        const float halfStep = 0.5f / (float) std::max (1, h - 1);
        float above = style.maxHz;

        for (int r = 0; r < h; ++r)
        {
            auto& row = rows[(size_t) r];
            row.t = rowPosition (r, h);
            const float f = rowFrequency (style.scale, row.t, style.minHz, style.maxHz);
            const float below = r == h - 1 ? style.minHz : rowFrequency (style.scale, row.t - halfStep, style.minHz, style.maxHz);
            row.octaves = std::log2 (f / 1000.0f);
            row.tap = tapFor (f, below, above);
            // Passing the edge on makes neighbouring rows meet exactly, with no bin skipped or
            // read twice.
            above = below;
        }
    }

    const float range = -6.0f - style.floorDb;
    juce::Image::BitmapData pixels (image, x, 0, 1, h, juce::Image::BitmapData::writeOnly);

    for (int r = 0; r < h; ++r)
    {
        const auto& row = rows[(size_t) r];
        // The tilt pivots at 1 kHz, where octaves is 0. A bias of 1 adds 16 dB at the top row,
        // nothing at the middle and takes 16 dB off at the bottom.
        const float level = levelOf (row.tap) + style.tilt * row.octaves + (2.0f * row.t - 1.0f) * 16.0f * style.bias;
        // With a floor of -100 dB the range is 94 dB: a level of -53 dB gives 0.5, which the power
        // lifts to about 0.59.
        const float n = std::pow (juce::jlimit (0.0f, 1.0f, (level - style.floorDb) / range), 0.75f);

        pixels.setPixelColour (0, r, n > 0.004f ? ColorMap::spectro (n, style.colourMap) : style.background);
    }
}

float SpectrogramEngine::rowFrequency (int scale, float t, float minHz, float maxHz) noexcept
{
    switch (scale)
    {
        case 2:
        {
            const float m0 = mel (minHz), m1 = mel (maxHz);
            return 700.0f * (std::pow (10.0f, (m0 + (m1 - m0) * t) / 2595.0f) - 1.0f);
        }
        case 1: return minHz + t * (maxHz - minHz);
        // Equal steps of t are equal frequency ratios: t = 0.5 between 20 and 20000 Hz gives about
        // 632 Hz. Both limits must be above 0.
        default: return minHz * std::exp (std::log (maxHz / minHz) * t);
    }
}

float SpectrogramEngine::scalePosition (int scale, float f, float minHz, float maxHz) noexcept
{
    switch (scale)
    {
        case 2:
        {
            const float m0 = mel (minHz), m1 = mel (maxHz);
            return (mel (f) - m0) / (m1 - m0);
        }
        case 1: return (f - minHz) / (maxHz - minHz);
        default: return std::log (f / minHz) / std::log (maxHz / minHz);
    }
}

float SpectrogramEngine::rowPosition (int r, int h) noexcept
{
    if (h <= 1)
        return 0.5f;

    return (float) (h - 1 - r) / (float) (h - 1);
}
