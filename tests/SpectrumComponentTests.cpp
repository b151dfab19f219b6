/*
 * Drives a SpectrumComponent on a real VarnelAudioProcessor without a window. Tests write samples
 * to the processor's ring, set parameters and call refresh() by hand, then check the level vectors
 * or the pixels that paint() leaves in an image. The FFT size is taken from its parameter in
 * refresh(), so bin numbers hold only after a frame has run. Comparing two pictures needs the
 * eased floor, tilt and band to have settled, or the grid itself would differ. The theme is static
 * state that outlives a test, so the fixture sets it before and after.
 */
#include "engine/PluginProcessor.h"
#include "style/Theme.h"
#include "support/ColourProbes.h"
#include "support/FakeCaptureBackend.h"
#include "support/Mouse.h"
#include "support/ReferenceDrops.h"
#include "support/Signals.h"
#include "support/TemporaryHome.h"
#include "support/TextInk.h"
#include "views/SpectralFrame.h"
#include "views/SpectrumComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <tuple>
#include <vector>

namespace
{
// The fixture's helpers turn bins into frequencies at this rate. Tests that move to another rate
// work out their own bin numbers.
constexpr double rate = 48000.0;
const float halfScale = (float) testsignals::dbToGain (-6.02); // 0.4995

/** The stream a TextRecorder's base writes to, made before it. */
struct PostScriptSink
{
    juce::MemoryOutputStream stream;
};

/**
    A graphics context that draws nothing but keeps the characters of the
    texts drawn in one font height, in the order drawn. Spaces are not drawn,
    so they are not kept. Without JUCE's software renderer the views draw
    their texts with Graphics::drawText, glyph by glyph.
*/
class TextRecorder : private PostScriptSink,
                     public juce::LowLevelGraphicsPostScriptRenderer
{
public:
    // Base classes are constructed in the order they are listed, so the stream inherited from
    // PostScriptSink already exists when the renderer takes it. As a plain member of this class it
    // would be constructed after the renderer.
    TextRecorder (int w, int h, float fontHeight) :
        juce::LowLevelGraphicsPostScriptRenderer (stream, {}, w, h),
        height (fontHeight)
    {
    }

    // Emptying the drawing calls keeps PostScript text out of the stream. Fonts and other graphics
    // state are still tracked by the base class, which is what lets drawGlyph() ask for the
    // current font.
    void fillRect (const juce::Rectangle<int>&, bool) override {}
    void fillRect (const juce::Rectangle<float>&) override {}
    void fillRectList (const juce::RectangleList<float>&) override {}
    void fillPath (const juce::Path&, const juce::AffineTransform&) override {}
    void drawImage (const juce::Image&, const juce::AffineTransform&) override {}
    void drawLine (const juce::Line<float>&) override {}

    void drawGlyph (int glyph, const juce::AffineTransform&) override
    {
        const auto& font = getFont();
        // The font height tells the wanted text from the axis labels and tags of the same paint;
        // the margin allows for rounding in the float heights.
        if (std::abs (font.getHeight() - height) > 0.01f)
            return;

        // A glyph number means something only within its typeface, so these characters are laid
        // out in the current font and the glyph's index among them gives the character back. The
        // list has to cover what the read-out can show: anything outside it is recorded as a
        // question mark.
        const juce::String characters ("0123456789.-HzdBACDEFG#");
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        font.getTypefacePtr()->getGlyphPositions (characters, glyphs, offsets);
        const int i = glyphs.indexOf (glyph);
        text << (i >= 0 ? characters.substring (i, i + 1) : juce::String ("?"));
    }

    juce::String text;

private:
    float height;
};

class Spectrum : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The palette and the flat colour go in before the processor and the view are made, so
        // that every test starts from the first look, whatever an earlier test left behind.
        Theme::applyPalette (Theme::paletteFor (0));
        Theme::flatColour = Theme::accent;
        processor = std::make_unique<VarnelAudioProcessor>();
        spectrum = std::make_unique<SpectrumComponent> (*processor);
        spectrum->setSize (960, 540);
    }

    void TearDown() override
    {
        // The view was built on a reference to the processor, so it has to go first.
        spectrum.reset();
        processor.reset();
        Theme::applyPalette (Theme::paletteFor (0));
    }

    void set (const char* id, float value)
    {
        // setValueNotifyingHost() takes a value from 0 to 1, so callers pass the real setting and
        // the parameter's own range converts it. The ASSERT below leaves only this helper: after
        // an unknown id the test itself goes on.
        auto* p = processor->apvts.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    float get (const char* id) const { return processor->apvts.getRawParameterValue (id)->load(); }

    /** Writes a sine to the left channel and rightGain times it to the right. */
    void writeTone (double frequency, float amplitude, float rightGain = 1.0f, int n = 65536)
    {
        // The length is given to the generator in seconds, so n samples are n / rate. The default
        // of 65536 is twice the largest FFT of 32768 points, so the whole window holds the new
        // tone and nothing written before it.
        const auto left = testsignals::sine (rate, frequency, amplitude, n / rate);
        std::vector<float> right (left.size());
        for (size_t i = 0; i < left.size(); ++i)
            right[i] = rightGain * left[i];

        processor->ring.write (left.data(), right.data(), (int) left.size());
    }

    void writeSilence (int n = 65536)
    {
        // The default length pushes an earlier tone out of every FFT size's window, so the next
        // frame analyses nothing but zeros.
        const std::vector<float> zeros ((size_t) n, 0.0f);
        processor->ring.write (zeros.data(), zeros.data(), n);
    }

    void frames (int n)
    {
        // One refresh() is one frame, and no timer is waited for. That makes it possible to check
        // smoothing steps, easing steps and spectrogram columns by their exact number.
        for (int i = 0; i < n; ++i)
            spectrum->refresh();
    }

    /** A frequency on a bin centre near 1 kHz for the current FFT size. */
    int binNear1k() const { return (int) std::lround (1000.0 * spectrum->fftSize / rate); }
    // At 16384 points, 1000 * 16384 / 48000 = 341.3 rounds to bin 341, whose centre is 341 * 48000
    // / 16384 = 999.02 Hz. A tone there puts its peak on one bin, with no loss from falling
    // between two.
    double binFrequency (int bin) const { return bin * rate / spectrum->fftSize; }

    juce::Image render (int w = 960, int h = 540)
    {
        // The view takes the requested size and keeps it. A test working at another size than 960
        // x 540 has to pass that size, or this call resizes the view under it.
        spectrum->setSize (w, h);
        auto image = colourprobes::blankImage (w, h);
        juce::Graphics g (image);
        spectrum->paint (g);
        return image;
    }

    /** The pointer read-out's text as the view draws it, without its spaces, such as "1000Hz-20.0dBB5". */
    juce::String drawnReadout()
    {
        // 15 is the font height that picks the read-out from the other texts of the paint.
        TextRecorder recorder (spectrum->getWidth(), spectrum->getHeight(), 15.0f);
        juce::Graphics g (recorder);
        spectrum->paint (g);
        return recorder.text;
    }

    SpectrumGeometry geometry() const
    {
        // This is a snapshot of the view's size, band and floor. After a resize, or frames that
        // ease the band or the floor, it has to be taken again for its coordinates to match the
        // picture.
        return SpectrumGeometry::make ((float) spectrum->getWidth(), (float) spectrum->getHeight(), spectrum->minHz, spectrum->maxHz, spectrum->dbFloor);
    }

    /** Runs the message loop until the dropped file's analysis has ended. */
    void click (juce::Point<float> at)
    {
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                  spectrum.get(), spectrum.get(), now, at, now, 1, false);
        spectrum->mouseDown (e);
    }

    // Members are destroyed in reverse order, so JUCE stays initialised until the last of them is
    // gone, and the temporary home outlives the processor and the view.
    juce::ScopedJuceInitialiser_GUI juceInit;
    TemporaryHome home;
    std::unique_ptr<VarnelAudioProcessor> processor;
    std::unique_ptr<SpectrumComponent> spectrum;
};

//==============================================================================
TEST_F (Spectrum, CentredSineReadsItsLevelAtEveryFftSize)
{
    // The sizes double from 512 << 0 = 512 to 512 << 6 = 32768 points.
    for (int index = 0; index <= 6; ++index)
    {
        set ("fftSize", (float) index);
        spectrum->refresh();
        ASSERT_EQ (spectrum->fftSize, 512 << index);
        ASSERT_EQ (spectrum->numBins, spectrum->fftSize / 2);

        const int bin = binNear1k();
        writeTone (binFrequency (bin), halfScale);
        // A new size starts the curve again at -120 dB, so the smoothing needs a run of frames to
        // climb to within 0.05 dB of the tone.
        frames (40);

        EXPECT_NEAR (spectrum->displayDb[(size_t) bin], -6.02f, 0.05f) << spectrum->fftSize << " points";
        EXPECT_LT (spectrum->displayDb[(size_t) bin + 8], -40.0f) << "the tone stays in its bins";
    }

    writeSilence();
    frames (2);
    // With smoothing at 0 the fall coefficient is 1, so the next frame puts the bins right on the
    // floor however far the smoothed fall had come.
    set ("specSmooth", 0.0f);
    spectrum->refresh();
    for (float v : spectrum->displayDb)
        ASSERT_NEAR (v, -120.0f, 1e-3f) << "silence reads the floor";
}

TEST_F (Spectrum, FirstFrameAdoptsTheDefaultFftSize)
{
    // The view is built with 8192 points and takes up the setting in refresh(). Here that is order
    // 14, 1 << 14 = 16384 points, and half as many bins.
    EXPECT_EQ (spectrum->fftSize, 8192);
    spectrum->refresh();
    EXPECT_EQ (spectrum->fftOrder, 14);
    EXPECT_EQ (spectrum->fftSize, 16384);
    EXPECT_EQ (spectrum->numBins, 8192);
    EXPECT_EQ (spectrum->displayDb.size(), 8192u);
}

