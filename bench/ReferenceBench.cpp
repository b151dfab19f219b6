#include "views/ReferenceCurveEngine.h"
#include "views/ReferenceFileLoader.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string_view>

// Dropping a reference file: a 65 KB WAV whose header claims about 4 GB of
// audio, against the same file with an honest header. Both hold the same
// audio: two blocks at 2 channels, less than one at 64 (which the honest
// header's length refuses before any read).
//
// Dropping a five-minute MP3: the analysis in the background, from the drop
// until the reference is handed to the message thread, against the same
// analysis done on the message thread, which the window waited for. The
// message thread's wait now is the time until it handles the first message
// posted after the drop.

namespace
{
/** A 16-bit PCM WAV holding 65536 bytes of noise, whose data chunk claims dataSize bytes. */
juce::MemoryBlock noiseWav (int channels, uint32_t dataSize)
{
    constexpr int payload = 65536;
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt (36 + payload);
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort ((short) channels);
    out.writeInt (48000);
    out.writeInt (48000 * channels * 2);
    out.writeShort ((short) (channels * 2));
    out.writeShort (16);
    out.write ("data", 4);
    out.writeInt ((int) dataSize);

    std::mt19937 rng (3);
    for (int i = 0; i < payload / 2; ++i)
        out.writeShort ((short) (rng() & 0x1fff));

    return out.getMemoryBlock();
}

double secondsToDrop (const juce::File& file)
{
    ReferenceCurveEngine ref;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    benchmark::DoNotOptimize (ref.loadFile (file));
    return (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
}

void dropClaimingFourGigabytes (benchmark::State& state)
{
    const auto channels = (int) state.range (0);
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("varnel-bench-" + juce::Uuid().toDashedString());
    folder.createDirectory();
    const auto lying = folder.getChildFile ("lying.wav");
    const auto honest = folder.getChildFile ("honest.wav");
    const auto lyingBytes = noiseWav (channels, 0xfffffff0u);
    const auto honestBytes = noiseWav (channels, 65536u);
    lying.replaceWithData (lyingBytes.getData(), lyingBytes.getSize());
    honest.replaceWithData (honestBytes.getData(), honestBytes.getSize());

    double lyingSeconds = 0.0, honestSeconds = 0.0;
    for (auto _ : state)
    {
        const auto seconds = secondsToDrop (lying);
        state.SetIterationTime (seconds);
        lyingSeconds += seconds;
        honestSeconds += secondsToDrop (honest);
    }

    state.counters["vs honest header"] = lyingSeconds / honestSeconds;
    folder.deleteRecursively();
}
BENCHMARK (dropClaimingFourGigabytes)->Arg (2)->Arg (64)->ArgName ("channels")->UseManualTime()->Unit (benchmark::kMillisecond);

/**
    A five-minute MP3: the stream of the 3-second fixture 100 times over,
    after its ID3 tag. The fixture's first frame tells its length in frames,
    which the reader would believe; that frame stays, but no longer tells.
*/
juce::File fiveMinuteMp3 (const juce::File& folder)
{
    juce::MemoryBlock fixture;
    juce::File (VARNEL_FIXTURES_DIR).getChildFile ("tone-1k-minus20dBFS-stereo-48k-3s.mp3").loadFileAsData (fixture);
    auto* bytes = static_cast<uint8_t*> (fixture.getData());
    const std::string_view text (static_cast<const char*> (fixture.getData()), fixture.getSize());

    const size_t tagEnd = 10 + (size_t) ((bytes[6] << 21) | (bytes[7] << 14) | (bytes[8] << 7) | bytes[9]);
    if (const auto info = text.find ("Info"); info != std::string_view::npos)
        std::fill (bytes + info, bytes + info + 4, 0);

    juce::MemoryOutputStream mp3;
    mp3.write (bytes, tagEnd);
    for (int i = 0; i < 100; ++i)
        mp3.write (bytes + tagEnd, fixture.getSize() - tagEnd);

    const auto file = folder.getChildFile ("five minutes.mp3");
    file.replaceWithData (mp3.getData(), mp3.getDataSize());
    return file;
}

double millisecondsSince (double start)
{
    return juce::Time::getMillisecondCounterHiRes() - start;
}

void dropFiveMinuteMp3 (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("varnel-bench-" + juce::Uuid().toDashedString());
    folder.createDirectory();
    const auto file = fiveMinuteMp3 (folder);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    if (std::unique_ptr<juce::AudioFormatReader> reader {formats.createReaderFor (file)}; reader == nullptr || reader->lengthInSamples < 290 * 48000)
        state.SkipWithError ("the five-minute MP3 does not read as five minutes");

    double onMessageThread = 0.0, inBackground = 0.0, firstMessage = 0.0;
    for (auto _ : state)
    {
        onMessageThread += secondsToDrop (file);

        ReferenceFileLoader loader;
        bool handedOn = false;
        loader.onLoaded = [&handedOn] (const ReferenceCurveEngine&)
        { handedOn = true; };

        const auto start = juce::Time::getMillisecondCounterHiRes();
        loader.load (file);
        double answered = -1.0;
        juce::MessageManager::callAsync ([&answered, start]
                                         { answered = millisecondsSince (start); });
        while (loader.isLoading())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        const auto seconds = millisecondsSince (start) / 1000.0;
        state.SetIterationTime (seconds);
        inBackground += seconds;
        firstMessage += answered;
        benchmark::DoNotOptimize (handedOn);
    }

    const auto drops = (double) state.iterations();
    state.counters["on message thread s"] = onMessageThread / drops;
    state.counters["vs on message thread"] = inBackground / onMessageThread;
    state.counters["first message ms"] = firstMessage / drops;
    folder.deleteRecursively();
}
BENCHMARK (dropFiveMinuteMp3)->UseManualTime()->Unit (benchmark::kMillisecond);
} // namespace
