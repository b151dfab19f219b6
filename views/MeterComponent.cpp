/*
 * Measures the latest window of samples and shows it as level bars, clip lamps, loudness rows,
 * statistics and a needle dial. refresh() does the measuring: it reads the parameters, copies the
 * samples, moves the ballistics, builds a Frame of what is to be shown and marks the areas where
 * that differs from the last one. paint() builds the Frame again from the same members and draws
 * it over a kept static picture. Both take their positions from currentGeometry(), and readings,
 * places and texts are matched by index, so the functions that fill them must agree on the order.
 */
#include "MeterComponent.h"

#include "ColorMap.h"
#include "../render/ComponentPicture.h"
#include "../render/FastPaint.h"
#include "LabelPlacer.h"
#include "ReadingText.h"
#include "../style/Fonts.h"
#include "../style/Theme.h"

#include <charconv>
#include <cmath>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// Hands out the parameter's own atomic, so refresh() can load the current value without a lookup
// by name. An unknown id yields a null pointer, which jassert reports in debug builds, so the ids
// in the constructor must match the processor's parameter tree.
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

// The last argument lets JUCE shorten a text that is too wide for its box with an ellipsis.
void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, juce::Justification justification)
{
    g.drawText (text, box, justification, true);
}

/** A ballistic value that went non-finite starts again from rest. */
void settle (float& value, float rest) noexcept
{
    // A NaN would otherwise stay for good: the smoothing adds a fraction of the difference to the
    // old value, and NaN spreads through that sum.
    if (!std::isfinite (value))
        value = rest;
}

// The level given to silence, and the bottom of the bars: levelY() and barYOf() divide by the same
// 60, so a change here has to be made there too.
constexpr float floorDb = -60.0f;

/** Below this panel width the row labels take smaller type and a narrower
    column, which leaves the bars and the numbers over them more room. */
constexpr float narrowPanel = 208.0f;

/** The widest statistic a bar shows: a sign, two digits and a decimal. */
const char* const widestReading = "-88.8";

/** The width of a text in the numbers' monospaced face per pixel of type
    size (widths grow in proportion to the size). */
float widthPerPixel (const juce::String& text)
{
    // A text at size s takes about s times this result, which lets numberSizeIn() solve for the
    // size with one division.
    return Fonts::mono (100.0f).getStringWidthFloat (text) / 100.0f;
}

float widestReadingWidth()
{
    // Measured on the first call and kept, since neither the text nor the face changes.
    static const float width = widthPerPixel (widestReading);
    return width;
}

/** The largest type size up to nominal, to a tenth of a pixel, at which the
    widest reading and the gap fit a width. */
float numberSizeIn (float width, float nominal, float readingWidth) noexcept
{
    // With 27 pixels left after the gap and a reading 3 pixels wide per pixel of size, the size is
    // 9.0. A width smaller than the gap gives 0, which callers reject by comparing with
    // smallestNumberSize.
    const float size = std::max (0.0f, width - MeterComponent::numberGap) / readingWidth;
    // The small addition keeps float rounding from costing a tenth: 89.9999 would be floored to
    // 8.9, but with 0.001 added it gives 9.0.
    return std::min (nominal, std::floor (10.0f * size + 1.0e-3f) / 10.0f);
}

/** Space kept between a text and its neighbour. */
constexpr float textGap = 2.0f;

/** The largest size up to nominal at which a text in this font fits width,
    a gap included. Widths grow in proportion to the size. */
float fittedSize (const juce::Font& nominal, const juce::String& text, float width)
{
    const float natural = nominal.getStringWidthFloat (text) + textGap;
    // A text that needs 100 pixels with its gap at size 12.5 gets 12.5 * 80 / 100 = 10.0 in a
    // width of 80. The result is rounded down to a tenth, so rounding does not make the text
    // wider, and a width of zero or less gives size 0.
    const float size = natural <= width ? nominal.getHeight() : nominal.getHeight() * std::max (0.0f, width) / natural;
    return std::floor (10.0f * size) / 10.0f;
}

/** The widest range around centre that stays between a and b. */
juce::Range<float> around (float centre, float a, float b)
{
    // Going by the nearer limit keeps the range symmetrical, so a number centred in it stands over
    // the middle of its bar. A centre of 40 between 30 and 70 gives 30 to 50; a centre outside the
    // limits gives an empty range.
    const float half = std::max (0.0f, std::min (centre - a, b - centre));
    return {centre - half, centre + half};
}

/** The labels of the loudness rows: momentary, short-term and integrated. */
const char* const lufsLabels[] {"M", "S", "I"};

/** The labels of the loudness statistics, in reading order. */
const char* const statLabels[] {"TP", "LRA", "PLR", "PSR", "Mx", "Sx"};

/** The units a loudness statistic can be shown with, longest first (the rest null). */
const char* const statUnits[][3] {{" dBTP", " dB", ""}, {" LU", ""}, {""}, {""}, {""}, {""}};

/** The parts of a loudness row: its label, level track and value. */
struct LufsRow
{
    juce::Rectangle<float> label, track, value;
};

// Splits a row into label, track and value. A row 200 wide starting at 0 has its label from 0 to
// 20, its track from 22 to 144 and its value from 146 to 200. In a narrow row the label is served
// first and the value second, so the track is the first to shrink to nothing.
LufsRow lufsRowFor (juce::Rectangle<float> r)
{
    const float labelWidth = std::min (r.getWidth(), 20.0f);
    const float valueWidth = std::min (r.getWidth() - labelWidth, 54.0f);
    return {r.withWidth (labelWidth),
            {r.getX() + labelWidth + 2.0f, r.getY() + 5.0f, std::max (0.0f, r.getWidth() - labelWidth - valueWidth - 4.0f), std::max (0.0f, r.getHeight() - 10.0f)},
            {r.getRight() - valueWidth, r.getY(), valueWidth, r.getHeight()}};
}

/** Where a loudness row's track marks a target. */
float targetXOf (juce::Rectangle<float> track, float target) noexcept
{
    // The track runs from -36 to 0, so a target of -14 lies at 22 / 36, about 0.61 of its width.
    // Targets outside that range are held at the ends. lufsFillOf() uses the same mapping, which
    // makes the fill meet the marker when value and target are equal.
    return track.getX() + track.getWidth() * juce::jlimit (0.0f, 1.0f, (target + 36.0f) / 36.0f);
}

/** The VU meter's pivot and scale radius in its dial box. */
struct VuDial
{
    juce::Point<float> centre;
    float radius;

    /** The point at an angle clockwise from vertical and a distance from the pivot. */
    juce::Point<float> at (float theta, float rho) const noexcept
    {
        // The y axis points down, so the cosine is subtracted to make angle 0 point up; positive
        // angles lean to the right.
        return {centre.x + rho * std::sin (theta), centre.y - rho * std::cos (theta)};
    }
};

VuDial vuDialFor (juce::Rectangle<float> dial) noexcept
{
    // The dial box from layoutFor() is 90 high, which gives a radius of 84.6. With the pivot 4
    // above the bottom, the arc's highest point lies 90 - 4 - 84.6 = 1.4 pixels below the top of
    // the box.
    return {{dial.getCentreX(), dial.getBottom() - 4.0f}, 0.94f * dial.getHeight()};
}

/** Copies text to end, as far as the room in t goes, and ends t there. */
void append (MeterComponent::Text& t, char* end, const char* text) noexcept
{
    // The final element is held back for the terminating zero, so a text that is too long is cut
    // there. end must point into t.chars, at the place where the text is to go on.
    auto* const last = t.chars.data() + t.chars.size() - 1;
    while (*text != 0 && end != last)
        *end++ = *text++;

    *end = 0;
}

MeterComponent::Text textOf (const char* text) noexcept
{
    MeterComponent::Text t;
    append (t, t.chars.data(), text);
    return t;
}

/** The level bars' colour stops, bottom to top, of each ramp style. */
constexpr std::array<std::array<juce::uint32, 5>, 4> barRamps {{
    {0xFF070C8C, 0xFF08A9A4, 0xFF34CB0A, 0xFFE8BA0C, 0xFFFF0D0D},
    {0xFF640A66, 0xFF4B0E8C, 0xFF1325BA, 0xFF1690E0, 0xFF1AFFFF},
    {0xFF333333, 0xFF636363, 0xFF9C9C9C, 0xFFCCCCCC, 0xFFF2F2F2},
    {0xFF592216, 0xFF80452D, 0xFFAD7A51, 0xFFD4AC79, 0xFFF2D59D},
}};
} // namespace