TEST_F (Spectrum, ChannelModesMixWhatTheSpectrumShows)
{
    struct Case
    {
        float rightGain;
        int mode;
        float expectedDb;
    };

    // The levels follow from (L + R) / 2 for Stereo and Mid and (L - R) / 2 for Side. With the
    // right channel silent both halve the tone: -6.02 - 6.02 = -12.04 dB. Equal channels cancel in
    // Side and opposite ones in Stereo and Mid, which leaves the floor of -120 dB.
    const Case cases[] = {
        // Left = -Right: silent in Stereo and Mid, full in Side, each side alone in Left and Right.
        {-1.0f, 0, -120.0f},
        {-1.0f, 1, -120.0f},
        {-1.0f, 2, -6.02f},
        {-1.0f, 3, -6.02f},
        {-1.0f, 4, -6.02f},
        // Left only: half amplitude in Stereo, Mid and Side, full in Left, nothing in Right.
        {0.0f, 0, -12.04f},
        {0.0f, 1, -12.04f},
        {0.0f, 2, -12.04f},
        {0.0f, 3, -6.02f},
        {0.0f, 4, -120.0f},
        // Identical channels: nothing in Side.
        {1.0f, 0, -6.02f},
        {1.0f, 2, -120.0f},
        // An out-of-range mode mixes like Stereo.
        {0.0f, 9, -12.04f},
    };

    spectrum->refresh();
    const int bin = binNear1k();

    for (const auto& c : cases)
    {
        // Rebuilding at the same order sends the curves back to -120 dB. Without it a silent case
        // would still be falling from the tone of the case before.
        spectrum->rebuild (spectrum->fftOrder);
        // set() goes through the normalised 0 to 1 value, which cannot carry a mode outside the
        // parameter's range, so mode 9 is stored straight into the raw value.
        if (c.mode <= 4)
            set ("channelMode", (float) c.mode);
        else
            processor->apvts.getRawParameterValue ("channelMode")->store ((float) c.mode);

        writeTone (binFrequency (bin), halfScale, c.rightGain);
        frames (30);
        EXPECT_NEAR (spectrum->displayDb[(size_t) bin], c.expectedDb, 0.05f) << "right gain " << c.rightGain << ", mode " << c.mode;
    }
}

TEST_F (Spectrum, SmoothingSetsRiseAndFallCoefficients)
{
    spectrum->refresh();
    const int bin = binNear1k();
    writeTone (binFrequency (bin), halfScale);
    set ("specSmooth", 0.0f);
    frames (1);
    // The unsmoothed reading serves as the target below. Using it instead of the nominal -6.02 dB
    // takes the analysis error out of the comparison and allows a tolerance of 0.001 dB.
    const float level = spectrum->displayDb[(size_t) bin];
    ASSERT_NEAR (level, -6.02f, 0.05f) << "no smoothing follows at once";

    struct Case
    {
        float smooth, rise, fall;
    };

    // The coefficients follow rise = 1 - smooth / 2 and fall = 1 - smooth, so 0.3 gives 0.85 and
    // 0.7, and 0.95 gives 0.525 and 0.05. The curve thus rises faster than it falls whenever
    // smoothing is on.
    for (const auto& c : {Case {0.0f, 1.0f, 1.0f}, Case {0.3f, 0.85f, 0.7f}, Case {0.95f, 0.525f, 0.05f}})
    {
        spectrum->rebuild (spectrum->fftOrder);
        set ("specSmooth", c.smooth);
        writeTone (binFrequency (bin), halfScale);
        frames (1);
        const float risen = spectrum->displayDb[(size_t) bin];
        // One frame covers the rise share of the way up from -120 dB. At smoothing 0.95 that is
        // about -120 + 114 * 0.525 = -60 dB.
        EXPECT_NEAR (risen, -120.0f + (level + 120.0f) * c.rise, 1e-3f) << c.smooth;

        writeSilence();
        frames (1);
        // The fall starts from the level just reached, not from the tone's: at smoothing 0.95
        // about -60 - 60 * 0.05 = -63 dB after one silent frame.
        EXPECT_NEAR (spectrum->displayDb[(size_t) bin], risen + (-120.0f - risen) * c.fall, 1e-3f) << c.smooth;
    }
}

TEST_F (Spectrum, HistoryFallsSlowlyAndNeverBelowTheLiveCurve)
{
    spectrum->refresh();
    const int bin = binNear1k();
    writeTone (binFrequency (bin), halfScale);
    frames (30);
    ASSERT_TRUE (spectrum->historyOn);
    EXPECT_NEAR (spectrum->historyDb[(size_t) bin], -6.02f, 0.05f);

    // Even at this slowest tested fall the live curve drops 5 % of its distance to the floor per
    // frame, over 5 dB in the first one, so it leaves the history behind at once.
    set ("specSmooth", 0.95f);
    writeSilence();

    for (int frame = 0; frame < 50; ++frame)
    {
        const float before = spectrum->historyDb[(size_t) bin];
        spectrum->refresh();
        // The history loses 0.12 dB per frame and is held up by the live curve wherever that is
        // higher, hence the larger of the two.
        EXPECT_NEAR (spectrum->historyDb[(size_t) bin], std::max (before - 0.12f, spectrum->displayDb[(size_t) bin]), 1e-4f);
        for (int i = 0; i < spectrum->numBins; ++i)
            ASSERT_GE (spectrum->historyDb[(size_t) i], spectrum->displayDb[(size_t) i]);
    }

    EXPECT_NEAR (spectrum->historyDb[(size_t) bin], -6.02f - 50 * 0.12f, 0.06f);

    // Off for a frame, then on again: the history starts afresh from the live curve.
    set ("specHistory", 0.0f);
    // A frame has to run while the setting is off. Switching it off and on between two frames
    // would leave refresh() nothing to notice.
    spectrum->refresh();
    EXPECT_FALSE (spectrum->historyOn);
    set ("specHistory", 1.0f);
    spectrum->refresh();
    EXPECT_EQ (spectrum->historyDb, spectrum->displayDb);
}

TEST_F (Spectrum, ChangingTheFftSizeRestartsBothCurves)
{
    set ("specSmooth", 0.95f);
    spectrum->refresh();
    writeTone (1000.0, halfScale);
    frames (60);

    set ("fftSize", 2.0f);
    spectrum->refresh();
    ASSERT_EQ (spectrum->fftSize, 2048);
    // At 2048 points 1 kHz falls on bin 42.7, between two centres, so the peak is looked for over
    // bins 41 to 45 and not read from one bin.
    const int bin = binNear1k();
    const float peak = *std::max_element (spectrum->displayDb.begin() + bin - 2, spectrum->displayDb.begin() + bin + 3);
    // At smoothing 0.95 the first frame climbs 0.525 of the way from -120 dB, to about -60 dB. A
    // curve carried over from the old size would already stand near the tone's level.
    EXPECT_LT (peak, -50.0f) << "rises from -120 with the rise coefficient";
    EXPECT_EQ (spectrum->historyDb, spectrum->displayDb);
}

TEST_F (Spectrum, TiltRangeAndFocusEaseTowardsTheirSettings)
{
    set ("tilt", 6.0f);
    set ("specRange", 120.0f);
    set ("focus", 1.0f); // Low: 20 - 250 Hz
    spectrum->refresh();

    EXPECT_NEAR (spectrum->tilt, 3.0f, 1e-5f);
    // The target floor is 6 - 120 = -114 dB, and a frame covers a quarter of the distance from -90
    // dB: -90 - 24 * 0.25 = -96 dB.
    EXPECT_NEAR (spectrum->dbFloor, -90.0f + (-114.0f + 90.0f) * 0.25f, 1e-4f);
    EXPECT_NEAR (spectrum->minHz, 20.0f, 1e-3f);
    // The band edges ease in the logarithm of the frequency, 22 % of the way per frame. From 20
    // kHz towards 250 Hz the first step ends near 7.6 kHz, where a step in plain Hz would end near
    // 15.7 kHz.
    EXPECT_NEAR (spectrum->maxHz, std::exp (std::log (20000.0f) + (std::log (250.0f) - std::log (20000.0f)) * 0.22f), 0.05f);

    frames (120);
    EXPECT_NEAR (spectrum->tilt, 6.0f, 1e-3f);
    EXPECT_NEAR (spectrum->dbFloor, -114.0f, 1e-3f);
    EXPECT_NEAR (spectrum->maxHz, 250.0f, 0.01f);

    set ("focus", 3.0f); // High: 1.5 - 20 kHz
    frames (120);
    EXPECT_NEAR (spectrum->minHz, 1500.0f, 0.05f);
    EXPECT_NEAR (spectrum->maxHz, 20000.0f, 0.5f);
}

TEST_F (Spectrum, RangeAndFocusSettleExactlyOnTheirTargetsSoTheGridPictureHolds)
{
    // The grid's picture is keyed on the floor and band: eased values that
    // only approach their targets would redraw it at every frame.
    for (const auto& [range, focus, lo, hi] : {std::tuple (120.0f, 1.0f, 20.0f, 250.0f), std::tuple (48.0f, 3.0f, 1500.0f, 20000.0f),
                                               std::tuple (90.0f, 0.0f, 20.0f, 20000.0f), std::tuple (132.0f, 2.0f, 150.0f, 2500.0f)})
    {
        set ("specRange", range);
        set ("focus", focus);
        // 80 frames are enough for the slower of the two eases: at 22 % per frame the remaining
        // distance shrinks by 0.78 each time.
        frames (80);

        // The comparisons are exact on purpose. A value that stays a rounding step away from its
        // target, or keeps moving by one, would pass a tolerance and still change the key of the
        // grid's picture.
        EXPECT_EQ (spectrum->dbFloor, 6.0f - range);
        EXPECT_EQ (spectrum->minHz, lo);
        EXPECT_EQ (spectrum->maxHz, hi);

        spectrum->refresh();
        EXPECT_EQ (spectrum->dbFloor, 6.0f - range) << "stays put";
        EXPECT_EQ (spectrum->minHz, lo);
        EXPECT_EQ (spectrum->maxHz, hi);
    }
}

