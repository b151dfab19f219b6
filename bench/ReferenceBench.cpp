#include "views/ReferenceCurveEngine.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

// Dropping a reference file: a 65 KB WAV whose header claims about 4 GB of
// audio, against the same file with an honest header. Both hold the same
// audio: two blocks at 2 channels, less than one at 64 (which the honest
// header's length refuses before any read).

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
} // namespace
