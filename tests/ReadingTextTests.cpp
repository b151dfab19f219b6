/*
 * Checks that a reading takes its sign from the digits on show, not from the raw value: -0.04 at
 * one decimal is 0.0, without a minus. A table puts the meter, goniometer, parameter and reference
 * offset texts through that rule, and a second test calls the formatter directly. A third paints
 * the goniometer and counts red pixels, so that the colour has to follow the same rounding.
 */
#include "style/Theme.h"
#include "support/ProcessorFixture.h"
#include "views/GoniometerComponent.h"
#include "views/MeterComponent.h"
#include "views/ReadingText.h"
#include "views/ReferenceCurveEngine.h"

#include <gtest/gtest.h>

namespace
{
// The string copies the characters, so the result stays valid after a temporary Text is gone.
juce::String shown (const MeterComponent::Text& text)
{
    return text.chars.data();
}

class SignedReadings : public ProcessorFixture
{
protected:
    /** A parameter's value as its control shows it (the knob's popup, a settings bar). */
    juce::String parameterText (const char* id, float value) const
    {
        auto* parameter = processor->apvts.getParameter (id);
        return parameter->getText (parameter->convertTo0to1 (value), 0);
    }
};

TEST_F (SignedReadings, AReadingThatRoundsToZeroShowsNoSign)
{
    // The meter's peak-to-loudness ratios, as its loudness panel shows them.
    const auto ratio = [] (float truePeak, float loudness)
    { return shown (MeterComponent::readingText (MeterComponent::ratioOf (truePeak, loudness), -999.0f)); };
    const auto correlation = GoniometerComponent::correlationText;
    // True asks for the loudness reading in LU; with false the text would be "fit".
    const auto offset = [] (float lu)
    { return ReferenceCurveEngine::offsetText (lu, true); };

    // Each text is formatted while the table is built. The first ratio is -14.03 - (-14.0) =
    // -0.03, which rounds to 0.0, whereas -9.5 - (-9.0) = -0.5 keeps its minus. Only the
    // correlation and the reference offset put a plus before positive values here.
    const struct
    {
        const char* what;
        juce::String text;
        const char* expected;
    } cases[] {
        {"PLR, true peak just under the integrated loudness", ratio (-14.03f, -14.0f), "0.0"},
        {"PLR", ratio (-1.0f, -14.0f), "13.0"},
        {"PSR, true peak equal to the short-term loudness", ratio (-9.0f, -9.0f), "0.0"},
        {"PSR, true peak just under the short-term loudness", ratio (-9.04f, -9.0f), "0.0"},
        {"PSR below zero", ratio (-9.5f, -9.0f), "-0.5"},
        {"K-20 level just under the mark", shown (MeterComponent::levelText (-20.04f, 20.0f, "-inf")), "0.0"},
        {"input gain just under zero", parameterText ("inputGain", -0.04f), "0.0"},
        {"input gain", parameterText ("inputGain", -0.1f), "-0.1"},
        {"output gain at zero", parameterText ("outputGain", 0.0f), "0.0"},
        {"output gain", parameterText ("outputGain", 2.5f), "2.5"},
        {"tilt at zero", parameterText ("tilt", 0.0f), "0.0"},
        {"tilt", parameterText ("tilt", 4.5f), "4.5"},
        {"correlation just under zero", correlation (-0.004f), "0.00"},
        {"correlation just over zero", correlation (0.004f), "0.00"},
        {"correlation at zero", correlation (0.0f), "0.00"},
        {"correlation below zero", correlation (-0.006f), "-0.01"},
        {"correlation above zero", correlation (0.5f), "+0.50"},
        {"reference offset just under zero", offset (-0.04f), "0.0 LU"},
        {"reference offset", offset (1.5f), "+1.5 LU"},
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.text, juce::String (c.expected)) << c.what;
}

TEST (ReadingText, RoundsToNearestAndWritesNothingWhereItDoesNotFit)
{
    EXPECT_EQ (ReadingText::of (-0.05, 1), "-0.1");
    EXPECT_EQ (ReadingText::of (-0.049, 1), "0.0");
    // Negative zero gets no minus and, although the plus is asked for, no plus either.
    EXPECT_EQ (ReadingText::of (-0.0, 2, true), "0.00");
    EXPECT_EQ (ReadingText::of (12.345, 0), "12");
    EXPECT_EQ (ReadingText::of (7.26, 1, true), "+7.3");

    char room[4];
    // The text 12.5 fills all four characters and write returns its end, so no room is needed for
    // a terminator. Where the text does not fit, the start comes back: -12.5 and +12.5 take five.
    EXPECT_EQ (ReadingText::write (room, room + 4, 12.5, 1), room + 4);
    EXPECT_EQ (ReadingText::write (room, room + 4, -12.5, 1), room) << "five characters in four";
    EXPECT_EQ (ReadingText::write (room, room + 4, 12.5, 1, true), room);
}

TEST_F (SignedReadings, TheCorrelationReadoutIsRedOnlyWhenItShowsANegativeValue)
{
    GoniometerComponent gonio (*processor);
    gonio.setBounds (0, 0, 400, 400);
    const auto l = GoniometerComponent::layoutFor (400.0f, 400.0f);
    const auto readout = juce::Rectangle<float> (8.0f + l.plotWidth - l.readoutWidth, l.stripTop, l.readoutWidth, l.stripHeight).toNearestInt();

    const auto redPixels = [&] (float correlation)
    {
        gonio.correlation = correlation;
        // The snapshot paints at once, without a window, and scale 1 makes component coordinates
        // equal picture pixels.
        const auto picture = gonio.createComponentSnapshot (gonio.getLocalBounds(), true, 1.0f);
        int red = 0;
        // White or grey text is as high in green as in red, so the green limit keeps it out of the
        // count.
        for (int y = readout.getY(); y < readout.getBottom(); ++y)
            for (int x = readout.getX(); x < readout.getRight(); ++x)
                red += picture.getPixelAt (x, y).getRed() > 160 && picture.getPixelAt (x, y).getGreen() < 110 ? 1 : 0;
        return red;
    };

    EXPECT_GT (redPixels (-0.25f), 10);
    EXPECT_EQ (redPixels (-0.004f), 0) << "0.00 is not a negative reading";
    EXPECT_EQ (redPixels (0.25f), 0);
}
} // namespace