// The two sample buffers get their full size here, so refresh() can copy numSamples values into
// them on each frame without allocating.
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
    // Ids start at 1 because a ComboBox uses 0 for no selection. The attachment goes by an item's
    // place in the list, so the order must match the choices of the loudTarget parameter, and
    // targetFor() reads that same index with "Off" as 0.
    targetBox.addItemList ({"Off", "Spotify", "YouTube", "Apple Music", "Tidal", "Amazon", "Deezer", "Club / DJ", "EBU R128", "ATSC A/85"}, 1);
    targetBox.setTextWhenNothingSelected ("Target");
    targetBox.setJustificationType (juce::Justification::centredRight);
    targetBox.setTooltip ("Loudness target - bars go red when louder than the platform ceiling.");

    // Created after the items are added: the attachment selects the item for the parameter's
    // present value straight away and would find nothing in an empty box.
    targetAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (processor.apvts, "loudTarget", targetBox);
    // The component takes ownership of the object passed in, so there is no matching delete.
    targetBox.setCachedComponentImage (new ComponentPicture (targetBox)); // the meter is drawn every frame, the box only when it changes
    addAndMakeVisible (targetBox);
}

MeterComponent::~MeterComponent() = default;

//==============================================================================
float MeterComponent::targetFor (int loudTarget) noexcept
{
    // Choice 1 reads entry 0 of the table, since choice 0 is "Off". "Off" and indices past the
    // table return 1, a value above zero, and the loudness code treats a target as set when it is
    // below zero.
    return loudTarget >= 1 && loudTarget <= (int) loudnessTargets.size() ? loudnessTargets[(size_t) loudTarget - 1] : 1.0f;
}

// The offset changes the numbers, not the heights: with 20 the mark at -24 is labelled -4 while
// the bars stay where they are. drawScale() and the bars' level texts add it.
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
    // Written as a negated test so that NaN is caught too, because a comparison with NaN is false.
    // Zero, negative and infinite gains also return the floor; a gain of 0.5 gives about -6.02.
    if (!(gain > 0.0f && std::isfinite (gain)))
        return floor;

    return std::max (floor, 20.0f * std::log10 (gain));
}

MeterComponent::Text MeterComponent::tenthsText (float value, const char* suffix)
{
    Text t;
    // write() returns the end of the digits, and append() carries on from there with the suffix.
    // The range handed over is one short of the array, which leaves room for the terminating zero.
    append (t, ReadingText::write (t.chars.data(), t.chars.data() + t.chars.size() - 1, (double) value, 1), suffix);
    return t;
}

MeterComponent::Text MeterComponent::levelText (float db, float offset, const char* floorText)
{
    // The floor is tested before the offset is added, so the level that counts as silence does not
    // depend on the chosen scale.
    return db <= floorReading ? textOf (floorText) : tenthsText (db + offset);
}

MeterComponent::Text MeterComponent::dynamicsText (float peakHold, float rms)
{
    // A held peak of -6 over an RMS of -18 shows 12.0. The scale's offset would cancel out in the
    // difference and so is not passed in. The two values follow separate ballistics, hence the
    // limit at 0.
    return rms <= floorReading ? textOf ("--") : tenthsText (std::max (0.0f, peakHold - rms));
}

MeterComponent::Text MeterComponent::readingText (float value, float absentAt, const char* suffix)
{
    return value <= absentAt ? textOf ("--") : tenthsText (value, suffix);
}

float MeterComponent::ratioOf (float truePeak, float loudnessValue) noexcept
{
    // A peak of -1 over a loudness of -14 gives 13. If either is absent, at -100 or below, the
    // result is -1000, which frameFor() turns into "--" by giving readingText() a limit of -999.
    return truePeak > -100.0f && loudnessValue > -100.0f ? truePeak - loudnessValue : -1000.0f;
}

float MeterComponent::vuAngle (float vu) noexcept
{
    // Maps -20 to +3 onto -58 to +58 degrees. A level of 0 lies at 20 / 23 of the sweep, about
    // 42.9 degrees right of vertical; levels beyond the ends rest on them.
    return juce::degreesToRadians (-58.0f + 116.0f * juce::jlimit (0.0f, 1.0f, (vu + 20.0f) / 23.0f));
}

float MeterComponent::Layout::levelY (float db) const noexcept
{
    // 0 is at the top, -30 halfway and -60 at the bottom; barYOf() has the same formula for a
    // single bar, and the two must stay alike for the bars to meet the scale's lines.
    return barArea.getY() + barArea.getHeight() * juce::jlimit (0.0f, 1.0f, -db / 60.0f);
}

// Cuts strips off one rectangle in turn, so the order of the calls is the layout. Apart from very
// small views the content is 38 pixels less than the view's height, so the dial appears from a
// height of 458 and the loudness readout from 518.
MeterComponent::Layout MeterComponent::layoutFor (float width, float height) noexcept
{
    Layout l;
    l.contentWidth = std::max (0.0f, width - 16.0f);
    l.contentHeight = std::max (0.0f, std::max (0.0f, height - 16.0f) + 8.0f - 30.0f);
    l.showVu = l.contentHeight >= 420.0f;
    // The higher threshold means that the readout is not shown without the dial.
    // targetBoxBoundsFor() relies on this when it takes off the dial's height untested.
    l.showLoudness = l.contentHeight >= 480.0f;

    juce::Rectangle<float> content (8.0f, 30.0f, l.contentWidth, l.contentHeight);

    if (l.showVu)
    {
        l.vuDial = content.removeFromTop (98.0f).reduced (6.0f, 4.0f);
        content.removeFromTop (6.0f);
    }

    // The loudness readout spans the whole content width below the columns.
    l.top = content.getY();
    // withTrimmedTop() returns a copy and leaves content whole. The same 170 pixels come off
    // content further down, once the side columns have been removed.
    if (l.showLoudness)
        l.loudness = content.withTrimmedTop (std::max (0.0f, content.getHeight() - 170.0f));

    const bool narrow = width < narrowPanel;
    l.rowLabelSize = narrow ? 9.5f : 12.5f;
    l.labelColumn = content.removeFromLeft (narrow ? 22.0f : 30.0f);
    l.scaleColumn = content.removeFromRight (24.0f);
    // Taken after the side columns are cut but before the rows are, so it gives the horizontal
    // room for the bars; the code that uses it reads its x range and width.
    l.middle = content;

    content.removeFromTop (15.0f); // the clip lamps
    l.pkRow = content.removeFromTop (18.0f);
    l.rmsRow = content.removeFromTop (16.0f);
    l.dynRow = content.removeFromTop (16.0f);

    if (l.showLoudness)
        content.removeFromBottom (170.0f);

    content.removeFromBottom (4.0f);
    l.labelRow = content.removeFromBottom (16.0f);
    // What remains is the bars' height. In a view 600 high the content is 562; the dial takes 104,
    // lamps and number rows 65, the loudness readout 170, and the label row with its gap 20, which
    // leaves 203.
    l.barArea = content;
    return l;
}

namespace
{
/** The stereo group laid out for the numbers it shows over its bars. */
MeterComponent::StereoGroup arrangeStereoGroup (const MeterComponent::Layout& l, float readingWidth, bool channelNumbers, bool midSideNumbers) noexcept
{
    const float mx = l.middle.getX(), mw = l.middle.getWidth();

    // The least room a number takes: the widest reading at the smallest size and the gap to the next.
    const float pitch = MeterComponent::smallestNumberSize * readingWidth + MeterComponent::numberGap;

    // The group at a bar width b. Where the bars are too narrow to space the
    // mid and side numbers, the gaps before M and S widen; the group moves
    // right of the labels by what the left bar's numbers need.
    struct Group
    {
        // width runs from the left bar's left edge to the side bar's right edge and does not
        // contain the indent, so the fit test has to add the two.
        float b, rightGap, sideGap, indent, width;
    };

    const auto groupFor = [=] (float b)
    {
        // The centres of the right and mid bars are 0.5b + gap + 0.3b apart, so a gap of pitch -
        // 0.8b puts them one pitch apart; between mid and side the share is 0.6b. With a pitch of
        // 30 and b of 20 the first gap stays at 16, as 14 would do, and the second grows from 6 to
        // 18.
        const float rightGap = midSideNumbers ? std::max (16.0f, pitch - 0.8f * b) : 16.0f;
        const float sideGap = midSideNumbers ? std::max (6.0f, pitch - 0.6f * b) : 6.0f;
        // A number centred on a bar narrower than the pitch sticks out by half the difference on
        // either side; the indent is that overhang on the left.
        const float indent = channelNumbers ? std::max (0.0f, 0.5f * (pitch - b)) : 0.0f;
        // 3.92 is the sum of the bar widths in units of b, 1 + 0.72 + 1 + 0.6 + 0.6, and 18 the
        // two fixed gaps of 9. Both must follow the next() calls below.
        return Group {b, rightGap, sideGap, indent, 3.92f * b + 18.0f + rightGap + sideGap};
    };

    // The nominal bar width, narrowed while the group does not fit the middle column.
    auto group = groupFor (juce::jlimit (18.0f, 40.0f, 0.17f * mw));
    // Narrower bars can widen the gaps, so the group is worked out afresh at each step. In 100
    // pixels without numbers it starts at 18 and stops at 15, where 3.92 * 15 + 40 = 98.8 fits. At
    // 4 the loop ends even if the group is still too wide.
    while (group.b > 4.0f && group.indent + group.width > mw)
        group = groupFor (std::max (4.0f, group.b - 0.5f));

    const float b = group.b;
    // Centred in the middle column, unless that would take the left bar's number into the row
    // labels; then the indent decides.
    float x = std::max (mx + group.indent, mx + 0.5f * mw - 0.5f * group.width);

    // Returns a bar at the running x and moves x past it and its gap, so the bars have to be asked
    // for from left to right.
    const auto next = [&] (float w, float gap)
    {
        const auto bar = l.barArea.withX (x).withWidth (w);
        x += w + gap;
        return bar;
    };

    MeterComponent::StereoGroup r;
    auto& bars = r.bars;
    bars.left = next (b, 9.0f);
    bars.rms = next (0.72f * b, 9.0f);
    bars.right = next (b, group.rightGap);
    bars.mid = next (0.6f * b, group.sideGap);
    bars.side = next (0.6f * b, 0.0f);

    // Each number's box centred on its bar, up to halfway to the next
    // number's bar. The numbers may reach from the label column into the
    // scale column, whose marks lie lower, beside the bars.
    const float cl = bars.left.getCentreX(), cr = bars.right.getCentreX(), cm = bars.mid.getCentreX(), cs = bars.side.getCentreX();
    const float end = l.scaleColumn.getRight();
    auto& n = r.readouts;

    if (channelNumbers)
    {
        n.left = around (cl, mx, 0.5f * (cl + cr));
        n.right = around (cr, 0.5f * (cl + cr), midSideNumbers ? 0.5f * (cr + cm) : end);
        // The two channels share one size, set by the narrower box, so their numbers match and
        // both fit.
        n.channelSize = numberSizeIn (std::min (n.left.getLength(), n.right.getLength()), 13.0f, readingWidth);
    }

    if (midSideNumbers)
    {
        n.mid = around (cm, 0.5f * (cr + cm), 0.5f * (cm + cs));
        n.side = around (cs, 0.5f * (cm + cs), end);
        // Mid and side likewise share a size, with a lower nominal value than the channels.
        n.midSideSize = numberSizeIn (std::min (n.mid.getLength(), n.side.getLength()), 10.0f, readingWidth);
    }

    return r;
}
} // namespace

