#include "MeterComponent.h"

#include "ColorMap.h"
#include "FocusBands.h"
#include "RingReader.h"
#include "../style/Fonts.h"
#include "../style/Theme.h"

#include <cmath>

namespace
{
std::atomic<float>& parameter (VarnelAudioProcessor& p, const char* id)
{
    auto* value = p.apvts.getRawParameterValue (id);
    jassert (value != nullptr);
    return *value;
}

/** A one-pixel line at the row nearest to y, from x a to b. */
void drawRowLine (juce::Graphics& g, float y, float a, float b)
{
    g.drawHorizontalLine (juce::roundToInt (y), a, b);
}

void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, juce::Justification justification)
{
    g.drawText (text, box, justification, true);
}

/** A ballistic value that went non-finite starts again from rest. */
void settle (float& value, float rest) noexcept
{
    if (!std::isfinite (value))
        value = rest;
}

constexpr float floorDb = -60.0f;

/** The level bars' colour stops, bottom to top, of each ramp style. */
constexpr std::array<std::array<juce::uint32, 5>, 4> barRamps {{
    {0xFF070C8C, 0xFF08A9A4, 0xFF34CB0A, 0xFFE8BA0C, 0xFFFF0D0D},
    {0xFF640A66, 0xFF4B0E8C, 0xFF1325BA, 0xFF1690E0, 0xFF1AFFFF},
    {0xFF333333, 0xFF636363, 0xFF9C9C9C, 0xFFCCCCCC, 0xFFF2F2F2},
    {0xFF592216, 0xFF80452D, 0xFFAD7A51, 0xFFD4AC79, 0xFFF2D59D},
}};
} // namespace

MeterComponent::MeterComponent (VarnelAudioProcessor& p) :
    processor (p),
    left ((size_t) numSamples, 0.0f),
    right ((size_t) numSamples, 0.0f),
    channelModeParam (parameter (p, "channelMode")),
    focusParam (parameter (p, "focus")),
    staticColourParam (parameter (p, "staticColor")),
    speedParam (parameter (p, "meterSpeed")),
    vuRefParam (parameter (p, "vuRef")),
    scaleParam (parameter (p, "meterScale")),
    targetParam (parameter (p, "loudTarget"))
{
    targetBox.addItemList ({"Off", "Spotify", "YouTube", "Apple Music", "Tidal", "Amazon", "Deezer", "Club / DJ", "EBU R128", "ATSC A/85"}, 1);
    targetBox.setTextWhenNothingSelected ("Target");
    targetBox.setJustificationType (juce::Justification::centredRight);
    targetBox.setTooltip ("Loudness target - bars go red when louder than the platform ceiling.");

    targetAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (processor.apvts, "loudTarget", targetBox);
    addAndMakeVisible (targetBox);
}

MeterComponent::~MeterComponent() = default;

//==============================================================================
float MeterComponent::targetFor (int loudTarget) noexcept
{
    return loudTarget >= 1 && loudTarget <= (int) loudnessTargets.size() ? loudnessTargets[(size_t) loudTarget - 1] : 1.0f;
}

float MeterComponent::kOffsetFor (int meterScale) noexcept
{
    switch (meterScale)
    {
        case 1: return 20.0f;
        case 2: return 14.0f;
        case 3: return 12.0f;
        default: return 0.0f;
    }
}

float MeterComponent::gainToDb (float gain, float floor) noexcept
{
    if (!(gain > 0.0f && std::isfinite (gain)))
        return floor;

    return std::max (floor, 20.0f * std::log10 (gain));
}

juce::String MeterComponent::levelText (float db, float offset, const juce::String& floorText)
{
    return db <= -59.5f ? floorText : juce::String (db + offset, 1);
}

juce::String MeterComponent::readingText (float value, float absentAt, const juce::String& suffix)
{
    return value <= absentAt ? juce::String ("--") : juce::String (value, 1) + suffix;
}

float MeterComponent::ratioOf (float truePeak, float loudnessValue) noexcept
{
    return truePeak > -100.0f && loudnessValue > -100.0f ? truePeak - loudnessValue : -1000.0f;
}

float MeterComponent::vuAngle (float vu) noexcept
{
    return juce::degreesToRadians (-58.0f + 116.0f * juce::jlimit (0.0f, 1.0f, (vu + 20.0f) / 23.0f));
}

