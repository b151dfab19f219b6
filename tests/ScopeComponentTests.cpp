#include "style/Theme.h"
#include "support/BandResponse.h"
#include "support/ProcessorFixture.h"
#include "support/ReferencePictures.h"
#include "support/Signals.h"
#include "views/ColorMap.h"
#include "views/ScopeComponent.h"
#include "render/TraceCanvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

namespace
{
class Scope : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE (ProcessorFixture::SetUp());
        scope = std::make_unique<ScopeComponent> (*processor);
    }

    void write (const std::vector<float>& samples)
    {
        processor->ring.write (samples.data(), samples.data(), (int) samples.size());
    }

    void writeConstant (float value, int n) { write (std::vector<float> ((size_t) n, value)); }

    /** Rolling at 10.4 samples per column: N = 1040 at 52 kHz over a 100-column image. */
    void setUpRollingAt10Point4 (int height = 200)
    {
        processor->analysisRate = 52000.0;
        set ("scopeMs", 20.0f);
        set ("scopeZoom", 1.0f);
        set ("scopeFree", 1.0f);
        scope->setSize (116, height);
        scope->refresh(); // creates the image
        ASSERT_TRUE (scope->image.isValid());
        ASSERT_EQ (scope->imageW, 100);
    }

    std::unique_ptr<ScopeComponent> scope;
};

bool sameColour (juce::Colour a, juce::Colour b, int tolerance = 0)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance && std::abs (a.getBlue() - b.getBlue()) <= tolerance && a.getAlpha() == b.getAlpha();
}

juce::Image render (juce::Component& c)
{
    juce::Image out (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (out);
    c.paint (g);
    return out;
}

bool identical (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

/** A steady tone, amplitude sin (w k + phase) at sample k, and what each focus band settles at for it. */
struct SteadyTone
{
    double rate, frequency, amplitude, phase;

    double step() const { return 2.0 * M_PI * frequency / rate; }

    float at (int64_t k) const { return (float) (amplitude * std::sin (step() * (double) k + phase)); }

    std::vector<float> samples (int64_t first, int n) const
    {
        std::vector<float> out ((size_t) n);
        for (int i = 0; i < n; ++i)
            out[(size_t) i] = at (first + i);
        return out;
    }

    /** The band's settled value at sample k: the tone through the band's response. */
    double settled (int focus, int64_t k) const
    {
        const auto h = bandresponse::response (focus, frequency, rate);
        return amplitude * std::abs (h) * std::sin (step() * (double) k + phase + std::arg (h));
    }

    /** The largest difference of the first n shown values from the band's
        settled values from sample `start` on, in parts of the band's amplitude. */
    double stray (const std::vector<float>& shown, int focus, int64_t start, int n) const
    {
        double worst = 0.0;
        for (int s = 0; s < n; ++s)
            worst = std::max (worst, std::abs (shown[(size_t) s] - settled (focus, start + s)));

        return worst / (amplitude * bandresponse::gain (focus, frequency, rate));
    }

    /** The sample a window of n starts at when the newest sample is `last`: the
        first rising zero crossing among the oldest 2048 of the newest n + 2048,
        else the oldest of them. */
    int64_t triggerSample (int64_t last, int n) const
    {
        const int64_t oldest = last - n - 2047;
        for (int64_t k = oldest + 1; k < oldest + 2048; ++k)
            if (at (k - 1) <= 0.0f && at (k) > 0.0f)
                return k;

        return oldest;
    }
};

bool allFinite (const std::vector<float>& v, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite (v[(size_t) i]))
            return false;

    return true;
}
} // namespace

TEST (ScopeGeometry, SampleCountAndViewChoiceFollowWindowRateZoomAndWidth)
{
    struct Row
    {
        double ms, rate, zoom;
        int width;
        bool freeRun;
        int expectedN;
        bool expectedRolling;
    };

    const Row rows[] = {
        {20.0, 48000.0, 1.0, 500, false, 960, false},
        {20.0, 48000.0, 0.5, 500, false, 1920, true},
        {20.0, 48000.0, 1.0, 480, false, 960, false}, // 960 <= 2 x 480
        {20.0, 48000.0, 1.0, 479, false, 960, true},
        {20.0, 48000.0, 1.0, 500, true, 960, true},
        {3000.0, 48000.0, 1.0, 1200, false, 144000, true},
        {5000.0, 96000.0, 0.25, 3000, false, 520192, true},
        {10.0, 8000.0, 4.0, 500, false, 128, false},
        {10.0, 44100.0, 1.0, 0, false, 441, true},    // width 0 counts as 1
        {21.0, 44100.0, 1.0, 500, false, 926, false}, // 926.1 truncated
    };

    for (const auto& row : rows)
    {
        const int n = ScopeComponent::sampleCount (row.ms, row.rate, row.zoom);
        EXPECT_EQ (n, row.expectedN) << row.ms << " ms, " << row.rate << " Hz, zoom " << row.zoom;
        EXPECT_EQ (ScopeComponent::usesRollingView (n, row.width, row.freeRun), row.expectedRolling) << row.ms << " ms, width " << row.width;
    }
}

TEST (ScopeGeometry, RollingPlotGivesTheStripAQuarterOfTheHeight)
{
    struct Row
    {
        int w, h;
        bool strip;
        int plotW, plotH, stripRows;
    };

    const Row rows[] = {
        {500, 300, false, 484, 266, 0},
        {500, 300, true, 484, 202, 64}, // 0.24 x 266 = 63.84
        {16, 300, false, 0, 266, 0},
        {500, 34, true, 484, 0, 0},
        {1200, 400, true, 1184, 278, 88}, // 87.84
    };

    for (const auto& row : rows)
    {
        const auto plot = ScopeComponent::rollingPlotFor (row.w, row.h, row.strip);
        EXPECT_EQ (plot.width, row.plotW) << row.w << "x" << row.h;
        EXPECT_EQ (plot.height, row.plotH) << row.w << "x" << row.h;
        EXPECT_EQ (plot.stripRows, row.stripRows) << row.w << "x" << row.h;
    }
}

