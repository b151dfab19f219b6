#include "style/Fonts.h"
#include "style/Theme.h"
#include "support/BandResponse.h"
#include "support/ProcessorFixture.h"
#include "support/ReferencePictures.h"
#include "support/Signals.h"
#include "support/TextInk.h"
#include "views/ColorMap.h"
#include "views/MeterComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

// A reading prints as its text in a failure.
static void PrintTo (const MeterComponent::Text& text, std::ostream* os)
{
    *os << '"' << text.chars.data() << '"';
}

namespace
{
class Meter : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE (ProcessorFixture::SetUp());
        processor->prepareToPlay (48000.0, blockSize);
        meter = std::make_unique<MeterComponent> (*processor);
    }

    /** Runs blocks of the full-scale fs/4 sine at phase 0 (0, 1, 0, -1) in both
        channels through the processor. */
    void playQuarterRateSine (int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                static constexpr float pattern[] {0.0f, 1.0f, 0.0f, -1.0f};
                block.setSample (0, i, pattern[i % 4]);
                block.setSample (1, i, pattern[i % 4]);
            }
            processor->processBlock (block, midi);
        }
    }

    void playSilence (int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            block.clear();
            processor->processBlock (block, midi);
        }
    }

    static constexpr int blockSize = 512;
    std::unique_ptr<MeterComponent> meter;
    juce::AudioBuffer<float> block {2, blockSize};
    juce::MidiBuffer midi;
};

bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

bool anyInk (const juce::Image& image, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y) != juce::Colours::black)
                return true;

    return false;
}
} // namespace

TEST_F (Meter, FullScaleSineReadsZeroPeakAndMinusThreeRmsAndLightsTheLamp)
{
    playQuarterRateSine (16);
    meter->refresh();

    EXPECT_EQ (meter->numBars, 2);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_NEAR (meter->peakDb[i], 0.0f, 1e-5f);
        EXPECT_NEAR (meter->rmsDb[i], -3.0103f, 0.01f);
        EXPECT_EQ (meter->clipLevel[i], 1.0f);
        EXPECT_NEAR (meter->peakLine[i], 0.0f, 1e-5f);
    }

    // Identical channels: no side, and the mid equals each channel.
    EXPECT_EQ (meter->sideRmsDb, -60.0f);
    EXPECT_EQ (meter->sidePeakDb, -60.0f);
    EXPECT_NEAR (meter->midRmsDb, meter->rmsDb[0], 1e-5f);
    EXPECT_NEAR (meter->midPeakDb, 0.0f, 1e-5f);
}

TEST_F (Meter, PeakLineFallsPointFourDbPerFrameAndTheLampDarkensAtFrame84)
{
    playQuarterRateSine (16);
    meter->refresh();

    // The processor's peak decays by 0.85 per block, far faster than the line.
    for (int frame = 1; frame <= 84; ++frame)
    {
        playSilence (1);
        meter->refresh();

        if (frame <= 10)
        {
            EXPECT_NEAR (meter->peakLine[0], -0.4f * (float) frame, 1e-4f) << "frame " << frame;
        }

        if (frame <= 83)
        {
            EXPECT_GT (meter->clipLevel[0], 0.0f) << "frame " << frame;
        }
        else
        {
            EXPECT_EQ (meter->clipLevel[0], 0.0f) << "frame " << frame;
        }
    }
}

TEST_F (Meter, SpeedMovesEveryCoefficientFromFastToSlow)
{
    const float r = -3.0103f, rise = r + 60.0f;

    for (const float speed : {0.0f, 1.0f})
    {
        set ("meterSpeed", speed);
        for (int i = 0; i < 2; ++i)
        {
            meter->rmsBar[i] = meter->slowRms[i] = meter->peakHold[i] = -60.0f;
        }
        meter->vuLevel = meter->vuHold = -60.0f;

        playQuarterRateSine (16);
        meter->refresh();

        EXPECT_NEAR (meter->rmsBar[0], -60.0f + rise * (0.4f - 0.31f * speed), 0.01f) << speed;
        EXPECT_NEAR (meter->slowRms[0], -60.0f + rise * (0.09f - 0.06f * speed), 0.01f) << speed;
        EXPECT_NEAR (meter->vuLevel, -60.0f + rise * (0.06f - 0.048f * speed), 0.01f) << speed;
        EXPECT_NEAR (meter->vuHold, r, 0.01f) << speed;
        EXPECT_NEAR (meter->peakHold[0], 0.0f, 1e-5f) << speed;

        // A whole window of silence: the holds fall, the RMS bar releases.
        const float rmsBefore = meter->rmsBar[0];
        playSilence (8);
        meter->refresh();

        EXPECT_NEAR (meter->peakHold[0], -(0.15f - 0.125f * speed), 1e-5f) << speed;
        EXPECT_NEAR (meter->vuHold, r - (0.05f - 0.038f * speed), 0.01f) << speed;
        EXPECT_NEAR (meter->rmsBar[0], rmsBefore + (-60.0f - rmsBefore) * (0.12f - 0.1f * speed), 0.01f) << speed;
    }
}

TEST_F (Meter, ChannelModesChooseBarsLabelsAndPeakSources)
{
    // Left 0.5, right silent; the processor's decaying peaks set apart from
    // the window so that the source of each peak shows.
    std::vector<float> l (MeterComponent::numSamples, 0.5f), r (MeterComponent::numSamples, 0.0f);
    processor->ring.write (l.data(), r.data(), MeterComponent::numSamples);
    processor->peakL = 1.0f;
    processor->peakR = 0.25f;

    const float quarter = 20.0f * std::log10 (0.25f), half = 20.0f * std::log10 (0.5f);

    struct Row
    {
        int mode;
        int bars;
        const char* label;
        float rms, peak;
    };

    const Row rows[] = {
        {0, 2, "L", half, 0.0f},       // peak from the processor
        {1, 1, "M", quarter, quarter}, // (L + R) / 2 from the window
        {2, 1, "S", quarter, quarter}, // (L - R) / 2 from the window
        {3, 1, "L", half, 0.0f},       // the processor's left peak
        {4, 1, "R", -60.0f, quarter},  // the processor's right peak
        {7, 1, "R", -60.0f, quarter},  // unknown modes read as right
    };

    for (const auto& row : rows)
    {
        set ("channelMode", (float) row.mode);
        // An out-of-range value reaches the meter only through the raw value.
        processor->apvts.getRawParameterValue ("channelMode")->store ((float) row.mode);
        meter->refresh();

        EXPECT_EQ (meter->numBars, row.bars) << "mode " << row.mode;
        EXPECT_STREQ (meter->barLabels[0], row.label) << "mode " << row.mode;
        EXPECT_NEAR (meter->rmsDb[0], row.rms, 1e-4f) << "mode " << row.mode;
        EXPECT_NEAR (meter->peakDb[0], row.peak, 1e-4f) << "mode " << row.mode;
    }

    // Back in stereo the right bar has its own label and levels.
    set ("channelMode", 0.0f);
    meter->refresh();
    EXPECT_STREQ (meter->barLabels[1], "R");
    EXPECT_EQ (meter->rmsDb[1], -60.0f);
    EXPECT_NEAR (meter->peakDb[1], quarter, 1e-4f);
}