float MeterComponent::Layout::levelY (float db) const noexcept
{
    return barArea.getY() + barArea.getHeight() * juce::jlimit (0.0f, 1.0f, -db / 60.0f);
}

MeterComponent::Layout MeterComponent::layoutFor (float width, float height) noexcept
{
    Layout l;
    l.contentWidth = std::max (0.0f, width - 16.0f);
    l.contentHeight = std::max (0.0f, std::max (0.0f, height - 16.0f) + 8.0f - 30.0f);
    l.showVu = l.contentHeight >= 420.0f;
    l.showLoudness = l.contentHeight >= 480.0f;

    juce::Rectangle<float> content (8.0f, 30.0f, l.contentWidth, l.contentHeight);

    if (l.showVu)
    {
        l.vuDial = content.removeFromTop (98.0f).reduced (6.0f, 4.0f);
        content.removeFromTop (6.0f);
    }

    l.top = content.getY();
    l.labelColumn = content.removeFromLeft (30.0f);
    l.scaleColumn = content.removeFromRight (24.0f);
    l.middle = content;

    content.removeFromTop (15.0f); // the clip lamps
    l.pkRow = content.removeFromTop (18.0f);
    l.rmsRow = content.removeFromTop (16.0f);
    l.dynRow = content.removeFromTop (16.0f);

    if (l.showLoudness)
        l.loudness = content.removeFromBottom (170.0f);

    content.removeFromBottom (4.0f);
    l.labelRow = content.removeFromBottom (16.0f);
    l.barArea = content;
    return l;
}

MeterComponent::StereoBars MeterComponent::stereoBarsFor (const Layout& l) noexcept
{
    const float mx = l.middle.getX(), mw = l.middle.getWidth();
    const float b = juce::jlimit (18.0f, 40.0f, 0.17f * mw);
    const float total = 3.92f * b + 40.0f;
    float x = std::max (mx, mx + 0.5f * mw - 0.5f * total);

    const auto next = [&] (float w, float gap)
    {
        const auto bar = l.barArea.withX (x).withWidth (w);
        x += w + gap;
        return bar;
    };

    StereoBars bars;
    bars.left = next (b, 9.0f);
    bars.rms = next (0.72f * b, 9.0f);
    bars.right = next (b, 16.0f);
    bars.mid = next (0.6f * b, 6.0f);
    bars.side = next (0.6f * b, 0.0f);
    return bars;
}

juce::Rectangle<float> MeterComponent::monoBarFor (const Layout& l) noexcept
{
    const float b = juce::jlimit (18.0f, 34.0f, 0.4f * l.middle.getWidth());
    return l.barArea.withX (l.middle.getCentreX() - 0.5f * b).withWidth (b);
}

juce::Rectangle<int> MeterComponent::targetBoxBoundsFor (float width, float height) noexcept
{
    const auto l = layoutFor (width, height);
    if (!l.showLoudness)
        return {};

    juce::Rectangle<float> content (8.0f, 30.0f, l.contentWidth, l.contentHeight);
    content.removeFromTop (104.0f);
    const auto box = content.removeFromBottom (170.0f).removeFromRight (108.0f).removeFromTop (17.0f);
    return box.getSmallestIntegerContainer().expanded (0, 2);
}

void MeterComponent::resized()
{
    const auto bounds = targetBoxBoundsFor ((float) getWidth(), (float) getHeight());
    targetBox.setVisible (!bounds.isEmpty());

    if (!bounds.isEmpty())
        targetBox.setBounds (bounds);
}

//==============================================================================
void MeterComponent::refresh()
{
    const int channelMode = (int) channelModeParam.load();
    focus = (int) focusParam.load();
    useRamp = staticColourParam.load() < 0.5f;
    speed = speedParam.load();
    vuRef = vuRefParam.load();
    kOffset = kOffsetFor ((int) scaleParam.load());

    // A resize of the history overlapped the copy: skip this frame.
    if (!RingReader::copyLatest (processor.ring, left.data(), right.data(), numSamples))
        return;

    if (focus != 0)
    {
        const auto c = FocusBands::coefficients (processor.analysisRate.load());
        FocusBands::filterBlock (left.data(), numSamples, focus, c);
        FocusBands::filterBlock (right.data(), numSamples, focus, c);
    }

    if (channelMode == 0)
        measureStereo();
    else
        measureMono (channelMode);

    for (int i = 0; i < numBars; ++i)
        advanceBallistics (i);

    const auto& meter = processor.loudness;
    momentary = meter.momentary.load();
    shortTerm = meter.shortTerm.load();
    integrated = meter.integrated.load();
    maxMomentary = meter.maxMomentary.load();
    maxShortTerm = meter.maxShortTerm.load();
    loudnessRange = meter.loudnessRange.load();
    truePeakDb = gainToDb (meter.truePeakMax.load(), -100.0f);

    repaint();
}