TEST (ScopeGeometry, TriggerIsTheFirstRisingZeroCrossingOfTheMonoMix)
{
    std::vector<float> l (2048, -0.5f), r (2048, -0.5f);
    l[700] = r[700] = 0.25f;
    l[900] = r[900] = 0.5f;
    EXPECT_EQ (ScopeComponent::findTrigger (l.data(), r.data(), 0), 700);

    // No crossing: the window starts at its oldest sample.
    std::vector<float> dc (2048, 0.5f);
    EXPECT_EQ (ScopeComponent::findTrigger (dc.data(), dc.data(), 0), 0);

    // Identical channels in side mode never trigger.
    EXPECT_EQ (ScopeComponent::findTrigger (l.data(), r.data(), 2), 0);

    // Left-only mode reads the left channel alone; zero counts as "not above".
    std::vector<float> left (2048, 0.0f), right (2048, 1.0f);
    left[3] = 0.1f;
    EXPECT_EQ (ScopeComponent::findTrigger (left.data(), right.data(), 3), 3);
    EXPECT_EQ (ScopeComponent::findTrigger (left.data(), right.data(), 0), 0);
}

TEST_F (Scope, RefreshReadsTheWindowAndChoosesTheTriggeredView)
{
    set ("scopeMs", 20.0f);
    set ("scopeZoom", 1.0f);
    scope->setSize (500, 300);
    scope->refresh();
    EXPECT_EQ (scope->numSamples, 960);
    EXPECT_FALSE (scope->rolling);

    set ("scopeZoom", 0.5f);
    scope->refresh();
    EXPECT_EQ (scope->numSamples, 1920);
    EXPECT_TRUE (scope->rolling);
}

TEST_F (Scope, TriggeredWindowOfASineStartsAtTheSamePhaseEveryFrame)
{
    set ("scopeMs", 20.0f);
    scope->setSize (500, 300);

    const auto sine = testsignals::sine (48000.0, 1000.0, 0.8, 2.0);
    size_t written = 0;
    std::vector<float> first;

    for (int frame = 0; frame < 6; ++frame)
    {
        const size_t step = 3000 + 777 * (size_t) frame; // not whole periods
        write ({sine.begin() + (long) written, sine.begin() + (long) (written + step)});
        written += step;
        scope->refresh();

        ASSERT_FALSE (scope->rolling);
        const auto& wave = scope->wave;
        EXPECT_GT (wave[0], 0.0f);
        EXPECT_LE (wave[0], 0.8f * std::sin (2.0f * juce::MathConstants<float>::pi / 48.0f) + 1e-6f);
        EXPECT_GT (wave[1], wave[0]);

        if (frame == 0)
            first.assign (wave.begin(), wave.begin() + 960);
        else
            for (int i = 0; i < 960; ++i)
                ASSERT_NEAR (wave[(size_t) i], first[(size_t) i], 1e-5f) << "frame " << frame << " sample " << i;
    }
}

TEST_F (Scope, TriggeredFocusKeepsOnlyTheChosenBand)
{
    set ("scopeMs", 20.0f);
    scope->setSize (500, 300);
    write (testsignals::whiteNoise (48000.0, 0.5, 0.1, 5));

    for (int f = 0; f <= 3; ++f)
    {
        set ("focus", (float) f);
        scope->refresh();

        for (int i = 0; i < scope->numSamples; ++i)
        {
            const float bands[] = {scope->low[(size_t) i], scope->mid[(size_t) i], scope->high[(size_t) i]};

            if (f == 0)
            {
                ASSERT_NEAR (scope->wave[(size_t) i], bands[0] + bands[1] + bands[2], 1e-6f);
                continue;
            }

            ASSERT_EQ (scope->wave[(size_t) i], bands[f - 1]) << f;
            for (int other = 1; other <= 3; ++other)
            {
                if (other != f)
                {
                    ASSERT_EQ (bands[other - 1], 0.0f) << f;
                }
            }
        }
    }
}

