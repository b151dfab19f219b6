/*
 * Drives the goniometer panel by hand: samples go into the processor's ring, refresh() takes the
 * latest window and updates the correlation and the polar bins, and paint() draws the result, with
 * the dots kept in a trail image. Both the numbers between these steps and the finished pixels are
 * checked. Correlation, bins and trail carry over from frame to frame, so a test that reuses the
 * panel resets the ones it measures. The order is parameters, samples, refresh, then paint, since
 * each step reads what the one before has left.
 */
#include "style/Theme.h"
#include "support/BandResponse.h"
#include "support/ProcessorFixture.h"
#include "support/ReferencePictures.h"
#include "support/Signals.h"
#include "views/GoniometerComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace
{
// Gives each test a processor from the base fixture and a panel bound to it. The panel has no
// parent and no timer drives it here: tests call refresh() and paint() themselves, so the number
// of frames is exact.
class Goniometer : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        // Leaves at once if the base set-up failed, because the next line dereferences the
        // processor.
        ASSERT_NO_FATAL_FAILURE (ProcessorFixture::SetUp());
        gonio = std::make_unique<GoniometerComponent> (*processor);
    }

    /** Fills the whole analysis window with one stereo pair pattern. */
    void writeWindow (const std::function<float (int)>& leftAt, const std::function<float (int)>& rightAt)
    {
        std::vector<float> l (GoniometerComponent::numSamples), r (GoniometerComponent::numSamples);
        for (int i = 0; i < GoniometerComponent::numSamples; ++i)
        {
            l[(size_t) i] = leftAt (i);
            r[(size_t) i] = rightAt (i);
        }

        // Writes straight into the ring, past processBlock, so the panel sees these samples
        // without any change by the processor. As a whole window is written, nothing of an earlier
        // signal remains in it.
        processor->ring.write (l.data(), r.data(), (int) l.size());
    }

    std::unique_ptr<GoniometerComponent> gonio;
};

/** The fs/4 sine at phase 0 scaled by a: 0, a, 0, -a, ... */
float quarterRate (int i, float a)
{
    // A table in place of a call to sin, so the zeros are exact and the peaks exactly a. The index
    // must not be negative, since i % 4 would be too.
    static constexpr float pattern[] {0.0f, 1.0f, 0.0f, -1.0f};
    return a * pattern[i % 4];
}

/** Bins that hold anything, with their values. */
std::vector<std::pair<int, float>> litBins (const GoniometerComponent& g)
{
    // Bins come out in ascending order, so expected lists must be sorted the same way. The test is
    // for exactly zero, so a bin that is merely fading still counts as lit.
    std::vector<std::pair<int, float>> lit;
    for (int b = 0; b < GoniometerComponent::numBins; ++b)
        if (g.polarBins[(size_t) b] != 0.0f)
            lit.emplace_back (b, g.polarBins[(size_t) b]);

    return lit;
}

/** Bounds of the pixels of an image that are not fully transparent. */
juce::Rectangle<int> inkBounds (const juce::Image& image)
{
    // The bounds start inside out, so the first inked pixel sets all four. If x1 is still -1 at
    // the end, there was no ink.
    int x0 = image.getWidth(), y0 = image.getHeight(), x1 = -1, y1 = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
            {
                x0 = std::min (x0, x);
                y0 = std::min (y0, y);
                x1 = std::max (x1, x);
                y1 = std::max (y1, y);
            }

    // Right and bottom are exclusive, hence the + 1: a single pixel at (3, 4) gives a rectangle of
    // 1 x 1.
    return x1 < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>::leftTopRightBottom (x0, y0, x1 + 1, y1 + 1);
}

// Calls paint() directly, on top of whatever the target already holds. The Graphics object ends
// with this function, so the caller can read the pixels afterwards.
void paintInto (juce::Component& c, juce::Image& target)
{
    juce::Graphics g (target);
    c.paint (g);
}
} // namespace