void MeterComponent::measureStereo()
{
    double sumL = 0.0, sumR = 0.0, sumM = 0.0, sumS = 0.0;
    float peakL = 0.0f, peakR = 0.0f, peakM = 0.0f, peakS = 0.0f;

    for (size_t i = 0; i < (size_t) numSamples; ++i)
    {
        const float l = left[i], r = right[i];
        const float m = (l + r) * 0.5f, s = (l - r) * 0.5f;

        sumL += (double) l * l;
        sumR += (double) r * r;
        sumM += (double) m * m;
        sumS += (double) s * s;

        peakL = std::max (peakL, std::abs (l));
        peakR = std::max (peakR, std::abs (r));
        peakM = std::max (peakM, std::abs (m));
        peakS = std::max (peakS, std::abs (s));
    }

    const auto rms = [] (double sum)
    { return (float) std::sqrt (sum / numSamples); };
    const float rmsL = rms (sumL), rmsR = rms (sumR);

    rmsDb[0] = gainToDb (rmsL, floorDb);
    rmsDb[1] = gainToDb (rmsR, floorDb);
    peakDb[0] = gainToDb (focus == 0 ? processor.peakL.load() : peakL, floorDb);
    peakDb[1] = gainToDb (focus == 0 ? processor.peakR.load() : peakR, floorDb);

    midRmsDb = gainToDb (rms (sumM), floorDb);
    sideRmsDb = gainToDb (rms (sumS), floorDb);
    midPeakDb = gainToDb (peakM, floorDb);
    sidePeakDb = gainToDb (peakS, floorDb);

    settle (vuLevel, floorDb);
    settle (vuHold, floorDb);
    const float a = gainToDb ((rmsL + rmsR) * 0.5f, floorDb);
    vuLevel += (a - vuLevel) * (0.06f - 0.048f * speed);
    vuHold = std::max (vuHold - (0.05f - 0.038f * speed), a);

    numBars = 2;
    barLabels[0] = "L";
    barLabels[1] = "R";
}

void MeterComponent::measureMono (int channelMode)
{
    double sum = 0.0;
    float peak = 0.0f;

    for (size_t i = 0; i < (size_t) numSamples; ++i)
    {
        const float l = left[i], r = right[i];
        const float x = channelMode == 1 ? (l + r) * 0.5f : channelMode == 2 ? (l - r) * 0.5f
                                                        : channelMode == 3   ? l
                                                                             : r;
        sum += (double) x * x;
        peak = std::max (peak, std::abs (x));
    }

    const bool mixed = channelMode == 1 || channelMode == 2;

    if (!mixed && focus == 0)
        peak = channelMode == 3 ? processor.peakL.load() : processor.peakR.load();

    rmsDb[0] = gainToDb ((float) std::sqrt (sum / numSamples), floorDb);
    peakDb[0] = gainToDb (peak, floorDb);
    numBars = 1;
    barLabels[0] = channelMode == 1 ? "M" : channelMode == 2 ? "S"
                                        : channelMode == 3   ? "L"
                                                             : "R";
}

void MeterComponent::advanceBallistics (int i)
{
    settle (peakLine[i], floorDb);
    settle (clipLevel[i], 0.0f);
    settle (peakHold[i], floorDb);
    settle (rmsBar[i], floorDb);
    settle (slowRms[i], floorDb);

    const float p = peakDb[i], r = rmsDb[i], s = speed;

    peakLine[i] = p < peakLine[i] ? std::max (peakLine[i] - 0.4f, p) : p;
    clipLevel[i] = p >= -0.1f ? 1.0f : std::max (0.0f, clipLevel[i] - 0.012f);
    peakHold[i] = std::max (peakHold[i] - (0.15f - 0.125f * s), p);

    const float k = rmsBar[i] < r ? 0.4f - 0.31f * s : 0.12f - 0.1f * s;
    rmsBar[i] += (r - rmsBar[i]) * k;
    slowRms[i] += (r - slowRms[i]) * (0.09f - 0.06f * s);
}