TEST_F (Meter, FocusedReadingsAreTheBandsSteadyLevelAtEveryWindowPhase)
{
    // A steady -12 dBFS 1 kHz tone in both channels, each frame's window
    // ending at another phase of it. Every frame reads the band's steady
    // peak: the tone at the band filters' gain for it.
    const double amplitude = testsignals::dbToGain (-12.0);

    for (const double rate : {48000.0, 192000.0})
        for (int focus = 1; focus <= 3; ++focus)
        {
            processor->prepareToPlay (rate, blockSize);
            set ("focus", (float) focus);
            meter = std::make_unique<MeterComponent> (*processor);

            const auto expected = (float) (20.0 * std::log10 (amplitude * bandresponse::gain (focus, 1000.0, rate)));
            const auto where = juce::String (rate) + " Hz, focus " + juce::String (focus) + ", band peak " + juce::String (expected, 2);

            testsignals::ContinuousSine tone (rate, 1000.0, amplitude);
            float worst = 0.0f;
            for (int frame = 0; frame < 120; ++frame)
            {
                const auto samples = tone.next ((size_t) (frame == 0 ? 8192 : 300 + (frame * 37) % 500));
                processor->ring.write (samples.data(), samples.data(), (int) samples.size());
                meter->refresh();

                for (const float peak : {meter->peakDb[0], meter->peakDb[1], meter->midPeakDb})
                    worst = std::max (worst, std::abs (peak - expected));
            }

            EXPECT_LE (worst, 0.1f) << where;

            // L and R hold the band's peak, the mid beside them shows the same
            // on a mono tone, and a sine's peak stands 3 dB over its RMS.
            EXPECT_NEAR (meter->peakHold[0], expected, 0.1f) << where;
            EXPECT_NEAR (meter->peakHold[1], meter->midPeakDb, 0.1f) << where;
            EXPECT_EQ (MeterComponent::dynamicsText (meter->peakHold[0], meter->rmsBar[0]), "3.0") << where;
        }
}

TEST_F (Meter, DynIsAbsentWhereRmsReadsMinusInf)
{
    meter->setSize (264, 588);
    const auto l = MeterComponent::layoutFor (264.0f, 588.0f);

    // What the DYN row shows over a bar, from the picture: the digits of a
    // number stand about as tall as the type, the dashes of an absent reading
    // one or two rows.
    const auto dynInkRows = [&] (juce::Range<float> column)
    {
        juce::Image image (juce::Image::ARGB, 264, 588, true);
        {
            juce::Graphics g (image);
            meter->paintEntireComponent (g, false);
        }

        int rows = 0;
        const auto box = l.dynRow.withX (column.getStart()).withWidth (column.getLength()).getSmallestIntegerContainer();
        for (const auto& run : textink::rowRuns (image, box, 264 - 6))
            rows += run.getLength();
        return rows;
    };

    // A -12 dBFS 1 kHz tone, or silence, in both channels, a frame every two blocks.
    testsignals::ContinuousSine tone (48000.0, 1000.0, testsignals::dbToGain (-12.0));
    const auto frames = [&] (int count, bool playing)
    {
        for (int frame = 0; frame < count; ++frame)
        {
            for (int b = 0; b < 2; ++b)
            {
                const auto samples = tone.next (blockSize);
                for (int ch = 0; ch < 2; ++ch)
                    block.copyFrom (ch, 0, samples.data(), blockSize, playing ? 1.0f : 0.0f);
                processor->processBlock (block, midi);
            }
            meter->refresh();
        }
    };

    const auto untilRmsReadsMinusInf = [&] (bool playing)
    {
        for (int frame = 0; frame < 1000 && meter->rmsBar[0] > MeterComponent::floorReading; ++frame)
            frames (1, playing);

        ASSERT_EQ (MeterComponent::levelText (meter->rmsBar[0], 0.0f, "-inf"), "-inf");
        ASSERT_GT (meter->peakHold[0], -30.0f);
    };

    frames (60, true);
    EXPECT_GE (dynInkRows (MeterComponent::stereoReadoutsFor (l).left), 7) << "a number while the tone plays";

    // After the tone stops, the RMS falls to "-inf" long before the peak hold.
    ASSERT_NO_FATAL_FAILURE (untilRmsReadsMinusInf (false));
    EXPECT_LE (dynInkRows (MeterComponent::stereoReadoutsFor (l).left), 2) << "L after the tone";
    EXPECT_LE (dynInkRows (MeterComponent::stereoReadoutsFor (l).right), 2) << "R after the tone";

    // The side of a mono tone, switched to from stereo: the one bar's RMS falls to "-inf".
    frames (60, true);
    set ("channelMode", 2.0f);
    ASSERT_NO_FATAL_FAILURE (untilRmsReadsMinusInf (true));
    EXPECT_LE (dynInkRows (MeterComponent::monoReadoutsFor (l).left), 2) << "SIDE on a mono tone";
}

TEST_F (Meter, KScalesOffsetTheStatistics)
{
    const struct
    {
        int scale;
        float offset;
    } rows[] = {{0, 0.0f}, {1, 20.0f}, {2, 14.0f}, {3, 12.0f}};

    for (const auto& row : rows)
    {
        set ("meterScale", (float) row.scale);
        meter->refresh();
        EXPECT_EQ (meter->kOffset, row.offset) << row.scale;
    }

    EXPECT_EQ (MeterComponent::kOffsetFor (9), 0.0f);
    EXPECT_EQ (MeterComponent::kOffsetFor (-1), 0.0f);

    EXPECT_EQ (MeterComponent::levelText (-20.0f, 20.0f, "-inf"), "0.0");
    EXPECT_EQ (MeterComponent::levelText (-60.0f, 20.0f, "-inf"), "-inf");
    EXPECT_EQ (MeterComponent::levelText (-59.5f, 0.0f, "-"), "-");
    EXPECT_EQ (MeterComponent::levelText (-59.4f, 0.0f, "-"), "-59.4");
    EXPECT_EQ (MeterComponent::levelText (-3.0f, 14.0f, "-inf"), "11.0");
}