TEST_F (Spectrum, ViewModeChoosesBetweenSpectrumAndSpectrogram)
{
    set ("spectrogram", 1.0f);
    EXPECT_TRUE (spectrum->showsSpectrogram());

    // viewMode outranks the parameter: 1 holds the spectrum while the parameter asks for the
    // spectrogram, and 2 below holds the spectrogram while the parameter is off. As the view is
    // built, the parameter decides.
    spectrum->viewMode = 1;
    EXPECT_FALSE (spectrum->showsSpectrogram());
    writeTone (1000.0, halfScale);
    frames (3);
    EXPECT_GT (*std::max_element (spectrum->displayDb.begin(), spectrum->displayDb.end()), -20.0f);
    EXPECT_EQ (spectrum->sgImageW, 0) << "the spectrogram is not analysed";

    spectrum->viewMode = 2;
    set ("spectrogram", 0.0f);
    EXPECT_TRUE (spectrum->showsSpectrogram());
    frames (1);
    // The picture is the view less its margins: 960 - 16 = 944 columns and 540 - 49 = 491 rows.
    EXPECT_EQ (spectrum->sgImageW, 944);
    EXPECT_EQ (spectrum->sgImageH, 491);
    EXPECT_EQ (spectrum->sgColumn, 1);
}

TEST_F (Spectrum, NonFiniteSamplesDoNotStick)
{
    spectrum->refresh();
    const int bin = binNear1k();
    writeTone (binFrequency (bin), halfScale);
    // One NaN among the samples of a transform spreads to all its bins, and a smoothed curve mixes
    // its previous value into the next one, so a NaN that once got in would stay there for good.
    std::vector<float> bad (64, std::numeric_limits<float>::quiet_NaN());
    bad[3] = std::numeric_limits<float>::infinity();
    processor->ring.write (bad.data(), bad.data(), (int) bad.size());
    frames (3);

    for (float v : spectrum->displayDb)
        ASSERT_TRUE (std::isfinite (v));
    for (float v : spectrum->historyDb)
        ASSERT_TRUE (std::isfinite (v));

    // The full-length tone moves the bad samples out of the window. The curve has to come back to
    // its usual level without a rebuild.
    writeTone (binFrequency (bin), halfScale);
    frames (30);
    EXPECT_NEAR (spectrum->displayDb[(size_t) bin], -6.02f, 0.05f);
}

//==============================================================================
TEST_F (Spectrum, SpectrogramWritesOneColumnPerFrameAndFreezeKeepsThePicture)
{
    set ("spectrogram", 1.0f);
    spectrum->setSize (400, 300);
    writeTone (1000.0, 0.1f);
    frames (5);
    ASSERT_EQ (spectrum->sgImageW, 384);
    ASSERT_EQ (spectrum->sgImageH, 251);
    EXPECT_EQ (spectrum->sgColumn, 5);

    // Rows are copied for the width of their pixels only, because the bytes that may pad a line
    // are not part of the picture and could differ between two equal ones.
    const auto pixels = [this]
    {
        juce::Image::BitmapData data (spectrum->sgImage, juce::Image::BitmapData::readOnly);
        std::vector<juce::uint8> bytes;
        for (int y = 0; y < data.height; ++y)
            bytes.insert (bytes.end(), data.getLinePointer (y), data.getLinePointer (y) + data.width * data.pixelStride);
        return bytes;
    };

    const auto before = pixels();
    set ("sgFreeze", 1.0f);
    set ("sgScale", 2.0f);
    set ("sgFloor", -60.0f);
    // A signal unlike the first, on top of a changed scale and floor, makes sure that any column
    // written during the freeze would alter the bytes.
    writeTone (5000.0, 0.8f);
    frames (10);

    EXPECT_EQ (pixels(), before) << "frozen pixels are byte-identical";
    EXPECT_EQ (spectrum->sgColumn, 5);
    EXPECT_EQ (spectrum->sgScale, 2) << "settings are still read while frozen";
    EXPECT_EQ (spectrum->sgFloor, -60.0f);

    set ("sgFreeze", 0.0f);
    // The next frame goes on at column 5, which moves sgColumn to 6. The freeze delays the picture
    // and does not restart it.
    frames (1);
    EXPECT_EQ (spectrum->sgColumn, 6);
    EXPECT_NE (pixels(), before);
}

TEST_F (Spectrum, ResizingClearsThePictureAndRestartsAtTheFirstColumn)
{
    set ("spectrogram", 1.0f);
    spectrum->setSize (400, 300);
    writeTone (1000.0, 0.5f);
    frames (20);

    spectrum->setSize (300, 200);
    frames (1);
    ASSERT_EQ (spectrum->sgImageW, 284);
    ASSERT_EQ (spectrum->sgImageH, 151);
    EXPECT_EQ (spectrum->sgColumn, 1);

    // Column 0 already holds the frame that followed the resize, so the check starts at column 1.
    // Tone pixels left from the old picture would show against the background.
    for (int x = 1; x < 284; x += 7)
        for (int y = 0; y < 151; y += 5)
            ASSERT_EQ (spectrum->sgImage.getPixelAt (x, y), Theme::background) << x << ", " << y;
}

TEST_F (Spectrum, AfterARateChangeEachSpectrogramBandShowsTheToneOnceItsWindowHoldsOnlyTheNewRate)
{
    // System audio at 44.1 kHz, then the computer's output moves to 96 kHz:
    // the capture hands the same three tones on at the new rate, one tone in
    // the range each band shows alone.
    FakeCaptureBackend fake;
    set ("spectrogram", 1.0f);
    spectrum->setSize (400, 300);

    struct Tone
    {
        double frequency;
        int window; // of the band that shows it
    };

    // At 1024 samples a frame the windows fill with the new rate after 2, 8 and 32 frames: 10 kHz
    // appears first, then 1 kHz, and 100 Hz last. The 45 frames bring 46080 samples, which is past
    // the longest window.
    const Tone tones[] = {{100.0, 32768}, {1000.0, 8192}, {10000.0, 2048}};
    std::vector<testsignals::ContinuousSine> sines;
    const auto play = [&] (int n)
    {
        std::vector<float> mix ((size_t) n, 0.0f);
        for (auto& sine : sines)
        {
            const auto s = sine.next ((size_t) n);
            for (size_t i = 0; i < mix.size(); ++i)
                mix[i] += s[i];
        }

        // The capture is fed in blocks of at most 512 frames, with the same samples in both
        // channels. The ASSERT inside a lambda ends only the lambda.
        for (int done = 0; done < n; done += 512)
            ASSERT_TRUE (fake.deliver (mix.data() + done, mix.data() + done, std::min (512, n - done)));
    };
    const auto playAt = [&] (double at)
    {
        // The backend's rate changes together with the generators, so the tones keep their
        // frequencies in Hz while the number of samples per period changes.
        fake.rate = at;
        sines.clear();
        for (const auto& tone : tones)
            sines.emplace_back (at, tone.frequency, 0.25);
    };

    playAt (44100.0);
    processor->setSystemAudio (true);
    play (65536);
    frames (3);

    constexpr int perFrame = 1024;
    playAt (96000.0);
    std::vector<juce::Image> columns;
    for (int k = 1; k <= 45; ++k)
    {
        play (perFrame);
        const int column = spectrum->sgColumn;
        frames (1);
        EXPECT_EQ (spectrum->sgColumn, column + 1) << "one column per frame, also while bands wait";
        // getClippedImage() refers to the pixels of the picture itself. The copy keeps the column
        // as it was after this frame, independent of what is drawn later.
        columns.push_back (spectrum->sgImage.getClippedImage ({column, 0, 1, spectrum->sgImageH}).createCopy());
    }

    processor->setSystemAudio (false);

    // The rows the tones light once every band holds the new rate only, with two rows to spare.
    const int h = spectrum->sgImageH;
    std::vector<bool> toneRows ((size_t) h, false);
    // Index 40 is the column written after 41 * 1024 = 41984 samples, when the longest window of
    // 32768 holds the new rate alone.
    for (size_t k = 40; k < columns.size(); ++k)
        for (int y = 0; y < h; ++y)
            if (columns[k].getPixelAt (0, y) != Theme::background)
                for (int near = std::max (0, y - 2); near <= std::min (h - 1, y + 2); ++near)
                    toneRows[(size_t) near] = true;

    for (size_t k = 0; k < columns.size(); ++k)
    {
        const int recorded = perFrame * (int) (k + 1);
        for (int y = 0; y < h; ++y)
            ASSERT_TRUE (toneRows[(size_t) y] || columns[k].getPixelAt (0, y) == Theme::background)
                << "nothing away from the tones, " << recorded << " samples after the change, row " << y;

        // Each tone is drawn from the first column whose band's window holds only samples of the
        // new rate on; until then its rows read as silence.
        for (const auto& tone : tones)
        {
            // The expected row comes from the scale's own position, 0 at the bottom and 1 at the
            // top, turned over because image rows count downwards.
            const float t = SpectrogramEngine::scalePosition (0, (float) tone.frequency, spectrum->minHz, spectrum->maxHz);
            const int row = juce::roundToInt ((float) (h - 1) * (1.0f - t));
            EXPECT_EQ (columns[k].getPixelAt (0, row) != Theme::background, recorded >= tone.window)
                << tone.frequency << " Hz, " << recorded << " samples after the change";
        }
    }
}

/** The row of a picture's column where it is brightest: the middle of the rows within a step of the brightest. */
float brightestRow (const juce::Image& image, int x, int top, int bottom)
{
    // Taking the mean of the rows near the maximum gives the middle of a tone's band even when
    // enlarging has spread it over several rows. The range from top to bottom must hold at least
    // one row, as the sum is divided by the count.
    float most = -1.0f;
    for (int y = top; y < bottom; ++y)
        most = std::max (most, image.getPixelAt (x, y).getPerceivedBrightness());

    float sum = 0.0f;
    int count = 0;
    for (int y = top; y < bottom; ++y)
        if (image.getPixelAt (x, y).getPerceivedBrightness() >= most - 0.01f)
        {
            sum += (float) y;
            ++count;
        }

    return sum / (float) count;
}