//==============================================================================
void MeterComponent::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    panel.draw (g, getWidth(), getHeight(), "Levels");

    if (focus >= 1 && focus <= 3)
    {
        static const char* const bandNames[] {"LOW", "MID", "HIGH"};
        g.setColour (Theme::accent);
        g.setFont (Fonts::sans (10.5f, true));
        drawText (g, bandNames[focus - 1], {64.0f, 8.0f, std::max (0.0f, w - 76.0f), std::min (16.0f, std::max (0.0f, h - 16.0f))}, juce::Justification::topLeft);
    }

    const auto layout = layoutFor (w, h);
    drawScale (g, layout);

    g.setColour (Theme::textDim);
    g.setFont (Fonts::sans (12.5f, true));
    const auto rowLabel = [&] (const char* text, juce::Rectangle<float> row)
    {
        drawText (g, text, row.withX (layout.labelColumn.getX()).withWidth (layout.labelColumn.getWidth()), juce::Justification::centredLeft);
    };
    rowLabel ("PK", layout.pkRow);
    rowLabel ("RMS", layout.rmsRow);
    rowLabel ("DYN", layout.dynRow);

    if (numBars == 2)
        drawStereoBars (g, layout);
    else
        drawMonoBar (g, layout);

    if (layout.showLoudness)
        drawLoudness (g, layout);

    if (layout.showVu)
        drawVu (g, layout.vuDial);
}

void MeterComponent::drawScale (juce::Graphics& g, const Layout& l) const
{
    const float a = l.middle.getX(), b = l.middle.getRight();
    const float sx = l.scaleColumn.getX();

    g.setFont (Fonts::sans (12.0f));

    for (const float mark : {0.0f, -6.0f, -12.0f, -18.0f, -24.0f, -36.0f, -48.0f, -60.0f})
    {
        const float y = l.levelY (mark);
        g.setColour (Theme::grid);
        drawRowLine (g, y, a, b);
        g.setColour (Theme::textDim);
        drawText (g, juce::String ((int) (mark + kOffset)), {sx, y - 8.0f, 24.0f, 16.0f}, juce::Justification::centredLeft);
    }

    if (kOffset > 0.0f)
    {
        const float y = l.barArea.getY() + l.barArea.getHeight() * std::min (kOffset / 60.0f, 1.0f);
        g.setColour (Theme::accent.withAlpha ((juce::uint8) 178));
        drawRowLine (g, y, a, b);
        g.setColour (Theme::accent);
        g.setFont (Fonts::sans (10.0f, true));
        drawText (g, "0K", {sx, y - 12.0f, 24.0f, 11.0f}, juce::Justification::centredLeft);
    }
}

void MeterComponent::drawStereoBars (juce::Graphics& g, const Layout& l) const
{
    const auto bars = stereoBarsFor (l);
    const auto peakColour = [this] (int i)
    { return clipLevel[i] > 0.0f ? Theme::red : Theme::text; };

    drawLevelBar (g, bars.left, rmsDb[0], peakLine[0], peakColour (0), false);
    drawLevelBar (g, bars.rms, vuLevel, vuHold, Theme::accent, true);
    drawLevelBar (g, bars.right, rmsDb[1], peakLine[1], peakColour (1), false);
    drawLevelBar (g, bars.mid, midRmsDb, midPeakDb, Theme::accent2, true);
    drawLevelBar (g, bars.side, sideRmsDb, sidePeakDb, Theme::accent2, true);

    drawClipLamp (g, bars.left, l.top, 0);
    drawClipLamp (g, bars.right, l.top, 1);

    drawChannelStats (g, l, bars.left, 0);
    drawChannelStats (g, l, bars.right, 1);
    drawMidSideValues (g, l, bars.mid, midPeakDb, midRmsDb);
    drawMidSideValues (g, l, bars.side, sidePeakDb, sideRmsDb);

    drawBarLabel (g, l, bars.left, "L", true);
    drawBarLabel (g, l, bars.rms, "RMS", false);
    drawBarLabel (g, l, bars.right, "R", true);
    drawBarLabel (g, l, bars.mid, "M", false);
    drawBarLabel (g, l, bars.side, "S", false);
}