TEST_F (Goniometer, CorrelationEasesTowardsTheNormalisedCrossProduct)
{
    // 750 Hz at 48 kHz: exactly 32 periods in the 2048-sample window, so
    // sine and cosine are orthogonal over it.
    const double w = 2.0 * juce::MathConstants<double>::pi * 32.0 / 2048.0;
    const auto sine = [w] (int i)
    { return (float) (0.5 * std::sin (w * i)); };
    const auto cosine = [w] (int i)
    { return (float) (0.5 * std::cos (w * i)); };
    const auto negSine = [w] (int i)
    { return (float) (-0.5 * std::sin (w * i)); };
    const auto silence = [] (int)
    { return 0.0f; };

    struct Row
    {
        const char* name;
        std::function<float (int)> l, r;
        float target;
    };

    const Row rows[] = {
        {"L = R", sine, sine, 1.0f},
        {"L = -R", sine, negSine, -1.0f},
        {"sine against cosine", sine, cosine, 0.0f},
        {"silence", silence, silence, 0.0f},
    };

    for (const auto& row : rows)
    {
        // Each row starts from zero, so the eased values below do not depend on the row before.
        gonio->correlation = 0.0f;
        writeWindow (row.l, row.r);

        gonio->refresh();
        // Each frame moves a fifth of the way to the target: 0 + 0.2 x 1 = 0.2 here, then 0.2 +
        // 0.2 x 0.8 = 0.36 on the next. For silence the normalisation has no energy to divide by,
        // and the reading has to stay at 0.
        EXPECT_NEAR (gonio->correlation, 0.2f * row.target, 1e-5f) << row.name;

        gonio->refresh();
        EXPECT_NEAR (gonio->correlation, 0.36f * row.target, 1e-5f) << row.name;

        // No new samples are written, so the same window is read each time. What is left of the
        // distance is 0.64 x 0.8^100, far below the tolerance.
        for (int frame = 0; frame < 100; ++frame)
            gonio->refresh();

        EXPECT_NEAR (gonio->correlation, row.target, 1e-5f) << row.name;
    }
}

TEST (GoniometerReadout, ShowsTheSignAndTwoDecimals)
{
    EXPECT_EQ (GoniometerComponent::correlationText (1.0f), "+1.00");
    // Zero carries no sign, unlike the positive readings.
    EXPECT_EQ (GoniometerComponent::correlationText (0.0f), "0.00");
    EXPECT_EQ (GoniometerComponent::correlationText (-0.25f), "-0.25");
    EXPECT_EQ (GoniometerComponent::correlationText (0.5f), "+0.50");
}

TEST_F (Goniometer, SettledMonoSignalReadsPlusOne)
{
    writeWindow ([] (int i)
                 { return quarterRate (i, 0.5f); },
                 [] (int i)
                 { return quarterRate (i, 0.5f); });
    // The reading only approaches 1, so it takes enough frames for two decimals to round up to
    // 1.00.
    for (int frame = 0; frame < 100; ++frame)
        gonio->refresh();

    EXPECT_EQ (GoniometerComponent::correlationText (gonio->correlation), "+1.00");
}

TEST_F (Goniometer, PolarLevelPutsEachSignalInItsDirectionBins)
{
    // Mono points straight up (bin 90) and, for negative samples, straight
    // down (bin 179); a left-only signal leans upper left (-45 degrees, bin
    // 67) and lower right; right-only upper right (bin 112) and lower left.
    // The zero samples of the pattern are skipped.
    struct Row
    {
        const char* name;
        float leftAmplitude, rightAmplitude;
        std::vector<std::pair<int, float>> expected;
    };

    // The magnitude of a pair is the length of the vector (left, right), so two equal channels of
    // 0.5 give 0.5 x sqrt 2 = 0.707, and one channel alone gives its own amplitude.
    const float a = 0.5f, mono = 0.5f * std::sqrt (2.0f);
    // Bins are 2 degrees wide and start at -180 degrees: -45 gives (180 - 45) / 2 = 67.5, so bin
    // 67, and the opposite direction, 135, gives bin 157. Straight down would be bin 180 and is
    // held at 179.
    const Row rows[] = {
        {"mono", a, a, {{90, mono}, {179, mono}}},
        {"left only", a, 0.0f, {{67, a}, {157, a}}},
        {"right only", 0.0f, a, {{22, a}, {112, a}}},
    };

    // Selects the polar level, unity gain and peak detection, so a bin holds the largest magnitude
    // that fell into it.
    set ("gonioMode", 2.0f);
    set ("gonioGain", 1.0f);
    set ("gonioDetect", 0.0f);

    for (const auto& row : rows)
    {
        // Bins fade over several frames, so the directions of the previous row would still be lit
        // without this.
        gonio->polarBins.fill (0.0f);
        writeWindow ([&] (int i)
                     { return quarterRate (i, row.leftAmplitude); },
                     [&] (int i)
                     { return quarterRate (i, row.rightAmplitude); });
        gonio->refresh();

        const auto lit = litBins (*gonio);
        ASSERT_EQ (lit.size(), row.expected.size()) << row.name;
        for (size_t k = 0; k < lit.size(); ++k)
        {
            EXPECT_EQ (lit[k].first, row.expected[k].first) << row.name;
            EXPECT_NEAR (lit[k].second, row.expected[k].second, 1e-5f) << row.name;
        }
    }
}