TEST_F (Spectrum, FrozenPictureStretchesOverAResizedPlotSoItsRowsStayAtTheirFrequencies)
{
    set ("spectrogram", 1.0f);
    set ("sgColour", 5.0f); // Mono: the louder, the brighter
    spectrum->setSize (300, 250);
    writeTone (440.0, 0.5f);
    // The picture is 300 - 16 = 284 columns wide, so after these frames the tone runs through all
    // of it and can be measured at any place across the plot.
    frames (284); // every column of the picture
    set ("sgFreeze", 1.0f);

    const auto toneRow = [this]
    {
        // The expected height uses the present plot, not the picture's own number of rows, since a
        // frozen picture keeps its pixels and is stretched to the plot.
        const auto g = geometry();
        return g.bottom - SpectrogramEngine::scalePosition (spectrum->sgScale, 440.0f, spectrum->minHz, spectrum->maxHz) * g.plotH;
    };

    // One size is the original, one is larger and one smaller, so the picture is drawn as it is,
    // enlarged and reduced, at one and at two device pixels per point.
    for (const auto& [w, h] : {std::pair {300, 250}, std::pair {700, 560}, std::pair {220, 130}})
        for (const int scale : {1, 2})
        {
            spectrum->setSize (w, h);
            frames (2);
            ASSERT_EQ (spectrum->sgImageW, 284) << "kept while frozen";

            auto image = colourprobes::blankImage (w * scale, h * scale);
            {
                juce::Graphics g (image);
                g.addTransform (juce::AffineTransform::scale ((float) scale));
                spectrum->paint (g);
            }

            // Right of the labels, across the plot.
            const auto geo = geometry();
            for (const float across : {0.2f, 0.5f, 0.95f})
            {
                const int x = juce::roundToInt ((SpectrumGeometry::plotX + across * geo.plotW) * (float) scale);
                // The search runs in device pixels, and dividing by the scale brings the row back
                // to points, in which toneRow() is given.
                const float row = brightestRow (image, x, (int) SpectrumGeometry::plotY * scale, (int) geo.bottom * scale) / (float) scale;
                EXPECT_NEAR (row, toneRow(), 1.5f) << w << " x " << h << " at scale " << scale << ", x " << x;
            }
        }

    // The first frame after the freeze starts a blank picture at the plot's size.
    set ("sgFreeze", 0.0f);
    frames (1);
    EXPECT_EQ (spectrum->sgImageW, 220 - 16);
    EXPECT_EQ (spectrum->sgImageH, 130 - 49);
    EXPECT_EQ (spectrum->sgColumn, 1);
}

TEST_F (Spectrum, DegenerateSizesMakeNoPictureAndDoNotCrash)
{
    set ("spectrogram", 1.0f);
    writeTone (1000.0, 0.5f);

    // The margins take 16 points of width and 49 of height, so the first two sizes leave no
    // columns and no rows.
    for (const auto& [w, h] : {std::pair {16, 300}, std::pair {300, 49}, std::pair {0, 0}, std::pair {1, 1}})
    {
        spectrum->setSize (w, h);
        frames (2);
        EXPECT_EQ (spectrum->sgImageW, 0) << w << " x " << h;
        EXPECT_FALSE (spectrum->sgImage.isValid());
        if (w > 0 && h > 0)
            render (w, h);
    }

    spectrum->setSize (17, 50);
    frames (2);
    EXPECT_EQ (spectrum->sgImageW, 1);
    EXPECT_EQ (spectrum->sgImageH, 1);
    // The picture is one pixel each way, so the write position wraps to 0 after every frame and
    // sgColumn cannot count the frames here.
    EXPECT_EQ (spectrum->sgColumn, 0);
    render (17, 50);

    set ("spectrogram", 0.0f);
    // With the pointer, the piano, a reference and its difference all switched on, these sizes
    // take the overlays through plots with hardly any room or none. Nothing is compared: the test
    // is that frames and paints finish.
    for (const auto& [w, h] : {std::pair {17, 50}, std::pair {16, 49}, std::pair {40, 60}, std::pair {1, 1}})
    {
        spectrum->setSize (w, h);
        spectrum->hoverX = 5.0f;
        set ("specPiano", 1.0f);
        set ("specRefFactory", 1.0f);
        set ("specRefDiff", 1.0f);
        frames (2);
        render (w, h);
    }
}

//==============================================================================
TEST_F (Spectrum, FactoryChoiceLoadsAndClearsTheReference)
{
    set ("specRefFactory", 1.0f);
    spectrum->refresh();
    EXPECT_TRUE (spectrum->reference.loaded);
    EXPECT_EQ (spectrum->reference.name, "Pink");
    EXPECT_EQ (spectrum->factoryIndex, 1);
    EXPECT_FALSE (spectrum->refOffsetIsLoudness) << "a factory shape is placed by the fit";

    // Going back to choice 0 unloads the reference and resets the offset, so a reference loaded
    // later does not start from the old one.
    set ("specRefFactory", 0.0f);
    spectrum->refresh();
    EXPECT_FALSE (spectrum->reference.loaded);
    EXPECT_EQ (spectrum->refOffsetDb, 0.0f);
    EXPECT_FALSE (spectrum->refOffsetValid);
}

TEST_F (Spectrum, CaptureKeepsTheLiveSpectrumAndGlidesTheLoudnessOffset)
{
    spectrum->refresh();
    writeTone (1000.0, halfScale);
    frames (20);
    set ("specRefFactory", 3.0f);
    spectrum->refresh();

    processor->loudness.shortTerm = -20.0f;
    processor->loudness.gatedBlocks = 0;
    spectrum->captureReference();

    // Capturing has to reset the factory choice as well. Left at 3, the parameter and factoryIndex
    // would go on naming a shape that is no longer the reference.
    EXPECT_EQ (get ("specRefFactory"), 0.0f);
    EXPECT_EQ (spectrum->factoryIndex, 0);
    EXPECT_EQ (spectrum->reference.name, "Captured");
    EXPECT_EQ (spectrum->reference.refLoudness, -20.0f);
    // Each checked point holds the level of the bin nearest to its frequency, copied without
    // interpolation, so the values can be compared exactly.
    for (int i : {0, 289, 511})
    {
        const int bin = SpectralFrame::binOf (ReferenceCurveEngine::frequencyOf (i), spectrum->fftSize, spectrum->numBins, rate);
        EXPECT_EQ (spectrum->reference.curve[(size_t) i], spectrum->displayDb[(size_t) bin]);
    }

    // Matching: the first frame takes the loudness difference, later frames glide 3 % of the way.
    processor->loudness.shortTerm = -14.0f;
    spectrum->refresh();
    EXPECT_TRUE (spectrum->reference.loaded) << "the capture survives the next frame";
    EXPECT_TRUE (spectrum->refOffsetIsLoudness);
    // The offset is the live loudness less the captured one: -14 - (-20) = 6. With no gated blocks
    // counted yet, the short-term value stands for the live loudness.
    EXPECT_FLOAT_EQ (spectrum->refOffsetDb, 6.0f);

    processor->loudness.integrated = -10.0f;
    processor->loudness.gatedBlocks = 100; // enough blocks: integrated loudness counts
    spectrum->refresh();
    // Once the integrated loudness counts, the target is -10 - (-20) = 10, and one frame moves the
    // offset 3 % of the remaining 4: 6 + 0.12 = 6.12, shown as +6.1 LU.
    EXPECT_FLOAT_EQ (spectrum->refOffsetDb, 6.0f + (10.0f - 6.0f) * 0.03f);
    EXPECT_EQ (ReferenceCurveEngine::offsetText (spectrum->refOffsetDb, spectrum->refOffsetIsLoudness), "+6.1 LU");

    set ("specRefMatch", 0.0f);
    spectrum->refresh();
    EXPECT_FALSE (spectrum->refOffsetIsLoudness);

    // Choosing a factory shape replaces the capture; clearing empties it.
    set ("specRefFactory", 1.0f);
    spectrum->refresh();
    EXPECT_EQ (spectrum->reference.name, "Pink");
    spectrum->clearReference();
    EXPECT_FALSE (spectrum->reference.loaded);
    EXPECT_EQ (get ("specRefFactory"), 0.0f);
    spectrum->refresh();
    EXPECT_FALSE (spectrum->reference.loaded);
}

TEST_F (Spectrum, CaptureBehindTheSpectrogramTakesTheSignalAsItIsNow)
{
    // The spectrum was last shown during silence, then the spectrogram took over.
    spectrum->refresh();
    set ("spectrogram", 1.0f);
    writeTone (1000.0, halfScale);
    frames (5);
    ASSERT_TRUE (spectrum->showsSpectrogram());

    // displayDb still shows the silence from before the switch, so copying it would give a flat
    // reference at -120 dB. The capture has to analyse the samples now in the ring.
    spectrum->captureReference();

    // The half-scale sine (-6 dB at its bin) stands out of empty bands; the
    // curve's points fall beside the bin, on the window's skirts.
    const auto loudest = *std::max_element (spectrum->reference.curve.begin(), spectrum->reference.curve.end());
    EXPECT_GT (loudest, -30.0f) << "silence, as last shown, reads -120";
    EXPECT_LT (spectrum->reference.lookup (100.0f), -60.0f);
}

TEST_F (Spectrum, CaptureDuringSilenceIsPlacedByTheFit)
{
    processor->loudness.shortTerm = -100.0f;
    spectrum->refresh();
    spectrum->captureReference();
    // Silence has no loudness to match against. The capture records -1000 for it, and the next
    // frame then leaves the loudness match for the fit.
    EXPECT_EQ (spectrum->reference.refLoudness, -1000.0f);
    EXPECT_NEAR (spectrum->reference.lookup (440.0f), -120.0f, 1e-4f);

    spectrum->refresh();
    EXPECT_FALSE (spectrum->refOffsetIsLoudness);
    EXPECT_EQ (spectrum->refOffsetDb, 0.0f) << "no live point above the floor keeps the offset";
}

