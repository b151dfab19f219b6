/*
 * Checks the arithmetic behind the spectrum view, from pixel mapping and FFT bin lookup to grid
 * choice, labels and column smoothing, against numbers worked out by hand. The tests call plain
 * functions and create no component or processor. Several share the constant `view` as their
 * geometry, so changing its size or range shifts the expected pixels in the mapping, bar and
 * pointer box tests. Tables are looped over with EXPECT checks, so one failing row does not hide
 * the rows after it.
 */
#include "views/SpectralFrame.h"
#include "views/SpectrumComponent.h"
#include "views/SpectrumGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// An 816 x 449 view: plot 800 x 400 at (8, 26), curve area from x 42, 766 wide.
const auto view = SpectrumGeometry::make (816.0f, 449.0f, 20.0f, 20000.0f, -90.0f);

// The plot loses 16 px of width and 49 px of height to margins, 26 px of them above it, and
// neither size goes below zero. The curve area starts 34 px into the plot or at the plot's right
// edge, whichever comes first: a width of 40 gives a plot of 24, so the area starts at 8 + 24 = 32
// and has no width left.
TEST (SpectrumGeometry, PlotAndCurveAreaFollowTheViewSize)
{
    struct Case
    {
        float w, h, plotW, plotH, areaX, areaW;
    };

    const Case cases[] = {
        {816, 449, 800, 400, 42, 766},
        {17, 50, 1, 1, 9, 0},     // the smallest view with a plot
        {16, 49, 0, 0, 8, 0},     // too small: nothing
        {40, 100, 24, 51, 32, 0}, // narrower than the label column
        {0, 0, 0, 0, 8, 0},
    };

    for (const auto& c : cases)
    {
        const auto g = SpectrumGeometry::make (c.w, c.h, 20.0f, 20000.0f, -90.0f);
        EXPECT_EQ (g.plotW, c.plotW) << c.w << " x " << c.h;
        EXPECT_EQ (g.plotH, c.plotH) << c.w << " x " << c.h;
        EXPECT_EQ (g.bottom, 26.0f + c.plotH);
        EXPECT_EQ (g.areaX, c.areaX) << c.w << " x " << c.h;
        EXPECT_EQ (g.areaW, c.areaW) << c.w << " x " << c.h;
    }
}

TEST (SpectrumGeometry, FrequencyAndLevelMapToPixels)
{
    // Frequency is spread logarithmically: 200 Hz is one of the three decades from 20 Hz to 20
    // kHz, so it lies a third of the way across, and 632.456 Hz, the geometric mean of the ends,
    // lies in the middle at 42 + 383 = 425.
    const std::pair<float, float> xs[] = {
        {20.0f, 42.0f}, {20000.0f, 808.0f}, {632.456f, 425.0f}, {200.0f, 42.0f + 766.0f / 3.0f}, {10.0f, 42.0f}, {40000.0f, 808.0f}, // clamped to the area
    };
    for (const auto& [f, x] : xs)
        EXPECT_NEAR (view.xOf (f), x, 0.01f) << f << " Hz";

    // The inverse mapping clamps as well, so a pointer left or right of the area reads as the end
    // frequency.
    const std::pair<float, float> fs[] = {{42.0f, 20.0f}, {808.0f, 20000.0f}, {425.0f, 632.456f}, {0.0f, 20.0f}, {900.0f, 20000.0f}};
    for (const auto& [x, f] : fs)
        EXPECT_NEAR (view.freqAt (x), f, f * 1e-4f) << "x " << x;

    // The top of the plot is fixed at +6 dB and the bottom is the floor passed to make(). Here 96
    // dB cover 400 px, so -42 dB lies halfway, at 26 + 200.
    const std::pair<float, float> ys[] = {{6.0f, 26.0f}, {-90.0f, 426.0f}, {-42.0f, 226.0f}, {20.0f, 26.0f}, {-200.0f, 426.0f}};
    for (const auto& [v, y] : ys)
        EXPECT_NEAR (view.yOf (v), y, 1e-3f) << v << " dB";

    const auto low = SpectrumGeometry::make (816.0f, 449.0f, 20.0f, 250.0f, -90.0f);
    EXPECT_NEAR (low.xOf (250.0f), 808.0f, 0.01f);
    EXPECT_NEAR (low.xOf (1000.0f), 808.0f, 0.01f);
}

