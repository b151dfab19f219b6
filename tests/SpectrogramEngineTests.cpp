#include "support/Signals.h"
#include "views/SpectrogramEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr int history = SpectrogramEngine::historySize;

/** Positions 0 (bottom) to 1 (top) of f on each scale, written out from the scale definitions. */
double logPosition (double f, double lo, double hi) { return std::log (f / lo) / std::log (hi / lo); }
double linearPosition (double f, double lo, double hi) { return (f - lo) / (hi - lo); }
double melOf (double f) { return 2595.0 * std::log10 (1.0 + f / 700.0); }
double melPosition (double f, double lo, double hi) { return (melOf (f) - melOf (lo)) / (melOf (hi) - melOf (lo)); }

using Position = double (*) (double, double, double);

std::vector<float> tone (double frequency, double amplitude)
{
    return testsignals::sine (48000.0, frequency, amplitude, history / 48000.0);
}

/** The row whose grey is brightest in column 0 (the middle of a run of equals). */
int brightestRow (const juce::Image& image)
{
    int best = -1, bestValue = -1, runEnd = -1;
    for (int r = 0; r < image.getHeight(); ++r)
    {
        const int v = image.getPixelAt (0, r).getRed();
        if (v > bestValue)
        {
            bestValue = v;
            best = r;
            runEnd = r;
        }
        else if (v == bestValue && runEnd == r - 1)
        {
            runEnd = r;
        }
    }

    return (best + runEnd) / 2;
}

SpectrogramEngine::ColumnStyle monoStyle (int scale)
{
    SpectrogramEngine::ColumnStyle style;
    style.scale = scale;
    style.colourMap = 5; // grey: brightness follows the level
    style.floorDb = -100.0f;
    style.tilt = 0.0f;
    style.background = juce::Colours::black;
    return style;
}

TEST (SpectrogramEngine, BuildsThreeResolutionsWithTheirGains)
{
    SpectrogramEngine engine;
    const int sizes[] = {32768, 8192, 2048};
    const float gains[] = {6.0206f, 0.0f, -6.0206f};

    for (int b = 0; b < 3; ++b)
    {
        const auto& band = engine.bands[(size_t) b];
        EXPECT_EQ (band.size, sizes[b]);
        EXPECT_EQ (band.size, 1 << band.order);
        EXPECT_NEAR (band.gainDb, gains[b], 1e-4f);
        EXPECT_EQ (band.db.size(), (size_t) band.size / 2);
    }

    // Silence reads the floor plus each band's gain.
    const std::vector<float> silence (history, 0.0f);
    engine.analyse (silence.data(), history);
    for (const auto& band : engine.bands)
        EXPECT_FLOAT_EQ (band.db[100], -120.0f + band.gainDb);
}

TEST (SpectrogramEngine, EachBandReadsACentredSineAtItsLevelPlusItsGain)
{
    SpectrogramEngine engine;
    // 1500 Hz sits on a bin centre of all three sizes at 48 kHz.
    const auto mono = tone (1500.0, 0.5);
    engine.analyse (mono.data(), history);

    for (const auto& band : engine.bands)
    {
        const int bin = (int) std::lround (1500.0 * band.size / 48000.0);
        EXPECT_NEAR (band.db[(size_t) bin], -6.0206f + band.gainDb, 0.05f) << band.size;
        EXPECT_NEAR (engine.bandLevel (band, 1500.0f), -6.0206f + band.gainDb, 0.05f);
    }
}

TEST (SpectrogramEngine, ABandReadsAsSilenceUntilItsWindowHoldsOnlyWhatWasRecordedSinceTheHistoryStarted)
{
    // The history started afresh `recorded` samples ago: a tone since, silence before.
    SpectrogramEngine whole;
    const auto mono = tone (1500.0, 0.5);
    whole.analyse (mono.data(), history);

    for (const int recorded : {0, 2047, 2048, 8191, 8192, 32767})
    {
        auto sinceStart = mono;
        std::fill (sinceStart.begin(), sinceStart.end() - recorded, 0.0f);

        SpectrogramEngine engine;
        engine.analyse (sinceStart.data(), recorded);

        for (size_t b = 0; b < 3; ++b)
        {
            const auto& band = engine.bands[b];
            const auto expected = band.size <= recorded ? whole.bands[b].db : std::vector<float> (band.db.size(), -120.0f + band.gainDb);
            EXPECT_EQ (band.db, expected) << band.size << " points, " << recorded << " samples since the start";
        }
    }
}

