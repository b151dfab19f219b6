#pragma once

#include "../engine/PluginProcessor.h"
#include "../render/KeptGradients.h"
#include "../render/LayerCache.h"
#include "../render/LiveRepaint.h"
#include "../render/TextStamp.h"
#include "FocusedWindow.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

/**
    The meter column: level bars with peak lines and clip lamps, per-channel
    statistics, an analog VU needle and the loudness readout against a
    platform target.

    refresh() runs once per display frame on the message thread: it copies the
    newest samples, narrows them to the focused band, measures RMS and peak
    levels, runs the bar ballistics ("meterSpeed" from fast 0 to slow 1),
    copies the published loudness readings and repaints what moved since the
    last frame: the rows between a bar's old and new top edges, a peak line,
    lamp, needle or loudness fill that changed, and a reading whose text or
    colour changed. paint() only draws what refresh() left in the members:
    the moving parts (bars, numbers, needles) over a kept picture of
    everything else. The bars' fills are copied, below their rounded top
    edges, from a kept picture of the panel with every bar filled to the top.

    The view data is public so that the editor and tests can read what the
    panel shows.
*/
class MeterComponent : public juce::Component
{
public:
    explicit MeterComponent (VarnelAudioProcessor&);
    ~MeterComponent() override;

    /** The per-frame update; ends by repainting what moved. */
    void refresh();

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int numSamples = 4096;

    /** Loudness targets in LUFS of "loudTarget" 1 ... 9 ("Off" is 0). */
    static constexpr std::array<float, 9> loudnessTargets {-14.0f, -14.0f, -16.0f, -14.0f, -14.0f, -15.0f, -8.0f, -23.0f, -24.0f};

    /** The target of a "loudTarget" index; 1 (no target) for "Off" or any
        value outside 1 ... 9. */
    static float targetFor (int loudTarget) noexcept;

    /** The K-scale offset in dB of a "meterScale" index. */
    static float kOffsetFor (int meterScale) noexcept;

    /** 20 log10 (gain), floored; a gain at or below 0, or one that is not
        finite, gives the floor. */
    static float gainToDb (float gain, float floorDb) noexcept;

    /** A reading's text, held without allocating. */
    struct Text
    {
        std::array<char, 64> chars {};

        bool operator== (const char* other) const noexcept { return std::strcmp (chars.data(), other) == 0; }
        bool operator== (const Text& other) const noexcept { return *this == other.chars.data(); }
        bool operator!= (const Text& other) const noexcept { return !(*this == other); }
    };

    /** A reading with one decimal (ReadingText), then a suffix. */
    static Text tenthsText (float value, const char* suffix = "");

    /** A statistic level at or below this (dBFS) reads as the floor: "-inf" or "-". */
    static constexpr float floorReading = -59.5f;

    /** A statistic level: the floor text ("-inf" or "-") at floorReading
        and below, else the level plus the K offset with one decimal. */
    static Text levelText (float db, float kOffset, const char* floorText);

    /** The DYN statistic: the peak hold less the RMS with one decimal, at
        least 0, or "--" while the RMS reads as the floor and there is no
        level to take the difference from. */
    static Text dynamicsText (float peakHold, float rms);

    /** A reading with one decimal and a suffix, or "--" at or below absentAt. */
    static Text readingText (float value, float absentAt, const char* suffix = "");

    /** Peak-to-loudness ratio, or -1000 when either reading is absent (-100). */
    static float ratioOf (float truePeakDb, float loudness) noexcept;

    /** Needle angle in radians, clockwise from vertical, of a VU reading:
        -20 VU and below at -58 degrees, +3 VU and above at +58 degrees. */
    static float vuAngle (float vu) noexcept;

    /** Where everything sits in a panel (pure). */
    struct Layout
    {
        float contentWidth = 0.0f, contentHeight = 0.0f;
        bool showVu = false, showLoudness = false;
        juce::Rectangle<float> vuDial;
        float top = 0.0f; // of the content below the VU meter: the lamp strip
        juce::Rectangle<float> labelColumn, scaleColumn, middle;
        juce::Rectangle<float> pkRow, rmsRow, dynRow, barArea, labelRow, loudness;
        float rowLabelSize = 12.5f; // of "PK", "RMS" and "DYN", smaller in a narrow panel

