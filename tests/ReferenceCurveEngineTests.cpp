#include "engine/PluginProcessor.h"
#include "support/ReferenceDrops.h"
#include "support/Signals.h"
#include "support/TemporaryHome.h"
#include "views/ReferenceCurveEngine.h"
#include "views/ReferenceFileLoader.h"
#include "views/SpectralFrame.h"
#include "views/SpectrumComponent.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string_view>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace
{
constexpr int block = ReferenceCurveEngine::blockSize;

/** A temporary folder for the files a test writes. */
struct TempFolder
{
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("varnel-reference-" + juce::Uuid().toDashedString());
};

/** Writes the channels (all of one length) with a JUCE writer of the format. */
void writeAudio (juce::AudioFormat& format, const juce::File& file, double rate, const std::vector<std::vector<float>>& channels,
                 int bits = 16, int quality = 0)
{
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    ASSERT_TRUE (stream->openedOk());

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), rate, (unsigned int) channels.size(), bits, {}, quality));
    ASSERT_NE (writer, nullptr);
    stream.release();

    std::vector<const float*> pointers;
    for (const auto& c : channels)
        pointers.push_back (c.data());

    const int length = (int) channels[0].size();
    for (int start = 0; start < length; start += 65536)
    {
        std::vector<const float*> at;
        for (auto* p : pointers)
            at.push_back (p + start);

        ASSERT_TRUE (writer->writeFromFloatArrays (at.data(), (int) at.size(), std::min (65536, length - start)));
    }
}

void writeWav (const juce::File& file, double rate, const std::vector<std::vector<float>>& channels, int bits = 16)
{
    juce::WavAudioFormat wav;
    writeAudio (wav, file, rate, channels, bits);
}