TEST (SpectrogramEngine, BandChoiceFollowsFrequency)
{
    SpectrogramEngine engine;
    const float levels[] = {-10.0f, -30.0f, -50.0f};
    for (int b = 0; b < 3; ++b)
        std::fill (engine.bands[(size_t) b].db.begin(), engine.bands[(size_t) b].db.end(), levels[b]);

    struct Case
    {
        float f, expected;
    };

    const float mix2 = std::log2 (3300.0f / 2200.0f);
    const Case cases[] = {
        {100.0f, -10.0f},
        {300.0f, -10.0f},
        {424.26f, -20.0f},
        {600.0f, -30.0f},
        {1000.0f, -30.0f},
        {2200.0f, -30.0f},
        {3300.0f, -30.0f + mix2 * -20.0f},
        {4400.0f, -50.0f},
        {10000.0f, -50.0f},
        {20000.0f, -50.0f},
    };

    for (const auto& c : cases)
        EXPECT_NEAR (engine.levelAt (c.f), c.expected, 0.01f) << c.f << " Hz";

    // The same choice reached through the rows of a log picture 20 Hz - 20 kHz.
    for (const auto& c : cases)
    {
        const float t = (float) logPosition (c.f, 20.0, 20000.0);
        EXPECT_NEAR (engine.levelAt (SpectrogramEngine::rowFrequency (0, t, 20.0f, 20000.0f)), c.expected, 0.05f) << c.f << " Hz";
    }
}

TEST (SpectrogramEngine, ScalesMapRowsAsDefined)
{
    constexpr int h = 301;
    const float lo = 20.0f, hi = 20000.0f;

    EXPECT_FLOAT_EQ (SpectrogramEngine::rowPosition (0, h), 1.0f);
    EXPECT_FLOAT_EQ (SpectrogramEngine::rowPosition (h - 1, h), 0.0f);
    EXPECT_FLOAT_EQ (SpectrogramEngine::rowPosition (0, 1), 0.5f) << "a single row sits in the middle";

    for (int scale : {0, 1, 2})
    {
        EXPECT_NEAR (SpectrogramEngine::rowFrequency (scale, 0.0f, lo, hi), lo, 0.01f);
        EXPECT_NEAR (SpectrogramEngine::rowFrequency (scale, 1.0f, lo, hi), hi, 2.0f);
    }

    double previous = lo;
    for (int r = h - 2; r >= 0; --r)
    {
        const float t = SpectrogramEngine::rowPosition (r, h);
        const double linear = SpectrogramEngine::rowFrequency (1, t, lo, hi);
        EXPECT_NEAR (linear - previous, (hi - lo) / (h - 1), 0.05) << "equal steps in Hz";
        previous = linear;

        EXPECT_NEAR (logPosition (SpectrogramEngine::rowFrequency (0, t, lo, hi), lo, hi), t, 1e-4);
        EXPECT_NEAR (melPosition (SpectrogramEngine::rowFrequency (2, t, lo, hi), lo, hi), t, 1e-4);
    }

    EXPECT_NEAR (SpectrogramEngine::rowFrequency (7, 0.5f, lo, hi), SpectrogramEngine::rowFrequency (0, 0.5f, lo, hi), 1e-3f)
        << "an unknown scale is Log";
    EXPECT_NEAR (SpectrogramEngine::scalePosition (2, 1000.0f, lo, hi), melPosition (1000.0, lo, hi), 1e-5);
    EXPECT_NEAR (SpectrogramEngine::scalePosition (1, 1000.0f, lo, hi), linearPosition (1000.0, lo, hi), 1e-5);
    EXPECT_NEAR (SpectrogramEngine::scalePosition (0, 1000.0f, lo, hi), logPosition (1000.0, lo, hi), 1e-5);
}