void MeterComponent::drawMonoBar (juce::Graphics& g, const Layout& l) const
{
    const auto bar = monoBarFor (l);
    drawLevelBar (g, bar, rmsDb[0], peakLine[0], clipLevel[0] > 0.0f ? Theme::red : Theme::text, false);
    drawClipLamp (g, bar, l.top, 0);
    drawChannelStats (g, l, bar, 0);
    drawBarLabel (g, l, bar, barLabels[0], true);
}

void MeterComponent::drawClipLamp (juce::Graphics& g, juce::Rectangle<float> bar, float top, int channel) const
{
    if (clipLevel[channel] > 0.0f)
    {
        g.setColour (Theme::red);
        g.fillRoundedRectangle (bar.getX(), top, bar.getWidth(), 10.0f, 2.0f);
    }
    else
    {
        g.setColour (Theme::gridBright.withAlpha ((juce::uint8) 115));
        g.drawRoundedRectangle (bar.getX() + 0.5f, top + 0.5f, std::max (0.0f, bar.getWidth() - 1.0f), 9.0f, 2.0f, 1.0f);
    }
}

void MeterComponent::drawChannelStats (juce::Graphics& g, const Layout& l, juce::Rectangle<float> bar, int i) const
{
    const auto box = [&bar] (juce::Rectangle<float> row)
    { return row.withX (bar.getX() - 8.0f).withWidth (bar.getWidth() + 16.0f); };

    g.setFont (Fonts::mono (13.0f));
    g.setColour (Theme::text);
    drawText (g, levelText (peakHold[i], kOffset, "-inf"), box (l.pkRow), juce::Justification::centred);
    g.setColour (Theme::textDim);
    drawText (g, levelText (rmsBar[i], kOffset, "-inf"), box (l.rmsRow), juce::Justification::centred);
    g.setColour (Theme::accent2);
    drawText (g, juce::String (std::max (0.0f, peakHold[i] - rmsBar[i]), 1), box (l.dynRow), juce::Justification::centred);
}

void MeterComponent::drawMidSideValues (juce::Graphics& g, const Layout& l, juce::Rectangle<float> bar, float first, float second) const
{
    const auto box = [&bar] (juce::Rectangle<float> row)
    { return row.withX (bar.getX() - 11.0f).withWidth (bar.getWidth() + 22.0f); };

    g.setFont (Fonts::mono (10.0f));
    g.setColour (Theme::accent2);
    drawText (g, levelText (first, kOffset, "-"), box (l.pkRow), juce::Justification::centred);
    g.setColour (Theme::accent2.withAlpha ((juce::uint8) 166));
    drawText (g, levelText (second, kOffset, "-"), box (l.rmsRow), juce::Justification::centred);
}

void MeterComponent::drawBarLabel (juce::Graphics& g, const Layout& l, juce::Rectangle<float> bar, const juce::String& text, bool large) const
{
    const float boxWidth = std::max (30.0f, bar.getWidth());
    g.setColour (large ? Theme::text : Theme::textDim);
    g.setFont (Fonts::sans (large ? 13.0f : 9.5f, true));
    drawText (g, text, l.labelRow.withX (bar.getCentreX() - 0.5f * boxWidth).withWidth (boxWidth), juce::Justification::centred);
}

void MeterComponent::drawLevelBar (juce::Graphics& g, juce::Rectangle<float> r, float level, float peak, juce::Colour colour, bool solid) const
{
    g.setColour (Theme::rampStyle == 3 ? juce::Colour (0xFF1C1E21) : Theme::background.brighter (0.04f));
    g.fillRoundedRectangle (r, 2.0f);

    if (!useRamp || solid)
    {
        g.setColour (solid ? colour.withAlpha ((juce::uint8) 153) : Theme::flatColour.withAlpha ((juce::uint8) 242));
    }
    else
    {
        const auto& ramp = barRamps[Theme::rampStyle >= 0 && Theme::rampStyle <= 3 ? (size_t) Theme::rampStyle : 0];

        juce::ColourGradient gradient {juce::Colour (ramp[0]), r.getX(), r.getBottom(), juce::Colour (ramp[4]), r.getX(), r.getY(), false};
        gradient.addColour (0.25, juce::Colour (ramp[1]));
        gradient.addColour (0.55, juce::Colour (ramp[2]));
        gradient.addColour (0.8, juce::Colour (ramp[3]));
        g.setGradientFill (gradient);
    }

    const float top = r.getY() + r.getHeight() * juce::jlimit (0.0f, 1.0f, -level / 60.0f);
    const float fill = std::max (0.0f, r.getBottom() - top);
    g.fillRoundedRectangle (r.getX(), top, r.getWidth(), fill, 2.0f);

    if (!solid && fill > 2.0f)
    {
        const float gloss = std::max (0.0f, 0.42f * r.getWidth());
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 66), r.getX(), 0.0f,
                                                 juce::Colours::white.withAlpha ((juce::uint8) 0), r.getX() + gloss, 0.0f, false));
        g.fillRoundedRectangle (r.getX(), top, gloss, fill, 2.0f);
    }

    const float peakY = r.getY() + r.getHeight() * juce::jlimit (0.0f, 1.0f, -peak / 60.0f);
    g.setColour (colour);
    g.fillRect (juce::Rectangle<float> (r.getX(), peakY - 1.0f, r.getWidth(), 2.0f));
}

