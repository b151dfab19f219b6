#include "ReferenceCurveEngine.h"

#include "../engine/LoudnessMeter.h"
#include "ReadingText.h"
#include "SpectralFrame.h"
#include "WatchedFileStream.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

ReferenceCurveEngine::ReferenceCurveEngine()
{
    setEmpty();
    formats.registerBasicFormats();
}

float ReferenceCurveEngine::frequencyOf (int i) noexcept
{
    static const auto frequencies = []
    {
        std::array<float, numPoints> f {};
        for (int k = 0; k < numPoints; ++k)
            f[(size_t) k] = 20.0f * std::pow (1000.0f, (float) k / (float) (numPoints - 1));
        return f;
    }();

    return frequencies[(size_t) juce::jlimit (0, numPoints - 1, i)];
}

float ReferenceCurveEngine::positionOf (float f) noexcept
{
    return std::log (juce::jlimit (20.0f, 20000.0f, f) / 20.0f) / 6.9077554f * (float) (numPoints - 1);
}

float ReferenceCurveEngine::valueAt (float position) const noexcept
{
    const int i = juce::jlimit (0, numPoints - 2, (int) position);
    const float u = position - (float) i;

    return (1.0f - u) * curve[(size_t) i] + u * curve[(size_t) i + 1];
}

float ReferenceCurveEngine::factoryLevel (int q, float f) noexcept
{
    const float x = std::log2 (f / 1000.0f);

    switch (q)
    {
        case 1: return -3.0f * x;
        case 2: return -4.5f * x;
        case 3: return 3.5f * std::exp (-x * x / 2.0f) - 4.0f * x + 2.0f * juce::jlimit (0.0f, 1.0f, (x - 2.0f) / 2.0f);
        default: return 0.0f;
    }
}

void ReferenceCurveEngine::applyFactory (int q, const juce::String& shapeName)
{
    name = shapeName;

    for (int i = 0; i < numPoints; ++i)
        curve[(size_t) i] = factoryLevel (q, frequencyOf (i));

    loaded = true;
    refLoudness = emptyDb;
}

void ReferenceCurveEngine::clear()
{
    setEmpty();
}

void ReferenceCurveEngine::copyFrom (const ReferenceCurveEngine& other)
{
    curve = other.curve;
    loaded = other.loaded;
    refLoudness = other.refLoudness;
    name = other.name;
}

void ReferenceCurveEngine::setEmpty()
{
    curve.assign ((size_t) numPoints, emptyDb);
    loaded = false;
    refLoudness = emptyDb;
}

void ReferenceCurveEngine::capture (const float* db, int fftSize, int numBins, double sampleRate, float liveLoudness)
{
    refLoudness = liveLoudness > -100.0f ? liveLoudness : emptyDb;

    for (int i = 0; i < numPoints; ++i)
        curve[(size_t) i] = db[SpectralFrame::binOf (frequencyOf (i), fftSize, numBins, sampleRate)];

    loaded = true;
    name = "Captured";
}

bool ReferenceCurveEngine::isSupportedFileName (const juce::String& fileName)
{
    for (auto* extension : {".wav", ".aif", ".aiff", ".flac", ".mp3", ".ogg"})
        if (fileName.endsWithIgnoreCase (extension))
            return true;

    return false;
}

bool ReferenceCurveEngine::loadFile (const juce::File& file, const std::function<bool()>& shouldStop)
{
    // As the format manager picks a reader, but on a stream that tells when
    // the reader runs out of file and ends when the analysis is to stop.
    for (auto* format : formats)
    {
        if (!format->canHandleFile (file))
            continue;

        auto stream = std::make_unique<WatchedFileStream> (file, !format->isCompressed(), shouldStop);
        if (!stream->openedOk())
            return false;

        auto* source = stream.get();
        if (std::unique_ptr<juce::AudioFormatReader> reader {format->createReaderFor (stream.release(), true)})
            return analyse (*reader, file.getFileNameWithoutExtension(), source, shouldStop);
    }

    return false;
}