        /** The bar scale: 0 dBFS at the top of the bar area, -60 at its bottom. */
        float levelY (float db) const noexcept;
    };

    static Layout layoutFor (float width, float height) noexcept;

    /** The bars of the stereo group, left to right. */
    struct StereoBars
    {
        juce::Rectangle<float> left, rms, right, mid, side;
    };

    static StereoBars stereoBarsFor (const Layout&);
    static juce::Rectangle<float> monoBarFor (const Layout&) noexcept;

    /** The least type size of a number over the bars or in the loudness
        statistics, and the least space between its text and the next number's
        (or the edge of its room, or its label). A number without that room is
        left out, not made smaller. */
    static constexpr float smallestNumberSize = 10.0f, numberGap = 5.0f;

    /** The numbers over the bars: each box centred on its bar and clear of its
        neighbours' boxes, and one type size per kind that fits the widest
        reading (a sign, two digits and a decimal) and the gap into every box
        of its kind. A number left out has an empty box. */
    struct BarReadouts
    {
        juce::Range<float> left, right, mid, side; // x extents; a mono panel has only left
        float channelSize = 13.0f, midSideSize = 10.0f;
        float smallLabelSize = 9.5f; // of the bar labels "RMS", "M" and "S"
    };

    /** The stereo bars and the numbers over them (pure), for the width of the
        widest reading per pixel of type. The bars are spaced for the numbers
        shown: the mid and side numbers where they fit at the smallest size
        without narrowing the bars, the channel numbers where they fit at it
        at all. */
    struct StereoGroup
    {
        StereoBars bars;
        BarReadouts readouts;
    };

    static StereoGroup stereoGroupFor (const Layout&, float readingWidth) noexcept;
    /** The number box of the mono bar (pure), empty where the smallest size does not fit. */
    static BarReadouts monoReadoutsFor (const Layout&, float readingWidth) noexcept;

    /** stereoGroupFor's numbers, and monoReadoutsFor, in the numbers' monospaced face. */
    static BarReadouts stereoReadoutsFor (const Layout&);
    static BarReadouts monoReadoutsFor (const Layout&);

    /** The loudness readout's boxes and type sizes. A caption with no room is
        left out (its box empty) rather than drawn over something else. The
        statistics keep the smallest size and gap of the numbers over the bars:
        a narrow panel shows them without their units, then one to a line, and
        leaves out those that find no line, the last in reading order first
        (their boxes empty). */
    struct LoudnessLayout
    {
        juce::Rectangle<float> heading, caption; // "LOUDNESS" and "BS.1770-4"
        float headingSize = 12.5f;
        std::array<juce::Rectangle<float>, 3> rows;   // M, S, I
        std::array<juce::Rectangle<float>, 6> labels; // TP, LRA, PLR, PSR, Mx, Sx
        std::array<juce::Rectangle<float>, 6> values;
        std::array<const char*, 6> units {"", "", "", "", "", ""}; // after each value, where it fits: " dBTP" or " dB", " LU"
        float valueSize = 13.0f;
    };

    static LoudnessLayout loudnessLayoutFor (const Layout&);

    /** The target box, or an empty rectangle while the panel is too short
        for the loudness readout. */
    static juce::Rectangle<int> targetBoxBoundsFor (float width, float height) noexcept;

    /** A loudness row (0 momentary, 1 short-term, 2 integrated): its label
        and track, then its level, value and target marker. */
    void drawLufsRow (juce::Graphics&, int row, float value, juce::Rectangle<float> r, float target, bool showTarget);

