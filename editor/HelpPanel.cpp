/*
 * Builds the quick guide as styled text in one text editor and shows it over a faint gradient.
 * createQuickGuide makes the panel, then alternates head and body, each of which sets a font and
 * inserts at the caret. Insertion leaves the caret behind the new text, so the order of the calls
 * is the order on screen. Once the text is complete, the caret goes back to the start, editing is
 * switched off and the panel gets its size.
 */
#include "HelpPanel.h"

#include "../style/Fonts.h"
#include "../style/Theme.h"
#include "EditorLayout.h"

#include <algorithm>

HelpPanel::HelpPanel()
{
    addAndMakeVisible (editor);
    editor.setMultiLine (true);
    editor.setScrollbarsShown (true);
    editor.setPopupMenuEnabled (false);
    // A transparent background lets the gradient from paint show behind the text.
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    // The colour is taken up as text is inserted, so it has to be set before the first head or
    // body call.
    editor.setColour (juce::TextEditor::textColourId, Theme::text);
}

HelpPanel::~HelpPanel() = default;

void HelpPanel::paint (juce::Graphics& g)
{
    // The wash fades from an alpha of 10 out of 255 at the top to nothing at 40% of the height;
    // below that the fill adds nothing.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 0x0a), 0.0f, 0.0f,
                                             juce::Colours::white.withAlpha ((juce::uint8) 0), 0.0f, 0.4f * (float) getHeight(), false));
    g.fillAll();
}

void HelpPanel::resized()
{
    // Margins are 14 pixels at the sides and 12 above and below; a panel narrower than 28 or lower
    // than 24 gets an empty editor rather than a negative size.
    editor.setBounds (14, 12, std::max (getWidth() - 28, 0), std::max (getHeight() - 24, 0));
}

void HelpPanel::head (const juce::String& text)
{
    // setFont affects only text inserted afterwards, so earlier paragraphs keep their font and
    // this call must precede the insertion.
    editor.setFont (Fonts::sans (15.5f, true));
    // The previous paragraph already ended its own line, so the extra newline yields one blank
    // line between sections; an empty editor skips it.
    editor.insertTextAtCaret ((editor.isEmpty() ? juce::String() : juce::String ("\n")) + text + "\n");
}

void HelpPanel::body (const juce::String& text)
{
    editor.setFont (Fonts::sans (13.0f));
    // The closing newline is added here, so callers put line breaks only between lines, not after
    // the last one.
    editor.insertTextAtCaret (text + "\n");
}

namespace
{
/** Where the edition's window offers the loudness target, in the guide's words; empty where it has none. */
juce::String targetPlace (Edition edition)
{
    // An empty result makes createQuickGuide leave out the Target line.
    if (!Editions::loudnessRows (edition))
        return {};

    // The meter has a Target box while it is tall enough for the loudness
    // readout, which the full Suite window always gives it; a single-view
    // window also has the row on its MAIN tab, and the compact strip only that.
    if (Editions::facts (edition).view != Editions::View::all)
        return "the meter's Target box, or the gear's MAIN tab";

    return "the meter's Target box; in the compact strip, the gear's MAIN tab";
}
} // namespace