TEST (SpectrumGeometry, BinLookupRoundsToTheNearestRealBin)
{
    struct Case
    {
        float f;
        int fftSize;
        double rate;
        int bin;
    };

    // The bin is f * fftSize / rate, rounded, then held between 1 and the last bin below Nyquist.
    // DC is therefore never returned, and NaN has to end at bin 1 too.
    const Case cases[] = {
        {1000.0f, 8192, 48000.0, 171},  // 170.67
        {1000.0f, 16384, 44100.0, 372}, // 371.52
        {0.0f, 8192, 48000.0, 1},
        {-50.0f, 8192, 48000.0, 1},
        {std::numeric_limits<float>::quiet_NaN(), 8192, 48000.0, 1},
        {30000.0f, 8192, 48000.0, 4095},
        {2.9296875f, 8192, 48000.0, 1}, // exactly half a bin rounds away from zero
    };

    for (const auto& c : cases)
        EXPECT_EQ (SpectralFrame::binOf (c.f, c.fftSize, c.fftSize / 2, c.rate), c.bin) << c.f << " Hz";
}

TEST (SpectrumGeometry, BarsSplitTheAreaAndTheirBins)
{
    // A single bar covers the whole area, so its bins come from 20 Hz and 20 kHz: lo rounds down
    // and hi rounds up, which leaves no partly covered bin out.
    const auto whole = SpectrumLayout::barSlot (view, 0, 1, 8192, 4096, 48000.0);
    EXPECT_FLOAT_EQ (whole.x0, 42.0f);
    EXPECT_FLOAT_EQ (whole.x1, 808.0f);
    EXPECT_EQ (whole.lo, 3);    // floor(3.41)
    EXPECT_EQ (whole.hi, 3414); // ceil(3413.3)

    const auto last = SpectrumLayout::barSlot (view, 319, 320, 32768, 16384, 48000.0);
    EXPECT_NEAR (last.x0, 42.0f + 766.0f * 319.0f / 320.0f, 1e-3f);
    EXPECT_FLOAT_EQ (last.x1, 808.0f);
    EXPECT_EQ (last.hi, 13654);

    // Low bars of a narrow view share a bin or have none.
    const auto first = SpectrumLayout::barSlot (view, 0, 320, 512, 256, 48000.0);
    // The bar starts at 20 * 512 / 48000 = 0.21 bins. Rounding down would give bin 0, so lo is
    // raised to 1.
    EXPECT_EQ (first.lo, 1);
    EXPECT_EQ (first.hi, 1);

    struct Case
    {
        float x0, x1, left, width;
    };

    // A bar wider than 3 px gives up half a pixel on each side, so 10 to 13.5 becomes 10.5 with
    // width 2.5. Narrower bars keep their full width.
    const Case rects[] = {
        {10.0f, 20.0f, 10.5f, 9.0f}, // gap of 1 px
        {10.0f, 13.0f, 10.0f, 3.0f}, // 3 px: no gap
        {10.0f, 13.5f, 10.5f, 2.5f},
        {10.0f, 10.4f, 10.0f, 1.0f}, // never below 1 px
    };

    for (const auto& c : rects)
    {
        const auto r = SpectrumLayout::barRect (c.x0, c.x1, 100.0f, 300.0f);
        EXPECT_FLOAT_EQ (r.getX(), c.left);
        EXPECT_FLOAT_EQ (r.getWidth(), c.width);
        EXPECT_FLOAT_EQ (r.getY(), 100.0f);
        EXPECT_FLOAT_EQ (r.getHeight(), 200.0f);
    }
}

TEST (SpectrumGeometry, LevelGridStepsFollowTheSpan)
{
    // The span runs from the floor up to +6 dB, so a floor of -102 spans 108 dB.
    const std::pair<float, int> cases[] = {
        {-42.0f, 12},
        {-84.0f, 12},
        {-102.0f, 12}, // a span of exactly 108 dB keeps 12
        {-102.01f, 24},
        {-108.0f, 24},
        {-126.0f, 24},
    };

    for (const auto& [floor, step] : cases)
        EXPECT_EQ (SpectrumLayout::levelGridStep (floor), step) << floor;
}