    VarnelAudioProcessor& processor;
    std::vector<float> left, right;
    juce::ComboBox targetBox;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> targetAttachment;
    int numBars = 2;
    float rmsDb[2] {-60.0f, -60.0f};
    float peakDb[2] {-60.0f, -60.0f};
    float peakLine[2] {-60.0f, -60.0f};
    float clipLevel[2] {0.0f, 0.0f};
    float peakHold[2] {-60.0f, -60.0f};
    float rmsBar[2] {-60.0f, -60.0f};
    float slowRms[2] {-60.0f, -60.0f};
    float vuLevel = -60.0f;
    float vuHold = -60.0f;
    float midRmsDb = -60.0f, sideRmsDb = -60.0f;
    float midPeakDb = -60.0f, sidePeakDb = -60.0f;
    float speed = 0.5f;
    float vuRef = -14.0f;
    int focus = 0;
    float kOffset = 0.0f;
    const char* barLabels[2] {"L", "R"};
    float momentary = -100.0f, shortTerm = -100.0f, integrated = -100.0f;
    float maxMomentary = -100.0f, maxShortTerm = -100.0f;
    float truePeakDb = -100.0f;
    float loudnessRange = 0.0f;
    bool useRamp = true;

    /** What each frame repaints. */
    LiveRepaint liveRepaint;

private:
    void measureStereo();
    void measureMono (int channelMode);
    void advanceBallistics (int bar);
    /** What does not move: the panel, the scale, the bar tracks, the labels
        and captions and the VU dial face. */
    void drawStaticLayer (juce::Graphics&, const Layout&) const;
    void drawScale (juce::Graphics&, const Layout&) const;
    void drawBarTracks (juce::Graphics&, const Layout&) const;

    /** A level bar and what it shows. */
    struct LevelBar
    {
        juce::Rectangle<float> r;
        float level = 0.0f, peak = 0.0f;
        juce::Colour colour; // of the peak line, and of a solid fill
        bool solid = false;
    };

    struct Geometry;

    /** Fills in the bars shown, left to right, and returns their number. */
    int levelBarsFor (const Geometry&, std::array<LevelBar, 5>&) const;
    /** The row of a level in a bar: its top at 0 dB, its bottom at -60. */
    static float barYOf (juce::Rectangle<float> bar, float db) noexcept;
    /** The rows of a bar's fill below its rounded top edge, which are the
        same as in the picture of the bars filled to the top; empty for a
        fill too short to have any. */
    static juce::Rectangle<int> litRowsOf (const LevelBar&);
    /** Where a bar's fill is drawn rather than copied: the rows of its top
        edge, or the whole bar when the fill has no lit rows. */
    static juce::Rectangle<int> edgeOf (const LevelBar&);
    static juce::Rectangle<float> peakMarkOf (const LevelBar&) noexcept;
    /** A level bar's fill and peak line, over its track. */
    void drawLevelBar (juce::Graphics&, const Layout&, const LevelBar&);
    /** A bar's fill from top down to its bottom, in its ramp or solid colour, with its gloss. */
    void drawBarFill (juce::Graphics&, juce::Rectangle<float> r, float top, juce::Colour colour, bool solid) const;
    /** The static layer with every bar filled to its top. */
    void drawLitLayer (juce::Graphics&, const Layout&) const;
    /** What the static layer depends on besides the size and scale. */
    LayerCache::Key layerKey() const;

    /** The clip lamps over the left and right bars (or the mono bar, the second then empty). */
    static std::array<juce::Rectangle<float>, 2> clipLampsFor (const Geometry&, int numBars) noexcept;
    void drawClipLamp (juce::Graphics&, juce::Rectangle<float> lamp, bool lit) const;
    void drawBarLabel (juce::Graphics&, const Layout&, juce::Rectangle<float> bar, const juce::String& text, float size, bool large) const;
    void drawLufsTrack (juce::Graphics&, const juce::String& label, juce::Rectangle<float> r) const;

    /** The part of a loudness row's track that its fill covers, and the fill's colour. */
    struct LufsFill
    {
        float share = 0.0f;
        juce::Colour colour;

        bool operator!= (const LufsFill& other) const noexcept { return share != other.share || colour != other.colour; }
    };