MeterComponent::StereoGroup MeterComponent::stereoGroupFor (const Layout& l, float readingWidth) noexcept
{
    // The mid and side numbers only where they take no width from the bars;
    // the channel numbers wherever they have the room; else the bars alone.
    const auto readable = [] (float size)
    { return size >= smallestNumberSize; };

    const auto channels = arrangeStereoGroup (l, readingWidth, true, false);
    const auto all = arrangeStereoGroup (l, readingWidth, true, true);

    // The other bars are fixed multiples of the left one, so comparing that width shows whether
    // the mid and side numbers cost any bar width.
    if (all.bars.left.getWidth() >= channels.bars.left.getWidth() && readable (all.readouts.channelSize) && readable (all.readouts.midSideSize))
        return all;

    if (readable (channels.readouts.channelSize))
        return channels;

    // Without numbers there is no indent and the gaps keep their least widths, which leaves the
    // bars as much room as the column has.
    return arrangeStereoGroup (l, readingWidth, false, false);
}

// Takes the bars from the same arrangement that stereoReadoutsFor() takes the numbers from; with
// equal layouts the two therefore line up.
MeterComponent::StereoBars MeterComponent::stereoBarsFor (const Layout& l)
{
    return stereoGroupFor (l, widestReadingWidth()).bars;
}

juce::Rectangle<float> MeterComponent::monoBarFor (const Layout& l) noexcept
{
    // A middle column of 80 gives a bar of 32. Below 45 the bar stays at 18 and above 85 at 34.
    const float b = juce::jlimit (18.0f, 34.0f, 0.4f * l.middle.getWidth());
    return l.barArea.withX (l.middle.getCentreX() - 0.5f * b).withWidth (b);
}

MeterComponent::BarReadouts MeterComponent::stereoReadoutsFor (const Layout& l)
{
    const auto group = stereoGroupFor (l, widestReadingWidth());
    auto r = group.readouts;

    // "RMS" between the large "L" and "R".
    const auto large = Fonts::sans (13.0f, true);
    // The room between the inner edges of the two centred letters: the distance of their bars'
    // centres, less half of each letter's width and a gap.
    const float between = group.bars.right.getCentreX() - group.bars.left.getCentreX() - 0.5f * (large.getStringWidthFloat ("L") + large.getStringWidthFloat ("R")) - textGap;
    r.smallLabelSize = fittedSize (Fonts::sans (9.5f, true), "RMS", between);
    return r;
}

MeterComponent::BarReadouts MeterComponent::monoReadoutsFor (const Layout& l, float readingWidth) noexcept
{
    BarReadouts r;
    const auto box = around (monoBarFor (l).getCentreX(), l.middle.getX(), l.scaleColumn.getRight());
    const float size = numberSizeIn (box.getLength(), 13.0f, readingWidth);

    // If no readable size fits, the number's range and size are left unset, and drawReading()
    // skips a reading whose box is empty.
    if (size >= smallestNumberSize)
    {
        r.left = box;
        r.channelSize = size;
    }

    return r;
}

MeterComponent::BarReadouts MeterComponent::monoReadoutsFor (const Layout& l)
{
    return monoReadoutsFor (l, widestReadingWidth());
}

// Divides the 170 pixels of the readout from the top: 17 for the heading, 3 * 23 for the loudness
// rows, 7 around the rule and up to 3 * 22 for the statistics, 159 in all. Text is measured here,
// so currentGeometry() keeps the result.
MeterComponent::LoudnessLayout MeterComponent::loudnessLayoutFor (const Layout& l)
{
    LoudnessLayout r;
    auto area = l.loudness;
    const float lw = area.getWidth();

    // The heading row leaves the right 108 pixels to the target box, and a gap.
    auto heading = area.removeFromTop (17.0f);
    heading.removeFromRight (std::min (heading.getWidth(), 114.0f));

    const juce::String title ("LOUDNESS"), standard ("BS.1770-4");
    r.headingSize = fittedSize (Fonts::sans (12.5f, true), title, heading.getWidth());
    // The caption is decided inside this test, so it does not appear without the heading. Unlike
    // the heading it is not shrunk: it is shown at its one size or left out.
    if (r.headingSize >= 10.0f)
    {
        r.heading = heading.removeFromLeft (Fonts::sans (r.headingSize, true).getStringWidthFloat (title) + textGap);
        heading.removeFromLeft (4.0f);

        if (const float w = Fonts::sans (8.5f).getStringWidthFloat (standard) + textGap; w <= heading.getWidth())
            r.caption = heading.removeFromLeft (w);
    }

    for (auto& row : r.rows)
        row = area.removeFromTop (23.0f);

    area.removeFromTop (7.0f); // a gap, the rule and a gap

    // Labels in a column as wide as the widest of them; the values, right
    // aligned, in one size that fits the widest reading of each and the gap
    // to its label.
    float labelWidth = 0.0f;
    for (const auto* label : statLabels)
        labelWidth = std::max (labelWidth, Fonts::sans (11.5f).getStringWidthFloat (label) + 2.0f * textGap);

    struct Stat
    {
        juce::Rectangle<float> label, value;
        const char* unit;
        float size;
    };

    // A statistic in a box with the longest of its units that fits at the
    // smallest size, or nothing where none fits.
    const auto fit = [labelWidth] (size_t stat, juce::Rectangle<float> box) -> std::optional<Stat>
    {
        auto inner = box.reduced (3.0f, 0.0f);
        const auto label = inner.removeFromLeft (std::min (inner.getWidth(), labelWidth));
        // The first unit that reaches the smallest size wins, even if a shorter one would allow
        // larger type: " dBTP" is tried before " dB", and the bare number comes last. Null entries
        // are the padding of the table's shorter rows.
        for (const char* unit : statUnits[stat])
            if (unit != nullptr)
                if (const float size = numberSizeIn (inner.getWidth(), 13.0f, widthPerPixel (widestReading + juce::String (unit))); size >= smallestNumberSize)
                    return Stat {label, inner, unit, size};

        return std::nullopt;
    };

    // valueSize ends up as the smallest size among the statistics kept, so that one size fits them
    // all.
    const auto keep = [&r] (size_t stat, const Stat& s)
    {
        r.labels[stat] = s.label;
        r.values[stat] = s.value;
        r.units[stat] = s.unit;
        r.valueSize = std::min (r.valueSize, s.size);
    };

    // The statistics fill the lines in reading order, which is the order they
    // are kept in: two to a line, each in its half, where both fit, else one
    // across the line. Those that find no line are left out.
    size_t next = 0;
    for (int line = 0; line < 3 && next < r.values.size(); ++line)
    {
        const auto row = area.removeFromTop (22.0f);
        if (next + 1 < r.values.size())
        {
            // If either half is too narrow, the first statistic gets the whole line and the second
            // is tried again on the next. When no pair fits, the three lines can hold TP, LRA and
            // PLR at most.
            const auto first = fit (next, row.withWidth (0.5f * lw)), second = fit (next + 1, row.withTrimmedLeft (0.5f * lw));
            if (first && second)
            {
                keep (next++, *first);
                keep (next++, *second);
                continue;
            }
        }

        const auto alone = fit (next, row);
        // Stopping here, rather than trying the next statistic, keeps a later one from being shown
        // in place of one that ranks before it.
        if (!alone)
            break;

        keep (next++, *alone);
    }

    return r;
}