/** Least-squares slope of the curve in dB per octave between two frequencies. */
double slopePerOctave (const ReferenceCurveEngine& ref, float lo, float hi)
{
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int n = 0;

    for (int i = 0; i < ReferenceCurveEngine::numPoints; ++i)
    {
        const float f = ReferenceCurveEngine::frequencyOf (i);
        if (f < lo || f > hi)
            continue;

        const double x = std::log2 (f), y = ref.curve[(size_t) i];
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
        ++n;
    }

    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

/** The highest curve level between two frequencies. */
float peakBetween (const ReferenceCurveEngine& ref, float lo, float hi)
{
    float peak = -1000.0f;
    for (int i = 0; i < ReferenceCurveEngine::numPoints; ++i)
        if (const float f = ReferenceCurveEngine::frequencyOf (i); f >= lo && f <= hi)
            peak = std::max (peak, ref.curve[(size_t) i]);

    return peak;
}

// Curve points 290 and 371 lie near 1 kHz and 3 kHz.
const float point1k = ReferenceCurveEngine::frequencyOf (290);
const float point3k = ReferenceCurveEngine::frequencyOf (371);

/**
    Checks the level of a tone of the given peak level played at the
    frequency of curve point i. The point reads the average spectrum between
    its two neighbouring bins, so it sits up to the Hann window's 1.42 dB
    half-bin loss below the tone's level.
*/
::testing::AssertionResult showsTone (const ReferenceCurveEngine& ref, int i, float levelDb)
{
    const float level = ref.curve[(size_t) i];
    if (level <= levelDb + 0.05f && level >= levelDb - 1.45f)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << level << " dB at " << ReferenceCurveEngine::frequencyOf (i) << " Hz, tone at " << levelDb << " dB";
}

/** Integrated loudness of interleaved-free channels by libebur128. */
double ebur128Integrated (double rate, const std::vector<std::vector<float>>& channels, size_t length)
{
    auto* state = ebur128_init ((unsigned) channels.size(), (unsigned long) rate, EBUR128_MODE_I);
    std::vector<float> interleaved (length * channels.size());
    for (size_t i = 0; i < length; ++i)
        for (size_t c = 0; c < channels.size(); ++c)
            interleaved[i * channels.size() + c] = channels[c][i];

    ebur128_add_frames_float (state, interleaved.data(), length);
    double loudness = 0.0;
    ebur128_loudness_global (state, &loudness);
    ebur128_destroy (&state);
    return loudness;
}

/**
    A reader that makes its samples up: every block is the same stretch of a
    sine at curve point 290 (1 kHz) of amplitude 0.5, in every channel. It
    reports whatever rate, channel count and length it is given, counts its
    reads and can fail from a given block on.
*/
class MadeUpReader : public juce::AudioFormatReader
{
public:
    MadeUpReader (double rate, int channels, juce::int64 length, int failFromBlock = -1) :
        juce::AudioFormatReader (nullptr, "Made up"),
        failFrom (failFromBlock),
        wave (testsignals::sine (48000.0, point1k, 0.5, block / 48000.0))
    {
        sampleRate = rate;
        numChannels = (unsigned int) channels;
        lengthInSamples = length;
        bitsPerSample = 32;
        usesFloatingPointData = true;
    }

    bool readSamples (int* const* dest, int numDest, int offset, juce::int64 start, int num) override
    {
        ++reads;
        if (failFrom >= 0 && start >= (juce::int64) failFrom * block)
            return false;

        for (int c = 0; c < numDest; ++c)
            if (dest[c] != nullptr)
                for (int i = 0; i < num; ++i)
                    reinterpret_cast<float*> (dest[c])[offset + i] = wave[(size_t) ((start + i) % block)];

        return true;
    }

    int reads = 0;
    int failFrom;
    std::vector<float> wave;
};

TEST (ReferenceCurve, PointsRunLogarithmicallyFrom20HzTo20kHz)
{
    EXPECT_NEAR (ReferenceCurveEngine::frequencyOf (0), 20.0f, 1e-4f);
    EXPECT_NEAR (ReferenceCurveEngine::frequencyOf (511), 20000.0f, 0.05f);
    EXPECT_NEAR (ReferenceCurveEngine::frequencyOf (511) / ReferenceCurveEngine::frequencyOf (510),
                 ReferenceCurveEngine::frequencyOf (1) / ReferenceCurveEngine::frequencyOf (0), 1e-5f);

    ReferenceCurveEngine ref;
    EXPECT_FALSE (ref.loaded);
    EXPECT_EQ (ref.refLoudness, -1000.0f);
    for (float v : ref.curve)
        ASSERT_EQ (v, ReferenceCurveEngine::emptyDb);
}

TEST (ReferenceCurve, FactoryShapesHaveTheirStatedSlopesAndBumps)
{
    struct Case
    {
        int shape;
        float f, expected;
    };

    const float master16k = 3.5f * std::exp (-8.0f) - 16.0f + 2.0f;
    const Case cases[] = {
        {1, 1000.0f, 0.0f}, {1, 2000.0f, -3.0f}, {1, 500.0f, 3.0f}, {1, 20.0f, 16.932f}, {1, 20000.0f, -12.966f}, {2, 1000.0f, 0.0f}, {2, 4000.0f, -9.0f}, {2, 250.0f, 9.0f}, {3, 1000.0f, 3.5f}, {3, 2000.0f, 3.5f * std::exp (-0.5f) - 4.0f}, {3, 4000.0f, 3.5f * std::exp (-2.0f) - 8.0f}, {3, 8000.0f, 3.5f * std::exp (-4.5f) - 12.0f + 1.0f}, {3, 16000.0f, master16k}, {7, 1000.0f, 0.0f}, {7, 20.0f, 0.0f}, // an unknown shape is flat
    };

    for (const auto& c : cases)
    {
        ReferenceCurveEngine ref;
        ref.applyFactory (c.shape, "Shape");
        EXPECT_TRUE (ref.loaded);
        EXPECT_EQ (ref.refLoudness, -1000.0f);
        EXPECT_EQ (ref.name, "Shape");
        // Read through the curve's own interpolation between its 512 points.
        EXPECT_NEAR (ref.lookup (c.f), c.expected, 0.02f) << "shape " << c.shape << " at " << c.f << " Hz";
    }
}

TEST (ReferenceCurve, ClearEmptiesTheCurveButKeepsTheName)
{
    ReferenceCurveEngine ref;
    ref.applyFactory (1, "Pink");
    ref.clear();

    EXPECT_FALSE (ref.loaded);
    EXPECT_EQ (ref.refLoudness, -1000.0f);
    EXPECT_EQ (ref.name, "Pink");
    EXPECT_TRUE (ReferenceCurveEngine::isEmpty (ref.lookup (1000.0f)));
}

TEST (ReferenceCurve, CaptureTakesTheNearestBinOfEachPointAndTheLiveLoudness)
{
    constexpr int fftSize = 16384, bins = 8192;
    std::vector<float> db ((size_t) bins);
    for (int i = 0; i < bins; ++i)
        db[(size_t) i] = -0.01f * (float) i;

    ReferenceCurveEngine ref;
    ref.capture (db.data(), fftSize, bins, 48000.0, -14.0f);

    EXPECT_TRUE (ref.loaded);
    EXPECT_EQ (ref.name, "Captured");
    EXPECT_EQ (ref.refLoudness, -14.0f);
    EXPECT_FLOAT_EQ (ref.curve[0], db[7]);      // 20 Hz: 6.83 bins
    EXPECT_FLOAT_EQ (ref.curve[511], db[6827]); // 20 kHz: 6826.7 bins

    ref.capture (db.data(), fftSize, bins, 48000.0, -100.0f);
    EXPECT_EQ (ref.refLoudness, -1000.0f) << "no live loudness at -100 LUFS or below";
}

TEST (ReferenceCurve, FitOffsetIsTheMeanDistanceOverPointsAboveTheFloor)
{
    constexpr int fftSize = 8192, bins = 4096;
    std::vector<float> live ((size_t) bins, -30.0f);

    ReferenceCurveEngine ref;
    ref.applyFactory (2, "Natural");

    double sum = 0.0;
    for (int i = 0; i < ReferenceCurveEngine::numPoints; ++i)
        sum += ReferenceCurveEngine::factoryLevel (2, ReferenceCurveEngine::frequencyOf (i));

    EXPECT_NEAR (ref.fitOffset (live.data(), fftSize, bins, 48000.0, -90.0f, 0.0f), -30.0 - sum / 512.0, 0.01);
    EXPECT_EQ (ref.fitOffset (live.data(), fftSize, bins, 48000.0, -30.0f, 4.5f), 4.5f) << "no point above the floor keeps the offset";

    ReferenceCurveEngine empty;
    EXPECT_EQ (empty.fitOffset (live.data(), fftSize, bins, 48000.0, -90.0f, 1.0f), 1.0f);
}

TEST (ReferenceCurve, OffsetTextShowsSignedLoudnessOrFit)
{
    EXPECT_EQ (ReferenceCurveEngine::offsetText (1.5f, true), "+1.5 LU");
    EXPECT_EQ (ReferenceCurveEngine::offsetText (0.0f, true), "0.0 LU");
    EXPECT_EQ (ReferenceCurveEngine::offsetText (-3.0f, true), "-3.0 LU");
    EXPECT_EQ (ReferenceCurveEngine::offsetText (-12.34f, true), "-12.3 LU");
    EXPECT_EQ (ReferenceCurveEngine::offsetText (7.0f, false), "fit");
}

TEST (ReferenceCurve, DropAcceptsAudioExtensionsInAnyCase)
{
    for (auto* name : {"a.wav", "b.aif", "c.aiff", "d.flac", "e.mp3", "f.ogg", "LOUD.WAV", "Mix.FlAc"})
        EXPECT_TRUE (ReferenceCurveEngine::isSupportedFileName (name)) << name;

    for (auto* name : {"notes.txt", "song.wav.txt", "wav", "clip.m4a", ""})
        EXPECT_FALSE (ReferenceCurveEngine::isSupportedFileName (name)) << name;
}

TEST (ReferenceCurve, WhiteNoiseFileGivesAFlatCurveAtTheTheoreticalLevel)
{
    constexpr double rate = 48000.0, amplitude = 0.5;
    constexpr int blocks = 4000;
    TempFolder temp;
    const auto file = temp.file ("white.wav");
    auto noise = testsignals::whiteNoise (rate, amplitude, blocks * block / rate, 1234);
    noise.resize ((size_t) blocks * block);
    writeWav (file, rate, {noise});
    noise = {};

    ReferenceCurveEngine ref;
    ASSERT_TRUE (ref.loadFile (file));
    EXPECT_EQ (ref.name, "white");

    // Mean magnitude of a Rayleigh bin: sqrt(pi sigma^2 sum(w^2)) / N after the 2/N scaling,
    // with the Hann window normalised to sum N.
    double hannSum = 0.0, hannSquares = 0.0;
    for (int n = 0; n < block; ++n)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * M_PI * n / (block - 1));
        hannSum += w;
        hannSquares += w * w;
    }
    const double windowSquares = hannSquares * (block / hannSum) * (block / hannSum);
    const double variance = amplitude * amplitude / 3.0;
    const double expected = 20.0 * std::log10 (std::sqrt (M_PI * variance * windowSquares) / block);

    for (int i = 0; i < ReferenceCurveEngine::numPoints; ++i)
        ASSERT_NEAR (ref.curve[(size_t) i], expected, 0.3) << ReferenceCurveEngine::frequencyOf (i) << " Hz";
}