TEST (SpectrogramEngine, AToneIsBrightestWhereTheScalePutsIt)
{
    constexpr int h = 240;
    const std::pair<int, Position> scales[] = {{0, logPosition}, {1, linearPosition}, {2, melPosition}};

    for (const auto& [scale, position] : scales)
    {
        for (double f : {100.0, 440.0, 1000.0, 3000.0, 10000.0})
        {
            SpectrogramEngine engine;
            const auto mono = tone (f, 0.05);
            engine.analyse (mono.data(), history);

            juce::Image picture (juce::Image::ARGB, 1, h, true);
            engine.writeColumn (picture, 0, monoStyle (scale));

            const double expectedRow = (h - 1) * (1.0 - position (f, 20.0, 20000.0));
            if (expectedRow < 1.0 || expectedRow > h - 2)
                continue; // too close to an edge of this scale to have a peak row
            EXPECT_NEAR (brightestRow (picture), expectedRow, 1.0) << "scale " << scale << ", " << f << " Hz";
        }
    }
}

/** A column's brightest grey as a share of full scale, and its row (the middle of a run of equals). */
struct Brightest
{
    float value = 0.0f;
    int row = -1;
};

Brightest brightestOf (const juce::Image& picture)
{
    const int row = brightestRow (picture);
    return {(float) picture.getPixelAt (0, row).getRed() / 255.0f, row};
}

TEST (SpectrogramEngine, AThinToneShowsAtTheSameBrightnessWhateverThePictureHeight)
{
    // Heights from a small pane through the compact strip's 105 rows to the Spectrogram application's 435.
    const int heights[] = {60, 105, 160, 247, 400, 435};

    struct Case
    {
        int scale;
        double f;
        Position position;
    };

    const Case cases[] = {
        {0, 100.0, logPosition},
        {0, 1000.0, logPosition},
        {0, 3300.0, logPosition},
        {0, 7100.0, logPosition},
        {0, 10000.0, logPosition},
        {1, 7100.0, linearPosition},
        {2, 10000.0, melPosition},
    };

    for (const auto& c : cases)
    {
        SpectrogramEngine engine;
        const auto mono = tone (c.f, testsignals::dbToGain (-30.0));
        engine.analyse (mono.data(), history);

        std::vector<Brightest> shown;
        for (int h : heights)
        {
            juce::Image picture (juce::Image::ARGB, 1, h, true);
            engine.writeColumn (picture, 0, monoStyle (c.scale));
            shown.push_back (brightestOf (picture));
        }

        float best = 0.0f;
        for (const auto& b : shown)
            best = std::max (best, b.value);

        for (size_t k = 0; k < shown.size(); ++k)
        {
            const int h = heights[k];
            const auto where = ::testing::Message() << "scale " << c.scale << ", " << c.f << " Hz, " << h << " rows";

            // The tone is read from its strongest bin at every height whose rows are wider than a bin. What is left:
            // in a cross-fade the two bands' strongest bins may sit in neighbouring rows, and rows finer than bins
            // read between two bins; each costs the brightest row at most about 3 dB, 0.03 of full scale here.
            EXPECT_GE (shown[k].value, best - 0.03f) << where << ": brightest " << shown[k].value << ", best " << best;

            // ... on the row that covers the tone's frequency, or beside it where its strongest bin lies over the edge.
            const double toneRow = (h - 1) * (1.0 - c.position (c.f, 20.0, 20000.0));
            EXPECT_LE (std::abs (shown[k].row - toneRow), 1.5) << where << ": row " << shown[k].row << ", tone at " << toneRow;
        }
    }
}

TEST (SpectrogramEngine, WhereRowsAreFinerThanBinsTheyReadBetweenTheTwoBinsAtTheirFrequency)
{
    // The Spectrogram application's 435 rows, log 20 Hz - 20 kHz: below about 90 Hz a row spans less than
    // one bin of the 32768-point band (1.46 Hz), so each row reads that band between two bins.
    constexpr int h = 435;
    SpectrogramEngine engine;
    auto mono = tone (50.3, testsignals::dbToGain (-30.0));
    const auto second = tone (71.9, testsignals::dbToGain (-50.0));
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] += second[i];
    engine.analyse (mono.data(), history);

    juce::Image picture (juce::Image::ARGB, 1, h, true);
    engine.writeColumn (picture, 0, monoStyle (0));

    const auto& bass = engine.bands[0];
    int rowsChecked = 0;
    for (int r = 0; r < h; ++r)
    {
        const double f = 20.0 * std::pow (1000.0, (h - 1 - r) / (double) (h - 1));
        if (f > 85.0)
            continue;

        const double k = bass.size * f / 48000.0;
        const int i = (int) k;
        const double level = (1.0 - (k - i)) * bass.db[(size_t) i] + (k - i) * bass.db[(size_t) i + 1];
        const double grey = 255.0 * std::pow (std::clamp ((level + 100.0) / 94.0, 0.0, 1.0), 0.75);
        EXPECT_NEAR (picture.getPixelAt (0, r).getRed(), grey, 1.0) << "row " << r << ", " << f << " Hz";
        ++rowsChecked;
    }

    EXPECT_GT (rowsChecked, 80) << "the bass rows up to 85 Hz";
}