TEST_F (Scope, FocusedTriggeredTraceIsTheBandsSettledTraceFromItsFirstSample)
{
    // A steady -12 dBFS 1 kHz tone in both channels at Scope Time 10 ms, at
    // phases of the tone against the samples that put the trigger at other
    // points between two samples. From its first sample on, the trace is the
    // focused band's settled trace (the tone through the band's response), so
    // that its first period is like every later one; with the full signal the
    // three bands are, and so are the colours they give the trace.
    set ("scopeMs", 10.0f);
    set ("scopeColorMode", 1.0f);

    for (const double rate : {48000.0, 192000.0})
    {
        for (const double phase : {0.0, 0.3, 0.75})
        {
            for (int focus = 0; focus <= 3; ++focus)
            {
                processor->prepareToPlay (rate, 512);
                set ("focus", (float) focus);
                scope->setSize (rate > 96000.0 ? 1000 : 542, 300);

                const SteadyTone tone {rate, 1000.0, testsignals::dbToGain (-12.0), phase * 2.0 * M_PI * 1000.0 / rate};
                const int period = (int) std::lround (rate / 1000.0);
                int64_t written = 0;

                for (int frame = 0; frame < 3; ++frame)
                {
                    const int length = frame == 0 ? 16384 : 300 + 137 * frame;
                    write (tone.samples (written, length));
                    written += length;
                    scope->refresh();
                    ASSERT_FALSE (scope->rolling);

                    const int n = scope->numSamples;
                    const auto start = tone.triggerSample (written - 1, n);
                    const auto where = juce::String (rate) + " Hz, trigger phase " + juce::String (phase) + " of a sample, focus " + juce::String (focus) + ", frame " + juce::String (frame);

                    const std::vector<float>* bands[] = {&scope->low, &scope->mid, &scope->high};

                    for (int band = 1; band <= 3; ++band)
                    {
                        if (focus != 0 && band != focus)
                            continue;

                        const auto& shown = focus == 0 ? *bands[band - 1] : scope->wave;
                        EXPECT_LE (tone.stray (shown, band, start, n), 0.001) << where << ", band " << band << ": first period strays "
                                                                              << 100.0 * tone.stray (shown, band, start, period) << " %";
                    }

                    if (focus != 0)
                        continue;

                    int wrong = 0, first = -1;
                    for (int s = 0; s < n - 1; ++s)
                    {
                        const auto expected = scope->bandColour ((float) std::abs (tone.settled (1, start + s)),
                                                                 (float) std::abs (tone.settled (2, start + s)),
                                                                 (float) std::abs (tone.settled (3, start + s)));
                        if (!sameColour (juce::Colour (scope->colours[(size_t) s]), expected, 1))
                        {
                            first = first < 0 ? s : first;
                            ++wrong;
                        }
                    }

                    EXPECT_EQ (wrong, 0) << where << ": samples in other colours than the settled bands give, the first at " << first;
                }
            }
        }
    }
}

TEST_F (Scope, LongestFocusedTriggeredWindowStartsSettled)
{
    // The longest window, 520192 samples at 192 kHz, in a panel wide enough
    // to show it triggered: the window, its trigger search and the low band's
    // pre-roll together are longer than the copy can hold. The trace still
    // starts on the settled band.
    processor->prepareToPlay (192000.0, 512);
    set ("scopeMs", 5000.0f);
    set ("scopeZoom", 0.25f);
    set ("focus", 1.0f);
    scope->setSize (260096, 300);

    const SteadyTone tone {192000.0, 1000.0, testsignals::dbToGain (-12.0), 0.0};
    const int written = 600000;
    write (tone.samples (0, written));
    scope->refresh();
    ASSERT_FALSE (scope->rolling);
    ASSERT_EQ (scope->numSamples, ScopeComponent::maxSamples);

    const auto start = tone.triggerSample (written - 1, scope->numSamples);
    EXPECT_LE (tone.stray (scope->wave, 1, start, 192), 0.001);
    EXPECT_LE (tone.stray (scope->wave, 1, start, scope->numSamples), 0.001);
}

TEST_F (Scope, FocusedTriggeredPictureRepeatsPeriodByPeriodFromItsFirst)
{
    // A steady -12 dBFS 1 kHz tone at 48 kHz and Scope Time 10 ms: 480 samples
    // over a plot 479 pixels wide, one sample per pixel column, so that a
    // period of the tone spans 48 columns exactly. Each band's trace, and the
    // full signal's band colours, look the same in the first period as five
    // periods on.
    set ("scopeMs", 10.0f);
    scope->setSize (495, 300);
    const SteadyTone tone {48000.0, 1000.0, testsignals::dbToGain (-12.0), 0.0};

    for (int focus = 0; focus <= 3; ++focus)
    {
        processor->prepareToPlay (48000.0, 512);
        set ("focus", (float) focus);
        write (tone.samples (0, 16384));
        scope->refresh();
        ASSERT_FALSE (scope->rolling);
        ASSERT_EQ (scope->numSamples, 480);

        // The plot's rows, and the columns of the first period but the first,
        // where the trace begins.
        const auto picture = render (*scope);
        const int shift = 5 * 48;
        int differing = 0;

        for (int x = 9; x < 8 + 48; ++x)
        {
            for (int y = 25; y < 300 - 7; ++y)
            {
                const auto p = picture.getPixelAt (x, y), q = picture.getPixelAt (x + shift, y);
                differing += sameColour (p, q, 16) ? 0 : 1;
            }
        }

        EXPECT_EQ (differing, 0) << "focus " << focus << ": pixels of the first period unlike five periods on";
    }
}

TEST_F (Scope, RollingColumnsFollowRealTimeWithTheFractionCarried)
{
    setUpRollingAt10Point4();
    EXPECT_EQ (scope->writeColumn, 0);

    // 10.4 samples per column: 10 whole samples each, the fraction carried.
    long total = 0;
    for (int d : {37, 5, 100, 263, 7, 300, 51})
    {
        writeConstant (0.25f, d);
        total += d;
        scope->refresh();

        const auto columns = (long) std::floor ((double) total / 10.4);
        EXPECT_EQ (scope->writeColumn, (int) (columns % 100)) << total;
        EXPECT_NEAR (scope->columnPhase, (double) total - (double) columns * 10.4, 1e-9) << total;
        EXPECT_EQ (scope->lastWritePos, processor->ring.writePos.load());
    }

    // More than a whole image: every column is redrawn once and the phase restarts.
    const int before = scope->writeColumn;
    writeConstant (0.25f, 5000);
    scope->refresh();
    EXPECT_EQ (scope->writeColumn, before);
    EXPECT_EQ (scope->columnPhase, 0.0);
}