TEST (ReferenceCurve, PinkNoiseFileFallsThreeDbPerOctave)
{
    constexpr double rate = 48000.0;
    TempFolder temp;
    const auto file = temp.file ("pink.wav");
    writeWav (file, rate, {testsignals::pinkNoise ((size_t) 400 * block, 99)});

    ReferenceCurveEngine ref;
    ASSERT_TRUE (ref.loadFile (file));
    EXPECT_NEAR (slopePerOctave (ref, 50.0f, 10000.0f), -3.0, 0.5);
    EXPECT_NEAR (slopePerOctave (ref, 100.0f, 1000.0f), -3.0, 0.5);
    EXPECT_NEAR (slopePerOctave (ref, 1000.0f, 16000.0f), -3.0, 0.5);
}

TEST (ReferenceCurve, MeasuresTheFilesLoudnessLikeLibebur128)
{
    constexpr double rate = 44100.0;
    TempFolder temp;
    const auto file = temp.file ("tone.wav");
    const auto left = testsignals::sine (rate, point1k, testsignals::dbToGain (-20.0), 10.0);
    const auto right = testsignals::sine (rate, point3k, testsignals::dbToGain (-26.0), 10.0);
    writeWav (file, rate, {left, right}, 24);

    ReferenceCurveEngine ref;
    ASSERT_TRUE (ref.loadFile (file));

    const size_t analysed = (size_t) (left.size() / block) * block;
    EXPECT_NEAR (ref.refLoudness, ebur128Integrated (rate, {left, right}, analysed), 0.1);
    // The channel average halves each tone.
    EXPECT_TRUE (showsTone (ref, 290, -26.02f));
    EXPECT_TRUE (showsTone (ref, 371, -32.02f));
}

TEST (ReferenceCurve, EveryBasicFormatOpens)
{
    constexpr double rate = 48000.0;
    TempFolder temp;
    const auto tone = testsignals::sine (rate, point1k, testsignals::dbToGain (-20.0), 2.0);

    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    const std::pair<juce::AudioFormat*, const char*> formats[] = {{&wav, "Tone.WAV"}, {&aiff, "tone.aif"}, {&aiff, "tone.aiff"}, {&flac, "tone.flac"}, {&ogg, "tone.ogg"}};

    for (const auto& [format, name] : formats)
    {
        const auto file = temp.file (name);
        writeAudio (*format, file, rate, {tone, tone}, 16, format == &ogg ? 8 : 0);

        ReferenceCurveEngine ref;
        ASSERT_TRUE (ref.loadFile (file)) << name;
        EXPECT_EQ (ref.name, file.getFileNameWithoutExtension());
        EXPECT_TRUE (showsTone (ref, 290, -20.0f)) << name;
        EXPECT_LT (peakBetween (ref, 3000.0f, 20000.0f), -70.0f) << name;
        EXPECT_NEAR (ref.refLoudness, -20.0f, 0.5f) << name;
    }
}

