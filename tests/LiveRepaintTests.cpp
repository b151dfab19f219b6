/*
 * Checks that live views ask for a repaint of every pixel that changes from one frame to the next.
 * The fixture sets a case's parameters, builds its view, feeds the processor generated sound and
 * calls refresh(), then compares full renders from before and after with the area the view
 * reported. A view must settle first, and lastRepainted() must be read after the frame it
 * describes. A separate test covers LiveRepaint::join, which merges neighbouring areas.
 */
#include "style/Theme.h"
#include "support/ProcessorFixture.h"
#include "views/GoniometerComponent.h"
#include "views/MeterComponent.h"
#include "views/ScopeComponent.h"
#include "views/SpectrumComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace
{
/** A view as the editor drives it: refresh() once per frame, then the repaint it asked for. */
struct LiveView
{
    // Owns the view. Both functions below hold a plain pointer to it, so they may be called only
    // while it lives.
    std::unique_ptr<juce::Component> component;
    std::function<void()> refresh;
    std::function<juce::RectangleList<int>()> lastRepainted;
};

// Hides the view's type behind LiveView, so that one fixture can drive them all.
template <typename View>
LiveView makeLive (VarnelAudioProcessor& processor)
{
    auto view = std::make_unique<View> (processor);
    // Taken before the move below. Moving the unique_ptr leaves the view itself where it is, so
    // the pointer stays good.
    auto* raw = view.get();
    return {std::move (view), [raw]
            { raw->refresh(); },
            [raw]
            { return raw->liveRepaint.lastRepainted(); }};
}

struct Case
{
    // Becomes part of the test's name, so it has to be unique and made of letters and digits.
    const char* name;
    std::function<LiveView (VarnelAudioProcessor&)> make;
    int width, height;
    std::vector<std::pair<const char*, float>> settings;
    bool partial; // whether a steady frame repaints less than the whole view
};

// Runs each test once per Case. GoogleTest builds a new fixture every time, so sound, noise and
// time start over for each one.
class LiveRepaintTest : public ProcessorFixture,
                        public ::testing::WithParamInterface<Case>
{
protected:
    void SetUp() override
    {
        // A fatal failure inside a called function only ends that function; this wrapper ends
        // SetUp as well, before a missing processor is used.
        ASSERT_NO_FATAL_FAILURE (ProcessorFixture::SetUp());
        processor->prepareToPlay (48000.0, blockSize);

        // The settings go in before the view is made, so it begins with them instead of seeing
        // them change.
        for (const auto& [id, value] : GetParam().settings)
            ASSERT_NO_FATAL_FAILURE (set (id, value));

        view = GetParam().make (*processor);
        view.component->setSize (GetParam().width, GetParam().height);
    }

    /** About a display frame of music-like sound: a few partials that swell and fade over noise, wider in the right channel. */
    void playFrame()
    {
        // Two blocks of 400 samples are 800, a sixtieth of a second at 48 kHz.
        for (int b = 0; b < 2; ++b)
        {
            // The sample counter t runs on through blocks and frames, so the waves continue
            // without a jump.
            for (int i = 0; i < blockSize; ++i, ++t)
            {
                const double s = (double) t / 48000.0;
                // Moves between 0 and 1 at 1.3 Hz. As it rises the 440 Hz partial grows and the
                // 2500 Hz one fades, so the spectrum keeps changing.
                const double swell = 0.5 + 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 1.3 * s);
                const double partials = 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * s) + 0.2 * swell * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * s) + 0.1 * (1.0 - swell) * std::sin (2.0 * juce::MathConstants<double>::pi * 2500.0 * s);
                // The right channel gets half of n1 plus an n2 of its own, so the channels are
                // related but not equal and the stereo views have some width to show.
                const float n1 = noise (rng), n2 = noise (rng);
                block.setSample (0, i, (float) partials + n1);
                block.setSample (1, i, (float) (0.8 * partials) + 0.5f * n1 + n2);
            }

            processor->processBlock (block, midi);
        }
    }

    /** Frames, each painted, until the eased axes, the ballistics and the kept pictures have settled. */
    void settle (int scale = 1)
    {
        // 60 frames make one second of sound. Each is rendered at the scale the test will use, as
        // pictures kept for another scale would not do.
        for (int i = 0; i < 60; ++i)
        {
            frame();
            render (scale);
        }
    }

    // The sound goes first, so that refresh() finds new data to show.
    void frame()
    {
        playFrame();
        view.refresh();
    }

    /** The view as a window at a display scale shows it. */
    juce::Image render (int scale = 1) const
    {
        // Paints the whole view into an empty image, regardless of what it asked to repaint. That
        // is how changes outside the reported area come to light.
        auto& c = *view.component;
        juce::Image image (juce::Image::ARGB, c.getWidth() * scale, c.getHeight() * scale, true);
        juce::Graphics g (image);
        // The view still paints in its own units: at scale 2, one of 900 x 330 fills 1800 x 660
        // device pixels.
        g.addTransform (juce::AffineTransform::scale ((float) scale));
        c.paintEntireComponent (g, false);
        return image;
    }

    static constexpr int blockSize = 400;
    LiveView view;
    juce::AudioBuffer<float> block {2, blockSize};
    juce::MidiBuffer midi;
    // A fixed seed, so that a failing frame comes up again on the next run.
    std::mt19937 rng {7};
    std::uniform_real_distribution<float> noise {-0.05f, 0.05f};
    long long t = 0;
};