TEST_F (Scope, RollingWritePositionArithmeticWrapsAndSkipsJumpsLargerThanTheRing)
{
    processor->ring.writePos = 0xfffffff0u;
    setUpRollingAt10Point4();
    EXPECT_EQ (scope->lastWritePos, 0xfffffff0u);

    writeConstant (0.25f, 200); // wraps past 2^32
    scope->refresh();
    EXPECT_EQ (scope->writeColumn, 19);
    EXPECT_NEAR (scope->columnPhase, 200.0 - 19 * 10.4, 1e-9);

    // A jump of more than the ring's size (a pause, a resize) draws nothing.
    scope->lastWritePos = processor->ring.writePos.load() - 600000u;
    scope->refresh();
    EXPECT_EQ (scope->writeColumn, 19);
    EXPECT_EQ (scope->columnPhase, 0.0);
}

TEST_F (Scope, RollingColumnsAreMirroredOrReachTheCentreLine)
{
    setUpRollingAt10Point4 (200); // image height 166
    const int h = scope->imageH;
    ASSERT_EQ (h % 2, 0);
    const auto background = Theme::background;

    writeConstant (0.3f, 104); // ten columns of positive samples only
    scope->refresh();
    ASSERT_EQ (scope->writeColumn, 10);

    for (int x = 0; x < 10; ++x)
    {
        for (int r = 0; r < h / 2; ++r)
            ASSERT_TRUE (sameColour (scope->image.getPixelAt (x, r), scope->image.getPixelAt (x, h - 1 - r), 1)) << x << ", " << r;

        // 0.3 reaches 0.46 x 0.3 of the height each way from the centre (about 22.9 rows).
        EXPECT_TRUE (sameColour (scope->image.getPixelAt (x, h / 2 - 30), background));
        EXPECT_FALSE (sameColour (scope->image.getPixelAt (x, h / 2 - 20), background));
        EXPECT_FALSE (sameColour (scope->image.getPixelAt (x, h / 2 + 20), background));
    }

    set ("scopeMirror", 0.0f);
    writeConstant (0.3f, 104);
    scope->refresh();
    ASSERT_EQ (scope->writeColumn, 20);

    for (int x = 10; x < 20; ++x)
    {
        EXPECT_FALSE (sameColour (scope->image.getPixelAt (x, h / 2 - 20), background)) << x;
        EXPECT_FALSE (sameColour (scope->image.getPixelAt (x, h / 2 - 1), background)) << x;
        EXPECT_TRUE (sameColour (scope->image.getPixelAt (x, h / 2 + 1), background)) << x;
        EXPECT_TRUE (sameColour (scope->image.getPixelAt (x, h / 2 + 20), background)) << x;
    }
}

TEST_F (Scope, FocusColoursRollingColumnsFromItsBandWhileHistoryKeepsAllThree)
{
    setUpRollingAt10Point4();
    set ("focus", 1.0f);
    set ("scopeColorMode", 1.0f);
    set ("scopeBright", 1.0f);

    write (testsignals::sine (52000.0, 8000.0, 0.8, 0.015)); // almost all high band
    scope->refresh();
    ASSERT_GT (scope->writeColumn, 50);

    const auto& last = scope->history[(size_t) (scope->writeColumn - 1)];
    EXPECT_GT (last.high, 0.3f);
    EXPECT_LT (last.low, 0.05f);

    // Multi-Band from the low envelope only: blue (high) stays black.
    const auto colour = scope->image.getPixelAt (scope->writeColumn - 1, scope->imageH / 2);
    EXPECT_EQ (colour.getBlue(), 0);
}

TEST_F (Scope, FreezeHoldsBothPicturesAndResumesFromThePresent)
{
    setUpRollingAt10Point4();
    write (testsignals::sine (52000.0, 440.0, 0.7, 0.05));
    scope->refresh();
    const auto held = scope->image.createCopy();
    const int column = scope->writeColumn;
    const auto history = scope->history;

    set ("scopeFreeze", 1.0f);
    write (testsignals::whiteNoise (52000.0, 0.9, 0.05, 9));
    scope->refresh();
    scope->refresh();

    EXPECT_TRUE (scope->frozen);
    EXPECT_EQ (scope->writeColumn, column);
    EXPECT_TRUE (identical (scope->image, held));
    EXPECT_EQ (scope->lastWritePos, processor->ring.writePos.load());
    EXPECT_EQ (scope->columnPhase, 0.0);
    for (size_t i = 0; i < history.size(); ++i)
        EXPECT_EQ (scope->history[i].high, history[i].high);

    // Unfrozen, only the samples that arrive afterwards become columns.
    set ("scopeFreeze", 0.0f);
    writeConstant (0.1f, 55);
    scope->refresh();
    EXPECT_EQ (scope->writeColumn, (column + 5) % 100);

    // The triggered waveform holds too.
    set ("scopeFree", 0.0f);
    set ("scopeMs", 10.0f);
    scope->setSize (600, 300);
    write (testsignals::sine (52000.0, 1000.0, 0.5, 0.1));
    scope->refresh();
    ASSERT_FALSE (scope->rolling);
    const std::vector<float> wave (scope->wave.begin(), scope->wave.begin() + scope->numSamples);

    set ("scopeFreeze", 1.0f);
    write (testsignals::whiteNoise (52000.0, 0.9, 0.05, 4));
    scope->refresh();
    EXPECT_TRUE (std::equal (wave.begin(), wave.end(), scope->wave.begin()));
}

