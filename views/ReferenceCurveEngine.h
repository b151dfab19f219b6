#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <vector>

class WatchedFileStream;

/**
    A reference spectrum that the spectrum view draws as a ghost line.

    The curve holds 512 levels in dB at the log-spaced frequencies
    20 * 1000^(i / 511) Hz, i = 0 ... 511. A level at or below -999 marks an
    empty point. A reference comes from a factory shape, a capture of the
    live spectrum or an audio file, which is analysed into its average
    spectrum (8192-point Hann FFTs of the channel average over consecutive
    blocks from the start, at most 6000 blocks) and its integrated loudness.

    One thread at a time: the view's reference lives on the message thread,
    and a file is analysed by a reference of its own on a background thread
    (see ReferenceFileLoader), which the view then copies.
*/
class ReferenceCurveEngine
{
public:
    static constexpr float emptyDb = -1000.0f;
    static constexpr int numPoints = 512;
    static constexpr int blockSize = 8192;
    static constexpr int maxBlocks = 6000;

    /** Registers the basic audio formats; the curve starts empty. */
    ReferenceCurveEngine();

    /** The frequency of curve point i: 20 * 1000^(i / 511) Hz. */
    static float frequencyOf (int i) noexcept;

    /** True for a level that marks an empty point. */
    static bool isEmpty (float db) noexcept { return db <= -999.0f; }

    /** The curve read at f (clamped to 20 Hz ... 20 kHz), interpolated between points. */
    float lookup (float f) const noexcept { return valueAt (positionOf (f)); }

    /** Where f lies among the points: 0 at 20 Hz (and below), 511 at 20 kHz (and above). */
    static float positionOf (float f) noexcept;

    /** The curve at a position from positionOf(), interpolated between points. */
    float valueAt (float position) const noexcept;

    /** Factory shape q at f: 1 Pink, 2 Natural, 3 Master, anything else flat at 0 dB. */
    static float factoryLevel (int q, float f) noexcept;

    /** Loads factory shape q (not 0) under the given name; it has no loudness. */
    void applyFactory (int q, const juce::String& shapeName);

    /** Empties the curve and forgets the loudness; the name stays. */
    void clear();

    /** Copies a spectrum in dB per bin into the curve, named "Captured".
        liveLoudness above -100 LUFS becomes the reference loudness. */
    void capture (const float* db, int fftSize, int numBins, double sampleRate, float liveLoudness);

    /** True when the name ends, in any case, with an extension the drop accepts. */
    static bool isSupportedFileName (const juce::String& fileName);

    /** Takes the curve, loudness and name of another reference. */
    void copyFrom (const ReferenceCurveEngine& other);

    /** Analyses an audio file into the reference, named after the file.
        Returns false, and changes nothing, when the file is not a regular
        file (see RegularFile), no format opens it, the file is unusable or
        the analysis is stopped. The analysis ends where the file's audio
        does, whatever length its header claims.

        shouldStop, when given, is asked before each block (see analyse())
        and before each read from the file, so that it also reaches a reader
        that decodes the whole file as it opens: once it answers true, the
        file reads as ended. */
    bool loadFile (const juce::File& file, const std::function<bool()>& shouldStop = {});

    /**
        Analyses the audio of a reader into the reference.

        Changes nothing and returns false when the reader is unusable: fewer
        than 8192 samples, a sample rate outside 8 kHz ... 768 kHz, a channel
        count outside 1 ... 64, or a first block that fails to read. A later
        block that fails to read ends the analysis with the blocks read so far.

        When the reader reads from source, a block that the reader could not
        fill from the file also ends the analysis, and does not count: one
        that ends in silence after the reader ran out of file, or one of
        silence throughout from a decoder that holds the rest of the file
        (so exact silence at the end of a compressed file, decoded from its
        last read, does not count either).

        shouldStop, when given, is asked before each block: once it answers
        true the analysis ends, returns false and changes nothing.
    */
    bool analyse (juce::AudioFormatReader& reader, const juce::String& referenceName, WatchedFileStream* source = nullptr,
                  const std::function<bool()>& shouldStop = {});

    /**
        The offset that fits the curve to a live spectrum: the mean of
        live - reference over the points whose live level lies above dbFloor,
        or current when no point counts.
    */
    float fitOffset (const float* liveDb, int fftSize, int numBins, double sampleRate, float dbFloor, float current) const noexcept;

    /** The label text of an offset: "+1.5 LU", "0.0 LU", "-3.0 LU", or "fit" for a spectral fit. */
    static juce::String offsetText (float offsetDb, bool isLoudness);

    std::vector<float> curve;
    bool loaded = false;
    float refLoudness = emptyDb;
    juce::String name;
    juce::AudioFormatManager formats;

private:
    void setEmpty();
    static bool isPadding (const juce::AudioBuffer<float>& block, WatchedFileStream* source);
    /** True when every channel of the block is exactly zero from sample from on. */
    static bool isSilent (const juce::AudioBuffer<float>& block, int from) noexcept;

    JUCE_DECLARE_NON_COPYABLE (ReferenceCurveEngine)
};