TEST_F (Goniometer, PolarLevelDetectionModesGatherPeakRmsOrEnvelope)
{
    // Mono, all positive: every sample lands in bin 90, with magnitudes
    // sqrt(2) x 0.2 and sqrt(2) x 0.4 in turn.
    set ("gonioMode", 2.0f);
    set ("gonioGain", 1.0f);
    set ("gonioPersist", 0.0f); // decay 0.6 per frame
    writeWindow ([] (int i)
                 { return i % 2 == 0 ? 0.2f : 0.4f; },
                 [] (int i)
                 { return i % 2 == 0 ? 0.2f : 0.4f; });

    const float peak = 0.4f * std::sqrt (2.0f);
    // The squared magnitudes are 2 x 0.04 = 0.08 and 2 x 0.16 = 0.32, their mean is 0.2, and the
    // root of it is 0.447.
    const float rms = std::sqrt (0.5f * (0.08f + 0.32f));

    struct Row
    {
        const char* name;
        int detect;
        float firstFrame, secondFrame;
    };

    // Peak and rms read the same in both frames, since the new value exceeds the decayed old one.
    // The envelope goes halfway to the peak of 0.566 each time: first 0.283, then it decays to
    // 0.170 and rises by half of the remaining 0.396 to 0.368.
    const Row rows[] = {
        {"peak", 0, peak, peak},
        {"rms", 1, rms, rms},
        {"envelope", 2, 0.5f * peak, 0.6f * 0.5f * peak + (peak - 0.6f * 0.5f * peak) * 0.5f},
    };

    for (const auto& row : rows)
    {
        set ("gonioDetect", (float) row.detect);
        gonio->polarBins.fill (0.0f);

        gonio->refresh();
        EXPECT_NEAR (gonio->polarBins[90], row.firstFrame, 1e-5f) << row.name;
        gonio->refresh();
        EXPECT_NEAR (gonio->polarBins[90], row.secondFrame, 1e-5f) << row.name;
        // Other bins must stay exactly zero, which also shows that no sample strayed into a
        // neighbour.
        EXPECT_EQ (litBins (*gonio).size(), 1u) << row.name;
    }

    // Envelope falls 5 % per frame after the decay once the bin gets nothing.
    set ("gonioDetect", 2.0f);
    gonio->polarBins.fill (0.0f);
    // The signal lands in bin 90 alone, so bin 10 receives nothing and goes from 1 to 0.6 x 0.95 =
    // 0.57 in one frame.
    gonio->polarBins[10] = 1.0f;
    gonio->refresh();
    EXPECT_NEAR (gonio->polarBins[10], 0.6f * 0.95f, 1e-6f);
}