TEST_F (Scope, BandColourFixedPoints)
{
    scope->brightness = 1.0f;

    scope->colourMode = 1;
    EXPECT_EQ (scope->bandColour (0.0f, 0.0f, 0.0f).getARGB(), 0xff000000u);
    EXPECT_EQ (scope->bandColour (1.0f, 0.0f, 0.0f).getARGB(), 0xffa10000u); // 255 (1 - 1/e) = 161.2
    EXPECT_EQ (scope->bandColour (0.0f, 1.0f, 0.0f).getARGB(), 0xff00a100u);
    EXPECT_EQ (scope->bandColour (0.0f, 0.0f, 1.0f).getARGB(), 0xff2d2da1u); // 255 (1 - e^-0.196) = 45.4
    EXPECT_EQ (scope->bandColour (-1.0f, -5.0f, 0.0f).getARGB(), 0xff000000u);

    // Static: the flat colour made opaque, at a quarter of its brightness for silence.
    scope->colourMode = 0;
    Theme::flatColour = juce::Colour ((juce::uint8) 0x80, (juce::uint8) 0xc8, (juce::uint8) 0x40, (juce::uint8) 0x40);
    EXPECT_TRUE (sameColour (scope->bandColour (0.0f, 0.0f, 0.0f), juce::Colour (32, 50, 16), 1));
    EXPECT_TRUE (sameColour (scope->bandColour (1e6f, 0.0f, 0.0f), juce::Colour (0x80, 0xc8, 0x40), 1));

    // Color Map: the map's value at 1 - exp(-k p(loudest)).
    scope->colourMode = 2;
    scope->colourMap = 1;
    EXPECT_EQ (scope->bandColour (0.0f, 0.0f, 0.0f), ColorMap::spectro (0.0f, 1));
    EXPECT_EQ (scope->bandColour (1e6f, 2.0f, 3.0f), ColorMap::spectro (1.0f, 1));

    // Spectral on the Mono ramp: silence is a grey of 0.25 x 0.45 brightness.
    scope->colourMode = 3;
    Theme::rampStyle = 2;
    EXPECT_TRUE (sameColour (scope->bandColour (0.0f, 0.0f, 0.0f), juce::Colour (29, 29, 29), 1));

    // Spectral on the RGB ramp: loud lows sit at t = 0.18, hue 56.4 degrees, full saturation.
    Theme::rampStyle = 0;
    EXPECT_TRUE (sameColour (scope->bandColour (1e6f, 0.0f, 0.0f), juce::Colour (255, 240, 0), 1));
}

TEST_F (Scope, BandColoursOfEveryLookMatchTheirFormulasOverASweepOfLevels)
{
    const auto savedFlat = Theme::flatColour;
    const auto savedRamp = Theme::rampStyle;
    Theme::flatColour = juce::Colour (0x80c83c5a);

    const auto p = [] (float v)
    { return std::pow (std::max (v, 0.0f), 0.6f); };
    const auto byte = [] (float v)
    { return (juce::uint8) juce::jlimit (0.0, 255.0, std::nearbyint (255.0 * (double) v)); };

    // Each mode's colour written out directly with JUCE's colour functions.
    const auto expected = [&] (int mode, int map, float k, float l, float m, float h)
    {
        const float c = std::exp (-k * p (std::max ({l, m, h})));

        switch (mode)
        {
            case 0: return Theme::flatColour.withAlpha ((juce::uint8) 255).withMultipliedBrightness ((1.0f - c) * 0.75f + 0.25f);
            case 2: return ColorMap::spectro (1.0f - c, map);
            case 3:
            {
                const float t = juce::jlimit (0.0f, 1.0f, (0.18f * l + 0.5f * m + 0.85f * h) / (l + m + h + 1e-9f));
                return ColorMap::frequencyRamp (t).withMultipliedSaturation (1.4f).withMultipliedBrightness ((1.0f - c) * 0.55f + 0.45f);
            }
            default:
                return juce::Colour (byte (1.0f - std::exp (-(k * p (l) + 0.196f * k * p (h)))),
                                     byte (1.0f - std::exp (-(0.196f * k * p (h) + k * p (m)))),
                                     byte (1.0f - std::exp (-k * p (h))));
        }
    };

    struct Look
    {
        int mode, map, rampStyle;
        float brightness;
    };

    const Look looks[] = {{1, 0, 0, 1.0f}, {1, 0, 0, 3.7f}, {0, 0, 0, 1.0f}, {0, 0, 0, 0.3f}, {2, 1, 0, 1.0f}, {2, 0, 3, 2.0f}, {3, 0, 0, 1.0f}, {3, 0, 1, 2.5f}, {3, 0, 2, 1.0f}, {3, 0, 3, 0.6f}};

    for (const auto& look : looks)
    {
        scope->colourMode = look.mode;
        scope->colourMap = look.map;
        scope->brightness = look.brightness;
        Theme::rampStyle = look.rampStyle;
        int differing = 0;

        // Levels from silence to well past full scale, spaced unevenly so that most of each mode's colours are met.
        for (float l = 0.0f; l < 3.0f; l = l * 1.21f + 0.0037f)
            for (float m = 0.0f; m < 3.0f; m = m * 1.17f + 0.0051f)
                for (float h = 0.0f; h < 3.0f; h = h * 1.13f + 0.0043f)
                    differing += scope->bandColour (l, m, h) != expected (look.mode, look.map, look.brightness, l, m, h) ? 1 : 0;

        EXPECT_EQ (differing, 0) << "mode " << look.mode << ", ramp " << look.rampStyle << ", brightness " << look.brightness;
    }

    Theme::flatColour = savedFlat;
    Theme::rampStyle = savedRamp;
}