/** A tone at curve point 290 for the given number of samples, then the given number of samples of silence. */
std::vector<float> toneThenSilence (int toneSamples, int silentSamples)
{
    auto samples = testsignals::sine (48000.0, point1k, 0.5, toneSamples / 48000.0);
    samples.resize ((size_t) toneSamples);
    samples.resize ((size_t) (toneSamples + silentSamples), 0.0f);
    return samples;
}

TEST (ReferenceCurve, TrailingSilenceCountsUnlessADecoderHasReadTheWholeFile)
{
    // Two blocks of tone and one of silence. An uncompressed file's silence
    // counts: the tone fills two thirds of the average. Exact silence that a
    // decoder gives once it holds the whole file cannot be told from padding:
    // this small FLAC file's silent block does not count. Ogg Vorbis decodes
    // the start of the silence with a trace of the tone, so it counts.
    TempFolder temp;
    const auto samples = toneThenSilence (2 * block, block);
    const float twoThirds = -6.02f - 3.52f, whole = -6.02f;

    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    struct Case
    {
        juce::AudioFormat* format;
        const char* name;
        float toneDb;
    };
    const Case cases[] = {{&wav, "end.wav", twoThirds}, {&aiff, "end.aiff", twoThirds}, {&flac, "end.flac", whole}, {&ogg, "end.ogg", twoThirds}};

    for (const auto& c : cases)
    {
        const auto file = temp.file (c.name);
        writeAudio (*c.format, file, 48000.0, {samples, samples}, 16, c.format == &ogg ? 8 : 0);

        ReferenceCurveEngine ref;
        ASSERT_TRUE (ref.loadFile (file)) << c.name;
        EXPECT_TRUE (showsTone (ref, 290, c.toneDb)) << c.name;
    }
}

/** Overwrites the bytes of a file from offset on. */
void patch (const juce::File& file, size_t offset, std::initializer_list<uint8_t> bytes)
{
    juce::MemoryBlock data;
    ASSERT_TRUE (file.loadFileAsData (data));
    ASSERT_LE (offset + bytes.size(), data.getSize());
    std::copy (bytes.begin(), bytes.end(), static_cast<uint8_t*> (data.getData()) + offset);
    ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
}