TEST_F (Spectrum, DroppedFilesBecomeTheReference)
{
    const auto folder = home.folder.getChildFile ("drops");
    ASSERT_TRUE (folder.createDirectory());
    const auto wavFile = folder.getChildFile ("Mixdown.wav");
    {
        const auto tone = testsignals::sine (rate, 1000.0, 0.5, 1.0);
        auto stream = std::make_unique<juce::FileOutputStream> (wavFile);
        juce::WavAudioFormat wav;
        // The writer takes over the released stream, and the end of this block destroys it, which
        // completes the file and closes it before it is dropped on the view.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.release(), rate, 1, 16, {}, 0));
        const float* channels[] = {tone.data()};
        ASSERT_TRUE (writer->writeFromFloatArrays (channels, 1, (int) tone.size()));
    }
    const auto textFile = folder.getChildFile ("notes.txt");
    ASSERT_TRUE (textFile.replaceWithText ("not audio"));

    EXPECT_FALSE (spectrum->isInterestedInFileDrag ({textFile.getFullPathName()}));
    // A drag is accepted when any of its files is audio, while the drop below goes by the first
    // name alone, so an accepted drag can still change nothing.
    EXPECT_TRUE (spectrum->isInterestedInFileDrag ({textFile.getFullPathName(), wavFile.getFullPathName()}));

    set ("specRefFactory", 2.0f);
    spectrum->refresh();

    // Only the first name counts: a text file first changes nothing.
    spectrum->filesDropped ({textFile.getFullPathName(), wavFile.getFullPathName()}, 0, 0);
    // The dropped file is analysed outside the filesDropped() call, so the name and the factory
    // choice can be checked only after the loader is done.
    waitForTheDrop (spectrum->referenceLoader);
    EXPECT_EQ (spectrum->reference.name, "Natural");
    EXPECT_EQ (get ("specRefFactory"), 2.0f);

    spectrum->filesDropped ({wavFile.getFullPathName(), textFile.getFullPathName()}, 0, 0);
    waitForTheDrop (spectrum->referenceLoader);
    EXPECT_EQ (spectrum->reference.name, "Mixdown");
    EXPECT_EQ (get ("specRefFactory"), 0.0f);
    spectrum->refresh();
    EXPECT_TRUE (spectrum->reference.loaded);

    spectrum->filesDropped ({}, 0, 0);
    EXPECT_FALSE (spectrum->referenceLoader.isLoading());
    EXPECT_EQ (spectrum->reference.name, "Mixdown");
}

//==============================================================================
TEST_F (Spectrum, PianoToggleClicksFlipThePianoSetting)
{
    // paint() lays out the toggle's rectangle, so a picture has to be drawn before a click can hit
    // it, and again after anything that moves or hides it.
    render (600, 300);
    EXPECT_EQ (spectrum->pianoToggle, juce::Rectangle<float> (8.0f, 278.0f, 26.0f, 15.0f));

    struct Case
    {
        juce::Point<float> at;
        bool toggles;
    };

    // The rectangle runs from 8 to 34 across and from 278 to 293 down. Its left and top edges
    // belong to it and its right and bottom edges do not, so (33.9, 292.9) hits while x = 34 and y
    // = 293 miss.
    const Case cases[] = {
        {{8.0f, 278.0f}, true},
        {{33.9f, 292.9f}, true},
        {{20.0f, 285.0f}, true},
        {{34.0f, 285.0f}, false},
        {{20.0f, 293.0f}, false},
        {{7.9f, 285.0f}, false},
        {{300.0f, 100.0f}, false},
    };

    for (const auto& c : cases)
    {
        // A hit flips the setting back and forth between cases, so each click is compared with the
        // value just before it and not with a fixed one.
        const float before = get ("specPiano");
        click (c.at);
        EXPECT_EQ (get ("specPiano") != before, c.toggles) << c.at.x << ", " << c.at.y;
    }

    spectrum->pianoDisabled = true;
    render (600, 300);
    // Painting without a toggle empties its rectangle, and that is what makes a click on its
    // former place do nothing.
    EXPECT_TRUE (spectrum->pianoToggle.isEmpty());
    const float before = get ("specPiano");
    click ({20.0f, 285.0f});
    EXPECT_EQ (get ("specPiano"), before);

    spectrum->pianoDisabled = false;
    set ("spectrogram", 1.0f);
    render (600, 300);
    EXPECT_TRUE (spectrum->pianoToggle.isEmpty()) << "no toggle over the spectrogram";
}

TEST_F (Spectrum, PointerMovesSetAndClearTheHoverPosition)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), {123.5f, 40.0f}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                              spectrum.get(), spectrum.get(), now, {}, now, 0, false);
    spectrum->mouseMove (e);
    EXPECT_EQ (spectrum->hoverX, 123.5f);
    spectrum->mouseExit (e);
    // -1 lies left of the view and stands for no pointer; the drawing tests set hoverX to it
    // themselves to hide the read-out.
    EXPECT_EQ (spectrum->hoverX, -1.0f);
}

/** Pixels of a column range that differ between two renders. */
int changedPixels (const juce::Image& a, const juce::Image& b, int x0, int x1, int y0, int y1)
{
    // Both ranges leave out their end, so x0 to x0 + 1 is a single column. Any difference in
    // colour counts, however small.
    int changed = 0;
    for (int x = x0; x < x1; ++x)
        for (int y = y0; y < y1; ++y)
            changed += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return changed;
}

TEST_F (Spectrum, CurveIsDrawnAtTheFrequencyOfTheSignal)
{
    // The floor and tilt have to come to rest before the silent picture is taken. Otherwise the
    // grid would move between the two pictures and count as a change far from the tone.
    frames (60);
    const auto silent = render();

    writeTone (1000.0, halfScale);
    frames (30);
    const auto toned = render();
    const auto g = geometry();

    const int x1k = (int) g.xOf (1000.0f), x100 = (int) g.xOf (100.0f), x10k = (int) g.xOf (10000.0f);
    EXPECT_GT (changedPixels (silent, toned, x1k - 3, x1k + 4, 26, (int) g.bottom), 200);
    // At 100 Hz and 10 kHz the last 4 rows above the bottom are left out, because the resting
    // curve runs along there and may stir a little with the tone's distant skirts.
    EXPECT_EQ (changedPixels (silent, toned, x100 - 3, x100 + 4, 26, (int) g.bottom - 4), 0);
    EXPECT_EQ (changedPixels (silent, toned, x10k - 3, x10k + 4, 26, (int) g.bottom - 4), 0);
}

TEST_F (Spectrum, LevelsAreDrawnAtTheRateTheirSamplesCameAtAndANewRateStartsTheCurvesAgain)
{
    writeTone (1000.0, halfScale);
    frames (30);
    render(); // fills the drawing caches, whose first drawing rounds a few pixels apart
    const auto before = render();

    // The history restarts at twice the rate, as when the capture follows the
    // computer to another output. Until new levels come the curve, drawn anew
    // (here for another size and back), stays at 1 kHz.
    const double newRate = 2.0 * rate;
    // The new rate is set inside the restart of the ring, so no samples of the old rate are left
    // to be read as if they came at the new one.
    processor->ring.restart ([&]
                             { processor->analysisRate = newRate; });
    // The detour through another size forces the curve to be drawn from its levels again. It must
    // use the rate those levels were analysed at, because the processor already names the new one.
    render (900, 500);
    const auto after = render();
    EXPECT_EQ (changedPixels (before, after, 0, after.getWidth(), 0, after.getHeight()), 0);

    const auto tone = testsignals::sine (newRate, 1000.0, halfScale, 0.5);
    processor->ring.write (tone.data(), tone.data(), (int) tone.size());
    frames (1);

    // At the new rate the bins of the old one's 1 kHz lie at 2 kHz: neither curve keeps anything there.
    const auto binOf = [&] (double f)
    { return (size_t) std::lround (f * spectrum->fftSize / newRate); };
    EXPECT_EQ (spectrum->displayRate, newRate);
    for (const auto* curve : {&spectrum->displayDb, &spectrum->historyDb})
    {
        EXPECT_GT ((*curve)[binOf (1000.0)], -30.0f);
        EXPECT_LT ((*curve)[binOf (2000.0)], -60.0f);
    }
}

TEST_F (Spectrum, FlatColourReplacesTheFrequencyColours)
{
    Theme::flatColour = juce::Colour (0xffff0000);
    set ("specHistory", 0.0f); // the history line would lie over the curve
    writeTone (1000.0, halfScale);
    frames (30);
    const auto g = geometry();
    const int x1k = (int) g.xOf (1000.0f);

    const auto reddish = [&] (const juce::Image& image)
    {
        int count = 0;
        for (int x = x1k - 40; x < x1k + 40; ++x)
            for (int y = 26; y < (int) g.bottom; ++y)
                if (colourprobes::near (image.getPixelAt (x, y), juce::Colour (0xffff0000), 40))
                    ++count;
        return count;
    };

    EXPECT_EQ (reddish (render()), 0) << "coloured by frequency: cyan around 1 kHz";
    // Either setting brings the flat colour in: colouring by frequency switched off, or
    // staticColor switched on while it stays on. No frame runs in between, so the change has to
    // show at the next paint.
    set ("specFreqColor", 0.0f);
    EXPECT_GT (reddish (render()), 20);
    set ("specFreqColor", 1.0f);
    set ("staticColor", 1.0f);
    EXPECT_GT (reddish (render()), 20);
}

TEST_F (Spectrum, BarsRiseToThePeakInTheRampColourOfEachLook)
{
    set ("specBands", 16.0f);
    // Without smoothing, history and tilt the bar's top stands at the level of the tone itself,
    // which the expected height below relies on.
    set ("specSmooth", 0.0f);
    set ("specHistory", 0.0f);
    set ("tilt", 0.0f);
    frames (30);
    writeTone (binFrequency (binNear1k()), halfScale);
    frames (2);

    for (int look = 0; look < 4; ++look)
    {
        Theme::applyPalette (Theme::paletteFor (look));
        const auto image = render();
        const auto g = geometry();

        // The bar holding 1 kHz.
        const int bar = (int) (g.positionOf (1000.0f) * 16.0f);
        const float x = g.areaX + (bar + 0.5f) * g.areaW / 16.0f;
        const float top = g.yOf (-6.02f);
        const float u = (bar + 0.5f) / 16.0f;

        juce::Colour ramp;
        switch (look)
        {
            case 1: ramp = juce::Colour::fromHSV (0.83f - 0.33f * u, 0.9f, 1.0f, 1.0f); break;
            // The grey is rounded to one of 255 steps first, so that the expected colour is one an
            // 8-bit channel can hold.
            case 2: ramp = juce::Colour::greyLevel ((float) std::nearbyint (255.0f * (0.25f + 0.75f * u)) / 255.0f); break;
            case 3: ramp = juce::Colour::fromHSV (0.03f + 0.08f * u, 0.75f - 0.4f * u, 0.35f + 0.6f * u, 1.0f); break;
            default: ramp = juce::Colour::fromHSV (0.02f + 0.76f * u, 0.85f, 1.0f, 1.0f); break;
        }

        // Four pixels under the top have to be in the ramp's colour and four above it must not be.
        // Together they fix both the colour and the height of the bar.
        const auto inside = image.getPixelAt ((int) x, (int) top + 4);
        EXPECT_TRUE (colourprobes::near (inside, ramp, 30)) << "look " << look;
        EXPECT_FALSE (colourprobes::near (image.getPixelAt ((int) x, (int) top - 4), ramp, 30)) << "look " << look;
    }
}