TEST_F (Scope, NonFiniteInputLeavesTheViewDataFiniteOnceAudioIsFiniteAgain)
{
    processor->prepareToPlay (48000.0, 512);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block (2, 512);

    const auto feed = [&] (float value, bool alternate)
    {
        for (int i = 0; i < 512; ++i)
        {
            const float v = alternate && (i % 2) != 0 ? -value : value;
            block.setSample (0, i, v);
            block.setSample (1, i, v);
        }
        processor->processBlock (block, midi);
    };

    const auto expectFinite = [&] (const char* what)
    {
        EXPECT_TRUE (allFinite (scope->wave, scope->numSamples)) << what;
        EXPECT_TRUE (allFinite (scope->low, scope->numSamples)) << what;
        EXPECT_TRUE (allFinite (scope->mid, scope->numSamples)) << what;
        EXPECT_TRUE (allFinite (scope->high, scope->numSamples)) << what;
        EXPECT_TRUE (std::isfinite (scope->bandState.lp200) && std::isfinite (scope->bandState.lp2000)) << what;
        EXPECT_TRUE (std::isfinite (scope->envLow) && std::isfinite (scope->envMid) && std::isfinite (scope->envHigh)) << what;
        EXPECT_TRUE (std::isfinite (scope->histLow) && std::isfinite (scope->histMid) && std::isfinite (scope->histHigh)) << what;
        for (const auto& h : scope->history)
            ASSERT_TRUE (std::isfinite (h.low) && std::isfinite (h.mid) && std::isfinite (h.high)) << what;
    };

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    for (bool freeRun : {false, true})
    {
        SCOPED_TRACE (freeRun ? "rolling" : "triggered");
        set ("scopeFree", freeRun ? 1.0f : 0.0f);
        set ("scopeMs", 20.0f);
        scope->setSize (600, 300);
        scope->refresh();

        feed (nan, false);
        feed (inf, true);
        if (freeRun)
            feed (3.0e38f, true); // finite, but overflows the mix, the filters and the envelopes
        scope->refresh();
        feed (0.5f, false);
        scope->refresh();
        expectFinite ("after finite audio");
    }
}

TEST_F (Scope, RollingPicturePutsTheOldestColumnAtTheLeft)
{
    setUpRollingAt10Point4();
    writeConstant (0.2f, 333);
    scope->refresh();
    const int oldest = scope->writeColumn;
    ASSERT_GT (oldest, 0);

    const auto red = juce::Colour (0xffff0000), green = juce::Colour (0xff00ff00);
    scope->image.setPixelAt (oldest, 5, red);
    scope->image.setPixelAt (oldest - 1, 5, green);

    const auto out = render (*scope);
    EXPECT_EQ (out.getPixelAt (8, 26 + 5), red);
    EXPECT_EQ (out.getPixelAt (8 + scope->imageW - 1, 26 + 5), green);
}

TEST_F (Scope, RollingPictureAtTwiceTheScaleIsTheImageEnlargedFrameAfterFrame)
{
    setUpRollingAt10Point4();
    const auto signal = testsignals::sine (52000.0, 700.0, 0.7, 1.0);
    size_t written = 0;

    for (int frame = 0; frame < 8; ++frame)
    {
        const size_t step = 160 + 97 * (size_t) frame; // a few columns, then wrapping around
        write ({signal.begin() + (long) written, signal.begin() + (long) (written + step)});
        written += step;
        scope->refresh();

        const auto paintAtTwice = [this] (bool enlargedByTheRenderer)
        {
            juce::Image out (juce::Image::ARGB, scope->getWidth() * 2, scope->getHeight() * 2, true);
            juce::Graphics g (out);
            g.addTransform (juce::AffineTransform::scale (2.0f));
            scope->paint (g);

            if (enlargedByTheRenderer)
            {
                // The two pieces of the image, oldest first, drawn enlarged by JUCE.
                const int w = scope->imageW, h = scope->imageH, c = scope->writeColumn;
                g.drawImage (scope->image, 8, 26, w - c, h, c, 0, w - c, h);
                if (c > 0)
                    g.drawImage (scope->image, 8 + w - c, 26, c, h, 0, 0, c, h);
            }

            return out;
        };

        const auto shown = paintAtTwice (false), expected = paintAtTwice (true);

        // Only the device columns at the pieces' ends may differ, and little:
        // there the enlargement smooths towards the columns beyond the cut
        // and the background rather than towards the panel. (The centre
        // line, which the scope draws over the picture, is left out.)
        const int left = 16, seam = left + 2 * (scope->imageW - scope->writeColumn), right = 16 + 2 * scope->imageW;
        const int centreLine = 2 * (int) std::nearbyint (26.0f + 0.5f * (float) (scope->getHeight() - 34));
        int differing = 0;

        for (int y = 0; y < shown.getHeight(); ++y)
        {
            for (int x = 0; x < shown.getWidth(); ++x)
            {
                const auto a = shown.getPixelAt (x, y).withAlpha ((juce::uint8) 255), b = expected.getPixelAt (x, y).withAlpha ((juce::uint8) 255);
                const bool end = std::abs (x - left) <= 2 || std::abs (x - seam) <= 2 || std::abs (x - right) <= 2;
                differing += y / 2 != centreLine / 2 && !sameColour (a, b, end ? 16 : 2) ? 1 : 0;
            }
        }

        EXPECT_EQ (differing, 0) << "frame " << frame << ", write column " << scope->writeColumn;
    }
}