TEST (MeterVu, NeedleSpansMinus58ToPlus58Degrees)
{
    const struct
    {
        float vu, degrees;
    } rows[] = {
        {-20.0f, -58.0f},
        {-40.0f, -58.0f},
        {3.0f, 58.0f},
        {10.0f, 58.0f},
        {0.0f, -58.0f + 116.0f * 20.0f / 23.0f}, // 42.87
        {-8.5f, 0.0f},
    };

    for (const auto& row : rows)
        EXPECT_NEAR (juce::radiansToDegrees (MeterComponent::vuAngle (row.vu)), row.degrees, 1e-4f) << row.vu;
}

TEST (MeterReadings, FormatsLoudnessRatiosAndTruePeak)
{
    EXPECT_EQ (MeterComponent::readingText (-100.0f, -100.0f, " dBTP"), "--");
    EXPECT_EQ (MeterComponent::readingText (-0.5f, -100.0f, " dBTP"), "-0.5 dBTP");
    EXPECT_EQ (MeterComponent::readingText (-14.04f, -100.0f), "-14.0");
    EXPECT_EQ (MeterComponent::readingText (-99.0f, -99.0f), "--");

    EXPECT_EQ (MeterComponent::ratioOf (-1.0f, -14.0f), 13.0f);
    EXPECT_EQ (MeterComponent::ratioOf (-100.0f, -14.0f), -1000.0f);
    EXPECT_EQ (MeterComponent::ratioOf (-1.0f, -100.0f), -1000.0f);
    EXPECT_EQ (MeterComponent::readingText (MeterComponent::ratioOf (-100.0f, -14.0f), -999.0f), "--");

    EXPECT_EQ (MeterComponent::gainToDb (1.0f, -100.0f), 0.0f);
    EXPECT_EQ (MeterComponent::gainToDb (0.0f, -100.0f), -100.0f);
    EXPECT_EQ (MeterComponent::gainToDb (1e-9f, -60.0f), -60.0f);
    EXPECT_EQ (MeterComponent::gainToDb (std::numeric_limits<float>::quiet_NaN(), -60.0f), -60.0f);
    EXPECT_EQ (MeterComponent::gainToDb (std::numeric_limits<float>::infinity(), -60.0f), -60.0f);

    EXPECT_EQ (MeterComponent::targetFor (0), 1.0f);
    EXPECT_EQ (MeterComponent::targetFor (1), -14.0f);
    EXPECT_EQ (MeterComponent::targetFor (8), -23.0f);
    EXPECT_EQ (MeterComponent::targetFor (9), -24.0f);
    EXPECT_EQ (MeterComponent::targetFor (10), 1.0f);
}

TEST_F (Meter, CopiesTheLoudnessReadingsAndTheTruePeakInDb)
{
    auto& l = processor->loudness;
    l.momentary = -12.0f;
    l.shortTerm = -13.0f;
    l.integrated = -14.0f;
    l.maxMomentary = -9.0f;
    l.maxShortTerm = -10.0f;
    l.loudnessRange = 6.5f;

    for (const auto& [truePeak, db] : {std::pair (1.0f, 0.0f), std::pair (0.5f, -6.0206f), std::pair (0.0f, -100.0f)})
    {
        l.truePeakMax = truePeak;
        meter->refresh();
        EXPECT_NEAR (meter->truePeakDb, db, 1e-4f) << truePeak;
    }

    EXPECT_EQ (meter->momentary, -12.0f);
    EXPECT_EQ (meter->shortTerm, -13.0f);
    EXPECT_EQ (meter->integrated, -14.0f);
    EXPECT_EQ (meter->maxMomentary, -9.0f);
    EXPECT_EQ (meter->maxShortTerm, -10.0f);
    EXPECT_EQ (meter->loudnessRange, 6.5f);
}