TEST (ReferenceCurve, AHeaderClaimingMoreAudioThanTheFileHoldsGivesTheFilesOwnAudio)
{
    // Two and a half blocks of tone: the file's own audio is two whole blocks.
    TempFolder temp;
    const auto samples = toneThenSilence (5 * block / 2, 0);

    juce::WavAudioFormat wav;
    juce::FlacAudioFormat flac;
    struct Case
    {
        juce::AudioFormat* format;
        const char* name;
        int bits;
        std::function<void (const juce::File&)> claimMore;
    };

    // The data chunk claims about 4 GB.
    const auto claimMoreWav = [] (const juce::File& file)
    {
        juce::MemoryBlock data;
        ASSERT_TRUE (file.loadFileAsData (data));
        const auto dataChunk = std::string_view (static_cast<const char*> (data.getData()), data.getSize()).find ("data");
        ASSERT_NE (dataChunk, std::string_view::npos);
        patch (file, dataChunk + 4, {0xf0, 0xff, 0xff, 0xff});
    };

    const Case cases[] = {
        {&wav, "claims-more.wav", 16, claimMoreWav},
        // 8-bit samples are unsigned: the reader fills what the file lacks at full scale, not with silence.
        {&wav, "claims-more-8-bit.wav", 8, claimMoreWav},
        // The stream info claims 2^36 - 1 samples (after the 4-bit sample size - 1, 15).
        {&flac, "claims-more.flac", 16, [] (const juce::File& file)
         {
             patch (file, 21, {0xff, 0xff, 0xff, 0xff, 0xff});
         }},
    };

    for (const auto& c : cases)
    {
        const auto honest = temp.file (juce::String ("honest-") + c.name);
        writeAudio (*c.format, honest, 48000.0, {samples, samples}, c.bits);
        ReferenceCurveEngine expected;
        ASSERT_TRUE (expected.loadFile (honest));

        const auto lying = temp.file (c.name);
        writeAudio (*c.format, lying, 48000.0, {samples, samples}, c.bits);
        c.claimMore (lying);
        std::unique_ptr<juce::AudioFormatReader> reader (c.format->createReaderFor (lying.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        ASSERT_GT (reader->lengthInSamples, (juce::int64) 6000 * block) << c.name;
        reader.reset();

        ReferenceCurveEngine ref;
        ASSERT_TRUE (ref.loadFile (lying)) << c.name;
        EXPECT_EQ (ref.curve, expected.curve) << c.name;
        EXPECT_EQ (ref.refLoudness, expected.refLoudness) << c.name;
        EXPECT_TRUE (showsTone (ref, 290, -6.02f)) << c.name;
    }
}

TEST (ReferenceCurve, Mp3FilesOpen)
{
    const juce::File fixtures (VARNEL_FIXTURES_DIR);

    const auto toneFile = fixtures.getChildFile ("tone-1k-minus20dBFS-stereo-48k-3s.mp3");
    ReferenceCurveEngine tone;
    ASSERT_TRUE (tone.loadFile (toneFile));
    EXPECT_EQ (tone.name, "tone-1k-minus20dBFS-stereo-48k-3s");
    EXPECT_GT (peakBetween (tone, 950.0f, 1050.0f), peakBetween (tone, 2000.0f, 20000.0f) + 40.0f);

    // The loudness of the decoded samples that were analysed, measured by libebur128.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (toneFile));
    ASSERT_NE (reader, nullptr);
    const auto analysed = (size_t) (reader->lengthInSamples / block) * block;
    juce::AudioBuffer<float> decoded (2, (int) analysed);
    ASSERT_TRUE (reader->read (&decoded, 0, (int) analysed, 0, true, true));
    const std::vector<std::vector<float>> channels {{decoded.getReadPointer (0), decoded.getReadPointer (0) + analysed},
                                                    {decoded.getReadPointer (1), decoded.getReadPointer (1) + analysed}};
    EXPECT_NEAR (tone.refLoudness, ebur128Integrated (reader->sampleRate, channels, analysed), 0.1);

    ReferenceCurveEngine pink;
    ASSERT_TRUE (pink.loadFile (fixtures.getChildFile ("pink-noise-44k1-3s.mp3")));
    EXPECT_NEAR (slopePerOctave (pink, 50.0f, 10000.0f), -3.0, 0.5);
}

TEST (ReferenceCurve, NeedsOneWholeBlockAndAnalysesOnlyWholeBlocks)
{
    constexpr double rate = 48000.0;
    TempFolder temp;
    auto tone = testsignals::sine (rate, 1000.0, 0.5, 1.0);

    const auto shortFile = temp.file ("short.wav");
    writeWav (shortFile, rate, {std::vector<float> (tone.begin(), tone.begin() + block - 1)});
    ReferenceCurveEngine ref;
    ref.applyFactory (1, "Pink");
    const auto before = ref.curve;
    EXPECT_FALSE (ref.loadFile (shortFile));
    EXPECT_EQ (ref.curve, before);
    EXPECT_EQ (ref.name, "Pink");

    // One block, then the same block followed by 8191 samples of loud noise that
    // do not make a whole second block: both give the same curve.
    const auto oneBlock = temp.file ("one.wav");
    writeWav (oneBlock, rate, {std::vector<float> (tone.begin(), tone.begin() + block)});
    ASSERT_TRUE (ref.loadFile (oneBlock));
    const auto single = ref.curve;

    auto longer = std::vector<float> (tone.begin(), tone.begin() + block);
    testsignals::append (longer, testsignals::whiteNoise (rate, 0.9, (block - 1) / rate, 5));
    longer.resize (2 * block - 1);
    const auto almostTwo = temp.file ("almost-two.wav");
    writeWav (almostTwo, rate, {longer});
    ReferenceCurveEngine other;
    ASSERT_TRUE (other.loadFile (almostTwo));
    EXPECT_EQ (other.curve, single);
}

TEST (ReferenceCurve, ReadsAtMost6000Blocks)
{
    struct Case
    {
        juce::int64 length;
        int blocks;
    };

    const Case cases[] = {
        {(juce::int64) 28'800'000, 3515},       // ten minutes at 48 kHz
        {(juce::int64) 6001 * block + 1, 6000}, // longer: stops at 6000
    };

    for (const auto& c : cases)
    {
        MadeUpReader reader (48000.0, 1, c.length);
        ReferenceCurveEngine ref;
        ASSERT_TRUE (ref.analyse (reader, "made up"));
        EXPECT_EQ (reader.reads, c.blocks) << c.length;
        EXPECT_TRUE (showsTone (ref, 290, -6.02f));
    }
}

TEST (ReferenceCurve, AFailedReadKeepsTheBlocksBeforeIt)
{
    MadeUpReader whole (48000.0, 2, 3 * block);
    ReferenceCurveEngine expected;
    ASSERT_TRUE (expected.analyse (whole, "whole"));

    MadeUpReader failing (48000.0, 2, 40 * block, 3);
    ReferenceCurveEngine ref;
    ASSERT_TRUE (ref.analyse (failing, "failing"));
    EXPECT_EQ (failing.reads, 4) << "stops at the first failed read";
    EXPECT_EQ (ref.curve, expected.curve);
    EXPECT_EQ (ref.refLoudness, expected.refLoudness);

    MadeUpReader broken (48000.0, 2, 40 * block, 0);
    ReferenceCurveEngine untouched;
    untouched.applyFactory (3, "Master");
    const auto before = untouched.curve;
    EXPECT_FALSE (untouched.analyse (broken, "broken"));
    EXPECT_EQ (untouched.curve, before);
    EXPECT_EQ (untouched.name, "Master");
    EXPECT_TRUE (untouched.loaded);
}

TEST (ReferenceCurve, AnAnalysisToldToStopChangesNothing)
{
    MadeUpReader reader (48000.0, 2, 40 * block);
    ReferenceCurveEngine ref;
    ref.applyFactory (1, "Pink");
    const auto before = ref.curve;

    int asked = 0;
    EXPECT_FALSE (ref.analyse (reader, "stopped", nullptr, [&asked]
                               { return ++asked > 3; }));
    EXPECT_EQ (reader.reads, 3) << "asked before each block";
    EXPECT_EQ (ref.curve, before);
    EXPECT_EQ (ref.name, "Pink");
    EXPECT_EQ (ref.refLoudness, -1000.0f);
}

/**
    A FLAC stream whose STREAMINFO gives no total length, as an encoder
    writing to a pipe leaves it: 48 kHz, 16 bits, eight channels, in frames
    of 65535 samples of one value throughout, as many as fit in size bytes.
    Each frame of 35 bytes or so decodes to half a million samples, and
    JUCE's reader decodes a stream without a length whole as it opens, to
    count its samples: about 10 s for a megabyte.
*/
juce::File lengthlessFlac (const TempFolder& temp, const char* name, size_t size)
{
    constexpr int channels = 8, frameLength = 65535;

    const auto crc = [] (const juce::MemoryOutputStream& bytes, int bits, uint32_t polynomial)
    {
        const uint32_t top = 1u << (bits - 1), mask = (1u << bits) - 1;
        uint32_t c = 0;
        for (size_t i = 0; i < bytes.getDataSize(); ++i)
        {
            c ^= (uint32_t) static_cast<const uint8_t*> (bytes.getData())[i] << (bits - 8);
            for (int k = 0; k < 8; ++k)
                c = ((c & top) != 0 ? (c << 1) ^ polynomial : c << 1) & mask;
        }
        return c;
    };

    juce::MemoryOutputStream out;
    out.write ("fLaC", 4);
    out.write ("\x80\0\0\x22", 4); // the last metadata block: STREAMINFO, 34 bytes
    out.writeShortBigEndian ((short) frameLength);
    out.writeShortBigEndian ((short) frameLength);
    out.writeRepeatedByte (0, 6); // frame sizes unknown
    // 20 bits of rate, 3 of channels - 1, 5 of bits - 1, then 36 of length: none.
    out.writeInt64BigEndian ((juce::int64) 48000 << 44 | (juce::int64) (channels - 1) << 41 | (juce::int64) 15 << 36);
    out.writeRepeatedByte (0, 16); // no MD5 signature

    for (int number = 0;; ++number)
    {
        juce::MemoryOutputStream frame;
        frame.writeShortBigEndian ((short) 0xfff8);           // fixed-size frames
        frame.writeByte ((char) 0x7a);                        // length from the header's end, 48 kHz
        frame.writeByte ((char) ((channels - 1) << 4 | 0x8)); // independent channels, 16 bits
        // The frame number, UTF-8 coded (up to 16 bits here).
        if (number < 0x80)
            frame.writeByte ((char) number);
        else if (number < 0x800)
            frame.writeShortBigEndian ((short) (0xc080 | (number << 2 & 0x1f00) | (number & 0x3f)));
        else
        {
            frame.writeByte ((char) (0xe0 | number >> 12));
            frame.writeShortBigEndian ((short) (0x8080 | (number << 2 & 0x3f00) | (number & 0x3f)));
        }
        frame.writeShortBigEndian ((short) (frameLength - 1));
        frame.writeByte ((char) crc (frame, 8, 0x07));

        for (int ch = 0; ch < channels; ++ch)
        {
            frame.writeByte (0);                        // a constant subframe
            frame.writeShortBigEndian ((short) 0x1000); // of value 4096
        }
        frame.writeShortBigEndian ((short) crc (frame, 16, 0x8005));

        if (out.getDataSize() + frame.getDataSize() > size)
            break;
        out << frame;
    }

    const auto file = temp.file (name);
    EXPECT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
    return file;
}

TEST (ReferenceCurve, AStopReachesAReaderThatDecodesTheWholeFileAsItOpens)
{
    TempFolder temp;

    // A stream without a length is a FLAC like any other.
    ReferenceCurveEngine shortOne;
    ASSERT_TRUE (shortOne.loadFile (lengthlessFlac (temp, "short.flac", 2048)));
    EXPECT_EQ (shortOne.name, "short");

    ReferenceCurveEngine ref;
    ref.applyFactory (1, "Pink");
    const auto before = ref.curve;
    const auto large = lengthlessFlac (temp, "large.flac", 1 << 20);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto elapsed = [start]
    { return juce::Time::getMillisecondCounterHiRes() - start; };
    EXPECT_FALSE (ref.loadFile (large, [&elapsed]
                                { return elapsed() > 100.0; }));
    EXPECT_LT (elapsed(), 2500.0) << "the stop is answered long before the whole file is decoded";
    EXPECT_EQ (ref.curve, before);
    EXPECT_EQ (ref.name, "Pink");
}

TEST (ReferenceCurve, ImplausibleRatesAndChannelCountsAreRefused)
{
    struct Case
    {
        double rate;
        int channels;
        bool usable;
    };

    const Case cases[] = {
        {8000.0, 1, true},
        {768000.0, 1, true},
        {44100.0, 64, true},
        {7999.0, 1, false},
        {768001.0, 1, false},
        {2.0e9, 1, false},
        {0.0, 1, false},
        {std::numeric_limits<double>::quiet_NaN(), 1, false},
        {std::numeric_limits<double>::infinity(), 1, false},
        {48000.0, 0, false},
        {48000.0, 65, false},
        {48000.0, 65535, false},
    };

    for (const auto& c : cases)
    {
        MadeUpReader reader (c.rate, c.channels, 2 * block);
        ReferenceCurveEngine ref;
        ref.applyFactory (1, "Pink");
        const auto before = ref.curve;

        EXPECT_EQ (ref.analyse (reader, "made up"), c.usable) << c.rate << " Hz, " << c.channels << " channels";
        if (!c.usable)
        {
            EXPECT_EQ (reader.reads, 0);
            EXPECT_EQ (ref.curve, before);
            EXPECT_EQ (ref.name, "Pink");
        }
    }
}

/** The bytes of a PCM WAV header with the given fields, followed by payload bytes of silence. */
juce::MemoryBlock wavBytes (int channels, uint32_t rate, int bits, uint32_t dataSize, size_t payload)
{
    juce::MemoryOutputStream out;
    const auto blockAlign = (uint16_t) (channels * bits / 8);
    out.write ("RIFF", 4);
    out.writeInt ((int) (36 + payload));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort ((short) (uint16_t) channels);
    out.writeInt ((int) rate);
    out.writeInt ((int) (rate * blockAlign));
    out.writeShort ((short) blockAlign);
    out.writeShort ((short) bits);
    out.write ("data", 4);
    out.writeInt ((int) dataSize);
    out.writeRepeatedByte (0, payload);
    return out.getMemoryBlock();
}

TEST (ReferenceCurve, HostileFilesChangeNothing)
{
    TempFolder temp;
    const auto valid = temp.file ("valid.wav");
    writeWav (valid, 48000.0, {testsignals::sine (48000.0, 1000.0, 0.5, 1.0)});
    juce::MemoryBlock validBytes;
    ASSERT_TRUE (valid.loadFileAsData (validBytes));

    const auto text = juce::String::repeatedString ("This is a shopping list, not audio.\n", 40);
    const std::pair<const char*, juce::MemoryBlock> files[] = {
        {"text.wav", juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8())},
        {"empty.wav", juce::MemoryBlock()},
        {"truncated.wav", juce::MemoryBlock (validBytes.getData(), 30)},
        {"gigahertz.wav", wavBytes (1, 2'000'000'000u, 16, 0x7ffffff0u, 65536)},
        {"many-channels.wav", wavBytes (65535, 48000, 16, 0xfffffff0u, 65536)},
        {"many-channels-24.wav", wavBytes (65535, 48000, 24, 0xfffffff0u, 65536)},
        // Headers that claim about 4 GB of audio over less than one block of it.
        {"claims-4-gb-stereo.wav", wavBytes (2, 48000, 16, 0xfffffff0u, 30000)},
        {"claims-4-gb-64-channels.wav", wavBytes (64, 48000, 16, 0xfffffff0u, 65536)},
        {"text.mp3", juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8())},
        {"text.flac", juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8())},
        {"text.ogg", juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8())},
        {"text.aiff", juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8())},
    };

    const auto expectRefused = [] (const juce::File& file)
    {
        ReferenceCurveEngine ref;
        ref.applyFactory (1, "Pink");
        const auto before = ref.curve;

        EXPECT_FALSE (ref.loadFile (file)) << file.getFileName();
        EXPECT_EQ (ref.curve, before) << file.getFileName();
        EXPECT_EQ (ref.name, "Pink") << file.getFileName();
        EXPECT_EQ (ref.refLoudness, -1000.0f) << file.getFileName();
    };

    for (const auto& [name, bytes] : files)
    {
        const auto file = temp.file (name);
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        expectRefused (file);
    }

    // Files that are not regular files are refused without being opened:
    // opening a FIFO with no writer would wait for one for ever.
    const auto fifo = temp.file ("pipe.wav");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    expectRefused (fifo);

    const auto device = temp.file ("zero.wav");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (device, false));
    expectRefused (device);

    const auto folder = temp.file ("folder.flac");
    ASSERT_TRUE (folder.createDirectory());
    expectRefused (folder);

    ReferenceCurveEngine ref;
    EXPECT_FALSE (ref.loadFile (temp.file ("missing.wav")));
    EXPECT_FALSE (ref.loaded);
}