TEST_F (Scope, RollingWithoutAnImageDrawsNoTrace)
{
    set ("scopeMs", 20.0f);
    scope->setSize (500, 300);
    scope->refresh();
    ASSERT_FALSE (scope->rolling);

    std::fill (scope->wave.begin(), scope->wave.end(), 0.0f);
    const auto flat = render (*scope);
    std::fill (scope->wave.begin(), scope->wave.end(), 0.9f);
    EXPECT_FALSE (identical (render (*scope), flat)); // the triggered trace is drawn

    // Free scroll in a panel too narrow for an image: the trace must not be
    // drawn from a stale wave of up to 520192 samples.
    set ("scopeFree", 1.0f);
    set ("scopeMs", 5000.0f);
    scope->setSize (16, 300);
    scope->refresh();
    ASSERT_TRUE (scope->rolling);
    ASSERT_FALSE (scope->image.isValid());

    std::fill (scope->wave.begin(), scope->wave.end(), 0.0f);
    const auto empty = render (*scope);
    for (size_t i = 0; i < scope->wave.size(); ++i)
        scope->wave[i] = (i % 2) != 0 ? 0.9f : -0.9f; // would draw a vertical bar at x = 8
    EXPECT_TRUE (identical (render (*scope), empty));
}

TEST (TraceCanvas, SegmentsLookLikeJuceLinesOverTheBackdropAtEveryScale)
{
    const juce::Rectangle<int> area (10, 12, 200, 120);
    const auto drawBackdrop = [] (juce::Graphics& g)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff203040), 0.0f, 0.0f, juce::Colour (0xff605040), 0.0f, 150.0f, false));
        g.fillAll();
        g.setColour (juce::Colour (0xff808890));
        g.fillRect (juce::Rectangle<float> (10.0f, 70.0f, 200.0f, 1.0f));
    };

    // Steep, shallow, vertical, horizontal, very short and zero-length segments, some meeting end to end.
    struct Segment
    {
        float x0, y0, x1, y1;
        juce::uint32 colour;
    };
    const Segment segments[] = {
        {20.0f, 30.0f, 20.6f, 110.0f, 0xffff4020}, {20.6f, 110.0f, 21.1f, 40.5f, 0xff40ff20}, {40.0f, 20.0f, 190.0f, 26.3f, 0xff2080ff}, {60.5f, 30.0f, 60.5f, 90.0f, 0xffffffff}, {70.0f, 100.25f, 150.0f, 100.25f, 0xffffc000}, {80.3f, 60.2f, 80.7f, 60.9f, 0xff00ffff}, {90.0f, 50.0f, 90.0f, 50.0f, 0xffff00ff}, {100.0f, 125.0f, 200.0f, 15.0f, 0xffa0a0a0}, {200.0f, 15.0f, 205.0f, 128.0f, 0xff4060c0}};

    for (const int scale : {1, 2})
    {
        juce::Image drawn (juce::Image::ARGB, 220 * scale, 140 * scale, true), expected (juce::Image::ARGB, 220 * scale, 140 * scale, true);
        TraceCanvas canvas;

        // The second frame shows only its own segments over the kept backdrop.
        for (const bool secondFrame : {false, true})
        {
            juce::Graphics g (drawn);
            g.addTransform (juce::AffineTransform::scale ((float) scale));
            ASSERT_TRUE (canvas.begin (g, area, {1.0}, drawBackdrop));

            for (const auto& s : segments)
                if (secondFrame || s.colour != 0xffffffff)
                    canvas.drawSegment ({s.x0 + (secondFrame ? 0.0f : 3.0f), s.y0}, {s.x1, s.y1}, 0.75f, juce::Colour (s.colour).getPixelARGB());

            canvas.end (g);
        }

        juce::Graphics g (expected);
        g.addTransform (juce::AffineTransform::scale ((float) scale));
        g.reduceClipRegion (area);
        drawBackdrop (g);

        for (const auto& s : segments)
        {
            g.setColour (juce::Colour (s.colour));
            g.drawLine (s.x0, s.y0, s.x1, s.y1, 1.5f);
        }

        // The canvas samples each pixel at four points across, JUCE's rasteriser finer: their anti-aliased edges
        // differ a little.
        EXPECT_TRUE (referencepictures::alike (drawn.getClippedImage (area * scale), expected.getClippedImage (area * scale), "segments at scale " + juce::String (scale), 2, 0.05, 32));
    }
}

TEST_F (Scope, TriggeredPictureShowsOnlyTheNewestTraceFrameAfterFrame)
{
    set ("scopeMs", 12.0f);
    const auto loud = testsignals::sine (48000.0, 900.0, 0.9, 0.1), quiet = testsignals::sine (48000.0, 300.0, 0.2, 0.1);

    for (const float scale : {1.0f, 2.0f, 1.5f})
    {
        const auto paintAt = [scale] (ScopeComponent& view)
        {
            juce::Image out (juce::Image::ARGB, (int) std::ceil (300.0f * scale), (int) std::ceil (180.0f * scale), true);
            juce::Graphics g (out);
            g.addTransform (juce::AffineTransform::scale (scale));
            view.paint (g);
            return out;
        };

        write (loud);
        scope->setSize (300, 180);
        scope->refresh();
        ASSERT_FALSE (scope->rolling);
        const auto loudPicture = paintAt (*scope);

        write (quiet);
        scope->refresh();
        const auto shown = paintAt (*scope);

        ScopeComponent fresh (*processor);
        fresh.setSize (300, 180);
        fresh.refresh();
        const auto expected = paintAt (fresh);

        EXPECT_FALSE (identical (loudPicture, expected)) << scale;
        EXPECT_TRUE (referencepictures::alike (shown, expected, "newest trace at scale " + juce::String (scale)));
    }
}