std::unique_ptr<HelpPanel> HelpPanel::createQuickGuide (Edition edition)
{
    // The panel is still 0 x 0 while the text goes in; the editor gets its bounds from the setSize
    // call at the end.
    auto panel = std::make_unique<HelpPanel>();
    auto& p = *panel;

    p.head ("VARNEL - QUICK GUIDE");
    p.body ("An all-in-one analyzer: spectrum, oscilloscope, goniometer and a full loudness meter. The gear in the header opens the settings, one tab per view and MAIN. "
            "Drag the splitters between panels to resize. In the full window, the header sets presets, reset, and the channel you view/hear.");

    p.head ("SPECTRUM");
    // Line breaks inside a section are written out by hand, while longer lines wrap to the
    // editor's width.
    p.body ("Real-time frequency analyzer (log frequency across, dB up).\n"
            "- Tilt: slopes the display (2-3 dB/oct makes a full mix look roughly flat).\n"
            "- Bands: 0 = smooth line; higher = that many bars.\n"
            "- Range/Smoothing: vertical dB span and how much the curve is averaged.\n"
            "- Freq color: rainbow by pitch (bass=red ... treble=violet).\n"
            "- History line: a faint line that holds recent peaks and falls slowly.\n"
            "- Piano keys: the little keyboard toggle (bottom-left) maps notes to frequency.\n"
            "- Hover anywhere to read the exact Hz / dB / musical note.");

    p.head ("REFERENCE CURVE");
    p.body ("A target spectrum to compare your mix against (shown as a ghost line).\n"
            "- Pink / Natural / Master: built-in ideal target shapes.\n"
            "- Capture: snapshots your CURRENT live spectrum and freezes it - great for A/B'ing one section against another, or grabbing a reference track as it plays.\n"
            "- Drag an audio file onto the spectrum: Varnel analyzes the whole file and uses its average spectrum as the reference (drop a song you want to match).\n"
            "- Ref difference: shows the live-minus-reference gap around a centre line.");

    p.head ("SPECTROGRAM");
    p.body ("Turn on in the gear's SPEC tab. Time scrolls left-to-right, frequency is vertical, color = energy. Scale (Log/Linear/Mel), Color palette, Floor and Bias tune it. "
            "Freeze holds the current image.");

    p.head ("OSCILLOSCOPE");
    p.body ("The waveform over time.\n"
            "- Time: the window length (like a scope's time/div).\n"
            "- Zoom: extra horizontal magnify on top of Time.\n"
            "- Freeze: pause to study a moment.\n"
            "- Color: Static / Multi-Band (RGB by band) / Color Map / Spectral (by pitch).\n"
            "- Mirror, Anti-flicker, Peak history, Free scroll refine the look.");

    p.head ("GONIOMETER");
    p.body ("Stereo field / phase scope.\n"
            "- A tall vertical shape = mono/centred; a wide 45-degree lean = one-sided.\n"
            "- Modes: Lissajous (classic) / Polar Sample / Polar Level.\n"
            "- Correlation meter below: +1 mono-compatible, 0 wide, -1 out of phase.");

    p.head ("LEVELS & LOUDNESS");
    // Collected in a string first because one line in the middle depends on the edition; the other
    // sections are the same for each edition.
    juce::String levels ("- VU: analog-style needle (0 VU = the VU ref you set in dBFS).\n"
                         "- PK / RMS / DYN: peak, average, and crest (peak-minus-RMS) per channel.\n"
                         "- LUFS M/S/I: Momentary / Short-term / Integrated loudness (ITU-R BS.1770-4).\n"
                         "- TP: True Peak (dBTP). LRA: loudness range. PLR/PSR: peak-to-loudness ratios.\n");
    // The place is asked for once and serves as both the condition and the words in the brackets.
    if (const auto target = targetPlace (edition); target.isNotEmpty())
        levels << "- Target (" << target << "): pick a platform (Spotify -14, etc.) - bars go red when over.\n";
    // No newline at the end here, since body adds it.
    levels << "- Scale: Normal or K-System (K-20/14/12) shifts the bar 0 to -20/-14/-12 dBFS. The VU needle keeps its own separate reference.";
    p.body (levels);

    p.head ("SYSTEM AUDIO (STANDALONE)");
    p.body ("In the standalone app, the SYSTEM button (header) analyzes whatever the PC is playing - YouTube, Spotify, anything - by tapping the system default output. "
            "It is ON by default: just launch and play something. Turn it OFF to analyze an input device instead (Options > Audio Settings). "
            "Inside a DAW this button is hidden - the track feeds Varnel directly.");

    p.head ("FOCUS / GAIN / DIM");
    p.body ("- Focus (header): zoom every analyzer into one band - Low (<200 Hz), Mid (200-2k) or High (>2k). The spectrum zooms its axis; scope, goniometer and level bars show only that band. "
            "Audio output and LUFS are NOT affected.\n"
            "- IN knob: input trim (-6..+6 dB) - feeds the meters AND the output.\n"
            "- OUT knob + DIM: monitoring level after the meters - never changes readings.");

    p.head ("CHANNEL / PRESETS / THEMES");
    p.body ("- Channel (Stereo/Mid/Side/L/R): sets both what you SEE and what you HEAR.\n"
            "- Presets: factory looks + your saved snapshots ('Save current...').\n"
            "- Gear: theme + flat color on the MAIN tab; each view's options on its own tab.");

    // This must follow the last insertion: text added with the caret at 0 would land above the
    // first heading.
    p.editor.setCaretPosition (0);
    p.editor.setReadOnly (true);
    p.editor.setCaretVisible (false);
    p.editor.moveCaretToTop (false);
    // Sizing triggers resized, which lays out the editor. The caller may still choose a smaller
    // size afterwards, and the editor follows.
    p.setSize (EditorLayout::guideWidth, EditorLayout::guideHeight);
    return panel;
}