TEST (ReferenceCurve, NonFiniteSamplesCountAsSilence)
{
    TempFolder temp;
    auto tone = testsignals::sine (48000.0, point1k, 0.5, (3 * block) / 48000.0);
    tone.resize (3 * block);
    auto poisoned = tone;
    poisoned[100] = std::numeric_limits<float>::quiet_NaN();
    poisoned[block + 7] = std::numeric_limits<float>::infinity();

    const auto file = temp.file ("poisoned.wav");
    writeWav (file, 48000.0, {poisoned}, 32);

    ReferenceCurveEngine ref;
    ASSERT_TRUE (ref.loadFile (file));
    for (float v : ref.curve)
        ASSERT_TRUE (std::isfinite (v) && v >= -120.0f);

    EXPECT_TRUE (showsTone (ref, 290, -6.02f));
}
//==============================================================================
/** A WAV file of 6000 blocks of stereo silence, most of it a hole in the file: long to analyse, quick to write. */
void writeLongWav (const juce::File& file)
{
    constexpr auto dataSize = (uint32_t) ReferenceCurveEngine::maxBlocks * block * 4;
    const auto header = wavBytes (2, 48000, 16, dataSize, 0);
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (out.write (header.getData(), header.getSize()));
    ASSERT_TRUE (out.setPosition ((juce::int64) header.getSize() + dataSize - 1));
    ASSERT_TRUE (out.writeByte (0));
}