TEST_F (Spectrum, LevelGridLinesFollowTheRange)
{
    frames (80); // range 90: floor settles at -84
    auto g = geometry();
    const int x = (int) g.xOf (700.0f); // between vertical grid lines
    auto image = render();

    for (int level = 0; level >= -72; level -= 12) // -84 is the bottom edge, under the silent curve
        EXPECT_EQ (image.getPixelAt (x, juce::roundToInt (g.yOf ((float) level))), Theme::grid) << level;

    set ("specRange", 114.0f); // span 114 dB: every 24 dB
    frames (80);
    g = geometry();
    image = render();
    EXPECT_EQ (image.getPixelAt (x, juce::roundToInt (g.yOf (-24.0f))), Theme::grid);
    EXPECT_NE (image.getPixelAt (x, juce::roundToInt (g.yOf (-12.0f))), Theme::grid);
}

TEST_F (Spectrum, EveryLabelStaysInsideTheViewAndClearOfThePianoToggle)
{
    struct Case
    {
        int w, h;
        bool toggle;
        float focus;
    };

    // The Spectrum application at its smallest and largest, the compact strip's spectrum (no toggle), and
    // narrower bands with the dense grid.
    for (const auto& c : {Case {624, 324, true, 0.0f}, Case {3184, 1944, true, 0.0f}, Case {565, 154, false, 0.0f},
                          Case {624, 324, true, 1.0f}, Case {565, 154, false, 3.0f}})
    {
        spectrum->pianoDisabled = !c.toggle;
        set ("focus", c.focus);
        frames (80);
        spectrum->setSize (c.w, c.h);

        // Room to the right of the view, where a label cut off at its edge would reach.
        auto image = colourprobes::blankImage (c.w + 40, c.h);
        {
            juce::Graphics g (image);
            // Calling paint() directly leaves out the clipping a parent component would apply, so
            // a label that runs over the edge leaves its ink in the 40 spare columns.
            spectrum->paint (g);
        }

        const auto where = juce::String (c.w) + " x " + juce::String (c.h) + ", focus " + juce::String (c.focus);
        for (int y = 0; y < c.h; y += 1)
            for (int x = c.w; x < c.w + 40; ++x)
                ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << where << ": drawn past the view at " << x << ", " << y;

        // The frequency labels right of the toggle, one run of ink each, the last just inside the right edge;
        // the panel's plain left edge is the reference.
        const auto geo = geometry();
        const auto toggle = SpectrumLayout::pianoToggleBounds ((float) c.h).getSmallestIntegerContainer();
        const int left = c.toggle ? toggle.getRight() : 4;
        const auto labels = textink::columnRuns (image, {left, (int) geo.bottom + 1, c.w - left, 13}, 5);
        ASSERT_GE (labels.size(), 3u) << where;
        // A run longer than 30 columns would mean that two neighbouring labels have grown
        // together.
        for (const auto& run : labels)
            EXPECT_LE (run.getLength(), 30) << where << ": one label, columns " << run.getStart() << " to " << run.getEnd();
        EXPECT_GT (labels.back().getEnd(), c.w - 16) << where << ": the highest frequency is labelled";
        EXPECT_LE (labels.back().getEnd(), c.w - 4) << where;

        if (c.toggle)
        {
            // The lowest frequency's label stands just clear of the toggle's side.
            EXPECT_GE (labels.front().getStart(), toggle.getRight() + 2) << where;
            EXPECT_LT (labels.front().getStart(), (int) geo.areaX) << where;
        }
    }
}

TEST_F (Spectrum, PanelAndGridFollowTheThemeAndTheDisplayScale)
{
    frames (80);
    const auto g = geometry();
    const int x = (int) g.xOf (700.0f), y = juce::roundToInt (g.yOf (-24.0f));

    auto image = render();
    EXPECT_EQ (image.getPixelAt (x, y), Theme::grid);
    // The second picture is drawn with nothing changed, so a background kept from the first paint
    // has to give the same pixels as a newly drawn one.
    EXPECT_EQ (render().getPixelAt (x, y), image.getPixelAt (x, y)) << "a second frame draws the same";

    // Only the palette changes here, neither the size nor the range, so a grid picture kept from
    // the old theme would show its old colour.
    Theme::applyPalette (Theme::paletteFor (1));
    image = render();
    EXPECT_EQ (image.getPixelAt (x, y), Theme::grid) << "the new theme's grid";
    EXPECT_EQ (Theme::grid, juce::Colour (0xff231038));

    // On a display with two device pixels per point the grid is drawn at full resolution.
    auto doubled = colourprobes::blankImage (1920, 1080);
    {
        juce::Graphics scaled (doubled);
        scaled.addTransform (juce::AffineTransform::scale (2.0f));
        spectrum->paint (scaled);
    }
    // A line one point thick covers device rows 2 * y and 2 * y + 1 and no more. A grid drawn at
    // single resolution and then enlarged could smear into row 2 * y + 2.
    EXPECT_EQ (doubled.getPixelAt (2 * x + 1, 2 * y), Theme::grid);
    EXPECT_EQ (doubled.getPixelAt (2 * x + 1, 2 * y + 1), Theme::grid);
    EXPECT_NE (doubled.getPixelAt (2 * x + 1, 2 * y + 2), Theme::grid);
}

TEST_F (Spectrum, PianoStripShowsKeysAndTheHoveredNote)
{
    set ("specPiano", 1.0f);
    frames (2);
    const auto g = geometry();
    // The keys take up the lowest 17 points of the plot. Samples near the bottom meet the white
    // keys, and samples just under the strip's top meet the black ones, which do not reach all the
    // way down.
    const float strip = g.bottom - 17.0f;

    auto image = render();
    const auto white = image.getPixelAt ((int) g.xOf (29.0f), (int) g.bottom - 3); // between the keys near A#0
    const auto black = image.getPixelAt ((int) g.xOf (34.65f), (int) strip + 4);   // C#1
    EXPECT_TRUE (colourprobes::near (white, juce::Colour (0xffc2c6cf), 24)) << white.toDisplayString (true);
    EXPECT_TRUE (colourprobes::near (black, juce::Colour (0xff0e1015), 24)) << black.toDisplayString (true);

    spectrum->hoverX = g.xOf (440.0f);
    image = render();
    const auto hovered = image.getPixelAt ((int) g.xOf (440.0f) + 2, (int) g.bottom - 3); // beside the pointer line
    EXPECT_TRUE (colourprobes::near (hovered, Theme::accent, 30)) << hovered.toDisplayString (true);
    EXPECT_TRUE (colourprobes::near (image.getPixelAt ((int) g.xOf (440.0f) - 16, (int) strip - 15), Theme::panel, 12)) << "the note tag";

    spectrum->pianoDisabled = true;
    // pianoShown is worked out in refresh(), so the frame is needed before the view's own switch
    // wins over the parameter.
    frames (1);
    EXPECT_FALSE (spectrum->pianoShown);
}

TEST_F (Spectrum, ReferenceGhostLabelAndDifference)
{
    set ("specRefFactory", 1.0f);
    set ("tilt", 0.0f);
    frames (60);
    const auto g = geometry();

    auto image = render();
    const int x = (int) g.xOf (1000.0f);
    // The pink shape is 0 dB at 1 kHz, so the ghost's height there is the offset alone. A row
    // either side is accepted because an anti-aliased line may put most of its ink next to the
    // rounded row.
    const int y = juce::roundToInt (g.yOf (spectrum->refOffsetDb));
    bool ghost = false;
    for (int dy = -1; dy <= 1; ++dy)
        ghost = ghost || colourprobes::near (image.getPixelAt (x, y + dy), Theme::accent2, 40);
    EXPECT_TRUE (ghost) << "the ghost passes through 0 dB at 1 kHz";

    int labelInk = 0;
    for (int px = (int) (g.areaX + g.areaW - 120); px < (int) (g.areaX + g.areaW - 6); ++px)
        for (int py = 30; py < 44; ++py)
            labelInk += colourprobes::near (image.getPixelAt (px, py), Theme::accent2, 50) ? 1 : 0;
    EXPECT_GT (labelInk, 20) << "REF: Pink  fit";

    set ("specRefDiff", 1.0f);
    frames (1);
    image = render();
    // The difference is drawn around the middle of the plot, half its height below the top at 26,
    // and not on the scale of the levels.
    const int y0 = juce::roundToInt (26.0f + g.plotH / 2.0f);
    EXPECT_EQ (image.getPixelAt ((int) g.xOf (700.0f), y0), Theme::grid) << "the zero line";
}

TEST_F (Spectrum, HoverReadoutFollowsThePointer)
{
    writeTone (1000.0, halfScale);
    frames (30);
    const auto g = geometry();

    spectrum->hoverX = g.xOf (300.0f);
    const auto image = render();
    // The sample lies 10 points right of the pointer, inside the read-out's box and off the
    // pointer line.
    const auto box = image.getPixelAt ((int) spectrum->hoverX + 10, 34);
    EXPECT_TRUE (colourprobes::near (box, Theme::panel, 6)) << box.toDisplayString (true);

    spectrum->hoverX = -1.0f;
    const auto without = render();
    // The range is the single column under the pointer, below the read-out and above the lowest
    // rows, so the changed pixels are those of the line.
    EXPECT_GT (changedPixels (image, without, (int) g.xOf (300.0f), (int) g.xOf (300.0f) + 1, 60, (int) g.bottom - 20), 100)
        << "the pointer line";
}