TEST_P (LiveRepaintTest, PixelsOutsideTheRepaintedAreaStayAsTheyWere)
{
    for (const int scale : {1, 2})
    {
        // Settles again for each scale, so the first comparison does not pick up the change of
        // scale.
        settle (scale);

        for (int i = 0; i < 8; ++i)
        {
            const auto before = render (scale);
            frame();
            const auto after = render (scale);
            const auto repainted = view.lastRepainted();

            if (GetParam().partial)
            {
                // A view that repainted itself whole each frame would pass the pixel check below
                // without proving anything.
                EXPECT_FALSE (repainted.containsRectangle (view.component->getLocalBounds())) << "frame " << i;
            }

            const juce::Image::BitmapData was (before, juce::Image::BitmapData::readOnly), is (after, juce::Image::BitmapData::readOnly);
            // Counts changed pixels that no repainted area covers. The increment comes last in the
            // condition, so it happens only for such pixels, and first keeps the position of the
            // earliest. Areas are in view units, hence the division: at scale 2, device columns 10
            // and 11 both belong to column 5.
            int stale = 0;
            juce::Point<int> first;
            for (int y = 0; y < is.height; ++y)
                for (int x = 0; x < is.width; ++x)
                    if (std::memcmp (was.getPixelPointer (x, y), is.getPixelPointer (x, y), 4) != 0 && !repainted.containsPoint ({x / scale, y / scale}) && stale++ == 0)
                        first = {x, y};

            ASSERT_EQ (stale, 0) << "scale " << scale << ", frame " << i << ": changed pixels outside the repainted area, the first at device pixel " << first.toString();
        }
    }
}

TEST_P (LiveRepaintTest, ANewSettingOrPaletteRepaintsTheWholeView)
{
    settle();

    const auto whole = view.component->getLocalBounds();

    set ("specHistory", 0.0f); // any parameter, even one of another view
    frame();
    EXPECT_TRUE (view.lastRepainted().containsRectangle (whole));

    Theme::applyPalette (Theme::paletteFor (2));
    frame();
    EXPECT_TRUE (view.lastRepainted().containsRectangle (whole));

    // Nothing has changed since the last frame, so a partial view must be back to repainting only
    // a part.
    frame();
    EXPECT_EQ (view.lastRepainted().containsRectangle (whole), !GetParam().partial);
    // The palette is shared with other tests, so the first one is put back. The checks above are
    // EXPECTs, which let the test run on to this line even when they fail.
    Theme::applyPalette (Theme::paletteFor (0));
}