/** A spectrum view of its own processor to drop files on, with a message loop to run. */
struct DropTarget
{
    DropTarget() { writeLongWav (longFile); }

    void drop (const juce::File& file) { view->filesDropped ({file.getFullPathName()}, 0, 0); }

    /** Drops the long file and lets its analysis get under way. */
    void startALongAnalysis()
    {
        drop (longFile);
        runMessages (20);
    }

    /** Runs the message loop until the dropped file's analysis has ended. */
    void waitForTheDrop() const { ::waitForTheDrop (view->referenceLoader); }

    /** How long the long file takes to analyse, whole, on this machine now. */
    double millisecondsToAnalyseTheLongFile() const
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        ReferenceCurveEngine engine;
        engine.loadFile (longFile);
        return juce::Time::getMillisecondCounterHiRes() - start;
    }

    float factoryChoice() const { return processor.apvts.getRawParameterValue ("specRefFactory")->load(); }

    void chooseFactory (int shape)
    {
        auto* choice = processor.apvts.getParameter ("specRefFactory");
        choice->setValueNotifyingHost (choice->convertTo0to1 ((float) shape));
        view->refresh();
    }

    juce::ScopedJuceInitialiser_GUI juceInit;
    TemporaryHome home;
    VarnelAudioProcessor processor;
    std::unique_ptr<SpectrumComponent> view = std::make_unique<SpectrumComponent> (processor);
    TempFolder temp;
    const juce::File longFile = temp.file ("Long mix.wav");
};