// Repeats cuts made in layoutFor() and loudnessLayoutFor(): 104 is the dial's 98 and the gap of 6,
// 170 the readout and 17 its heading row. A change to one of these has to be made in both places.
// An empty result tells resized() to hide the box.
juce::Rectangle<int> MeterComponent::targetBoxBoundsFor (float width, float height) noexcept
{
    const auto l = layoutFor (width, height);
    if (!l.showLoudness)
        return {};

    juce::Rectangle<float> content (8.0f, 30.0f, l.contentWidth, l.contentHeight);
    content.removeFromTop (104.0f);
    const auto box = content.removeFromBottom (170.0f).removeFromRight (108.0f).removeFromTop (17.0f);
    // Rounds outwards and adds 2 pixels above and below, so the box is at least 21 high although
    // its row has 17.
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
    // The settings are copied into members first, because both the measuring below and a later
    // paint() go by them.
    const int channelMode = (int) channelModeParam.load();
    focus = (int) focusParam.load();
    useRamp = staticColourParam.load() < 0.5f;
    speed = speedParam.load();
    vuRef = vuRefParam.load();
    kOffset = kOffsetFor ((int) scaleParam.load());

    // A resize of the history or a change of its rate overlapped the copy: skip this frame.
    if (!window.copyLatest (processor.ring, processor.analysisRate, left.data(), right.data(), numSamples, focus))
        return;

    // One of the two has to run before the rest: it sets numBars, which the ballistics, the layer
    // key and the geometry go by.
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
    // truePeakMax is a gain. Silence becomes -100, the value that ratioOf() and readingText() take
    // as absent.
    truePeakDb = gainToDb (meter.truePeakMax.load(), -100.0f);

    // look() starts the description with the size, theme and parameters, and the layer key adds
    // what the kept pictures depend on. A picture that has to be redrawn thus brings a repaint of
    // the whole view.
    liveRepaint.look (*this, processor);
    for (const double value : layerKey())
        liveRepaint.with (value);

    // Only what moved since the last frame; a new look repaints the whole view.
    const auto& geo = currentGeometry();
    // Built after the ballistics have moved, and compared before it replaces lastFrame, as
    // addChanges() needs the old and new positions of what moved.
    const auto frame = frameFor (geo);
    areas.clear();
    addChanges (lastFrame, frame, geo, areas);
    lastFrame = frame;

    liveRepaint.repaint (*this, areas);
}

// Sums the squares and finds the peaks of left, right, mid and side in one pass over the window.
// The SSE2 block takes whole groups of four samples and leaves i at the first one not done; the
// plain loop goes on from there, or does the entire window where SSE2 is absent. It also moves the
// RMS bar's level and hold, which exist in stereo alone.
void MeterComponent::measureStereo()
{
    double sumL = 0.0, sumR = 0.0, sumM = 0.0, sumS = 0.0;
    float peakL = 0.0f, peakR = 0.0f, peakM = 0.0f, peakS = 0.0f;
    size_t i = 0;

#if defined(__SSE2__)
    {
        // Four samples at a time: each sum takes its squares in the same
        // order as one by one, the pairs (L, R) and (M, S) side by side in
        // one register, so the sums come out the same.
        __m128d sumsLR = _mm_setzero_pd(), sumsMS = _mm_setzero_pd();
        __m128 peaksL = _mm_setzero_ps(), peaksR = peaksL, peaksM = peaksL, peaksS = peaksL;
        // The mask clears a float's sign bit, so a bitwise and gives the absolute value.
        const __m128 half = _mm_set1_ps (0.5f), magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));

        const auto addSquares = [] (__m128d& sums, __m128 a, __m128 b)
        {
            // Unpacking gives a0 b0 a1 b1 and then a2 b2 a3 b3; each half is widened to doubles,
            // so the pairs (a0, b0) to (a3, b3) are added in sample order. The lower lane gathers
            // the squares of a, the upper those of b.
            for (const auto pairs : {_mm_unpacklo_ps (a, b), _mm_unpackhi_ps (a, b)})
                for (const auto pair : {_mm_cvtps_pd (pairs), _mm_cvtps_pd (_mm_movehl_ps (pairs, pairs))})
                    sums = _mm_add_pd (sums, _mm_mul_pd (pair, pair));
        };

        // Rounding the count down to a multiple of four keeps the loads inside the buffers, and
        // the unaligned load makes no demand on where they begin.
        for (; i < (size_t) numSamples / 4 * 4; i += 4)
        {
            const auto l = _mm_loadu_ps (left.data() + i), r = _mm_loadu_ps (right.data() + i);
            const auto m = _mm_mul_ps (_mm_add_ps (l, r), half), s = _mm_mul_ps (_mm_sub_ps (l, r), half);

            addSquares (sumsLR, l, r);
            addSquares (sumsMS, m, s);

            // _mm_max_ps returns its second operand when either is NaN. With the running peak in
            // second place a NaN sample leaves it unchanged, as std::max (peak, x) does in the
            // plain loop.
            peaksL = _mm_max_ps (_mm_and_ps (l, magnitude), peaksL);
            peaksR = _mm_max_ps (_mm_and_ps (r, magnitude), peaksR);
            peaksM = _mm_max_ps (_mm_and_ps (m, magnitude), peaksM);
            peaksS = _mm_max_ps (_mm_and_ps (s, magnitude), peaksS);
        }

        sumL = _mm_cvtsd_f64 (sumsLR);
        // Brings the upper lane down, which holds the second signal's sum.
        sumR = _mm_cvtsd_f64 (_mm_unpackhi_pd (sumsLR, sumsLR));
        sumM = _mm_cvtsd_f64 (sumsMS);
        sumS = _mm_cvtsd_f64 (_mm_unpackhi_pd (sumsMS, sumsMS));

        const auto largest = [] (__m128 four)
        {
            alignas (16) float lanes[4];
            _mm_store_ps (lanes, four);
            return std::max (std::max (lanes[0], lanes[1]), std::max (lanes[2], lanes[3]));
        };

        peakL = largest (peaksL);
        peakR = largest (peaksR);
        peakM = largest (peaksM);
        peakS = largest (peaksS);
    }
#endif

    for (; i < (size_t) numSamples; ++i)
    {
        const float l = left[i], r = right[i];
        // Halving keeps the levels comparable: the same 0.5 in both channels gives a mid of 0.5
        // and a side of 0.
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
    // With focus at 0 the channel peaks come from the processor; with a band in focus they are
    // those of the copied window. The mid and side peaks come from the window in both cases.
    peakDb[0] = gainToDb (focus == 0 ? processor.peakL.load() : peakL, floorDb);
    peakDb[1] = gainToDb (focus == 0 ? processor.peakR.load() : peakR, floorDb);

    midRmsDb = gainToDb (rms (sumM), floorDb);
    sideRmsDb = gainToDb (rms (sumS), floorDb);
    midPeakDb = gainToDb (peakM, floorDb);
    sidePeakDb = gainToDb (peakS, floorDb);

    settle (vuLevel, floorDb);
    settle (vuHold, floorDb);
    // The gains are averaged before the conversion: channels at 0.5 and 0 give 0.25, about -12 dB,
    // where an average of decibels would be pulled down to the floor's side.
    const float a = gainToDb ((rmsL + rmsR) * 0.5f, floorDb);
    // Moves a share of the remaining distance per call: 0.06 at a speed of 0 and 0.012 at 1, so a
    // larger value means slower movement. From -60 towards -10 the first step at speed 0 is 3 dB.
    vuLevel += (a - vuLevel) * (0.06f - 0.048f * speed);
    // Jumps up to a new maximum at once and otherwise sinks by 0.05 dB per call at a speed of 0,
    // or 0.012 at 1.
    vuHold = std::max (vuHold - (0.05f - 0.038f * speed), a);

    numBars = 2;
    barLabels[0] = "L";
    barLabels[1] = "R";
}

// Measures the one signal chosen: 1 is mid, 2 is side, 3 is left and other values are right. It
// fills index 0; index 1 keeps its old ballistics and goes on from them when stereo returns.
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

    // The processor's peaks belong to the left and right channels, so they can replace the
    // window's peak for those two, and then just with no band in focus. Mid and side keep the peak
    // measured above.
    if (!mixed && focus == 0)
        peak = channelMode == 3 ? processor.peakL.load() : processor.peakR.load();

    rmsDb[0] = gainToDb ((float) std::sqrt (sum / numSamples), floorDb);
    peakDb[0] = gainToDb (peak, floorDb);
    numBars = 1;
    barLabels[0] = channelMode == 1 ? "M" : channelMode == 2 ? "S"
                                        : channelMode == 3   ? "L"
                                                             : "R";
}