TEST (SpectrogramEngine, ColumnFollowsFloorTiltAndBias)
{
    constexpr int h = 101;
    SpectrogramEngine engine;
    for (auto& band : engine.bands)
        std::fill (band.db.begin(), band.db.end(), -53.0f);

    juce::Image picture (juce::Image::ARGB, 3, h, true);
    auto style = monoStyle (0);
    engine.writeColumn (picture, 1, style);

    // -53 dB between the floor (-100) and -6 dB: n = 0.5^0.75 on every row.
    const auto grey = (juce::uint8) std::lround (255.0 * std::pow (0.5, 0.75));
    for (int r : {0, 50, 100})
        EXPECT_NEAR (picture.getPixelAt (1, r).getRed(), grey, 1) << r;

    EXPECT_EQ (picture.getPixelAt (0, 50).getAlpha(), 0) << "other columns untouched";
    EXPECT_EQ (picture.getPixelAt (2, 50).getAlpha(), 0);

    // Bias +1 lifts the top row by 16 dB and lowers the bottom row by 16 dB.
    style.bias = 1.0f;
    engine.writeColumn (picture, 1, style);
    const auto greyAt = [] (float level)
    { return (int) std::lround (255.0 * std::pow ((level + 100.0) / 94.0, 0.75)); };
    EXPECT_NEAR (picture.getPixelAt (1, 0).getRed(), greyAt (-37.0f), 1);
    EXPECT_NEAR (picture.getPixelAt (1, 100).getRed(), greyAt (-69.0f), 1);

    // Tilt 3 dB/octave: the top row (20 kHz) gains 3 log2(20) dB.
    style.bias = 0.0f;
    style.tilt = 3.0f;
    engine.writeColumn (picture, 1, style);
    EXPECT_NEAR (picture.getPixelAt (1, 0).getRed(), greyAt (-53.0f + 3.0f * std::log2 (20.0f)), 1);

    // Below the floor: the background colour.
    style.tilt = 0.0f;
    style.floorDb = -40.0f;
    style.background = juce::Colour (0xff102030);
    engine.writeColumn (picture, 1, style);
    EXPECT_EQ (picture.getPixelAt (1, 50), juce::Colour (0xff102030));
}

TEST (SpectrogramEngine, NonFiniteInputReadsAsSilence)
{
    SpectrogramEngine engine;
    auto mono = tone (1000.0, 0.5);
    mono[history - 10] = std::numeric_limits<float>::quiet_NaN();
    mono[history - 3000] = std::numeric_limits<float>::infinity();
    engine.analyse (mono.data(), history);

    for (const auto& band : engine.bands)
        for (float v : band.db)
            ASSERT_EQ (v, -120.0f + band.gainDb);
}

TEST (SpectrogramEngine, DegenerateColumnsDrawNothingAndOneRowDrawsOnePixel)
{
    SpectrogramEngine engine;
    const auto mono = tone (1000.0, 0.5);
    engine.analyse (mono.data(), history);

    juce::Image picture (juce::Image::ARGB, 2, 1, true);
    engine.writeColumn (picture, -1, monoStyle (0));
    engine.writeColumn (picture, 2, monoStyle (0));
    EXPECT_EQ (picture.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (picture.getPixelAt (1, 0).getAlpha(), 0);

    for (int scale : {0, 1, 2})
    {
        engine.writeColumn (picture, 1, monoStyle (scale));
        EXPECT_EQ (picture.getPixelAt (1, 0).getAlpha(), 255) << scale;
    }
}
} // namespace