    LufsFill lufsFillOf (float value, float target) const noexcept;
    /** A loudness row's fill and target marker over its track. */
    void drawLufsLevel (juce::Graphics&, const LufsFill&, juce::Rectangle<float> track, float target) const;
    void drawLoudnessFrame (juce::Graphics&, const Layout&) const;
    void drawVuFace (juce::Graphics&, juce::Rectangle<float> dial) const;
    /** A VU needle from the pivot towards a reading in VU. */
    static juce::Line<float> needleOf (juce::Rectangle<float> dial, float vu) noexcept;

    /** Where a reading goes. */
    struct ReadingPlace
    {
        juce::Rectangle<float> box; // empty for one not shown
        juce::Font font;
        juce::Justification justification {juce::Justification::centred};
    };

    /** The readings, in this order: PK, RMS and DYN of each channel, peak and RMS
        of mid and side, the loudness values M, S and I, the target, then TP, LRA,
        PLR, PSR, Mx and Sx. */
    static constexpr size_t numReadings = 20;
    static constexpr size_t firstLufsValue = 10, targetReading = 13, firstLoudnessStat = 14;
    using ReadingPlaces = std::array<ReadingPlace, numReadings>;

    /** The places of the loudness value and target number of a row. */
    static std::array<ReadingPlace, 2> lufsPlacesFor (juce::Rectangle<float> row, float target, bool showTarget);
    static ReadingPlaces readingPlacesFor (const Layout&, const LoudnessLayout&, int numBars, float target);

    /** Where things go at a size, with the bars shown and a target. */
    struct Geometry
    {
        float width = -1.0f, height = -1.0f, target = 0.0f;
        int numBars = 0;
        Layout layout;
        StereoBars stereoBars; // of a stereo panel
        LoudnessLayout loudness;
        ReadingPlaces places;
    };

    /** The geometry brought up to date with the size, the bars shown and the target. */
    const Geometry& currentGeometry();

    /** A reading as shown: its text and colour. */
    struct Shown
    {
        Text text;
        juce::Colour colour;

        bool operator!= (const Shown& other) const noexcept { return text != other.text || colour != other.colour; }
    };

    /** The loudness value and target number of a row. */
    std::array<Shown, 2> lufsReadingsOf (float value, float target) const;

    /** Everything that moves with the signal, as a frame shows it. */
    struct Frame
    {
        int channels = 0;
        std::array<LevelBar, 5> bars;
        int numLevelBars = 0;
        std::array<bool, 2> lamps {}; // lit
        std::array<juce::Line<float>, 2> needles;
        std::array<LufsFill, 3> lufs; // M, S, I
        std::array<Shown, numReadings> readings;
    };

    Frame frameFor (const Geometry&) const;
    /** Adds where two frames at the same geometry differ to areas. */
    static void addChanges (const Frame& before, const Frame& now, const Geometry&, std::vector<juce::Rectangle<int>>& areas);

    /** A reading's text, kept with its glyph coverage while it reads the same. */
    struct Reading
    {
        juce::String text;
        TextStamp stamp;
    };

    void drawReading (juce::Graphics&, Reading&, const Shown&, const ReadingPlace&);
    void drawVuNeedles (juce::Graphics&, juce::Rectangle<float> dial, const Frame&) const;

    FocusedWindow window; // copies left and right, with the band filters' pre-roll
    LayerCache staticLayer, litLayer;
    mutable KeptGradients keptGradients; // of the bars' fills
    std::array<Reading, numReadings> readings;
    Geometry geometry;
    Frame lastFrame;                         // what the last refresh left to show
    std::vector<juce::Rectangle<int>> areas; // what changed since then

    std::atomic<float>& channelModeParam;
    std::atomic<float>& focusParam;
    std::atomic<float>& staticColourParam;
    std::atomic<float>& speedParam;
    std::atomic<float>& vuRefParam;
    std::atomic<float>& scaleParam;
    std::atomic<float>& targetParam;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterComponent)
};
