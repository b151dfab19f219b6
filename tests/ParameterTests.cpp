/*
 * Pins the plug-in's host-facing parameters against a table written out by hand, so that a changed
 * id, position, range or default fails here first. Small helpers turn a compact row into an
 * expected parameter, and the first test walks that table and the processor's own list side by
 * side. Two further tests check how the ranges behave: where skewed ones put their centre, and how
 * stepped ones snap. The fixture has JUCE and a temporary home in place before it builds a new
 * processor for each test.
 */
#include "engine/PluginProcessor.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace
{
enum class Kind
{
    floating,
    integer,
    boolean,
    choice
};

// One row of the table, in real units rather than the host's 0 to 1. Limits, step and default are
// floats whatever the kind, so one set of comparisons serves switches, integers and choices as
// well.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    Kind kind;
    float min, max, step, defaultValue;
    std::vector<const char*> choices {};
};

ExpectedParameter floatParam (const char* id, const char* name, float min, float max, float step, float def)
{
    return {id, name, Kind::floating, min, max, step, def};
}

ExpectedParameter intParam (const char* id, const char* name, int min, int max, int def)
{
    return {id, name, Kind::integer, (float) min, (float) max, 1.0f, (float) def};
}

ExpectedParameter boolParam (const char* id, const char* name, bool def)
{
    return {id, name, Kind::boolean, 0.0f, 1.0f, 1.0f, def ? 1.0f : 0.0f};
}

ExpectedParameter choiceParam (const char* id, const char* name, std::vector<const char*> choices, int def)
{
    // The highest index is one less than the number of entries: seven FFT sizes give 0 to 6. It is
    // worked out before the list is moved from, and the list must not be empty.
    const auto last = (float) choices.size() - 1.0f;
    return {id, name, Kind::choice, 0.0f, last, 1.0f, (float) def, std::move (choices)};
}

// Has to stay above the table. Globals in one source file are initialised in the order they are
// written, and the table copies this list for both colour map parameters while it is being built.
const std::vector<const char*> colourMapNames {"Classic", "Magma", "Ice", "Fire", "Aurora", "Mono"};