TEST_F (Goniometer, FocusedTraceIsTheBandsSteadyTraceAtEveryWindowPhase)
{
    // A steady -12 dBFS 1 kHz tone in both channels, each frame's window
    // ending at another phase of it, in the polar level with peak detection
    // and the normalised scale. The farthest dot of every frame, and the
    // largest bin that scales the rays, stand at the band's steady level:
    // the tone at the band filters' gain for it, sqrt 2 times in magnitude.
    set ("gonioMode", 2.0f);
    set ("gonioDetect", 0.0f);
    set ("gonioNormalize", 1.0f);
    set ("gonioGain", 1.0f);
    const double amplitude = testsignals::dbToGain (-12.0);

    for (const double rate : {48000.0, 192000.0})
        for (int focus = 1; focus <= 3; ++focus)
        {
            processor->prepareToPlay (rate, 512);
            set ("focus", (float) focus);
            // Clears what the previous band left behind, which could otherwise stand above the
            // level of a quieter band.
            gonio->polarBins.fill (0.0f);

            // The tone has a magnitude of -12 + 3.01 = -8.99 dB before the filters, and the band's
            // gain at 1 kHz is then added in dB.
            const double expected = 20.0 * std::log10 (std::sqrt (2.0) * amplitude * bandresponse::gain (focus, 1000.0, rate));
            const auto where = juce::String (rate) + " Hz, focus " + juce::String (focus) + ", band magnitude " + juce::String (expected, 2) + " dB";

            // Keeps its phase from one call of next() to the following one, so the pieces join
            // without a click that would show up as an outlying dot.
            testsignals::ContinuousSine tone (rate, 1000.0, amplitude);
            double farthest = 0.0, scale = 0.0;
            for (int frame = 0; frame < 60; ++frame)
            {
                // The first write is long enough for the window and the run-in of the filters.
                // Later ones add 300 to 799 samples in uneven steps: frame 1 adds 337, which at 48
                // kHz is seven periods of 48 samples and one more, so the window ends at another
                // phase.
                const auto samples = tone.next ((size_t) (frame == 0 ? 8192 : 300 + (frame * 37) % 500));
                processor->ring.write (samples.data(), samples.data(), (int) samples.size());
                gonio->refresh();

                float largest = 0.0f;
                // After refresh(), left and right hold the window as filtered for the focus, so
                // this is the radius of the outermost dot.
                for (int i = 0; i < GoniometerComponent::numSamples; ++i)
                    largest = std::max (largest, std::hypot (gonio->left[(size_t) i], gonio->right[(size_t) i]));

                const float bin = *std::max_element (gonio->polarBins.begin(), gonio->polarBins.end());
                // Keeps the worst deviation over the frames, too high or too low, so one frame off
                // the level is enough to fail.
                farthest = std::max (farthest, std::abs (20.0 * std::log10 (largest) - expected));
                scale = std::max (scale, std::abs (20.0 * std::log10 (bin) - expected));
            }

            EXPECT_LE (farthest, 0.1) << where << ": the farthest dot";
            EXPECT_LE (scale, 0.1) << where << ": the largest bin";
        }
}

TEST (GoniometerBins, IndexIsClampedToTheLastBin)
{
    EXPECT_EQ (GoniometerComponent::polarBinIndex (-3.1415927f), 0);
    EXPECT_EQ (GoniometerComponent::polarBinIndex (0.0f), 90);
    // The nearest float to pi lies slightly above it, so the plain formula can reach 180, one past
    // the end. Angles of 4 and -4 lie further outside and have to stop at the same two ends.
    EXPECT_EQ (GoniometerComponent::polarBinIndex (3.1415927f), 179);
    EXPECT_EQ (GoniometerComponent::polarBinIndex (4.0f), 179);
    EXPECT_EQ (GoniometerComponent::polarBinIndex (-4.0f), 0);
}