TEST_F (Meter, LoudnessRowFillsToItsValueAndMarksTheTarget)
{
    // A 200 x 23 row at y 20: label 20, value 54, track (22, 25, 122, 13).
    const juce::Rectangle<float> row (0.0f, 20.0f, 200.0f, 23.0f);
    const auto track = Theme::background.brighter (0.05f);
    const auto marker = Theme::text.withAlpha ((juce::uint8) 230);
    const auto numberArea = juce::Rectangle<int> (50, 13, 32, 9);

    const auto render = [&] (float value, float target, bool showTarget)
    {
        juce::Image image (juce::Image::ARGB, 200, 50, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        meter->drawLufsRow (g, 2, value, row, target, showTarget);
        return image;
    };

    // EBU R128 (-23) with -20 LUFS: over the target, red up to 16/36 of the
    // track (x 76.2), the marker at 13/36 (x 66.1) and the number above it.
    const auto over = render (-20.0f, MeterComponent::targetFor (8), true);
    EXPECT_TRUE (near (over.getPixelAt (40, 31), Theme::red, 0));
    EXPECT_TRUE (near (over.getPixelAt (75, 31), Theme::red, 0));
    EXPECT_TRUE (near (over.getPixelAt (78, 31), track, 0));
    EXPECT_TRUE (near (over.getPixelAt (66, 23), juce::Colours::black.overlaidWith (marker), 1));
    EXPECT_TRUE (near (over.getPixelAt (30, 23), juce::Colours::black, 0));
    EXPECT_TRUE (anyInk (over, numberArea));

    // The same row without the number ("M" and "S").
    EXPECT_FALSE (anyInk (render (-20.0f, MeterComponent::targetFor (8), false), numberArea));

    // No target: the ramp colour of the fill and no marker.
    const auto plain = render (-20.0f, MeterComponent::targetFor (0), true);
    EXPECT_TRUE (near (plain.getPixelAt (40, 31), ColorMap::spectro (16.0f / 36.0f, 0), 0));
    EXPECT_TRUE (near (plain.getPixelAt (66, 23), juce::Colours::black, 0));

    // An absent reading: no fill at all.
    const auto absent = render (-100.0f, MeterComponent::targetFor (0), false);
    EXPECT_TRUE (near (absent.getPixelAt (24, 31), track, 0));
}

TEST (MeterLayout, VuAndLoudnessAppearWithTheContentHeight)
{
    const struct
    {
        float h;
        bool vu, loudness;
    } rows[] = {
        {457.0f, false, false},
        {458.0f, true, false},
        {517.0f, true, false},
        {518.0f, true, true},
        {900.0f, true, true},
    };

    for (const auto& row : rows)
    {
        const auto l = MeterComponent::layoutFor (264.0f, row.h);
        EXPECT_EQ (l.contentHeight, row.h - 38.0f);
        EXPECT_EQ (l.showVu, row.vu) << row.h;
        EXPECT_EQ (l.showLoudness, row.loudness) << row.h;
        EXPECT_EQ (MeterComponent::targetBoxBoundsFor (264.0f, row.h).isEmpty(), !row.loudness) << row.h;
    }

    // Without the VU meter the lamps start 30 below the top, the bars 95.
    const auto compact = MeterComponent::layoutFor (264.0f, 200.0f);
    EXPECT_EQ (compact.top, 30.0f);
    EXPECT_EQ (compact.barArea.getY(), 95.0f);
    EXPECT_EQ (compact.middle.getX(), 38.0f);
    EXPECT_EQ (compact.middle.getWidth(), 264.0f - 16.0f - 54.0f);

    const auto tall = MeterComponent::layoutFor (264.0f, 900.0f);
    EXPECT_EQ (tall.vuDial, juce::Rectangle<float> (14.0f, 34.0f, 236.0f, 90.0f));
    EXPECT_EQ (tall.barArea.getY(), 134.0f + 65.0f);
    EXPECT_EQ (tall.loudness, juce::Rectangle<float> (8.0f, 30.0f + 862.0f - 170.0f, 248.0f, 170.0f));
    EXPECT_EQ (tall.labelRow.getBottom(), tall.loudness.getY() - 4.0f);
    EXPECT_EQ (tall.levelY (0.0f), tall.barArea.getY());
    EXPECT_EQ (tall.levelY (-60.0f), tall.barArea.getBottom());
    EXPECT_EQ (tall.levelY (-90.0f), tall.barArea.getBottom());

    EXPECT_EQ (MeterComponent::targetBoxBoundsFor (264.0f, 518.0f), juce::Rectangle<int> (148, 338, 108, 21));
}

TEST (MeterLayout, NarrowPanelsKeepTheBarsInsideTheMiddleColumn)
{
    // The widest reading "-88.8" per pixel of type in a monospaced face whose
    // characters advance 0.52 of its size, about that of the one drawn.
    constexpr float readingWidth = 2.6f;

    for (const float w : {0.0f, 20.0f, 60.0f, 70.0f, 120.0f, 150.0f, 180.0f, 207.0f, 208.0f, 264.0f, 480.0f, 544.0f})
    {
        const auto l = MeterComponent::layoutFor (w, 600.0f);
        EXPECT_GE (l.middle.getWidth(), 0.0f) << w;
        EXPECT_GE (l.loudness.getWidth(), 0.0f) << w;

        const auto bars = MeterComponent::stereoGroupFor (l, readingWidth).bars;
        EXPECT_GE (bars.left.getWidth(), 4.0f) << w;
        EXPECT_LE (bars.left.getWidth(), 40.0f) << w;
        EXPECT_GE (bars.left.getX(), l.middle.getX()) << w;

        // From the narrowest meter column of the Suite on, the whole group fits.
        if (w >= 150.0f)
        {
            EXPECT_LE (bars.side.getRight(), l.middle.getRight()) << w;
        }

        const auto mono = MeterComponent::monoBarFor (l);
        EXPECT_GE (mono.getWidth(), 18.0f) << w;
        EXPECT_LE (mono.getWidth(), 34.0f) << w;
    }

    // A column wide enough keeps the nominal bars, 0.17 of the column (at
    // least 18), and gaps 9, 9 and 16; the gap between M and S, 6 at least,
    // opens until their numbers have room at the smallest size with the gap.
    for (const float w : {240.0f, 264.0f})
    {
        const auto l = MeterComponent::layoutFor (w, 600.0f);
        const auto group = MeterComponent::stereoGroupFor (l, readingWidth);
        const auto& bars = group.bars;
        EXPECT_NEAR (bars.left.getWidth(), std::max (18.0f, 0.17f * l.middle.getWidth()), 1e-3f) << w;
        EXPECT_NEAR (bars.rms.getX() - bars.left.getRight(), 9.0f, 1e-3f) << w;
        EXPECT_NEAR (bars.right.getX() - bars.rms.getRight(), 9.0f, 1e-3f) << w;
        EXPECT_NEAR (bars.mid.getX() - bars.right.getRight(), 16.0f, 1e-3f) << w;
        EXPECT_NEAR (bars.side.getX() - bars.mid.getRight(), std::max (6.0f, MeterComponent::smallestNumberSize * readingWidth + MeterComponent::numberGap - bars.mid.getWidth()), 1e-3f) << w;
        EXPECT_FALSE (group.readouts.mid.isEmpty()) << w;
    }

    // A wide column centres the group; the bar width stops at 40.
    const auto wide = MeterComponent::layoutFor (480.0f, 600.0f);
    const auto bars = MeterComponent::stereoGroupFor (wide, readingWidth).bars;
    EXPECT_EQ (bars.left.getWidth(), 40.0f);
    EXPECT_NEAR (0.5f * (bars.left.getX() + bars.side.getRight()), wide.middle.getCentreX(), 1e-3f);
}

namespace
{
/** The meter sizes the windows allow: the Suite's meter column (150 to 480
    wide, from the height of the smallest window on) and the Levels window's
    meter (its width less 16, windows 300 to 560 wide). */
std::vector<juce::Point<float>> meterSizes()
{
    std::vector<juce::Point<float>> sizes;
    for (int w = 150; w <= 544; ++w)
        for (const float h : {464.0f, 548.0f, 588.0f, 900.0f})
            sizes.emplace_back ((float) w, h);

    return sizes;
}

float textWidth (const juce::Font& font, const juce::String& text)
{
    return font.getStringWidthFloat (text);
}

constexpr float smallestType = 8.0f;

/** The least type size at which a number reads (its minus sign a dash, not a
    dot), and the least space between two numbers, or a number and its label,
    that keeps them apart. */
constexpr float readableSize = 10.0f, readableGap = 5.0f;
} // namespace

TEST_F (Meter, EveryReadingFitsItsBoxAtEveryMeterWidth)
{
    for (const auto size : meterSizes())
    {
        const auto l = MeterComponent::layoutFor (size.x, size.y);
        const auto where = "at " + juce::String (size.x) + " x " + juce::String (size.y);

        // The row labels fit their column, the scale marks theirs.
        EXPECT_LE (textWidth (Fonts::sans (l.rowLabelSize, true), "RMS"), l.labelColumn.getWidth() - 1.0f) << where;
        EXPECT_LE (textWidth (Fonts::sans (12.0f), "-60"), l.scaleColumn.getWidth() - 1.0f) << where;

        const auto r = MeterComponent::stereoReadoutsFor (l);
        EXPECT_GE (r.smallLabelSize, smallestType - 1.0f) << where;

        // The bar labels under the stereo group stay apart.
        const auto bars = MeterComponent::stereoBarsFor (l);
        const auto label = [&] (juce::Rectangle<float> bar, const juce::Font& font, const char* text)
        { return juce::Range<float>::withStartAndLength (bar.getCentreX() - 0.5f * textWidth (font, text), textWidth (font, text)); };
        const auto large = Fonts::sans (13.0f, true), small = Fonts::sans (r.smallLabelSize, true);
        const juce::Range<float> labels[] {label (bars.left, large, "L"), label (bars.rms, small, "RMS"), label (bars.right, large, "R"),
                                           label (bars.mid, small, "M"), label (bars.side, small, "S")};
        for (size_t i = 1; i < 5; ++i)
            EXPECT_LE (labels[i - 1].getEnd(), labels[i].getStart()) << where << ", label " << i;

        if (!l.showLoudness)
            continue;

        // The loudness readout: the captions beside each other and off the
        // target box, which keeps the right of the heading row.
        const auto lr = MeterComponent::loudnessLayoutFor (l);
        const auto box = MeterComponent::targetBoxBoundsFor (size.x, size.y).toFloat();

        if (size.x >= 190.0f)
        {
            EXPECT_FALSE (lr.heading.isEmpty()) << where;
        }
        if (size.x >= 260.0f)
        {
            EXPECT_FALSE (lr.caption.isEmpty()) << where;
        }

        if (!lr.heading.isEmpty())
        {
            EXPECT_GE (lr.headingSize, 10.0f) << where;
            EXPECT_LE (textWidth (Fonts::sans (lr.headingSize, true), "LOUDNESS"), lr.heading.getWidth()) << where;
            EXPECT_FALSE (lr.heading.intersects (box)) << where;
        }

        if (!lr.caption.isEmpty())
        {
            EXPECT_LE (textWidth (Fonts::sans (8.5f), "BS.1770-4"), lr.caption.getWidth()) << where;
            EXPECT_FALSE (lr.caption.intersects (box)) << where;
            EXPECT_FALSE (lr.caption.intersects (lr.heading)) << where;
        }
    }
}

TEST (MeterLayout, LoudnessFiguresKeepAReadableSizeOrAreLeftOutLastFirst)
{
    const char* const names[] {"TP", "LRA", "PLR", "PSR", "Mx", "Sx"};

    // From the narrowest meter column of the windows on, and narrower.
    for (int w = 40; w <= 544; ++w)
    {
        const auto l = MeterComponent::layoutFor ((float) w, 588.0f);
        const auto lr = MeterComponent::loudnessLayoutFor (l);
        const auto where = "at " + juce::String (w);

        // Those shown come first in reading order; of one left out nothing is drawn.
        size_t shown = 0;
        while (shown < 6 && !lr.values[shown].isEmpty())
            ++shown;

        for (size_t i = shown; i < 6; ++i)
        {
            EXPECT_TRUE (lr.values[i].isEmpty() && lr.labels[i].isEmpty()) << where << ", " << names[i];
        }

        // All six wherever the windows put the meter.
        if (w >= 150)
        {
            EXPECT_EQ (shown, 6u) << where;
        }

        // Each at a readable size: its widest reading, with the unit it is
        // shown with, and the gap to its label fit its box.
        if (shown > 0)
        {
            EXPECT_GE (lr.valueSize, readableSize) << where;
        }

        for (size_t i = 0; i < shown; ++i)
        {
            const auto widest = juce::String ("-88.8") + lr.units[i];
            EXPECT_LE (textWidth (Fonts::mono (lr.valueSize), widest) + readableGap, lr.values[i].getWidth()) << where << ", " << names[i];
            EXPECT_LE (textWidth (Fonts::sans (11.5f), names[i]), lr.labels[i].getWidth()) << where << ", " << names[i];
            EXPECT_LE (lr.labels[i].getRight(), lr.values[i].getX()) << where << ", " << names[i];
            EXPECT_TRUE (l.loudness.contains (lr.values[i])) << where << ", " << names[i];

            for (size_t j = 0; j < i; ++j)
            {
                EXPECT_FALSE (lr.values[i].intersects (lr.values[j]) || lr.labels[i].intersects (lr.values[j])) << where << ", " << names[i] << " over " << names[j];
            }
        }

        // The units in full and the nominal size from the default column on.
        if (w >= 264)
        {
            EXPECT_EQ (juce::String (lr.units[0]), " dBTP") << where;
            EXPECT_EQ (juce::String (lr.units[1]), " LU") << where;
            EXPECT_EQ (lr.valueSize, 13.0f) << where;
        }
    }

    // Narrower than the windows go, each figure keeps a line of its own
    // before it is left out: true peak, loudness range and the integrated
    // loudness's ratio stay the longest.
    const auto narrow = MeterComponent::loudnessLayoutFor (MeterComponent::layoutFor (100.0f, 588.0f));
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ (narrow.values[i].isEmpty(), i >= 3) << names[i];
    }
}