// Host order, names, ranges and defaults as users and saved sessions see them.
const std::vector<ExpectedParameter> expectedParameters {
    choiceParam ("fftSize", "FFT Size", {"512", "1024", "2048", "4096", "8192", "16384", "32768"}, 5),
    floatParam ("tilt", "Tilt", 0.0f, 6.0f, 0.1f, 2.0f),
    floatParam ("specSmooth", "Smoothing", 0.0f, 0.95f, 0.01f, 0.3f),
    floatParam ("specRange", "Spectrum Range", 48.0f, 132.0f, 6.0f, 90.0f),
    intParam ("specBands", "Bands", 0, 320, 0),
    boolParam ("specFreqColor", "Spectrum Freq Colour", true),
    boolParam ("specHistory", "Spectrum History", true),
    boolParam ("specPiano", "Spectrum Piano", false),
    choiceParam ("specRefFactory", "Reference Curve", {"Off", "Pink", "Natural", "Master"}, 0),
    boolParam ("specRefDiff", "Reference Difference", false),
    boolParam ("specRefMatch", "Reference Loudness Match", true),
    boolParam ("spectrogram", "Spectrogram", false),
    choiceParam ("sgScale", "Spectrogram Scale", {"Log", "Linear", "Mel"}, 0),
    choiceParam ("sgColour", "Spectrogram Colour", colourMapNames, 0),
    floatParam ("sgFloor", "Spectrogram Floor", -120.0f, -40.0f, 1.0f, -100.0f),
    floatParam ("sgBias", "Spectrogram Bias", -1.0f, 1.0f, 0.01f, 0.0f),
    boolParam ("sgFreeze", "Spectrogram Freeze", false),
    boolParam ("sgSplit", "Spectrogram Split View", false),
    floatParam ("scopeMs", "Scope Time", 10.0f, 5000.0f, 1.0f, 3000.0f),
    boolParam ("scopeFree", "Scope Free Run", false),
    boolParam ("scopeFreeze", "Scope Freeze", false),
    floatParam ("scopeZoom", "Scope Zoom", 0.25f, 4.0f, 0.01f, 1.0f),
    choiceParam ("scopeColorMode", "Scope Colour", {"Static", "Multi-Band", "Color Map", "Spectral"}, 3),
    choiceParam ("scopeColorMap", "Scope Map", colourMapNames, 0),
    floatParam ("scopeBright", "Scope Brightness", 0.25f, 4.0f, 0.01f, 1.6f),
    floatParam ("scopeAntiFlicker", "Scope Anti-Flicker", 0.0f, 1.0f, 0.01f, 0.35f),
    boolParam ("scopeMirror", "Scope Mirror", true),
    boolParam ("scopePeakHist", "Scope Peak History", false),
    floatParam ("gonioGain", "Gonio Gain", 0.5f, 3.0f, 0.1f, 0.5f),
    choiceParam ("gonioMode", "Gonio Mode", {"Lissajous", "Polar Sample", "Polar Level"}, 1),
    boolParam ("gonioGuides", "Gonio Guides", true),
    boolParam ("gonioNormalize", "Gonio Normalize", false),
    floatParam ("gonioPersist", "Gonio Persistence", 0.0f, 1.0f, 0.01f, 0.55f),
    choiceParam ("gonioDetect", "Gonio Detection", {"Peak", "RMS", "Envelope"}, 0),
    floatParam ("gonioDotSize", "Gonio Dot Size", 0.5f, 4.0f, 0.5f, 0.5f),
    choiceParam ("channelMode", "Channel", {"Stereo", "Mid", "Side", "Left", "Right"}, 0),
    choiceParam ("focus", "Focus", {"Full", "Low", "Mid", "High"}, 0),
    choiceParam ("loudTarget", "Loudness Target",
                 {"Off", "Spotify", "YouTube", "Apple Music", "Tidal", "Amazon", "Deezer", "Club / DJ", "EBU R128", "ATSC A/85"}, 0),
    floatParam ("meterSpeed", "Meter Speed", 0.0f, 1.0f, 0.01f, 0.5f),
    floatParam ("vuRef", "VU Reference", -24.0f, -6.0f, 1.0f, -6.0f),
    choiceParam ("meterScale", "Meter Scale", {"Normal", "K-20", "K-14", "K-12"}, 0),
    floatParam ("inputGain", "Input Gain", -6.0f, 6.0f, 0.1f, 0.0f),
    floatParam ("outputGain", "Output Gain", -6.0f, 6.0f, 0.1f, 0.0f),
    boolParam ("dim", "Dim", false),
    floatParam ("dimAmount", "Dim Amount", 3.0f, 30.0f, 0.5f, 6.0f),
    boolParam ("staticColor", "Static Colour", false),
    choiceParam ("theme", "Theme", {"RGB", "Neon", "Mono", "Vintage"}, 0),
};

// Tells the kind from the JUCE class behind the pointer. Choice is what remains once three casts
// have failed, so that last cast is an expectation: a parameter of some fifth class fails the test
// instead of passing as a choice.
Kind kindOf (juce::AudioProcessorParameter* p)
{
    if (dynamic_cast<juce::AudioParameterFloat*> (p) != nullptr)
        return Kind::floating;
    if (dynamic_cast<juce::AudioParameterInt*> (p) != nullptr)
        return Kind::integer;
    if (dynamic_cast<juce::AudioParameterBool*> (p) != nullptr)
        return Kind::boolean;

    EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (p), nullptr);
    return Kind::choice;
}

class ParameterSet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A stored theme preference would move the "theme" value; start from none.
        processor = std::make_unique<VarnelAudioProcessor>();
    }

    void TearDown() override
    {
        processor.reset();
    }

    // The id must be a registered one; the expectation prints it when the lookup finds nothing. It
    // can't be an assertion, as those need a function returning void.
    juce::RangedAudioParameter& parameter (const char* id)
    {
        auto* p = processor->apvts.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    // Members are built in this order and destroyed in reverse, so JUCE and the temporary home
    // exist before SetUp makes the processor and outlast it.
    juce::ScopedJuceInitialiser_GUI juceInit;
    TemporaryHome home;
    std::unique_ptr<VarnelAudioProcessor> processor;
};