// Advances one bar by one step, after its peakDb and rmsDb have been measured. The rates are
// amounts per call and not per second, so the movement depends on how often refresh() runs.
void MeterComponent::advanceBallistics (int i)
{
    settle (peakLine[i], floorDb);
    settle (clipLevel[i], 0.0f);
    settle (peakHold[i], floorDb);
    settle (rmsBar[i], floorDb);
    settle (slowRms[i], floorDb);

    const float p = peakDb[i], r = rmsDb[i], s = speed;

    // Follows a rise at once and falls by at most 0.4 dB per call, stopping at the measured peak.
    peakLine[i] = p < peakLine[i] ? std::max (peakLine[i] - 0.4f, p) : p;
    // A peak of -0.1 dB or more sets this to 1. It then loses 0.012 per call and reaches 0 after
    // about 84; the lamp and the red peak line stay on while it is above 0.
    clipLevel[i] = p >= -0.1f ? 1.0f : std::max (0.0f, clipLevel[i] - 0.012f);
    peakHold[i] = std::max (peakHold[i] - (0.15f - 0.125f * s), p);

    // Rises are followed faster than falls: 0.4 against 0.12 of the distance at a speed of 0, and
    // 0.09 against 0.02 at 1.
    const float k = rmsBar[i] < r ? 0.4f - 0.31f * s : 0.12f - 0.1f * s;
    rmsBar[i] += (r - rmsBar[i]) * k;
    // Uses one rate in both directions; this is the value that drives the dial's needles.
    slowRms[i] += (r - slowRms[i]) * (0.09f - 0.06f * s);
}

//==============================================================================
void MeterComponent::paint (juce::Graphics& g)
{
    // Draws from back to front: static picture, bars, lamps, loudness fills, numbers and needles.
    // It moves no ballistics, so a paint that comes between two refreshes shows the same levels
    // again.
    const auto& geo = currentGeometry();
    const auto& layout = geo.layout;
    const auto frame = frameFor (geo);

    {
        // The bars' rows that come from the kept picture of the filled bars
        // are not copied from the static one first, at a whole-number
        // scale, where the two copies cover the same device pixels.
        const juce::Graphics::ScopedSaveState saved (g);
        // The exclusion must end with this block, or the bars drawn next would be clipped away;
        // the saved state restores the clip. At a fractional scale nothing is excluded, and the
        // static picture lies under the bars as well.
        if (const auto scale = LayerCache::wholePixelScale (g); scale && *scale == std::round (*scale))
            for (int i = 0; i < frame.numLevelBars; ++i)
                g.excludeClipRegion (litRowsOf (frame.bars[(size_t) i]));

        staticLayer.paint (g, getWidth(), getHeight(), layerKey(), [this, &layout] (juce::Graphics& layer)
                           { drawStaticLayer (layer, layout); });
    }

    for (int i = 0; i < frame.numLevelBars; ++i)
        drawLevelBar (g, layout, frame.bars[(size_t) i]);

    const auto lamps = clipLampsFor (geo, frame.channels);
    for (size_t i = 0; i < lamps.size(); ++i)
        drawClipLamp (g, lamps[i], frame.lamps[i]);

    if (layout.showLoudness)
        for (size_t row = 0; row < frame.lufs.size(); ++row)
            drawLufsLevel (g, frame.lufs[row], lufsRowFor (geo.loudness.rows[row]).track, geo.target);

    // The numbers, after the loudness fills: the target's box reaches down into the short-term row's track.
    for (size_t i = 0; i < numReadings; ++i)
        drawReading (g, readings[i], frame.readings[i], geo.places[i]);

    if (layout.showVu)
        drawVuNeedles (g, layout.vuDial, frame);
}

const MeterComponent::Geometry& MeterComponent::currentGeometry()
{
    const float width = (float) getWidth(), height = (float) getHeight(), target = targetFor ((int) targetParam.load());

    // Fitting the bars and measuring the texts is kept until one of these four inputs changes. A
    // new input to the layout functions has to be compared here too, or the view would go on using
    // old positions.
    if (width != geometry.width || height != geometry.height || numBars != geometry.numBars || target != geometry.target)
    {
        geometry.width = width;
        geometry.height = height;
        geometry.numBars = numBars;
        geometry.target = target;
        geometry.layout = layoutFor (width, height);
        geometry.stereoBars = stereoBarsFor (geometry.layout);
        geometry.loudness = loudnessLayoutFor (geometry.layout);
        geometry.places = readingPlacesFor (geometry.layout, geometry.loudness, numBars, target);
    }

    return geometry;
}

// The index of a place says which reading it is for: 0 to 2 are the first bar's peak, RMS and
// dynamics, 3 to 5 the second's, 6 and 7 mid, 8 and 9 side, followed by the loudness values and
// statistics. frameFor() must fill its readings in the same order.
MeterComponent::ReadingPlaces MeterComponent::readingPlacesFor (const Layout& l, const LoudnessLayout& loudness, int bars, float target)
{
    ReadingPlaces places;

    // The numbers over the bars, in the rows of the statistics.
    const auto column = [&] (size_t first, juce::Range<float> x, float size, std::initializer_list<juce::Rectangle<float>> rows)
    {
        for (const auto& row : rows)
            places[first++] = {row.withX (x.getStart()).withWidth (x.getLength()), Fonts::mono (size)};
    };

    if (bars == 2)
    {
        const auto readouts = stereoReadoutsFor (l);
        column (0, readouts.left, readouts.channelSize, {l.pkRow, l.rmsRow, l.dynRow});
        column (3, readouts.right, readouts.channelSize, {l.pkRow, l.rmsRow, l.dynRow});
        column (6, readouts.mid, readouts.midSideSize, {l.pkRow, l.rmsRow});
        column (8, readouts.side, readouts.midSideSize, {l.pkRow, l.rmsRow});
    }
    else
    {
        // With one bar, entries 3 to 9 are not assigned a place.
        const auto readouts = monoReadoutsFor (l);
        column (0, readouts.left, readouts.channelSize, {l.pkRow, l.rmsRow, l.dynRow});
    }

    if (!l.showLoudness)
        return places;

    // The target's own number is shown at the integrated row, index 2, so its place is taken from
    // that row alone.
    for (size_t row = 0; row < 3; ++row)
    {
        const auto lufs = lufsPlacesFor (loudness.rows[row], target, row == 2);
        places[firstLufsValue + row] = lufs[0];
        if (row == 2)
            places[targetReading] = lufs[1];
    }

    const auto font = Fonts::mono (loudness.valueSize);
    for (size_t i = 0; i < loudness.values.size(); ++i)
        places[firstLoudnessStat + i] = {loudness.values[i], font, juce::Justification::centredRight};

    return places;
}

// Turns the levels into texts, colours and positions that can be compared. A number counts as
// changed when its text does, so a move from -12.31 to -12.32 does not repaint it.
MeterComponent::Frame MeterComponent::frameFor (const Geometry& geo) const
{
    const auto& l = geo.layout;
    Frame f;
    f.channels = numBars;
    f.numLevelBars = levelBarsFor (geo, f.bars);

    for (int i = 0; i < f.channels; ++i)
    {
        f.lamps[(size_t) i] = clipLevel[i] > 0.0f;
        // A slow RMS equal to vuRef gives 0 and points at the thick red tick; one 20 dB lower
        // rests at the left end of the arc.
        f.needles[(size_t) i] = needleOf (l.vuDial, slowRms[i] - vuRef);
    }

    // The pointer runs on through both loops: three readings per channel, then peak and RMS of mid
    // and of side. That fills 0 to 9 in stereo and 0 to 2 with one bar.
    auto* r = f.readings.data();
    for (int i = 0; i < f.channels; ++i, r += 3)
    {
        r[0] = {levelText (peakHold[i], kOffset, "-inf"), Theme::text};
        r[1] = {levelText (rmsBar[i], kOffset, "-inf"), Theme::textDim};
        r[2] = {dynamicsText (peakHold[i], rmsBar[i]), Theme::accent2};
    }

    if (f.channels == 2)
        for (const auto& [peak, rms] : {std::pair {midPeakDb, midRmsDb}, std::pair {sidePeakDb, sideRmsDb}})
        {
            *r++ = {levelText (peak, kOffset, "-"), Theme::accent2};
            *r++ = {levelText (rms, kOffset, "-"), Theme::accent2.withAlpha ((juce::uint8) 166)};
        }

    if (!l.showLoudness)
        return f;

    const float values[] {momentary, shortTerm, integrated};
    for (size_t row = 0; row < 3; ++row)
    {
        f.lufs[row] = lufsFillOf (values[row], geo.target);
        const auto lufs = lufsReadingsOf (values[row], geo.target);
        f.readings[firstLufsValue + row] = lufs[0];
        if (row == 2)
            f.readings[targetReading] = lufs[1];
    }

    // In the order of statLabels, which the places follow too. The limits differ with the source:
    // the ratios use -999 because ratioOf() marks absence with -1000. The true peak turns red
    // above -1.
    const Shown stats[] {
        {readingText (truePeakDb, -100.0f, geo.loudness.units[0]), truePeakDb > -1.0f ? Theme::red : Theme::text},
        {tenthsText (loudnessRange, geo.loudness.units[1]), Theme::accent},
        {readingText (ratioOf (truePeakDb, integrated), -999.0f), Theme::accent2},
        {readingText (ratioOf (truePeakDb, shortTerm), -999.0f), Theme::accent2},
        {readingText (maxMomentary, -99.0f), Theme::textDim},
        {readingText (maxShortTerm, -99.0f), Theme::textDim},
    };
    std::copy (std::begin (stats), std::end (stats), f.readings.begin() + firstLoudnessStat);
    return f;
}