TEST (SpectrumGeometry, FrequencyGridAndLabels)
{
    // The choice depends on the ratio of the two ends, not on their difference: 2500 / 150 is
    // about 17 and counts as narrow.
    EXPECT_FALSE (SpectrumLayout::useDenseGrid (20.0f, 20000.0f));
    EXPECT_TRUE (SpectrumLayout::useDenseGrid (20.0f, 250.0f));
    EXPECT_TRUE (SpectrumLayout::useDenseGrid (150.0f, 2500.0f));
    EXPECT_TRUE (SpectrumLayout::useDenseGrid (1500.0f, 20000.0f));
    EXPECT_FALSE (SpectrumLayout::useDenseGrid (20.0f, 1000.0f)) << "exactly 50:1 is not narrow";

    const std::pair<float, const char*> labels[] = {
        {20.0f, "20"},
        {50.0f, "50"},
        {700.0f, "700"},
        {1000.0f, "1k"},
        {1500.0f, "1.5k"},
        {2500.0f, "2.5k"},
        {7000.0f, "7k"},
        {15000.0f, "15k"},
        {20000.0f, "20k"},
    };

    for (const auto& [f, text] : labels)
        EXPECT_EQ (SpectrumLayout::frequencyLabel (f), text);
}

TEST (SpectrumGeometry, PointerBoxesStayInsideTheCurveArea)
{
    struct Case
    {
        float hoverX, offset, boxW, x;
    };

    // The box starts at hoverX + offset and is then held inside the area from 42 to 808. For the
    // tag at 50, 50 - 18 = 32 is moved to 42; at 800, 782 is moved to 808 - 36 = 772.
    const Case cases[] = {
        {300.0f, 8.0f, 244.0f, 308.0f}, // readout right of the pointer
        {700.0f, 8.0f, 244.0f, 564.0f}, // stops at the right edge: 808 - 244
        {808.0f, 8.0f, 244.0f, 564.0f},
        {400.0f, -18.0f, 36.0f, 382.0f}, // note tag centred on the pointer
        {50.0f, -18.0f, 36.0f, 42.0f},   // stops at the left edge
        {800.0f, -18.0f, 36.0f, 772.0f},
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (SpectrumLayout::followBoxX (c.hoverX, c.offset, c.boxW, view.areaX, view.areaW), c.x) << c.hoverX;

    EXPECT_EQ (SpectrumLayout::pianoToggleBounds (300.0f), juce::Rectangle<float> (8.0f, 278.0f, 26.0f, 15.0f));
}

TEST (SpectrumGeometry, NoteNamesStayInTheirTable)
{
    // Notes are numbered in semitones with C-1 as 0. Below that the number is negative, so octave
    // and name need floored division: 7.7 Hz is note -1, which must give B of octave -2 and not a
    // negative table index.
    const std::pair<float, const char*> cases[] = {
        {440.0f, "A4"},
        {261.63f, "C4"},
        {1000.0f, "B5"},
        {20.0f, "D#0"},
        {8.1758f, "C-1"},
        {7.7f, "B-2"},
        {0.5f, "C-5"},
        {20000.0f, "D#10"},
        {0.0f, ""},
        {-440.0f, ""},
        {std::numeric_limits<float>::quiet_NaN(), ""},
        {std::numeric_limits<float>::infinity(), ""},
    };

    for (const auto& [f, name] : cases)
        EXPECT_EQ (SpectrumComponent::freqToNote (f), juce::String (name)) << f;

    // Extreme but finite inputs still give a name from the table.
    for (float f : {1e-30f, std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max()})
    {
        // Dividing the smallest denormal by 440 in float gives zero, whose logarithm is not
        // finite, so such inputs could otherwise lead to an index outside the table.
        const auto name = SpectrumComponent::freqToNote (f);
        EXPECT_TRUE (name.startsWithChar ('C') || name.startsWithChar ('D') || name.startsWithChar ('E') || name.startsWithChar ('F') || name.startsWithChar ('G') || name.startsWithChar ('A') || name.startsWithChar ('B'))
            << name;
    }
}

TEST (SpectrumGeometry, SmoothColumnWeighsNeighboursAndSkipsEmptyEntries)
{
    // Radius 1: sigma 0.6, weights exp(-k^2 / 1.72): 1 and 0.55922 either side.
    const double w1 = std::exp (-1.0 / 1.72);
    // Each result is divided by the weights that fall inside the column, so an end entry uses 1 +
    // w1 and the middle one 1 + 2 * w1. The column is smoothed in place, yet these figures need
    // the neighbours' original values.
    std::vector<float> impulse {0.0f, 3.0f, 0.0f};
    smoothColumn (impulse, 1);
    EXPECT_NEAR (impulse[0], 3.0 * w1 / (1.0 + w1), 1e-5);
    EXPECT_NEAR (impulse[1], 3.0 / (1.0 + 2.0 * w1), 1e-5);
    EXPECT_NEAR (impulse[2], impulse[0], 1e-6);

    // -1120 marks an empty entry. It adds neither value nor weight, so the first result, about
    // -19.4, comes from distances 0, 2 and 3 only. Radius 3 has sigma 1.8 and divisor 2 * 1.8^2 +
    // 1 = 7.48.
    std::vector<float> gaps {-10.0f, -1120.0f, -30.0f, -30.0f};
    smoothColumn (gaps, 3);
    EXPECT_EQ (gaps[1], -1120.0f) << "an empty entry stays empty";
    EXPECT_NEAR (gaps[0], (-10.0 - 30.0 * std::exp (-4.0 / 7.48) - 30.0 * std::exp (-9.0 / 7.48)) / (1.0 + std::exp (-4.0 / 7.48) + std::exp (-9.0 / 7.48)), 1e-4);

    std::vector<float> flat (50, -42.0f);
    smoothColumn (flat, 5);
    for (float v : flat)
        EXPECT_NEAR (v, -42.0f, 1e-4f);

    // With only empty neighbours the entry is divided by its own weight and must come back
    // exactly.
    std::vector<float> lone {-1120.0f, -1120.0f, -55.0f, -1120.0f};
    smoothColumn (lone, 3);
    EXPECT_EQ (lone, (std::vector<float> {-1120.0f, -1120.0f, -55.0f, -1120.0f}));
}

TEST (SpectrumGeometry, SmoothingAbovePeaksKeepsEveryEntryAtLeastAtItsValue)
{
    // A lone peak among a low floor, as a tone in one or two columns: it keeps its height, and its
    // neighbours rise towards it instead of pulling it down.
    std::vector<float> tone (41, -100.0f);
    // With the weights of smoothColumn at radius 5, this peak would drop to about -88 dB and its
    // neighbours would stay near that level, so the limits below cannot be met by plain smoothing.
    tone[20] = -12.0f;
    auto smoothed = tone;
    smoothColumnAbovePeaks (smoothed, 5);
    EXPECT_EQ (smoothed[20], -12.0f);
    EXPECT_GT (smoothed[19], -30.0f);
    EXPECT_GT (smoothed[21], -30.0f);
    for (size_t i = 0; i < tone.size(); ++i)
        EXPECT_GE (smoothed[i], tone[i]) << i;
    EXPECT_NEAR (smoothed[0], -100.0f, 0.5f) << "far from the peak the floor stays";

    // Empty entries stay empty and a flat column stays flat.
    std::vector<float> gaps {-40.0f, -1120.0f, -30.0f, -1120.0f, -1120.0f, -35.0f};
    smoothColumnAbovePeaks (gaps, 3);
    EXPECT_EQ (gaps[1], -1120.0f);
    EXPECT_EQ (gaps[4], -1120.0f);
    // The highest entry of the column has to survive exactly, not just approximately.
    EXPECT_EQ (gaps[2], -30.0f);

    std::vector<float> flat (50, -42.0f);
    smoothColumnAbovePeaks (flat, 5);
    for (float v : flat)
        EXPECT_NEAR (v, -42.0f, 1e-4f);
}
} // namespace