bool ReferenceCurveEngine::analyse (juce::AudioFormatReader& reader, const juce::String& referenceName, WatchedFileStream* source,
                                    const std::function<bool()>& shouldStop)
{
    const double sampleRate = reader.sampleRate;
    const int channels = (int) reader.numChannels;
    const juce::int64 length = reader.lengthInSamples;

    // The header is the file's word only: a crafted rate or channel count must
    // not size the meter or the read buffer.
    if (!(sampleRate >= 8000.0 && sampleRate <= 768000.0) || channels < 1 || channels > 64 || length < blockSize)
        return false;

    const RealFft fft (13);
    const auto window = SpectralFrame::makeWindow (blockSize);
    juce::AudioBuffer<float> buffer (channels, blockSize);
    std::vector<float> mono ((size_t) (2 * blockSize), 0.0f);
    std::vector<float> sum ((size_t) (blockSize / 2), 0.0f);
    auto meter = std::make_unique<LoudnessMeter>();
    meter->prepare (sampleRate);

    int blocks = 0;

    if (source != nullptr)
        source->forget();

    for (juce::int64 start = 0; blocks < maxBlocks && start + blockSize <= length; start += blockSize)
    {
        if (shouldStop && shouldStop())
            return false;

        if (!reader.read (&buffer, 0, blockSize, start, true, true) || isPadding (buffer, source))
            break;

        meter->process (buffer.getReadPointer (0), channels >= 2 ? buffer.getReadPointer (1) : nullptr, blockSize);

        for (int n = 0; n < blockSize; ++n)
        {
            float s = 0.0f;
            for (int ch = 0; ch < channels; ++ch)
                s += buffer.getSample (ch, n);

            // A non-finite sample counts as silence, as in the loudness meter,
            // so that it cannot poison the whole average.
            s /= (float) channels;
            mono[(size_t) n] = std::isfinite (s) ? s : 0.0f;
        }

        SpectralFrame::magnitudes (fft, *window, mono.data());

        for (int b = 0; b < blockSize / 2; ++b)
            sum[(size_t) b] += mono[(size_t) b];

        ++blocks;
    }

    if (blocks == 0)
        return false;

    for (int i = 0; i < numPoints; ++i)
    {
        const double pos = frequencyOf (i) * (double) blockSize / sampleRate;
        const int j = juce::jlimit (1, blockSize / 2 - 2, (int) std::min (pos, (double) blockSize));
        const float u = juce::jlimit (0.0f, 1.0f, (float) (pos - j));
        const float a = ((1.0f - u) * sum[(size_t) j] + u * sum[(size_t) j + 1]) / (float) blocks;

        curve[(size_t) i] = SpectralFrame::levelDb (a);
    }

    refLoudness = meter->gatedBlocks.load() >= 1 ? meter->integrated.load() : emptyDb;
    loaded = true;
    name = referenceName;
    return true;
}

bool ReferenceCurveEngine::isPadding (const juce::AudioBuffer<float>& block, WatchedFileStream* source)
{
    if (source == nullptr)
        return false;

    // A reader that has run out of file fills the rest of the claimed length:
    // one that asks for exactly what it decodes has filled the end of this
    // block (with silence, or for unsigned 8-bit samples at full scale); one
    // that reads ahead fills with silence, so a block it could not fill ends
    // in silence. A decoder that holds the rest of the file and has given up
    // on it (a damaged stream) pads without asking for more: once it holds
    // the rest, a block of silence throughout is padding too.
    if (source->ranOut())
        return source->readerAsksExactly() || isSilent (block, block.getNumSamples() - 1);

    return source->decoderHoldsTheRest() && isSilent (block, 0);
}

bool ReferenceCurveEngine::isSilent (const juce::AudioBuffer<float>& block, int from) noexcept
{
    for (int ch = 0; ch < block.getNumChannels(); ++ch)
        for (int n = from; n < block.getNumSamples(); ++n)
            if (block.getSample (ch, n) != 0.0f)
                return false;

    return true;
}

float ReferenceCurveEngine::fitOffset (const float* liveDb, int fftSize, int numBins, double sampleRate, float dbFloor, float current) const noexcept
{
    double total = 0.0;
    int counted = 0;

    for (int i = 0; i < numPoints; ++i)
    {
        const float f = frequencyOf (i);
        const float r = lookup (f);
        if (isEmpty (r))
            continue;

        const float d = liveDb[SpectralFrame::binOf (f, fftSize, numBins, sampleRate)];
        if (d > dbFloor)
        {
            total += d - r;
            ++counted;
        }
    }

    return counted > 0 ? (float) (total / counted) : current;
}

juce::String ReferenceCurveEngine::offsetText (float offsetDb, bool isLoudness)
{
    if (!isLoudness)
        return "fit";

    return ReadingText::of (offsetDb, 1, true) + " LU";
}