namespace
{
/** The pixels where two pictures of the same size differ, within an area. */
juce::Rectangle<int> differenceBounds (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area = {0, 0, 1 << 20, 1 << 20})
{
    area = area.getIntersection (a.getBounds());
    juce::Rectangle<int> bounds;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : bounds.getUnion ({x, y, 1, 1});

    return bounds;
}
} // namespace

namespace
{
/** Where the widest reading of each number shown over the bars stands, left
    to right: centred in its box at its kind's size. */
std::vector<juce::Range<float>> shownNumbers (const MeterComponent::BarReadouts& r)
{
    std::vector<juce::Range<float>> texts;
    const std::pair<juce::Range<float>, float> numbers[] {{r.left, r.channelSize}, {r.right, r.channelSize}, {r.mid, r.midSideSize}, {r.side, r.midSideSize}};

    for (const auto& [box, size] : numbers)
        if (!box.isEmpty())
        {
            const float w = textWidth (Fonts::mono (size), "-88.8");
            texts.push_back (juce::Range<float>::withStartAndLength (box.getStart() + 0.5f * (box.getLength() - w), w));
        }

    return texts;
}

} // namespace

TEST_F (Meter, NumbersOverTheBarsKeepAReadableSizeAndTheirGapOrAreLeftOut)
{
    for (const auto size : meterSizes())
    {
        const auto l = MeterComponent::layoutFor (size.x, size.y);
        const auto where = "at " + juce::String (size.x) + " x " + juce::String (size.y);
        const auto r = MeterComponent::stereoReadoutsFor (l);
        const auto mono = MeterComponent::monoReadoutsFor (l);

        // The channel numbers at every width of the windows, the mid and side
        // numbers from the default column on; the bars all there.
        EXPECT_FALSE (r.left.isEmpty() || r.right.isEmpty() || mono.left.isEmpty()) << where;
        if (size.x >= 264.0f)
        {
            EXPECT_FALSE (r.mid.isEmpty() || r.side.isEmpty()) << where;
        }

        EXPECT_GE (r.channelSize, readableSize) << where;
        EXPECT_GE (mono.channelSize, readableSize) << where;
        if (!r.mid.isEmpty())
        {
            EXPECT_GE (r.midSideSize, readableSize) << where;
        }

        // None cut off: each inside its box, right of the row labels and
        // inside the panel; and a gap between neighbours.
        const juce::Range<float> boxes[] {r.left, r.right, r.mid, r.side};
        const auto texts = shownNumbers (r);
        ASSERT_FALSE (texts.empty()) << where;
        EXPECT_GE (texts.front().getStart(), l.labelColumn.getRight()) << where;
        EXPECT_LE (texts.back().getEnd(), l.scaleColumn.getRight()) << where;

        for (size_t i = 0; i < texts.size(); ++i)
        {
            EXPECT_TRUE (boxes[i].expanded (0.01f).contains (texts[i])) << where << ", number " << i;
            if (i > 0)
            {
                EXPECT_GE (texts[i].getStart() - texts[i - 1].getEnd(), readableGap - 0.01f) << where << ", number " << i;
            }
        }

        const auto monoText = shownNumbers (mono);
        EXPECT_TRUE (l.middle.getHorizontalRange().contains (monoText.front())) << where;

        const auto bars = MeterComponent::stereoBarsFor (l);
        for (const auto& bar : {bars.left, bars.rms, bars.right, bars.mid, bars.side})
            EXPECT_GE (bar.getWidth(), 4.0f) << where;
    }
}