// The views at about their sizes in the Suite's default window, with their lightest and heaviest settings.
INSTANTIATE_TEST_SUITE_P (Views, LiveRepaintTest,
                          ::testing::Values (Case {"SpectrumCurve", makeLive<SpectrumComponent>, 900, 330, {}, true},
                                             Case {"SpectrumWithOverlays", makeLive<SpectrumComponent>, 900, 330, {{"specPiano", 1.0f}, {"specRefFactory", 1.0f}, {"specRefDiff", 1.0f}}, true},
                                             Case {"SpectrumBars", makeLive<SpectrumComponent>, 900, 330, {{"specBands", 31.0f}}, true},
                                             Case {"Spectrogram", makeLive<SpectrumComponent>, 900, 330, {{"spectrogram", 1.0f}}, true},
                                             Case {"ScopeRolling", makeLive<ScopeComponent>, 540, 250, {}, true},
                                             Case {"ScopeTriggeredWithHistory", makeLive<ScopeComponent>, 540, 250, {{"scopeMs", 20.0f}, {"scopePeakHist", 1.0f}}, true},
                                             Case {"GoniometerRoundDots", makeLive<GoniometerComponent>, 362, 253, {{"gonioDotSize", 4.0f}}, true},
                                             Case {"GoniometerLissajous", makeLive<GoniometerComponent>, 362, 253, {{"gonioMode", 0.0f}}, true},
                                             Case {"GoniometerPolarLevel", makeLive<GoniometerComponent>, 362, 253, {{"gonioMode", 2.0f}}, false},
                                             Case {"MeterStereo", makeLive<MeterComponent>, 264, 588, {}, true},
                                             Case {"MeterMid", makeLive<MeterComponent>, 264, 588, {{"channelMode", 1.0f}}, true},
                                             Case {"MeterShort", makeLive<MeterComponent>, 264, 300, {}, true}),
                          [] (const auto& test)
                          { return std::string (test.param.name); });

TEST (LiveRepaintJoin, AreasAreJoinedWhereThatAddsFewerPixelsThanAnAreaCosts)
{
    using R = juce::Rectangle<int>;
    // Joining pays when the rectangle around two areas adds few pixels. The strips a tenth apart
    // cover 2 * 9600 = 19200 and their joint rectangle 96 * 210 = 20160, only 960 more, so they
    // join. Those at different heights cover 3840 against 96 * 240 = 23040, so they stay apart.
    const struct
    {
        const char* name;
        std::vector<R> areas, joined;
    } cases[] = {
        {"side by side", {{0, 0, 48, 100}, {48, 0, 48, 100}}, {{0, 0, 96, 100}}},
        {"overlapping", {{0, 0, 50, 50}, {25, 25, 50, 50}}, {{0, 0, 75, 75}}},
        {"small and near", {{0, 0, 10, 10}, {30, 0, 10, 10}}, {{0, 0, 40, 10}}},
        {"small and far apart", {{0, 0, 10, 10}, {300, 300, 10, 10}}, {{0, 0, 10, 10}, {300, 300, 10, 10}}},
        {"large strips at different heights", {{0, 0, 48, 40}, {48, 200, 48, 40}}, {{0, 0, 48, 40}, {48, 200, 48, 40}}},
        {"large strips, a tenth apart", {{0, 0, 48, 200}, {48, 10, 48, 200}}, {{0, 0, 96, 210}}},
        // The first and the last join into a rectangle that the middle one then joins.
        {"in a chain", {{0, 0, 100, 30}, {0, 30, 220, 30}, {120, 0, 100, 30}}, {{0, 0, 220, 60}}},
        {"one", {{5, 5, 1, 1}}, {{5, 5, 1, 1}}},
        {"none", {}, {}},
    };

    for (const auto& c : cases)
    {
        // join() changes the list in place, so it works on a copy and the original areas remain
        // for the coverage check.
        auto areas = c.areas;
        LiveRepaint::join (areas);
        // Compares the order of the areas too, not only which ones are left.
        EXPECT_EQ (areas, c.joined) << c.name;

        // Whatever is joined, every pixel asked for is still repainted.
        juce::RectangleList<int> covered;
        // Gathered in a RectangleList, since an area may be covered by several joined ones
        // together.
        for (const auto& area : areas)
            covered.add (area);
        for (const auto& area : c.areas)
            EXPECT_TRUE (covered.containsRectangle (area)) << c.name;
    }
}
} // namespace