// Gathers the rectangles in which two frames differ. An area must cover what the matching draw
// method touches, or traces of the old frame would stay on screen. Both frames are placed by the
// current geometry, which suffices because a new size, bar count or target makes LiveRepaint
// repaint the whole view.
void MeterComponent::addChanges (const Frame& before, const Frame& now, const Geometry& geo, std::vector<juce::Rectangle<int>>& changed)
{
    // Areas that overlap are joined, so that each shape lies inside one of
    // them as in a whole paint: the renderer rounds the edge pixels of a shape
    // cut by an area's boundary a little differently.
    const auto add = [&changed] (juce::Rectangle<int> area)
    {
        if (area.isEmpty())
            return;

        for (auto other = changed.begin(); other != changed.end();)
        {
            if (other->intersects (area))
            {
                area = area.getUnion (*other);
                changed.erase (other);
                // The joined area may now touch rectangles already passed, so the search starts
                // over. It comes to an end because each join removes an entry.
                other = changed.begin();
            }
            else
            {
                ++other;
            }
        }

        changed.push_back (area);
    };

    // A bar's rows between its old and new top edges, and its old and new peak lines.
    for (int i = 0; i < now.numLevelBars; ++i)
    {
        const auto &was = before.bars[(size_t) i], &is = now.bars[(size_t) i];
        if (was.level != is.level)
            add (edgeOf (was).getUnion (edgeOf (is)));
        // A change of colour concerns the peak line alone: the channel bars, which can turn red,
        // do not use this colour in their fill, and the other bars keep theirs.
        if (was.peak != is.peak || was.colour != is.colour)
        {
            add (peakMarkOf (was).getSmallestIntegerContainer());
            add (peakMarkOf (is).getSmallestIntegerContainer());
        }
    }

    const auto& l = geo.layout;
    const auto lamps = clipLampsFor (geo, now.channels);
    for (size_t i = 0; i < lamps.size(); ++i)
        if (before.lamps[i] != now.lamps[i])
            add (lamps[i].getSmallestIntegerContainer().expanded (1));

    // Takes in where a needle was and where it is now. The 3 pixels around its end points cover
    // the line's thickness of 1.8.
    if (l.showVu)
        for (size_t i = 0; i < now.needles.size(); ++i)
            if (before.needles[i] != now.needles[i])
                for (const auto& needle : {before.needles[i], now.needles[i]})
                    add (juce::Rectangle<float> (needle.getStart(), needle.getEnd()).expanded (3.0f).getSmallestIntegerContainer());

    // The target's marker reaches 2 pixels beyond the track, but it moves with the target, and a
    // new target repaints the whole view; so 1 pixel around the track is enough here.
    if (l.showLoudness)
        for (size_t row = 0; row < now.lufs.size(); ++row)
            if (before.lufs[row] != now.lufs[row])
                add (lufsRowFor (geo.loudness.rows[row]).track.getSmallestIntegerContainer().expanded (1));

    for (size_t i = 0; i < numReadings; ++i)
        if (before.readings[i] != now.readings[i] && !geo.places[i].box.isEmpty())
            add (geo.places[i].box.expanded (2.0f).getSmallestIntegerContainer());
}

void MeterComponent::drawReading (juce::Graphics& g, Reading& reading, const Shown& shown, const ReadingPlace& place)
{
    // The margin of 2 is the one addChanges() uses, so a number whose area was marked there passes
    // this test.
    if (place.box.isEmpty() || !g.clipRegionIntersects (place.box.expanded (2.0f).getSmallestIntegerContainer()))
        return;

    // The String is replaced when the characters differ, which saves building a new one for a
    // number that stands still.
    if (!(shown.text == reading.text.toRawUTF8()))
        reading.text = shown.text.chars.data();

    reading.stamp.draw (g, reading.text, place.font, shown.colour, place.box, place.justification);
}

// Six of the eight entries are set and the rest are zero. Whatever else drawStaticLayer() or
// drawLitLayer() comes to depend on has to be added, or the kept pictures would go on showing the
// old state.
LayerCache::Key MeterComponent::layerKey() const
{
    // The pictures change with the palette, the scale's offset, the bars
    // shown (and the mono bar's label), the focused band and the bar colours.
    return {(double) Theme::generation, (double) kOffset, (double) numBars, (double) barLabels[0][0], (double) focus, useRamp ? 1.0 : 0.0};
}

// Draws what does not move with the levels. drawLitLayer() uses it as its ground, so outside the
// bars the two pictures agree.
void MeterComponent::drawStaticLayer (juce::Graphics& g, const Layout& layout) const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    Theme::drawPanel (g, {0.0f, 0.0f, w, h}, "Levels");

    if (focus >= 1 && focus <= 3)
    {
        static const char* const bandNames[] {"LOW", "MID", "HIGH"};
        g.setColour (Theme::accent);
        g.setFont (Fonts::sans (10.5f, true));
        drawText (g, bandNames[focus - 1], {64.0f, 8.0f, std::max (0.0f, w - 76.0f), std::min (16.0f, std::max (0.0f, h - 16.0f))}, juce::Justification::topLeft);
    }

    drawScale (g, layout);

    g.setColour (Theme::textDim);
    g.setFont (Fonts::sans (layout.rowLabelSize, true));
    const auto rowLabel = [&] (const char* text, juce::Rectangle<float> row)
    {
        drawText (g, text, row.withX (layout.labelColumn.getX()).withWidth (layout.labelColumn.getWidth()), juce::Justification::centredLeft);
    };
    rowLabel ("PK", layout.pkRow);
    rowLabel ("RMS", layout.rmsRow);
    rowLabel ("DYN", layout.dynRow);

    drawBarTracks (g, layout);

    if (layout.showLoudness)
        drawLoudnessFrame (g, layout);

    if (layout.showVu)
        drawVuFace (g, layout.vuDial);
}

void MeterComponent::drawScale (juce::Graphics& g, const Layout& l) const
{
    const float a = l.middle.getX(), b = l.middle.getRight();
    const float sx = l.scaleColumn.getX();

    const auto font = Fonts::sans (12.0f);
    g.setFont (font);

    // Every mark has its line; where the bars are short, a number that would
    // overlap the one above it is left out.
    LabelPlacer labels;
    const auto bounds = getLocalBounds().toFloat();

    // The marks run from the top down and an earlier number blocks a later one, so 0 takes
    // precedence. With text 12 high and bars of 100, 6 dB is 10 pixels: -6 and -18 lose their
    // numbers, while -12 and -24 keep theirs.
    for (const float mark : {0.0f, -6.0f, -12.0f, -18.0f, -24.0f, -36.0f, -48.0f, -60.0f})
    {
        const float y = l.levelY (mark);
        g.setColour (Theme::grid);
        drawRowLine (g, y, a, b);

        if (const auto label = labels.place ({juce::String ((int) (mark + kOffset)), {sx, y - 8.0f, 24.0f, 16.0f}, juce::Justification::centredLeft}, font, bounds))
        {
            g.setColour (Theme::textDim);
            drawText (g, label->text, label->area, label->justification);
        }
    }

    if (kOffset > 0.0f)
    {
        // The line stands where the offset scale reads 0, which is kOffset below the top: with 14
        // at 14 / 60 of the bars' height.
        const float y = l.barArea.getY() + l.barArea.getHeight() * std::min (kOffset / 60.0f, 1.0f);
        g.setColour (Theme::accent.withAlpha ((juce::uint8) 178));
        drawRowLine (g, y, a, b);
        // Beside the line in the label column, where no scale mark lies.
        g.setColour (Theme::accent);
        g.setFont (Fonts::sans (10.0f, true));
        drawText (g, "0K", {l.labelColumn.getX(), y - 6.0f, l.labelColumn.getWidth(), 12.0f}, juce::Justification::centredLeft);
    }
}

void MeterComponent::drawBarTracks (juce::Graphics& g, const Layout& l) const
{
    const auto track = [&g] (juce::Rectangle<float> r)
    {
        g.setColour (Theme::rampStyle == 3 ? juce::Colour (0xFF1C1E21) : Theme::background.brighter (0.04f));
        g.fillRoundedRectangle (r, 2.0f);
    };

    if (numBars == 2)
    {
        const auto bars = stereoBarsFor (l);
        for (const auto& bar : {bars.left, bars.rms, bars.right, bars.mid, bars.side})
            track (bar);

        const float small = stereoReadoutsFor (l).smallLabelSize;
        drawBarLabel (g, l, bars.left, "L", 13.0f, true);
        drawBarLabel (g, l, bars.rms, "RMS", small, false);
        drawBarLabel (g, l, bars.right, "R", 13.0f, true);
        drawBarLabel (g, l, bars.mid, "M", small, false);
        drawBarLabel (g, l, bars.side, "S", small, false);
    }
    else
    {
        const auto bar = monoBarFor (l);
        track (bar);
        drawBarLabel (g, l, bar, barLabels[0], 13.0f, true);
    }
}