void MeterComponent::drawLufsRow (juce::Graphics& g, const juce::String& label, float value, juce::Rectangle<float> r, float target, bool showTarget) const
{
    const float labelWidth = std::min (r.getWidth(), 20.0f);
    g.setColour (Theme::textDim);
    g.setFont (Fonts::sans (15.0f, true));
    drawText (g, label, r.withWidth (labelWidth), juce::Justification::centredLeft);

    const float valueWidth = std::min (r.getWidth() - labelWidth, 54.0f);
    const juce::Rectangle<float> track (r.getX() + labelWidth + 2.0f, r.getY() + 5.0f,
                                        std::max (0.0f, r.getWidth() - labelWidth - valueWidth - 4.0f), std::max (0.0f, r.getHeight() - 10.0f));
    g.setColour (Theme::rampStyle == 3 ? juce::Colour (0xFF1D1F22) : Theme::background.brighter (0.05f));
    g.fillRoundedRectangle (track, 2.0f);

    const bool present = value > -100.0f;
    const bool over = target < 0.0f && value > target && present;

    if (present)
    {
        if (const float n = juce::jlimit (0.0f, 1.0f, (value + 36.0f) / 36.0f); n > 0.0f)
        {
            g.setColour (over ? Theme::red : useRamp ? ColorMap::spectro (n, 0)
                                                     : Theme::flatColour.withAlpha (1.0f));
            g.fillRoundedRectangle (track.withWidth (n * track.getWidth()), 2.0f);
        }
    }

    if (target < 0.0f)
    {
        const float tx = track.getX() + track.getWidth() * juce::jlimit (0.0f, 1.0f, (target + 36.0f) / 36.0f);
        g.setColour (Theme::text.withAlpha ((juce::uint8) 230));
        g.fillRect (juce::Rectangle<float> (tx - 1.0f, track.getY() - 2.0f, 2.0f, track.getHeight() + 4.0f));

        if (showTarget)
        {
            g.setColour (Theme::accent);
            g.setFont (Fonts::sans (10.5f));
            drawText (g, juce::String ((int) target), {tx - 16.0f, track.getY() - 12.0f, 32.0f, 11.0f}, juce::Justification::centred);
        }
    }

    g.setColour (over ? Theme::red : Theme::text);
    g.setFont (Fonts::mono (15.0f));
    drawText (g, readingText (value, -100.0f), {r.getRight() - valueWidth, r.getY(), valueWidth, r.getHeight()}, juce::Justification::centredRight);
}

void MeterComponent::drawStat (juce::Graphics& g, const juce::String& label, const juce::String& value, juce::Colour colour, juce::Rectangle<float> r) const
{
    const auto inner = juce::Rectangle<float> (r.getX() + 3.0f, r.getY(), std::max (0.0f, r.getWidth() - 6.0f), r.getHeight());
    const float labelWidth = std::min (inner.getWidth(), 32.0f);

    g.setColour (Theme::textDim);
    g.setFont (Fonts::sans (11.5f));
    drawText (g, label, inner.withWidth (labelWidth), juce::Justification::centredLeft);

    g.setColour (colour);
    g.setFont (Fonts::mono (13.0f));
    drawText (g, value, inner.withTrimmedLeft (labelWidth), juce::Justification::centredRight);
}