TEST_F (Spectrum, HoverReadoutReadsTheToneOnBothSidesOfItsPointAtEveryWidth)
{
    set ("specSmooth", 0.0f);
    set ("specHistory", 0.0f);
    frames (2);
    const double binWidth = rate / spectrum->fftSize;
    const float level = -20.0f;
    int finerThanBins = 0;

    // From a narrow pane of the suite, through the spectrum window at its narrowest and about its default, to full HD.
    for (const int width : {320, 620, 960, 1920})
    {
        spectrum->setSize (width, 540);
        const auto g = geometry();

        for (const double nominal : {30.0, 60.0, 150.0, 400.0, 1000.0, 3000.0, 10000.0, 18000.0})
        {
            // The tone is moved to the nearest bin centre. With bins 48000 / 16384 = 2.93 Hz wide,
            // 30 Hz becomes bin 10, at 29.3 Hz, and its full level can be expected in the
            // read-out.
            const double f = std::round (nominal / binWidth) * binWidth;
            writeTone (f, (float) testsignals::dbToGain (level));
            frames (2);

            // The readings a pixel at a time over two pixels either side of the tone. The curve's point for the
            // tone's column lies on the left edge of the pixel at x, so its peak is drawn in the pixels x - 1 and x.
            const int x = (int) g.xOf ((float) f);
            std::vector<float> readings;
            juce::String texts;
            for (int dx = -2; dx <= 2; ++dx)
            {
                spectrum->mouseMove (testmouse::at (*spectrum, {(float) (x + dx), 200.0f}));
                const auto text = drawnReadout();
                ASSERT_TRUE (text.contains ("Hz") && text.contains ("dB")) << text;
                // The level is the text between the two units: from 1000Hz-20.0dBB5 this takes
                // -20.0. The note name after dB is left out, so its digit cannot be read as part
                // of the number.
                readings.push_back (text.fromFirstOccurrenceOf ("Hz", false, false).upToFirstOccurrenceOf ("dB", false, false).getFloatValue());
                texts << text << "  ";
            }

            const auto where = juce::String (width) + " px, " + juce::String (f, 1) + " Hz: " + texts;
            // The readings start two pixels left of the tone, so indices 1 and 2 are the pixels x
            // - 1 and x, between which the peak is drawn.
            EXPECT_NEAR (readings[1], level, 1.5f) << where;
            EXPECT_NEAR (readings[2], level, 1.5f) << where;

            // Where those pixels together span less than half a bin, each reads the bin nearest to it: the tone's.
            if (g.freqAt ((float) x + 3.0f) - g.freqAt ((float) x - 2.0f) < 0.5 * binWidth)
            {
                // The count shows that this branch was reached. Without the check at the end, a
                // change of sizes could leave the bass case untested and the test would still
                // pass.
                ++finerThanBins;
                for (const float reading : readings)
                    EXPECT_NEAR (reading, level, 1.5f) << where;
            }
        }
    }

    EXPECT_GT (finerThanBins, 0) << "the bass, where pixels are finer than bins, is among the cases";
}

TEST_F (Spectrum, SpectrogramPictureIsDrawnOldestColumnFirst)
{
    set ("spectrogram", 1.0f);
    spectrum->setSize (600, 400);
    writeTone (1000.0, 0.3f);
    frames (7);
    writeSilence();
    frames (3);

    const auto image = render (600, 400);
    const int w = spectrum->sgImageW, h = spectrum->sgImageH;
    // sgColumn is the next column to be written. The view therefore starts with column 10 at its
    // left edge, runs to the end of the picture and goes on with columns 0 to 9, so the newest, 9,
    // ends up at the right.
    ASSERT_EQ (spectrum->sgColumn, 10);

    for (int row = 0; row < h; row += 9)
    {
        EXPECT_EQ (image.getPixelAt (8 + w - 1, 26 + row), spectrum->sgImage.getPixelAt (9, row)) << "newest at the right";
        EXPECT_EQ (image.getPixelAt (8 + w - 10, 26 + row), spectrum->sgImage.getPixelAt (0, row)) << "oldest written";
        EXPECT_EQ (image.getPixelAt (8, 26 + row), spectrum->sgImage.getPixelAt (10, row)) << "never written, at the left";
    }

    // Full band: only the 100, 1k and 10k labels and lines.
    const float t = std::log (1000.0f / spectrum->minHz) / std::log (spectrum->maxHz / spectrum->minHz);
    const int y1k = juce::roundToInt (26.0f + h - t * h);
    const auto line = image.getPixelAt (300, y1k);
    // The line is translucent, so its expected colour is blended over the picture's own pixel.
    // View column 300 is plot column 292, which shows picture column 292 + 10 = 302.
    EXPECT_TRUE (colourprobes::near (line, colourprobes::over (Theme::gridBright.withAlpha ((juce::uint8) 0x66), spectrum->sgImage.getPixelAt (300 - 8 + 10, y1k - 26)), 6));
}

TEST_F (Spectrum, SpectrogramLabelsThatWouldOverlapAreLeftOutButTheirLinesStay)
{
    set ("spectrogram", 1.0f);
    set ("sgScale", 1.0f); // Linear: 100 Hz and 1 kHz lie a few pixels apart near the bottom
    writeTone (1000.0, 0.3f);

    // On the linear scale 100 Hz and 1 kHz lie about 1 and 12 rows above the bottom when the view
    // is 300 high, but about 8 and 93 rows when it is 1944 high. The heights thus cover crowded
    // labels and well separated ones.
    for (const int h : {154, 300, 1944})
    {
        spectrum->setSize (600, h);
        frames (2);
        const auto image = render (600, h);
        const auto geo = geometry();

        // The labels in the column left of the plot's lines' ends, one run of rows each, over the picture's
        // background as the reference.
        const auto labels = textink::rowRuns (image, {11, (int) SpectrumGeometry::plotY, 30, (int) geo.plotH}, 50);
        const auto where = juce::String (h) + " high";
        EXPECT_GE (labels.size(), 2u) << where;
        // One line of label text is at most 9 rows tall, so a longer run would be two labels
        // overlapping.
        for (const auto& run : labels)
            EXPECT_LE (run.getLength(), 9) << where << ": one label, rows " << run.getStart() << " to " << run.getEnd();

        // Every line is drawn, labelled or not: 1 kHz at its height.
        const int y1k = juce::roundToInt (geo.bottom - SpectrogramEngine::scalePosition (1, 1000.0f, spectrum->minHz, spectrum->maxHz) * geo.plotH);
        EXPECT_TRUE (colourprobes::near (image.getPixelAt (300, y1k), colourprobes::over (Theme::gridBright.withAlpha ((juce::uint8) 0x66), Theme::background), 6))
            << where;
    }
}

//==============================================================================
/** The level at a height of the plot, found through the view's own level-to-y mapping. */
float levelAtHeight (const SpectrumGeometry& g, float y)
{
    float high = 6.0f, low = g.dbFloor; // yOf (high) <= y <= yOf (low)
    // Each step halves the interval and keeps the wanted height between its ends: a middle level
    // drawn at or above y becomes the new high end, otherwise the new low end. After 40 halvings
    // the 90 dB or so have shrunk below what a float can tell apart.
    for (int i = 0; i < 40; ++i)
    {
        const float mid = 0.5f * (high + low);
        (g.yOf (mid) <= y ? high : low) = mid;
    }
    return 0.5f * (high + low);
}

/** The level of the highest drawn ink of a tone in columns x0 ... x1: the top of the first row, from the top,
    where the picture differs from the picture without the tone by more than a faint anti-aliased edge. */
float drawnPeakDb (const juce::Image& toned, const juce::Image& silent, int x0, int x1, const SpectrumGeometry& g)
{
    const auto differs = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) > 16 || std::abs (a.getGreen() - b.getGreen()) > 16 || std::abs (a.getBlue() - b.getBlue()) > 16;
    };

    // Rows are searched from the top, so the first difference is the highest ink. Columns run up
    // to and including x1. Where the two pictures do not differ the floor is returned, which fails
    // the caller's comparison with the tone's level.
    for (int y = (int) SpectrumGeometry::plotY; y < (int) g.bottom; ++y)
        for (int x = x0; x <= x1; ++x)
            if (differs (toned.getPixelAt (x, y), silent.getPixelAt (x, y)))
                return levelAtHeight (g, (float) y);

    return g.dbFloor;
}

TEST_F (Spectrum, SteadyTonesAreDrawnAtTheirLevelAtEveryFftSizeAndWidth)
{
    set ("tilt", 0.0f);
    set ("specSmooth", 0.0f);
    set ("specHistory", 0.0f);
    frames (60);

    struct Size
    {
        int w, h;
    };

    for (const auto size : {Size {640, 360}, Size {1800, 800}, Size {910, 329}})
    {
        // The indices stand for 2048, 16384 and 32768 points, from bins much wider than a pixel in
        // the bass to many bins in one pixel in the treble.
        for (const int fftIndex : {2, 5, 6})
        {
            for (const int bands : {0, 320})
            {
                set ("fftSize", (float) fftIndex);
                set ("specBands", (float) bands);
                writeSilence();
                frames (3);
                spectrum->setSize (size.w, size.h);
                // Each combination of size, FFT and bars gets its own silent picture, taken after
                // its settings are in force, so what differs later is the tone and not the layout.
                const auto silent = render (size.w, size.h);
                const auto g = geometry();

                for (const double frequency : {100.0, 1000.0, 10000.0})
                {
                    // Half a bin off centre is the hardest case, as the tone's energy is shared by
                    // two neighbouring bins and each reads lower than the tone. The tolerance of
                    // 1.5 dB leaves room for that loss.
                    for (const double offBin : {0.0, 0.5})
                    {
                        for (const float level : {-12.0f, 0.0f})
                        {
                            const int bin = (int) std::lround (frequency * spectrum->fftSize / rate);
                            const double f = (bin + offBin) * rate / spectrum->fftSize;
                            writeTone (f, (float) testsignals::dbToGain (level));
                            // With smoothing off nothing is left of the previous tone after these
                            // frames, so the tones can follow one another without silence in
                            // between.
                            frames (3);

                            const int x = (int) g.xOf ((float) f);
                            const float drawn = drawnPeakDb (render (size.w, size.h), silent, x - 3, x + 3, g);
                            EXPECT_NEAR (drawn, level, 1.5f) << size.w << " x " << size.h << ", " << spectrum->fftSize << " points, "
                                                             << (bands > 0 ? "bars, " : "curve, ") << f << " Hz at " << level << " dBFS";
                        }
                    }
                }
            }
        }
    }
}