// Draws the static picture with the bars filled to the top. The ramp belongs to the bar's full
// height and not to the fill, so below its top edge a lower fill looks the same, and
// drawLevelBar() can copy those rows. Colours and solid flags must agree with levelBarsFor(); the
// channel bars may pass Theme::text because drawBarFill() ignores the colour of a bar that is not
// solid.
void MeterComponent::drawLitLayer (juce::Graphics& g, const Layout& l) const
{
    drawStaticLayer (g, l);

    if (numBars == 2)
    {
        const auto bars = stereoBarsFor (l);
        drawBarFill (g, bars.left, bars.left.getY(), Theme::text, false);
        drawBarFill (g, bars.rms, bars.rms.getY(), Theme::accent, true);
        drawBarFill (g, bars.right, bars.right.getY(), Theme::text, false);
        drawBarFill (g, bars.mid, bars.mid.getY(), Theme::accent2, true);
        drawBarFill (g, bars.side, bars.side.getY(), Theme::accent2, true);
    }
    else
    {
        const auto bar = monoBarFor (l);
        drawBarFill (g, bar, bar.getY(), Theme::text, false);
    }
}

// Fills the bars from left to right and returns how many are in use; with one bar, entries 1 to 4
// are left as they were. In stereo the second is the RMS bar, which shows the smoothed vuLevel and
// its hold and not a channel's level.
int MeterComponent::levelBarsFor (const Geometry& geo, std::array<LevelBar, 5>& bars) const
{
    const auto peakColour = [this] (int i)
    { return clipLevel[i] > 0.0f ? Theme::red : Theme::text; };

    if (numBars != 2)
    {
        bars[0] = {monoBarFor (geo.layout), rmsDb[0], peakLine[0], peakColour (0), false};
        return 1;
    }

    const auto& r = geo.stereoBars;
    bars = {{{r.left, rmsDb[0], peakLine[0], peakColour (0), false},
             {r.rms, vuLevel, vuHold, Theme::accent, true},
             {r.right, rmsDb[1], peakLine[1], peakColour (1), false},
             {r.mid, midRmsDb, midPeakDb, Theme::accent2, true},
             {r.side, sideRmsDb, sidePeakDb, Theme::accent2, true}}};
    return 5;
}

std::array<juce::Rectangle<float>, 2> MeterComponent::clipLampsFor (const Geometry& geo, int bars) noexcept
{
    // The lamp takes 10 of the 15 pixels that layoutFor() leaves free above the number rows.
    const auto lamp = [&geo] (juce::Rectangle<float> bar)
    { return juce::Rectangle<float> (bar.getX(), geo.layout.top, bar.getWidth(), 10.0f); };

    // The second rectangle stays empty with one bar, and drawClipLamp() skips it.
    if (bars != 2)
        return {lamp (monoBarFor (geo.layout)), {}};

    return {lamp (geo.stereoBars.left), lamp (geo.stereoBars.right)};
}

void MeterComponent::drawClipLamp (juce::Graphics& g, juce::Rectangle<float> lamp, bool lit) const
{
    if (lamp.isEmpty())
        return;

    FastPaint::within (g, lamp, [&] (juce::Graphics&)
                       {
        if (lit)
        {
            g.setColour (Theme::red);
            g.fillRoundedRectangle (lamp, 2.0f);
        }
        else
        {
            g.setColour (Theme::gridBright.withAlpha ((juce::uint8) 115));
            // Moving the outline in by half a pixel puts its 1-pixel stroke inside the lamp: 10
            // high less one stroke is 9.
            g.drawRoundedRectangle (lamp.getX() + 0.5f, lamp.getY() + 0.5f, std::max (0.0f, lamp.getWidth() - 1.0f), 9.0f, 2.0f, 1.0f);
        } });
}

void MeterComponent::drawBarLabel (juce::Graphics& g, const Layout& l, juce::Rectangle<float> bar, const juce::String& text, float size, bool large) const
{
    // At least 30 wide and centred on the bar, so a label may be wider than the narrow bar it
    // names.
    const float boxWidth = std::max (30.0f, bar.getWidth());
    g.setColour (large ? Theme::text : Theme::textDim);
    g.setFont (Fonts::sans (size, true));
    drawText (g, text, l.labelRow.withX (bar.getCentreX() - 0.5f * boxWidth).withWidth (boxWidth), juce::Justification::centred);
}

juce::Rectangle<int> MeterComponent::litRowsOf (const LevelBar& bar)
{
    // Below its rounded top edge a fill has the rows of the bar filled to the top.
    const float top = barYOf (bar.r, bar.level);
    // The corner radius is 2, so rows are alike from 2 pixels below the top on: a top at 100.3
    // gives 103 as the first full row.
    const int litFrom = (int) std::ceil (top + 2.0f);
    const int bottom = (int) std::ceil (bar.r.getBottom());

    // With fewer than 4 full rows, as at silence, nothing is copied and edgeOf() takes in the
    // whole bar.
    if (litFrom + 4 > bottom)
        return {};

    return bar.r.getSmallestIntegerContainer().withTop (litFrom).withBottom (bottom);
}

// The rows that drawLevelBar() draws itself, from a row above the fill's top down to the first
// copied one: a top at 100.3 gives 99 to 103. They meet the copied rows without overlapping, so a
// translucent fill is not laid over itself.
juce::Rectangle<int> MeterComponent::edgeOf (const LevelBar& bar)
{
    const auto lit = litRowsOf (bar);
    if (lit.isEmpty())
        return bar.r.getSmallestIntegerContainer().expanded (1);

    return lit.withTop ((int) std::floor (barYOf (bar.r, bar.level)) - 1).withBottom (lit.getY());
}

// Two pixels high around the peak's level. Drawing and addChanges() share it, so the marked area
// follows the line.
juce::Rectangle<float> MeterComponent::peakMarkOf (const LevelBar& bar) noexcept
{
    return {bar.r.getX(), barYOf (bar.r, bar.peak) - 1.0f, bar.r.getWidth(), 2.0f};
}

// Levels above 0 or below -60 are held at the bar's ends, so neither a fill nor the centre of a
// peak line leaves the bar.
float MeterComponent::barYOf (juce::Rectangle<float> bar, float db) noexcept
{
    return bar.getY() + bar.getHeight() * juce::jlimit (0.0f, 1.0f, -db / 60.0f);
}

void MeterComponent::drawLevelBar (juce::Graphics& g, const Layout& l, const LevelBar& bar)
{
    // The fill's rows below its rounded top edge are copied from the kept
    // picture of the filled bars, and only the edge is drawn.
    if (const auto lit = litRowsOf (bar); !lit.isEmpty())
        litLayer.paint (g, getWidth(), getHeight(), layerKey(), lit, [this, &l] (juce::Graphics& layer)
                        { drawLitLayer (layer, l); });

    // drawBarFill() draws the fill in its full height, so it is clipped to the edge; otherwise it
    // would blend over the rows just copied.
    if (const auto edge = edgeOf (bar); g.clipRegionIntersects (edge))
    {
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (edge);
        drawBarFill (g, bar.r, barYOf (bar.r, bar.level), bar.colour, bar.solid);
    }

    // Drawn last so that it lies over the fill.
    g.setColour (bar.colour);
    g.fillRect (peakMarkOf (bar));
}

void MeterComponent::drawBarFill (juce::Graphics& g, juce::Rectangle<float> r, float top, juce::Colour colour, bool solid) const
{
    const float fill = std::max (0.0f, r.getBottom() - top);
    juce::Path shape;
    shape.addRoundedRectangle (juce::Rectangle<float> (r.getX(), top, r.getWidth(), fill), 2.0f);

    if (!useRamp || solid)
    {
        g.setColour (solid ? colour.withAlpha ((juce::uint8) 153) : Theme::flatColour.withAlpha ((juce::uint8) 242));
        g.fillPath (shape);
    }
    else
    {
        // A ramp style outside 0 to 3 falls back to the first ramp, which keeps the index inside
        // the table.
        const auto& ramp = barRamps[Theme::rampStyle >= 0 && Theme::rampStyle <= 3 ? (size_t) Theme::rampStyle : 0];

        // The gradient spans the bar and not the fill, which ties a colour to a level: the stops
        // at 0.25, 0.55 and 0.8 stand at -45, -27 and -12 dB.
        juce::ColourGradient gradient {juce::Colour (ramp[0]), r.getX(), r.getBottom(), juce::Colour (ramp[4]), r.getX(), r.getY(), false};
        gradient.addColour (0.25, juce::Colour (ramp[1]));
        gradient.addColour (0.55, juce::Colour (ramp[2]));
        gradient.addColour (0.8, juce::Colour (ramp[3]));
        keptGradients.fill (g, gradient, shape);
    }

    if (!solid && fill > 2.0f)
    {
        // A white sheen over the left 42 percent that fades to the right. It varies with x alone,
        // apart from its rounded ends, so copied rows and drawn edge match.
        const float gloss = std::max (0.0f, 0.42f * r.getWidth());
        shape.clear();
        shape.addRoundedRectangle (juce::Rectangle<float> (r.getX(), top, gloss, fill), 2.0f);
        keptGradients.fill (g, juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 66), r.getX(), 0.0f, juce::Colours::white.withAlpha ((juce::uint8) 0), r.getX() + gloss, 0.0f, false), shape);
    }
}