TEST_F (Meter, NarrowMeterDrawsEachNumberApartAtAReadableSize)
{
    // Every reading over the bars at -10.2 (DYN 0.0), as the narrowest meter
    // column of the Suite and a couple of wider ones draw them. In the PK
    // row, inked columns closer than the least gap belong to one number (the
    // glyphs of one stand up to 4 pixels apart).
    for (int i = 0; i < 2; ++i)
        meter->peakHold[i] = meter->rmsBar[i] = -10.2f;
    meter->midPeakDb = meter->midRmsDb = meter->sidePeakDb = meter->sideRmsDb = -10.2f;

    for (const int width : {150, 180, 264})
    {
        meter->setSize (width, 588);
        juce::Image image (juce::Image::ARGB, width, 588, true);
        {
            juce::Graphics g (image);
            meter->paintEntireComponent (g, false);
        }

        const auto l = MeterComponent::layoutFor ((float) width, 588.0f);
        const auto row = l.pkRow.withLeft (l.middle.getX()).withRight (l.scaleColumn.getRight()).getSmallestIntegerContainer();
        std::vector<juce::Range<int>> numbers;
        for (const auto& run : textink::columnRuns (image, row, width - 6))
        {
            if (!numbers.empty() && (float) (run.getStart() - numbers.back().getEnd()) < readableGap)
                numbers.back().setEnd (run.getEnd());
            else
                numbers.push_back (run);
        }

        const auto where = "at " + juce::String (width);
        const auto placed = shownNumbers (MeterComponent::stereoReadoutsFor (l));
        EXPECT_EQ (numbers.size(), placed.size()) << where << ": numbers that run together";

        const float smallest = 0.9f * textWidth (Fonts::mono (readableSize), "-10.2");
        for (const auto& number : numbers)
            EXPECT_GE ((float) number.getLength(), smallest) << where << ": a number at columns " << number.getStart() << " to " << number.getEnd();
    }
}

TEST_F (Meter, NarrowMeterDrawsTheLoudnessFiguresAtAReadableSize)
{
    // Every loudness statistic at -11.6 (the loudness range, never below
    // zero, at 11.6), as the narrowest meter column of the Suite draws them:
    // each number's ink, from its minus to its last digit, as wide as the
    // text at the least readable size, not shrunk to a smaller one with a
    // dot for its minus.
    meter->truePeakDb = meter->maxMomentary = meter->maxShortTerm = -11.6f;
    meter->integrated = meter->shortTerm = 0.0f;
    meter->loudnessRange = 11.6f;

    constexpr int width = 150, height = 588;
    meter->setSize (width, height);
    juce::Image image (juce::Image::ARGB, width, height, true);
    {
        juce::Graphics g (image);
        meter->paintEntireComponent (g, false);
    }

    const auto lr = MeterComponent::loudnessLayoutFor (MeterComponent::layoutFor ((float) width, (float) height));
    const char* const names[] {"TP", "LRA", "PLR", "PSR", "Mx", "Sx"};
    for (size_t i = 0; i < 6; ++i)
    {
        ASSERT_FALSE (lr.values[i].isEmpty()) << names[i];
        const auto text = juce::String (i == 1 ? "11.6" : "-11.6") + lr.units[i];
        const auto runs = textink::columnRuns (image, lr.values[i].getSmallestIntegerContainer(), width - 6);
        ASSERT_FALSE (runs.empty()) << names[i];

        const int inked = runs.back().getEnd() - runs.front().getStart();
        EXPECT_GE ((float) inked, 0.9f * textWidth (Fonts::mono (readableSize), text)) << names[i] << " \"" << text << "\"";
    }
}