TEST_F (Goniometer, LissajousDrawsMonoVerticalAndAntiphaseHorizontal)
{
    set ("gonioMode", 0.0f);
    set ("gonioGain", 1.0f);
    set ("gonioDotSize", 0.5f);
    // The plot height is what the margins, the meter strip and the gap leave: 272 - 32 - 24 - 6 =
    // 210.
    gonio->setSize (216, 272); // plot 200 x 210, image centre (100, 105)

    // Seven whole periods in the window, slow enough that neighbouring samples lie close together
    // and the dots form a line.
    const double w = 2.0 * juce::MathConstants<double>::pi * 7.0 / 2048.0;
    const auto sine = [w] (int i)
    { return (float) (0.9 * std::sin (w * i)); };
    const auto negSine = [w] (int i)
    { return (float) (-0.9 * std::sin (w * i)); };

    juce::Image canvas (juce::Image::ARGB, 216, 272, true);

    writeWindow (sine, sine);
    gonio->refresh();
    paintInto (*gonio, canvas);
    // The positions below are in pixels of the trail image, so they hold only if it has exactly
    // this size.
    ASSERT_EQ (gonio->imageW, 200);
    ASSERT_EQ (gonio->imageH, 210);

    // Reach: 0.46 x 200 = 92 pixels for |M| up to 0.9 x sqrt 2 (clamped to 1).
    const auto vertical = inkBounds (gonio->trail.getImage());
    // A mono signal has no side part, so the dots may touch just the two columns next to the
    // centre, 99 and 100, while the full reach is checked up and down.
    EXPECT_LE (vertical.getWidth(), 2);
    EXPECT_GE (vertical.getX(), 99);
    EXPECT_LE (vertical.getRight(), 101);
    EXPECT_LE (vertical.getY(), 105 - 90);
    EXPECT_GE (vertical.getBottom(), 105 + 90);

    // Without the detour through another mode, the vertical line would still be in the trail and
    // widen the bounds measured next.
    set ("gonioMode", 1.0f); // a mode change clears the image at the next paint
    gonio->refresh();
    paintInto (*gonio, canvas);
    set ("gonioMode", 0.0f);
    writeWindow (sine, negSine);
    gonio->refresh();
    paintInto (*gonio, canvas);

    const auto horizontal = inkBounds (gonio->trail.getImage());
    EXPECT_LE (horizontal.getHeight(), 2);
    // The same check turned by 90 degrees: rows 104 and 105 beside the centre at 105, and a reach
    // of at least 90 to either side of column 100.
    EXPECT_GE (horizontal.getY(), 104);
    EXPECT_LE (horizontal.getBottom(), 106);
    EXPECT_LE (horizontal.getX(), 100 - 90);
    EXPECT_GE (horizontal.getRight(), 100 + 90);
}

TEST_F (Goniometer, ClippingSamplesAreDrawnRed)
{
    set ("gonioMode", 0.0f);
    set ("gonioGain", 2.0f);
    gonio->setSize (216, 272);
    // Constant equal samples put all the dots in one place, so the ink is a single dot.
    writeWindow ([] (int)
                 { return 0.6f; },
                 [] (int)
                 { return 0.6f; }); // 1.2 after gain

    juce::Image canvas (juce::Image::ARGB, 216, 272, true);
    gonio->refresh();
    paintInto (*gonio, canvas);

    const auto ink = inkBounds (gonio->trail.getImage());
    ASSERT_FALSE (ink.isEmpty());
    const auto dot = gonio->trail.getImage().getPixelAt (ink.getX(), ink.getY());
    // Compares the colour without its alpha, because the edge of a dot is only partly covered.
    EXPECT_EQ (dot.withAlpha (1.0f), Theme::red.withAlpha (1.0f));
}

TEST (GoniometerLayout, SmallPanelsKeepAOnePixelImageAndAnEmptyTrack)
{
    // Both sides are smaller than the margins, so the sizes would turn negative if they were not
    // held at their lower limits. The image keeps one pixel because it must exist to be drawn
    // into.
    const auto tiny = GoniometerComponent::layoutFor (10.0f, 10.0f);
    EXPECT_EQ (tiny.imageWidth, 1);
    EXPECT_EQ (tiny.imageHeight, 1);
    EXPECT_EQ (tiny.stripHeight, 0.0f);

    // The track is the panel width less 16 for the margins and 96 more: 112 gives exactly 0 and
    // 113 gives 1.
    EXPECT_EQ (GoniometerComponent::layoutFor (16.0f + 96.0f, 300.0f).trackWidth, 0.0f);
    EXPECT_EQ (GoniometerComponent::layoutFor (16.0f + 97.0f, 300.0f).trackWidth, 1.0f);

    const auto typical = GoniometerComponent::layoutFor (800.0f, 600.0f);
    EXPECT_EQ (typical.plotWidth, 784.0f);
    EXPECT_EQ (typical.stripHeight, 24.0f);
    EXPECT_EQ (typical.plotHeight, 568.0f - 24.0f - 6.0f);
    // The strip sits at the bottom of the content area, which starts at 24 and is 568 high, so its
    // top is at 568.
    EXPECT_EQ (typical.stripTop, 24.0f + 568.0f - 24.0f);
}