TEST_F (Scope, TriggeredWindowOfOverflowingAudioHoldsNoNaNForTheDrawing)
{
    // Finite samples whose mix and filters overflow: the trace's points and
    // colours come from these values, and NaN would reach pixel arithmetic.
    set ("scopeMs", 20.0f);
    scope->setSize (500, 300);

    for (const float value : {3.0e38f, -3.0e38f})
    {
        writeConstant (value, 8192);
        scope->refresh();
        ASSERT_FALSE (scope->rolling);

        for (int i = 0; i < scope->numSamples; ++i)
        {
            ASSERT_FALSE (std::isnan (scope->wave[(size_t) i])) << value << " at " << i;
            ASSERT_TRUE (std::isfinite (scope->low[(size_t) i]) && std::isfinite (scope->mid[(size_t) i]) && std::isfinite (scope->high[(size_t) i]))
                << value << " at " << i;
        }

        render (*scope);
    }
}

//==============================================================================
namespace
{
/** One scene of the picture sheets: a window length, the view it gives in a
    300 x 180 panel, and the rolling view's options. */
struct PictureScene
{
    const char* name;
    float ms, zoom;
    bool freeRun, mirror, peakHistory;
};

constexpr PictureScene pictureScenes[] = {
    {"triggered", 12.0f, 1.0f, false, true, false},      // 576 samples, about two per pixel column
    {"sparse", 10.0f, 4.0f, false, true, false},         // 128 samples, segments longer than a column
    {"rolling", 100.0f, 1.0f, true, true, false},        // mirrored columns
    {"rolling-history", 100.0f, 1.0f, true, false, true} // one-sided columns under the band strip
};

constexpr int tileW = 300, tileH = 180;

/** A stereo, music-like signal: a swelling bass, a mid tone, a high tone and a little noise. */
std::vector<float> pictureSignal (int n, bool right)
{
    const auto noise = testsignals::whiteNoise (48000.0, 0.05, (double) n / 48000.0 + 0.01, right ? 7u : 3u);
    std::vector<float> out ((size_t) n);

    for (int i = 0; i < n; ++i)
    {
        const double t = i / 48000.0;
        const double swell = 0.6 + 0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * 3.0 * t);
        out[(size_t) i] = (float) (0.45 * swell * std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t) + 0.25 * std::sin (2.0 * juce::MathConstants<double>::pi * (right ? 1400.0 : 1300.0) * t) + 0.12 * std::sin (2.0 * juce::MathConstants<double>::pi * 6100.0 * t)) + noise[(size_t) i];
    }

    return out;
}

/** Per pixel, the largest difference of a colour channel (the sheets are opaque). */
struct PictureDifference
{
    int largest = 0;
    int pixelsOver8 = 0;
};

PictureDifference compare (const juce::Image& a, const juce::Image& b)
{
    PictureDifference d;

    for (int y = 0; y < a.getHeight(); ++y)
    {
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            const int diff = std::max ({std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()), std::abs (p.getBlue() - q.getBlue())});
            d.largest = std::max (d.largest, diff);
            d.pixelsOver8 += diff > 8 ? 1 : 0;
        }
    }

    return d;
}
} // namespace

/** The scope's pictures, one sheet per theme (a row per colour mode, a column
    per scene), against the sheets kept under tests/references. Set
    VARNEL_WRITE_REFERENCE_PICTURES=1 to write the sheets instead. */
TEST_F (Scope, PicturesMatchTheReferenceSheetsInEveryTheme)
{
    const auto left = pictureSignal (12 * 800, false), right = pictureSignal (12 * 800, true);
    const juce::File folder (VARNEL_REFERENCES_DIR);
    const bool writing = std::getenv ("VARNEL_WRITE_REFERENCE_PICTURES") != nullptr;

    for (int theme = 0; theme < 4; ++theme)
    {
        Theme::applyPalette (Theme::paletteFor (theme));
        Theme::flatColour = Theme::paletteFor (theme).accent;

        juce::Image sheet (juce::Image::RGB, tileW * (int) std::size (pictureScenes), tileH * 4, true);
        juce::Graphics g (sheet);

        for (int mode = 0; mode < 4; ++mode)
        {
            for (size_t s = 0; s < std::size (pictureScenes); ++s)
            {
                const auto& scene = pictureScenes[s];
                set ("scopeMs", scene.ms);
                set ("scopeZoom", scene.zoom);
                set ("scopeFree", scene.freeRun ? 1.0f : 0.0f);
                set ("scopeMirror", scene.mirror ? 1.0f : 0.0f);
                set ("scopePeakHist", scene.peakHistory ? 1.0f : 0.0f);
                set ("scopeColorMode", (float) mode);

                ScopeComponent view (*processor);
                view.setSize (tileW, tileH);
                view.refresh(); // the rolling view's image starts here

                for (int frame = 0; frame < 12; ++frame)
                {
                    processor->ring.write (left.data() + frame * 800, right.data() + frame * 800, 800);
                    view.refresh();
                }

                ASSERT_EQ (view.rolling, scene.freeRun) << scene.name;
                g.drawImageAt (render (view), (int) s * tileW, mode * tileH);
            }
        }

        const auto file = folder.getChildFile ("scope-theme" + juce::String (theme) + ".png");

        if (writing)
        {
            file.deleteFile();
            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
            juce::PNGImageFormat().writeImageToStream (sheet, out);
            continue;
        }

        const auto reference = juce::ImageFileFormat::loadFrom (file);
        ASSERT_TRUE (reference.isValid()) << file.getFullPathName();
        ASSERT_EQ (reference.getBounds(), sheet.getBounds());

        // Anti-aliased edges may come out a little different; a trace that is
        // missing, moved by a pixel or in other colours differs by far more.
        const auto d = compare (sheet, reference);
        EXPECT_LE (d.largest, 32) << "theme " << theme;
        EXPECT_LE (d.pixelsOver8, sheet.getWidth() * sheet.getHeight() / 200) << "theme " << theme;
    }
}