void MeterComponent::drawLoudness (juce::Graphics& g, const Layout& l) const
{
    auto area = l.loudness;
    const float lx = area.getX(), lw = area.getWidth();
    const float target = targetFor ((int) targetParam.load());

    g.setColour (Theme::gridBright);
    drawRowLine (g, area.getY(), lx, lx + lw);

    const auto heading = area.removeFromTop (17.0f).withWidth (std::max (0.0f, lw - 112.0f));
    g.setColour (Theme::textDim);
    g.setFont (Fonts::sans (12.5f, true));
    drawText (g, "LOUDNESS", heading, juce::Justification::centredLeft);
    g.setColour (Theme::textDim.withAlpha ((juce::uint8) 140));
    g.setFont (Fonts::sans (8.5f));
    drawText (g, "BS.1770-4", heading, juce::Justification::centredRight);

    drawLufsRow (g, "M", momentary, area.removeFromTop (23.0f), target, false);
    drawLufsRow (g, "S", shortTerm, area.removeFromTop (23.0f), target, false);
    drawLufsRow (g, "I", integrated, area.removeFromTop (23.0f), target, true);

    area.removeFromTop (4.0f);
    g.setColour (Theme::grid);
    drawRowLine (g, area.getY(), lx, lx + lw);
    area.removeFromTop (3.0f);

    const auto statRow = [&] (const juce::String& leftLabel, const juce::String& leftValue, juce::Colour leftColour,
                              const juce::String& rightLabel, const juce::String& rightValue, juce::Colour rightColour)
    {
        auto row = area.removeFromTop (22.0f);
        drawStat (g, leftLabel, leftValue, leftColour, row.removeFromLeft (0.5f * lw));
        drawStat (g, rightLabel, rightValue, rightColour, row);
    };

    statRow ("TP", readingText (truePeakDb, -100.0f, " dBTP"), truePeakDb > -1.0f ? Theme::red : Theme::text,
             "LRA", juce::String (loudnessRange, 1) + " LU", Theme::accent);
    statRow ("PLR", readingText (ratioOf (truePeakDb, integrated), -999.0f), Theme::accent2,
             "PSR", readingText (ratioOf (truePeakDb, shortTerm), -999.0f), Theme::accent2);
    statRow ("Mx", readingText (maxMomentary, -99.0f), Theme::textDim,
             "Sx", readingText (maxShortTerm, -99.0f), Theme::textDim);
}

void MeterComponent::drawVu (juce::Graphics& g, juce::Rectangle<float> dial) const
{
    const float cx = dial.getCentreX(), cy = dial.getBottom() - 4.0f;
    const float radius = 0.94f * dial.getHeight();

    const auto pointAt = [cx, cy] (float theta, float rho)
    { return juce::Point<float> (cx + rho * std::sin (theta), cy - rho * std::cos (theta)); };
    const auto tick = [&] (float vu, juce::Colour colour, float thickness)
    {
        const float theta = vuAngle (vu);
        g.setColour (colour);
        g.drawLine ({pointAt (theta, radius - 6.0f), pointAt (theta, radius)}, thickness);
    };

    for (const float vu : {-20.0f, -10.0f, -7.0f, -5.0f, -3.0f})
        tick (vu, Theme::textDim, 1.0f);

    tick (0.0f, Theme::red, 1.8f);
    tick (3.0f, Theme::red, 1.0f);

    juce::Path arc;
    arc.addCentredArc (cx, cy, radius, radius, 0.0f, vuAngle (-20.0f), vuAngle (3.0f), true);
    g.setColour (Theme::gridBright);
    g.strokePath (arc, juce::PathStrokeType (1.0f));

    g.setColour (Theme::textDim);
    g.setFont (Fonts::sans (8.5f, true));
    drawText (g, "VU", {dial.getX() + 3.0f, dial.getY() + 1.0f, 24.0f, 11.0f}, juce::Justification::centredLeft);

    const auto needle = [&] (float level, juce::Colour colour)
    {
        g.setColour (colour);
        g.drawLine ({{cx, cy}, pointAt (vuAngle (level - vuRef), radius - 3.0f)}, 1.8f);
    };

    needle (slowRms[0], numBars == 2 ? Theme::accent : Theme::text);
    if (numBars == 2)
        needle (slowRms[1], Theme::accent2);

    g.setColour (Theme::text);
    g.fillEllipse (cx - 2.5f, cy - 2.5f, 5.0f, 5.0f);
}