TEST_F (Goniometer, NonFiniteOrOverflowingSamplesLeaveTheDataFinite)
{
    set ("gonioMode", 2.0f);
    set ("gonioGain", 3.0f);
    set ("gonioNormalize", 1.0f);
    gonio->setSize (300, 300);
    juce::Image canvas (juce::Image::ARGB, 300, 300, true);

    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // The last two are finite, but the gain of 3 takes them past the largest float, about 3.4e38,
    // so they pass the check on copying and overflow later.
    const float bad[] {nan, inf, -inf, 3.0e38f, -3.0e38f};

    // Focus 3 sends the same values through the band filters as well, whose state could otherwise
    // keep a bad value.
    for (const int focus : {0, 3})
    {
        set ("focus", (float) focus);

        // Polar level comes first, before any other frame has put something into the bins, as the
        // check for empty bins relies on.
        for (const int mode : {2, 1, 0})
        {
            set ("gonioMode", (float) mode);
            writeWindow ([&] (int i)
                         { return bad[i % 5]; },
                         [&] (int i)
                         { return bad[(i + 2) % 5]; });
            gonio->refresh();

            EXPECT_TRUE (std::isfinite (gonio->correlation)) << "focus " << focus << ", mode " << mode;
            for (const float b : gonio->polarBins)
                EXPECT_TRUE (std::isfinite (b) && b >= 0.0f && b <= 1.0f);

            // Unfiltered, every pair is either silent or overflows the gain: no direction.
            if (focus == 0 && mode == 2)
            {
                EXPECT_TRUE (litBins (*gonio).empty());
            }

            // Painting has no result to compare; it runs the drawing code on the data just
            // checked.
            paintInto (*gonio, canvas);
        }
    }

    // One block of bad samples through the processor, then finite audio: the
    // copied window treats the bad ones as silence.
    set ("focus", 0.0f);
    set ("gonioMode", 2.0f);
    processor->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < 512; ++i)
    {
        block.setSample (0, i, bad[i % 5]);
        block.setSample (1, i, bad[(i + 1) % 5]);
    }
    processor->processBlock (block, midi);

    // Exactly one block long, as copyFrom below reads 512 samples from it.
    const auto tone = testsignals::sine (48000.0, 1000.0, 0.5, 512.0 / 48000.0);
    for (int ch = 0; ch < 2; ++ch)
        block.copyFrom (ch, 0, tone.data(), 512);
    processor->processBlock (block, midi);

    // The window is longer than the 512 samples of the tone, so it reaches back into the block of
    // bad samples.
    gonio->refresh();
    for (int i = 0; i < GoniometerComponent::numSamples; ++i)
    {
        ASSERT_TRUE (std::isfinite (gonio->left[(size_t) i]));
        ASSERT_TRUE (std::isfinite (gonio->right[(size_t) i]));
    }
    EXPECT_TRUE (std::isfinite (gonio->correlation));
    // The tone is equal in both channels, so its positive samples point straight up and have to
    // show despite the bad ones beside them.
    EXPECT_GT (gonio->polarBins[90], 0.0f);
}

TEST_F (Goniometer, PaintsEveryModeAndThemeAtAnySize)
{
    // Unequal channels, so that the picture has both a mid and a side part.
    writeWindow ([] (int i)
                 { return quarterRate (i, 0.7f); },
                 [] (int i)
                 { return quarterRate (i, 0.3f); });
    set ("gonioDotSize", 3.0f);

    for (const auto size : {juce::Point<int> (0, 0), juce::Point<int> (1, 1), juce::Point<int> (20, 40), juce::Point<int> (800, 600)})
        for (int theme = 0; theme < 4; ++theme)
            for (int mode = 0; mode < 3; ++mode)
            {
                // The palette is set through Theme and not on the panel, so it has to be in place
                // before paint() reads its colours.
                Theme::applyPalette (Theme::paletteFor (theme));
                set ("gonioMode", (float) mode);
                gonio->setSize (size.x, size.y);
                gonio->refresh();

                // The panel may be 0 x 0, but an image needs at least one pixel to be drawn into.
                juce::Image canvas (juce::Image::ARGB, std::max (1, size.x), std::max (1, size.y), true);
                paintInto (*gonio, canvas);
                // Holds at each size, so the change of mode is noticed even when there is no room
                // to draw.
                EXPECT_EQ (gonio->lastMode, mode);
                EXPECT_GE (gonio->imageW, 1);
            }
}