TEST_F (Meter, ReadingsAreDrawnInsideTheirBoxes)
{
    // Integrated and short-term loudness for the ratios of the true peak.
    processor->loudness.integrated = -14.05f;
    processor->loudness.shortTerm = -13.1f;
    set ("loudTarget", 8.0f);
    meter->refresh();

    const auto render = [this]
    {
        juce::Image image (juce::Image::ARGB, meter->getWidth(), meter->getHeight(), true);
        juce::Graphics g (image);
        meter->paintEntireComponent (g, true);
        return image;
    };

    // What changes when one reading changes from its widest form to another
    // lies inside the boxes of what that reading feeds, and off the heading
    // row with the target box.
    for (const auto size : {juce::Point<int> (150, 548), juce::Point<int> (264, 588), juce::Point<int> (284, 900), juce::Point<int> (480, 548), juce::Point<int> (544, 900)})
    {
        meter->setSize (size.x, size.y);
        const auto l = MeterComponent::layoutFor ((float) size.x, (float) size.y);
        const auto lr = MeterComponent::loudnessLayoutFor (l);
        const auto headingRow = l.loudness.withHeight (17.0f).getSmallestIntegerContainer();
        const auto where = juce::String (size.x) + " x " + juce::String (size.y);
        const auto inside = [] (juce::Rectangle<int> ink, juce::Rectangle<float> box)
        { return box.getSmallestIntegerContainer().expanded (1, 0).contains (ink); };

        // True peak -99.9 against -0.5 dBTP: the TP, PLR and PSR values.
        meter->truePeakDb = -99.94f;
        const auto before = render();
        meter->truePeakDb = -0.5f;
        const auto tp = differenceBounds (before, render());
        ASSERT_FALSE (tp.isEmpty()) << where;
        EXPECT_TRUE (inside (tp, lr.values[0].getUnion (lr.values[2]).getUnion (lr.values[3]))) << where << ": " << tp.toString();
        EXPECT_FALSE (tp.intersects (headingRow)) << where;

        // The loudness range.
        meter->loudnessRange = 88.8f;
        const auto wideRange = render();
        meter->loudnessRange = 1.0f;
        const auto range = differenceBounds (wideRange, render());
        EXPECT_TRUE (inside (range, lr.values[1])) << where << ": " << range.toString();

        // The left peak hold: its PK and DYN numbers over the left bar.
        const auto r = MeterComponent::stereoReadoutsFor (l);
        meter->peakHold[0] = -58.8f;
        const auto quiet = render();
        meter->peakHold[0] = -1.0f;
        const auto peak = differenceBounds (quiet, render());
        const juce::Rectangle<float> column (r.left.getStart(), l.pkRow.getY(), r.left.getLength(), l.dynRow.getBottom() - l.pkRow.getY());
        EXPECT_TRUE (inside (peak, column)) << where << ": " << peak.toString();

        // The mid peak: its number over the mid bar, clear of the side's, or
        // nothing where the number is left out.
        meter->midPeakDb = -58.8f;
        const auto midQuiet = render();
        meter->midPeakDb = -1.0f;
        const auto mid = differenceBounds (midQuiet, render(), l.pkRow.getSmallestIntegerContainer());
        if (r.mid.isEmpty())
        {
            EXPECT_TRUE (mid.isEmpty()) << where << ": " << mid.toString();
        }
        else
        {
            EXPECT_TRUE (inside (mid, l.pkRow.withX (r.mid.getStart()).withWidth (r.mid.getLength()))) << where << ": " << mid.toString();
        }
    }
}

TEST_F (Meter, ScaleNumbersNeverOverlapWhereTheBarsAreShort)
{
    Theme::applyPalette (Theme::paletteFor (0));

    // The compact strip's meter, a short panel, and taller ones where every number has room.
    for (const int height : {154, 200, 464, 588})
        for (const float meterScale : {0.0f, 1.0f})
        {
            set ("meterScale", meterScale);
            meter->setSize (272, height);
            meter->refresh();

            juce::Image image (juce::Image::ARGB, 272, height, true);
            {
                juce::Graphics g (image);
                meter->paint (g);
            }

            // The scale column beside the bars, the panel's plain edge as the reference.
            const auto l = MeterComponent::layoutFor (272.0f, (float) height);
            const auto column = l.scaleColumn.withY (l.barArea.getY() - 8.0f).withBottom (l.barArea.getBottom() + 8.0f).getSmallestIntegerContainer();
            const auto numbers = textink::rowRuns (image, column, 272 - 6);
            const auto where = juce::String (height) + " high, scale " + juce::String (meterScale);

            EXPECT_GE (numbers.size(), 2u) << where;
            for (const auto& run : numbers)
                EXPECT_LE (run.getLength(), 10) << where << ": one number, rows " << run.getStart() << " to " << run.getEnd();

            if (l.barArea.getHeight() > 160.0f)
            {
                EXPECT_EQ (numbers.size(), 8u) << where << ": every number where they fit";
            }
        }
}

TEST_F (Meter, TargetBoxShowsFromA518PixelPanel)
{
    meter->setSize (264, 517);
    EXPECT_FALSE (meter->targetBox.isVisible());

    meter->setSize (264, 518);
    EXPECT_TRUE (meter->targetBox.isVisible());
    EXPECT_EQ (meter->targetBox.getBounds(), juce::Rectangle<int> (148, 338, 108, 21));

    // The box and the parameter follow each other.
    set ("loudTarget", 8.0f);
    EXPECT_EQ (meter->targetBox.getSelectedId(), 9);
    EXPECT_EQ (meter->targetBox.getText(), "EBU R128");
}

TEST_F (Meter, NonFiniteInputOrStateLeavesEveryReadingFinite)
{
    const auto everyReadingFinite = [this]
    {
        const auto& m = *meter;
        for (int i = 0; i < 2; ++i)
            for (const float v : {m.rmsDb[i], m.peakDb[i], m.peakLine[i], m.clipLevel[i], m.peakHold[i], m.rmsBar[i], m.slowRms[i]})
                if (!std::isfinite (v))
                    return false;

        for (const float v : {m.vuLevel, m.vuHold, m.midRmsDb, m.sideRmsDb, m.midPeakDb, m.sidePeakDb, m.momentary,
                              m.shortTerm, m.integrated, m.maxMomentary, m.maxShortTerm, m.truePeakDb, m.loudnessRange})
            if (!std::isfinite (v))
                return false;

        return true;
    };

    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float bad[] {nan, inf, -inf, 3.0e38f, -3.0e38f, 0.5f};

    for (const int focus : {0, 3})
    {
        set ("focus", (float) focus);

        for (int i = 0; i < blockSize; ++i)
        {
            block.setSample (0, i, bad[i % 6]);
            block.setSample (1, i, bad[(i + 1) % 6]);
        }
        processor->processBlock (block, midi);
        meter->refresh();
        EXPECT_TRUE (everyReadingFinite()) << "focus " << focus << ", bad block";

        playQuarterRateSine (1);
        meter->refresh();
        EXPECT_TRUE (everyReadingFinite()) << "focus " << focus << ", after finite audio";
    }

    // Ballistic state that went non-finite starts again from rest.
    for (int i = 0; i < 2; ++i)
        meter->peakLine[i] = meter->clipLevel[i] = meter->peakHold[i] = meter->rmsBar[i] = meter->slowRms[i] = std::numeric_limits<float>::quiet_NaN();
    meter->vuLevel = meter->vuHold = std::numeric_limits<float>::infinity();
    meter->refresh();
    EXPECT_TRUE (everyReadingFinite());
}