TEST_F (ParameterSet, HostSeesAllParametersInOrderWithTheirKindsRangesAndDefaults)
{
    const auto& params = processor->getParameters();
    // Stops the test on a mismatch, since the loop uses one index for both lists.
    ASSERT_EQ (params.size(), (int) expectedParameters.size());

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& expected = expectedParameters[(size_t) i];
        SCOPED_TRACE (expected.id);

        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);

        EXPECT_EQ (params[i]->getParameterIndex(), i);
        EXPECT_EQ (ranged->getParameterID(), expected.id);
        EXPECT_EQ (ranged->getVersionHint(), 1);
        EXPECT_EQ (ranged->getName (256), expected.name);
        EXPECT_TRUE (ranged->getLabel().isEmpty());
        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_EQ (kindOf (ranged), expected.kind);

        const auto& range = ranged->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, expected.min);
        EXPECT_FLOAT_EQ (range.end, expected.max);
        EXPECT_FLOAT_EQ (range.interval, expected.step);

        // The default is held normalised and has to be converted back: 90 in a range of 48 to 132
        // is held as 42 / 84 = 0.5. The raw value is in real units already, and equals the default
        // on a new processor.
        EXPECT_FLOAT_EQ (ranged->convertFrom0to1 (ranged->getDefaultValue()), expected.defaultValue);
        EXPECT_FLOAT_EQ (processor->apvts.getRawParameterValue (expected.id)->load(), expected.defaultValue);

        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (ranged))
        {
            ASSERT_EQ (choice->choices.size(), (int) expected.choices.size());
            for (int c = 0; c < choice->choices.size(); ++c)
                EXPECT_EQ (choice->choices[c], expected.choices[(size_t) c]);
        }
    }

    // Saved sessions and automation address these by position.
    EXPECT_EQ (parameter ("theme").getParameterIndex(), 46);
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (parameter ("fftSize")).getCurrentChoiceName(), "16384");
}

TEST_F (ParameterSet, SkewedRangesPutTheirCentreValueMidway)
{
    // Worked by hand for Scope Time: (500 - 10) / (5000 - 10) = 0.0982, and ln 0.5 / ln 0.0982 =
    // 0.2987. Zoom and brightness both run from 0.25 to 4, so a centre of 1 gives 0.75 / 3.75 =
    // 0.2 and a skew of 0.4307.
    struct Case
    {
        const char* id;
        double centre, skew;
    };

    // skew = ln 0.5 / ln ((centre - min) / (max - min))
    for (const auto& c : {Case {"scopeMs", 500.0, 0.2986692}, Case {"scopeZoom", 1.0, 0.4306765}, Case {"scopeBright", 1.0, 0.4306765}})
    {
        SCOPED_TRACE (c.id);
        auto& p = parameter (c.id);
        EXPECT_NEAR (p.getNormalisableRange().skew, c.skew, 1.0e-6);
        // The conversion also snaps to the range's step, which removes the rounding left by the
        // power, so the centre can be compared as a float.
        EXPECT_FLOAT_EQ (p.convertFrom0to1 (0.5f), (float) c.centre);
    }
}

TEST_F (ParameterSet, SteppedRangesSnapEveryValueToTheirGrid)
{
    struct Case
    {
        const char* id;
        float first, step;
        int count;
        float requested, snapped;
    };

    // Spectrum Range has (132 - 48) / 6 + 1 = 15 values; 52 lies 0.67 steps up and rounds to one
    // step, 54. Dot Size has (4 - 0.5) / 0.5 + 1 = 8 values; 1.2 lies 1.4 steps up and rounds down
    // to 1.0.
    for (const auto& c : {Case {"specRange", 48.0f, 6.0f, 15, 52.0f, 54.0f}, Case {"specRange", 48.0f, 6.0f, 15, 130.0f, 132.0f},
                          Case {"gonioDotSize", 0.5f, 0.5f, 8, 1.2f, 1.0f}, Case {"gonioDotSize", 0.5f, 0.5f, 8, 3.8f, 4.0f}})
    {
        SCOPED_TRACE (std::string (c.id) + " " + std::to_string (c.requested));
        auto& p = parameter (c.id);

        // Every position of a host's automation lane lands on the grid, and every grid value is reachable.
        std::set<int> reached;
        for (int k = 0; k <= 1000; ++k)
        {
            const float v = p.convertFrom0to1 ((float) k / 1000.0f);
            const float steps = (v - c.first) / c.step;
            EXPECT_FLOAT_EQ (steps, std::round (steps)) << v;
            reached.insert ((int) std::lround (steps));
        }

        // Together these three rule out gaps: this many different whole numbers, the smallest 0
        // and the largest count - 1, must be the full run between them.
        EXPECT_EQ ((int) reached.size(), c.count);
        EXPECT_EQ (*reached.begin(), 0);
        EXPECT_EQ (*reached.rbegin(), c.count - 1);

        p.setValueNotifyingHost (p.convertTo0to1 (c.requested));
        EXPECT_FLOAT_EQ (processor->apvts.getRawParameterValue (c.id)->load(), c.snapped);
    }
}
} // namespace