TEST_F (Goniometer, PicturesMatchTheReferences)
{
    // A wide mix that clips now and then, so that every colour shows.
    writeWindow ([] (int i)
                 { return 0.7f * std::sin (0.031f * (float) i) + 0.35f * std::sin (0.57f * (float) i); },
                 [] (int i)
                 { return 0.6f * std::sin (0.029f * (float) i + 0.8f) - 0.3f * std::sin (0.41f * (float) i); });
    // The size is part of the reference: another one would move the pixels and no stored picture
    // would match.
    gonio->setSize (362, 253);

    const struct
    {
        const char* name;
        int mode;
        float dotSize;
    } pictures[] {{"lissajous", 0, 1.0f}, {"round-dots", 0, 2.0f}, {"polar-sample", 1, 1.5f}, {"polar-level", 2, 1.5f}};

    for (int theme = 0; theme < 4; ++theme)
        for (const auto& picture : pictures)
        {
            Theme::applyPalette (Theme::paletteFor (theme));
            set ("gonioMode", (float) picture.mode);
            set ("gonioDotSize", picture.dotSize);
            // One theme of the four takes the static colour, so both settings are covered without
            // doubling the number of pictures.
            set ("staticColor", theme == 2 ? 1.0f : 0.0f);

            // A few frames of persistence over a cleared image.
            gonio->lastMode = -1;
            gonio->correlation = 0.0f;
            juce::Image canvas (juce::Image::ARGB, 362, 253, true);
            // Six frames also bring the correlation to 1 - 0.8^6, about 74 % of its target, so the
            // meter depends on this count as well as on the samples.
            for (int frame = 0; frame < 6; ++frame)
            {
                gonio->refresh();
                juce::Graphics g (canvas);
                gonio->paint (g);
            }

            // Dots are placed to a 64th of a pixel: their anti-aliased edges,
            // overlapping and faded over frames, may be shaded a little apart.
            const auto name = "gonio-" + juce::String (picture.name) + "-theme" + juce::String (theme);
            if (picture.mode == 2)
                EXPECT_TRUE (referencepictures::matches (canvas, name));
            else
                EXPECT_TRUE (referencepictures::matches (canvas, name, 2, 0.02, 12));
        }
}

TEST_F (Goniometer, CorrelationMeterHasTheRenderersPixelsAtEveryReading)
{
    // Into a picture with alpha the panel takes its shortcuts to the
    // renderer's pixels; into an opaque one the renderer draws everything
    // itself. Compared are the pixels that the panel covers whole; the clip
    // cuts the bar's rows in two.
    gonio->setSize (362, 253);
    const auto meter = juce::Rectangle<int> (0, 210, 362, 43);
    // Leaves out row 233, so the clip consists of two rectangles: rows 210 to 232 and rows 234 to
    // 252.
    juce::RectangleList<int> areas (meter.withBottom (233));
    areas.add (meter.withTop (234));

    for (int theme = 0; theme < 4; ++theme)
        for (const float reading : {-1.0f, -0.7313f, -0.2f, -0.0137f, -0.003f, 0.0f, 0.0021f, 0.0041f, 0.3f, 0.5549f, 0.99f, 1.0f})
        {
            Theme::applyPalette (Theme::paletteFor (theme));
            // Set directly and without refresh(), which would ease it away from the value under
            // test.
            gonio->correlation = reading;

            const auto paintAs = [this, &areas] (juce::Image::PixelFormat format)
            {
                juce::Image canvas (format, 362, 253, true);
                juce::Graphics g (canvas);
                // The clip has to be set before paint(), since the panel draws according to the
                // clip it finds.
                g.reduceClipRegion (areas);
                gonio->paint (g);
                return canvas;
            };

            const auto shortcut = paintAs (juce::Image::ARGB), renderer = paintAs (juce::Image::RGB);
            int differing = 0;
            for (int y = meter.getY(); y < meter.getBottom(); ++y)
                for (int x = 0; x < meter.getRight(); ++x)
                    if (areas.containsPoint ({x, y}) && shortcut.getPixelAt (x, y).getAlpha() == 255)
                        differing += shortcut.getPixelAt (x, y) != renderer.getPixelAt (x, y);

            EXPECT_EQ (differing, 0) << "theme " << theme << ", reading " << reading;
        }
}