/** A file holding a 1 kHz tone of two blocks. */
juce::File toneFile (const TempFolder& temp, const char* name)
{
    const auto file = temp.file (name);
    writeWav (file, 48000.0, {toneThenSilence (2 * block, 0)});
    return file;
}

TEST (ReferenceCurve, TheWindowGoesOnWhileADroppedFileIsAnalysed)
{
    DropTarget target;
    target.chooseFactory (2);

    target.drop (target.longFile);
    EXPECT_TRUE (target.view->referenceLoader.isLoading());
    EXPECT_EQ (target.view->reference.name, "Natural") << "the reference changes only once the file is analysed";

    const auto posted = juce::Time::getMillisecondCounterHiRes();
    double ran = 0.0;
    juce::MessageManager::callAsync ([&ran]
                                     { ran = juce::Time::getMillisecondCounterHiRes(); });
    while (ran == 0.0 && juce::Time::getMillisecondCounterHiRes() - posted < 10000.0)
        runMessages (1);

    EXPECT_LT (ran - posted, 50.0);
    EXPECT_TRUE (target.view->referenceLoader.isLoading()) << "the analysis is still under way";

    target.waitForTheDrop();
    EXPECT_EQ (target.view->reference.name, "Long mix");
    EXPECT_TRUE (target.view->reference.loaded);
    EXPECT_EQ (target.factoryChoice(), 0.0f) << "the factory choice is set to Off";
}

TEST (ReferenceCurve, TheNewestDropWins)
{
    DropTarget target;
    const auto tone = toneFile (target.temp, "tone.wav");
    ReferenceCurveEngine expected;
    ASSERT_TRUE (expected.loadFile (tone));

    // A newer drop during the analysis of an older one.
    target.startALongAnalysis();
    target.drop (tone);
    target.waitForTheDrop();
    EXPECT_EQ (target.view->reference.name, "tone");
    EXPECT_EQ (target.view->reference.curve, expected.curve);
    EXPECT_EQ (target.view->reference.refLoudness, expected.refLoudness);
    EXPECT_EQ (target.factoryChoice(), 0.0f);

    // A newer drop after the older file's analysis has ended, but before its
    // result reached the message thread: only the newer one is handed on.
    ReferenceFileLoader loader;
    juce::StringArray handedOn;
    loader.onLoaded = [&handedOn] (const ReferenceCurveEngine& ref)
    { handedOn.add (ref.name); };
    loader.load (toneFile (target.temp, "older.wav"));
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    loader.load (tone);
    waitForTheDrop (loader);
    runMessages (50);
    EXPECT_EQ (handedOn.joinIntoString (", "), "tone");
}

TEST (ReferenceCurve, AReferenceChosenDuringTheAnalysisWins)
{
    DropTarget target;
    // Past the time the whole analysis would take: a result of the
    // cancelled file would have arrived by then.
    const int pastTheAnalysis = (int) (1.5 * target.millisecondsToAnalyseTheLongFile()) + 100;

    target.startALongAnalysis();
    target.chooseFactory (1);
    EXPECT_FALSE (target.view->referenceLoader.isLoading());
    runMessages (pastTheAnalysis);
    EXPECT_EQ (target.view->reference.name, "Pink");
    EXPECT_EQ (target.factoryChoice(), 1.0f);

    target.startALongAnalysis();
    target.view->clearReference();
    EXPECT_FALSE (target.view->referenceLoader.isLoading());
    runMessages (pastTheAnalysis);
    EXPECT_FALSE (target.view->reference.loaded);
}

TEST (ReferenceCurve, DestroyingTheViewDuringTheAnalysisIsClean)
{
    DropTarget target;

    // During the analysis.
    target.startALongAnalysis();
    target.view.reset();
    runMessages (100);

    // After the analysis, with its result on the way to the message thread.
    target.view = std::make_unique<SpectrumComponent> (target.processor);
    target.drop (toneFile (target.temp, "tone.wav"));
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    target.view.reset();
    runMessages (100);
}

TEST (ReferenceCurve, ACancelledAnalysisStopsReadingAtOnce)
{
    DropTarget target;
    // Decoded whole as its reader opens, in about 10 s.
    const auto slowToOpen = lengthlessFlac (target.temp, "no length.flac", 1 << 20);
    const auto tone = toneFile (target.temp, "tone.wav");
    const auto since = [] (double start)
    { return juce::Time::getMillisecondCounterHiRes() - start; };

    // A newer drop, which waits for the cancelled analysis to end.
    target.drop (slowToOpen);
    runMessages (200);
    auto start = juce::Time::getMillisecondCounterHiRes();
    target.drop (tone);
    target.waitForTheDrop();
    EXPECT_LT (since (start), 2500.0) << "the newer drop waited for the older file to be read";
    EXPECT_EQ (target.view->reference.name, "tone");

    // Closing the view, which waits for the cancelled analysis to end.
    target.drop (slowToOpen);
    runMessages (200);
    start = juce::Time::getMillisecondCounterHiRes();
    target.view.reset();
    EXPECT_LT (since (start), 2500.0) << "closing the view waited for the file to be read";
}
} // namespace