TEST_F (Meter, PaintsEveryModeAndThemeAtAnySize)
{
    playQuarterRateSine (16);
    processor->loudness.truePeakMax = 0.9f;
    set ("loudTarget", 8.0f);
    set ("meterScale", 1.0f);
    set ("focus", 2.0f);

    const auto render = [] (const std::function<void (juce::Graphics&)>& draw, juce::Point<int> size)
    {
        juce::Image canvas (juce::Image::ARGB, std::max (1, size.x), std::max (1, size.y), true);
        juce::Graphics g (canvas);
        draw (g);
        return canvas;
    };

    const auto inkedPixels = [] (const juce::Image& a, const juce::Image& b)
    {
        int count = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return count;
    };

    for (const auto size : {juce::Point<int> (0, 0), juce::Point<int> (10, 10), juce::Point<int> (40, 900), juce::Point<int> (264, 457),
                            juce::Point<int> (264, 900)})
        for (int theme = 0; theme < 4; ++theme)
        {
            Theme::applyPalette (Theme::paletteFor (theme));
            set ("staticColor", theme == 2 ? 1.0f : 0.0f);
            meter->setSize (size.x, size.y);

            const auto panel = render ([size] (juce::Graphics& g)
                                       { Theme::drawPanel (g, juce::Rectangle<int> (size.x, size.y).toFloat(), "Levels"); },
                                       size);
            juce::Image pictures[2];

            for (const int mode : {0, 3})
            {
                set ("channelMode", (float) mode);
                meter->refresh();
                pictures[mode == 0 ? 0 : 1] = render ([this] (juce::Graphics& g)
                                                      { meter->paint (g); },
                                                      size);
            }

            // A panel with room for bars shows them on top of the plain panel,
            // and the mono bar differs from the stereo group. Smaller panels
            // only have to paint without fault.
            const auto where = juce::String (size.x) + " x " + juce::String (size.y) + ", theme " + juce::String (theme);
            const int area = size.x * size.y;
            if (size.x >= 40 && size.y >= 200)
            {
                EXPECT_GT (inkedPixels (panel, pictures[0]), area / 50) << where;
                EXPECT_GT (inkedPixels (panel, pictures[1]), area / 50) << where;
                EXPECT_GT (inkedPixels (pictures[0], pictures[1]), area / 100) << where;
            }
        }
}

TEST_F (Meter, PicturesMatchTheReferences)
{
    auto& lm = processor->loudness;
    lm.momentary = -12.34f;
    lm.shortTerm = -13.1f;
    lm.integrated = -14.05f;
    lm.maxMomentary = -9.87f;
    lm.maxShortTerm = -10.2f;
    lm.loudnessRange = 16.5f;
    lm.truePeakMax = 0.9f;
    set ("loudTarget", 8.0f);
    set ("meterScale", 1.0f);
    meter->setSize (264, 588);

    for (int theme = 0; theme < 4; ++theme)
        for (const int mode : {0, 3})
        {
            Theme::applyPalette (Theme::paletteFor (theme));
            set ("channelMode", (float) mode);
            set ("staticColor", theme == 2 ? 1.0f : 0.0f);

            // The same music and ballistics from rest for every picture.
            for (int i = 0; i < 2; ++i)
                meter->peakLine[i] = meter->clipLevel[i] = meter->peakHold[i] = meter->rmsBar[i] = meter->slowRms[i] = -60.0f;
            meter->vuLevel = meter->vuHold = -60.0f;
            playQuarterRateSine (4);
            playSilence (2);
            for (int frame = 0; frame < 5; ++frame)
                meter->refresh();

            // The first paint draws everything; the next ones copy the kept
            // picture of what does not move.
            for (int paint = 0; paint < 3; ++paint)
            {
                juce::Image canvas (juce::Image::ARGB, 264, 588, true);
                {
                    juce::Graphics g (canvas);
                    meter->paint (g);
                }

                EXPECT_TRUE (referencepictures::matches (canvas, "meter-" + juce::String (mode == 0 ? "stereo" : "left") + "-theme" + juce::String (theme)))
                    << "paint " << paint;
            }
        }
}

TEST_F (Meter, KeptPictureFollowsWhatItShows)
{
    meter->setSize (264, 588);
    Theme::applyPalette (Theme::paletteFor (0));
    playQuarterRateSine (4);

    // At display scales 1 and 2 (a step of each scale in turn).
    int scale = 1;
    const auto render = [this, &scale]
    {
        juce::Image canvas (juce::Image::ARGB, 264 * scale, 588 * scale, true);
        juce::Graphics g (canvas);
        g.addTransform (juce::AffineTransform::scale ((float) scale));
        meter->paint (g);
        return canvas;
    };

    // Each step changes one thing that the kept pictures of the panel (and of
    // the bars filled to the top) show: the picture painted from them then
    // matches one drawn from scratch.
    const struct
    {
        const char* parameter;
        float value;
    } steps[] {{"channelMode", 3.0f}, {"channelMode", 4.0f}, {"channelMode", 0.0f}, {"meterScale", 2.0f}, {"meterScale", 0.0f}, {"focus", 1.0f}, {"focus", 2.0f}, {"focus", 0.0f}, {"staticColor", 1.0f}, {"staticColor", 0.0f}};

    for (const auto& step : steps)
    {
        scale = 3 - scale;

        // The picture as it was is kept...
        for (int paint = 0; paint < 3; ++paint)
            render();

        // ... and after the change, drawn again and kept.
        set (step.parameter, step.value);
        meter->refresh();

        juce::Image kept;
        for (int paint = 0; paint < 3; ++paint)
            kept = render();

        Theme::applyPalette (Theme::paletteFor (0)); // the same palette, a new generation: drawn again
        EXPECT_TRUE (referencepictures::alike (kept, render(), juce::String (step.parameter) + " " + juce::String (step.value) + " at scale " + juce::String (scale)));
    }
}

TEST_F (Meter, AFrameRepaintsEverythingItChangesAsTheLampsGoOut)
{
    meter->setSize (264, 588);
    const auto render = [this]
    {
        juce::Image image (juce::Image::ARGB, 264, 588, true);
        juce::Graphics g (image);
        meter->paintEntireComponent (g, false);
        return image;
    };

    // A clipping burst, then silence until the lamps have gone out: the
    // bars and peak lines fall, the peak lines turn from red and the readings change.
    playQuarterRateSine (8);
    meter->refresh();
    auto before = render();
    before = render(); // the kept pictures are made at the second paint

    for (int frame = 0; frame < 100; ++frame)
    {
        playSilence (2);
        meter->refresh();
        const auto after = render();
        const auto repainted = meter->liveRepaint.lastRepainted();

        for (int y = 0; y < 588; ++y)
            for (int x = 0; x < 264; ++x)
                if (before.getPixelAt (x, y) != after.getPixelAt (x, y) && !repainted.containsPoint ({x, y}))
                    FAIL() << "frame " << frame << ": pixel " << x << ", " << y << " changed outside the repainted area";

        before = after;
    }

    EXPECT_EQ (meter->clipLevel[0], 0.0f);
}