void MeterComponent::drawLufsRow (juce::Graphics& g, int row, float value, juce::Rectangle<float> r, float target, bool showTarget)
{
    drawLufsTrack (g, lufsLabels[row], r);
    drawLufsLevel (g, lufsFillOf (value, target), lufsRowFor (r).track, target);

    const auto places = lufsPlacesFor (r, target, showTarget);
    const auto shown = lufsReadingsOf (value, target);
    drawReading (g, readings[firstLufsValue + (size_t) row], shown[0], places[0]);
    drawReading (g, readings[targetReading], shown[1], places[1]);
}

void MeterComponent::drawLufsTrack (juce::Graphics& g, const juce::String& label, juce::Rectangle<float> r) const
{
    const auto boxes = lufsRowFor (r);
    g.setColour (Theme::textDim);
    g.setFont (Fonts::sans (15.0f, true));
    drawText (g, label, boxes.label, juce::Justification::centredLeft);

    g.setColour (Theme::rampStyle == 3 ? juce::Colour (0xFF1D1F22) : Theme::background.brighter (0.05f));
    g.fillRoundedRectangle (boxes.track, 2.0f);
}

MeterComponent::LufsFill MeterComponent::lufsFillOf (float value, float target) const noexcept
{
    // An absent value returns a fill with no share set, while a value of -36 or less that is
    // present has a share of 0 but still gets a colour.
    if (value <= -100.0f) // absent
        return {};

    const float share = juce::jlimit (0.0f, 1.0f, (value + 36.0f) / 36.0f);
    // The first test keeps a switched-off target, which is above zero, from turning a row red.
    const bool over = target < 0.0f && value > target;
    return {share, over ? Theme::red : useRamp ? ColorMap::spectro (share, 0)
                                               : Theme::flatColour.withAlpha (1.0f)};
}

void MeterComponent::drawLufsLevel (juce::Graphics& g, const LufsFill& fill, juce::Rectangle<float> track, float target) const
{
    if (fill.share > 0.0f)
    {
        g.setColour (fill.colour);
        FastPaint::within (g, track, [&] (juce::Graphics&)
                           { g.fillRoundedRectangle (track.withWidth (fill.share * track.getWidth()), 2.0f); });
    }

    // Drawn after the fill so that it stays visible over it, 2 pixels wide around the target and 2
    // longer than the track at either end.
    if (target < 0.0f)
    {
        const float tx = targetXOf (track, target);
        g.setColour (Theme::text.withAlpha ((juce::uint8) 230));
        g.fillRect (juce::Rectangle<float> (tx - 1.0f, track.getY() - 2.0f, 2.0f, track.getHeight() + 4.0f));
    }
}

std::array<MeterComponent::ReadingPlace, 2> MeterComponent::lufsPlacesFor (juce::Rectangle<float> row, float target, bool showTarget)
{
    const auto boxes = lufsRowFor (row);
    const ReadingPlace value {boxes.value, Fonts::mono (15.0f), juce::Justification::centredRight};
    if (!(showTarget && target < 0.0f))
        return {value, {}};

    // The number ends just left of the marker, clear of the row above's marker.
    const auto& track = boxes.track;
    const float tx = targetXOf (track, target);
    // The box is 32 wide, from 34 to 2 pixels left of the marker. Near the track's start it is cut
    // there: a marker 20 pixels in leaves 18.
    const float from = std::max (track.getX(), tx - 34.0f);
    return {value, {{from, track.getY() - 12.0f, std::max (0.0f, tx - 2.0f - from), 11.0f}, Fonts::sans (10.5f), juce::Justification::centredRight}};
}

std::array<MeterComponent::Shown, 2> MeterComponent::lufsReadingsOf (float value, float target) const
{
    const bool over = target < 0.0f && value > target && value > -100.0f;

    Text targetText;
    // to_chars() writes no terminating zero but returns the end of the digits, where append() puts
    // it. The cast drops decimals, so -14.0 reads -14. The text is made without a target too, but
    // then lufsPlacesFor() gives it no place.
    append (targetText, std::to_chars (targetText.chars.data(), targetText.chars.data() + targetText.chars.size() - 1, (int) target).ptr, "");
    return {{{readingText (value, -100.0f), over ? Theme::red : Theme::text}, {targetText, Theme::accent}}};
}

// Works the layout out again from l, which happens when a kept picture is redrawn and not on each
// frame.
void MeterComponent::drawLoudnessFrame (juce::Graphics& g, const Layout& l) const
{
    const auto r = loudnessLayoutFor (l);
    const float lx = l.loudness.getX(), rx = l.loudness.getRight();

    g.setColour (Theme::gridBright);
    drawRowLine (g, l.loudness.getY(), lx, rx);

    g.setColour (Theme::textDim);
    g.setFont (Fonts::sans (r.headingSize, true));
    drawText (g, "LOUDNESS", r.heading, juce::Justification::centredLeft);
    g.setColour (Theme::textDim.withAlpha ((juce::uint8) 140));
    g.setFont (Fonts::sans (8.5f));
    drawText (g, "BS.1770-4", r.caption, juce::Justification::centredLeft);

    for (size_t row = 0; row < r.rows.size(); ++row)
        drawLufsTrack (g, lufsLabels[row], r.rows[row]);

    g.setColour (Theme::grid);
    // 4 pixels into the gap of 7 that loudnessLayoutFor() leaves between the rows and the
    // statistics.
    drawRowLine (g, r.rows[2].getBottom() + 4.0f, lx, rx);

    g.setColour (Theme::textDim);
    g.setFont (Fonts::sans (11.5f));
    for (size_t i = 0; i < r.labels.size(); ++i)
        drawText (g, statLabels[i], r.labels[i], juce::Justification::centredLeft);
}

void MeterComponent::drawVuFace (juce::Graphics& g, juce::Rectangle<float> dial) const
{
    const auto vu = vuDialFor (dial);
    const auto tick = [&] (float level, juce::Colour colour, float thickness)
    {
        // vuAngle() serves the ticks, the arc and the needles alike, so a needle at a level points
        // to that level's tick.
        const float theta = vuAngle (level);
        g.setColour (colour);
        g.drawLine ({vu.at (theta, vu.radius - 6.0f), vu.at (theta, vu.radius)}, thickness);
    };

    for (const float level : {-20.0f, -10.0f, -7.0f, -5.0f, -3.0f})
        tick (level, Theme::textDim, 1.0f);

    tick (0.0f, Theme::red, 1.8f);
    tick (3.0f, Theme::red, 1.0f);

    juce::Path arc;
    // JUCE measures arc angles clockwise from the top, the convention of VuDial::at(), so the
    // angles can be passed as they are.
    arc.addCentredArc (vu.centre.x, vu.centre.y, vu.radius, vu.radius, 0.0f, vuAngle (-20.0f), vuAngle (3.0f), true);
    g.setColour (Theme::gridBright);
    g.strokePath (arc, juce::PathStrokeType (1.0f));

    g.setColour (Theme::textDim);
    g.setFont (Fonts::sans (8.5f, true));
    drawText (g, "VU", {dial.getX() + 3.0f, dial.getY() + 1.0f, 24.0f, 11.0f}, juce::Justification::centredLeft);
}

juce::Line<float> MeterComponent::needleOf (juce::Rectangle<float> dial, float vu) noexcept
{
    const auto dialGeometry = vuDialFor (dial);
    // Ends 3 pixels short of the arc, halfway along the 6-pixel ticks.
    return {dialGeometry.centre, dialGeometry.at (vuAngle (vu), dialGeometry.radius - 3.0f)};
}

void MeterComponent::drawVuNeedles (juce::Graphics& g, juce::Rectangle<float> dial, const Frame& frame) const
{
    const auto vu = vuDialFor (dial);

    // The needles stay inside the dial, whose pivot lies 4 pixels above its bottom.
    FastPaint::within (g, dial.expanded (2.0f), [&] (juce::Graphics&)
                       {
        // Two needles are told apart by colour; a single one takes the text colour.
        const juce::Colour colours[] {numBars == 2 ? Theme::accent : Theme::text, Theme::accent2};
        for (int i = 0; i < numBars; ++i)
        {
            g.setColour (colours[i]);
            g.drawLine (frame.needles[(size_t) i], 1.8f);
        }

        // Drawn last, so that the pivot covers the needles' lower ends.
        g.setColour (Theme::text);
        g.fillEllipse (vu.centre.x - 2.5f, vu.centre.y - 2.5f, 5.0f, 5.0f); });
}