TEST_F (Spectrum, PinkNoiseIsDrawnAsASmoothCurve)
{
    set ("tilt", 3.0f); // pink noise drawn level
    set ("specHistory", 0.0f);
    frames (60);
    const auto silent = render();
    // The noise comes from a fixed seed, so the limit on bends below is tested against the same
    // samples in each run.
    const auto pink = testsignals::pinkNoise (65536, 3);
    processor->ring.write (pink.data(), pink.data(), (int) pink.size());
    frames (30);
    const auto image = render();
    const auto g = geometry();

    // The top of the curve in every column from 200 Hz up, where every column holds bins.
    std::vector<int> tops;
    for (int x = (int) g.xOf (200.0f); x < (int) (g.areaX + g.areaW) - 2; ++x)
        for (int y = (int) SpectrumGeometry::plotY; y < (int) g.bottom; ++y)
            if (image.getPixelAt (x, y) != silent.getPixelAt (x, y))
            {
                // The first changed pixel from the top is the curve's height in this column. A
                // column without any change adds no entry.
                tops.push_back (y);
                break;
            }

    // A smooth curve bends little from one column to the next.
    int bends = 0;
    // The second difference is 0 on a straight slope, however steep: 100, 103, 106 gives 100 - 206
    // + 106 = 0. A spike such as 100, 104, 100 gives -8 and counts as a bend, since it exceeds 2
    // rows.
    for (size_t i = 1; i + 1 < tops.size(); ++i)
        bends += std::abs (tops[i - 1] - 2 * tops[i] + tops[i + 1]) > 2 ? 1 : 0;

    EXPECT_LT (bends, (int) tops.size() / 20) << "of " << tops.size() << " columns";
}

TEST_F (Spectrum, SpectrogramAtTwoDevicePixelsPerPointShowsThePictureEnlarged)
{
    set ("spectrogram", 1.0f);
    spectrum->setSize (600, 400);
    writeTone (1000.0, 0.3f);
    frames (7);

    auto image = colourprobes::blankImage (1200, 800);
    const auto paint = [&]
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        spectrum->paint (g);
    };

    // The enlarged picture follows the columns written between frames, across the wrap of the picture too.
    paint();
    for (int n : {3, 1, 500})
    {
        writeSilence (4096 * n);
        frames (n);
        writeTone (300.0 * n, 0.3f);
        frames (1);
        paint();

        // The picture as drawn scaled by the renderer, oldest columns first.
        const int w = spectrum->sgImageW, h = spectrum->sgImageH, column = spectrum->sgColumn;
        auto expected = colourprobes::blankImage (1200, 800);
        {
            juce::Graphics g (expected);
            g.addTransform (juce::AffineTransform::scale (2.0f));
            // The ring of columns is unrolled in two pieces: from the next column to be written to
            // the end, which is the older part, and then from 0 up to that column. The second
            // piece is empty while the write position is 0.
            g.drawImage (spectrum->sgImage, 8, 26, w - column, h, column, 0, w - column, h);
            if (column > 0)
                g.drawImage (spectrum->sgImage, 8 + w - column, 26, column, h, 0, 0, column, h);
        }

        // Every third row, away from the labels and the lines of 100 Hz, 1 kHz and 10 kHz drawn over the picture.
        const auto nearLine = [&] (int y)
        {
            for (const float f : {100.0f, 1000.0f, 10000.0f})
            {
                const float t = std::log (f / spectrum->minHz) / std::log (spectrum->maxHz / spectrum->minHz);
                // The heights are doubled to device pixels, and rows within 4 of them are skipped,
                // because the lines lie over the picture in the view but are missing from the
                // expected image.
                if (std::abs ((float) y - 2.0f * (26.0f + (float) h - t * (float) h)) < 4.0f)
                    return true;
            }
            return false;
        };

        // The seam between the newest and the oldest column is smoothed across in one picture, not in the other.
        const int seam = 2 * (8 + w - column);

        int differing = 0;
        for (int y = 2 * 26; y < 2 * (26 + h); y += 3)
            for (int x = 2 * 50; x < 2 * (8 + w) - 2 && !nearLine (y); ++x)
                if (std::abs (x - seam) > 2)
                    differing += colourprobes::near (image.getPixelAt (x, y), expected.getPixelAt (x, y), 24) ? 0 : 1;

        EXPECT_LT (differing, 10) << "after " << n << " frames";
    }
}

//==============================================================================
/** Pixels of a that match no pixel of b at the same place or beside it (one pixel any way) within tolerance per channel. */
int unmatchedPixels (const juce::Image& a, const juce::Image& b, int tolerance)
{
    const auto near = [tolerance] (juce::Colour x, juce::Colour y)
    {
        return std::abs (x.getRed() - y.getRed()) <= tolerance && std::abs (x.getGreen() - y.getGreen()) <= tolerance && std::abs (x.getBlue() - y.getBlue()) <= tolerance && std::abs (x.getAlpha() - y.getAlpha()) <= tolerance;
    };

    int unmatched = 0;
    for (int y = 0; y < a.getHeight(); ++y)
    {
        for (int x = 0; x < a.getWidth(); ++x)
        {
            // The match has a direction: it asks whether the ink of a has a partner in b. A thin
            // line found only in b goes unnoticed, since b is searched merely around the pixels of
            // a. Callers therefore compare both ways round.
            const auto colour = a.getPixelAt (x, y);
            bool matched = near (colour, b.getPixelAt (x, y));
            for (int dy = -1; dy <= 1 && !matched; ++dy)
                for (int dx = -1; dx <= 1 && !matched; ++dx)
                    matched = near (colour, b.getPixelAt (juce::jlimit (0, b.getWidth() - 1, x + dx), juce::jlimit (0, b.getHeight() - 1, y + dy)));

            unmatched += matched ? 0 : 1;
        }
    }
    return unmatched;
}

TEST_F (Spectrum, EveryLookDrawsItsReferencePictureInEveryTheme)
{
    struct Look
    {
        const char* name;
        int bands = 0;
        bool flat = false, piano = false, reference = false, spectrogram = false;
        float scale = 1.0f;
    };

    static const Look looks[] = {
        {"curve"},
        {"curve-flat", 0, true},
        {"bars-40", 40},
        {"bars-320", 320},
        {"curve-piano-reference-hover", 0, false, true, true},
        {"curve-piano-reference-hover-scale2", 0, false, true, true, false, 2.0f},
        {"spectrogram", 0, false, false, false, true},
    };

    const juce::File pictures (VARNEL_REFERENCES_DIR);
    // With this variable set the test writes the pictures and moves on without comparing them, so
    // such a run says nothing about the drawing.
    const bool writing = juce::SystemStats::getEnvironmentVariable ("VARNEL_WRITE_PICTURES", {}).isNotEmpty();

    auto signal = testsignals::pinkNoise (65536, 5);
    const auto tone = testsignals::sine (rate, 1000.0, 0.25, 65536 / rate);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] += tone[i];

    for (const auto& look : looks)
    {
        for (int theme = 0; theme < 4; ++theme)
        {
            // Each picture starts from a new processor and view, so smoothing, history and kept
            // drawings do not carry over. The palette is applied afterwards because SetUp() puts
            // the first one back.
            TearDown();
            SetUp();
            Theme::applyPalette (Theme::paletteFor (theme));
            set ("specBands", (float) look.bands);
            set ("specFreqColor", look.flat ? 0.0f : 1.0f);
            set ("specPiano", look.piano ? 1.0f : 0.0f);
            set ("specRefFactory", look.reference ? 1.0f : 0.0f);
            set ("specRefDiff", look.reference ? 1.0f : 0.0f);
            set ("spectrogram", look.spectrogram ? 1.0f : 0.0f);
            spectrum->setSize (480, 300);
            auto image = colourprobes::blankImage ((int) (480 * look.scale), (int) (300 * look.scale));
            const auto paint = [&]
            {
                juce::Graphics g (image);
                g.addTransform (juce::AffineTransform::scale (look.scale));
                spectrum->paint (g);
            };

            // A frame of the silent view first, so that the picture is drawn over an earlier frame, as when running.
            paint();
            processor->ring.write (signal.data(), signal.data(), (int) signal.size());
            // The view is drawn after 60 frames, when the smoothed curve and the eased settings
            // have come to rest, so the picture does not depend on a moment halfway through a
            // movement.
            frames (60);
            if (look.piano)
                spectrum->hoverX = 250.0f;

            paint();

            const auto file = pictures.getChildFile (juce::String ("spectrum-") + look.name + "-theme" + juce::String (theme) + ".png");
            if (writing)
            {
                // A FileOutputStream on an existing file starts at its end, so the old picture has
                // to be deleted or the new one would be appended to it.
                file.deleteFile();
                juce::FileOutputStream out (file);
                ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out)) << file.getFullPathName();
                continue;
            }

            const auto reference = juce::ImageFileFormat::loadFrom (file);
            ASSERT_TRUE (reference.isValid()) << file.getFullPathName();
            ASSERT_EQ (reference.getBounds(), image.getBounds());

            // Anti-aliased edges may differ a little: every pixel has a match within a pixel, but for a few on the
            // steepest edges (the zigzag of the difference curve).
            const auto converted = reference.convertedToFormat (juce::Image::ARGB);
            // One pixel in a hundred may lack a match: 480 * 300 / 100 = 1440 at scale 1, and 5760
            // at scale 2.
            const int tolerance = 24, allowed = image.getWidth() * image.getHeight() / 100;
            EXPECT_LE (unmatchedPixels (image, converted, tolerance), allowed) << look.name << " in theme " << theme;
            EXPECT_LE (unmatchedPixels (converted, image, tolerance), allowed) << look.name << " in theme " << theme;
        }
    }
}
} // namespace
