// Capture from a real sound server: each test starts a private PulseAudio
// daemon with one null output, plays into it and records its monitor.
// Without the daemon the tests skip, unless VARNEL_REQUIRE_PULSE is set.

#include "engine/PluginProcessor.h"
#include "support/MakeProcessor.h"
#include "support/Signals.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace
{
using namespace std::chrono_literals;

constexpr double serverRate = 44100.0;

/** A PulseAudio daemon of the test's own in a temporary folder, which also
    serves as HOME and runtime folder, so nothing outside it is touched. It
    has one null output, or none at all. */
class PulseTestServer
{
public:
    explicit PulseTestServer (bool withOutput = true)
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("varnel-pulse-" + juce::Uuid().toDashedString());
        folder.createDirectory();

        const auto path = folder.getFullPathName();
        setenv ("HOME", path.toRawUTF8(), 1);
        setenv ("XDG_RUNTIME_DIR", path.toRawUTF8(), 1);
        setenv ("PULSE_RUNTIME_PATH", (path + "/runtime").toRawUTF8(), 1);
        setenv ("PULSE_STATE_PATH", (path + "/state").toRawUTF8(), 1);
        setenv ("PULSE_SERVER", ("unix:" + path + "/native").toRawUTF8(), 1);
        setenv ("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + path + "/no-bus").toRawUTF8(), 1); // never launch a bus

        juce::StringArray command {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                                   "--system=no", "--realtime=no", "--high-priority=no", "--log-target=stderr"};
        if (withOutput)
            command.add ("--load=module-null-sink sink_name=varnel_test format=float32le channels=2 rate=" + juce::String ((int) serverRate));

        command.add ("--load=module-native-protocol-unix auth-anonymous=1 socket=" + path + "/native");

        if (!daemon.start (command, 0))
            return;

        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!SystemAudioCapture::isSupported() && daemon.isRunning() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (50ms);

        running = SystemAudioCapture::isSupported();
    }

    ~PulseTestServer()
    {
        if (player.isRunning())
            player.kill();

        stop();
        folder.deleteRecursively();
    }

    void stop()
    {
        if (daemon.isRunning())
            daemon.kill();

        daemon.waitForProcessToFinish (5000);
        running = false;
    }

    /** Plays a file into the default output from another client process. */
    bool play (const juce::File& file) { return player.start (juce::StringArray {"paplay", file.getFullPathName()}, 0); }

    bool running = false;
    juce::File folder;
    juce::ChildProcess daemon, player;
};

/** Writes a stereo 32-bit float WAV file. */
bool writeWav (const juce::File& file, const std::vector<float>& left, const std::vector<float>& right, double rate)
{
    juce::AudioBuffer<float> buffer (2, (int) left.size());
    buffer.copyFrom (0, 0, left.data(), (int) left.size());
    buffer.copyFrom (1, 0, right.data(), (int) right.size());

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 32, {}, 0));
    if (writer == nullptr)
        return false;

    stream.release();
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

class SystemAudioFromPulse : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!server.running)
        {
            if (std::getenv ("VARNEL_REQUIRE_PULSE") != nullptr)
                FAIL() << "could not start a PulseAudio daemon (packages pulseaudio and pulseaudio-utils)";
            else
                GTEST_SKIP() << "no PulseAudio daemon to test with";
        }
    }

    template <typename Condition>
    static bool waitFor (Condition condition, std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;

            std::this_thread::sleep_for (20ms);
        }

        return true;
    }

    juce::ScopedJuceInitialiser_GUI juceInit;
    PulseTestServer server;
};
} // namespace

TEST_F (SystemAudioFromPulse, CaptureRecordsTheToneThatPlaysAndMetersItsLoudness)
{
    // A 1 kHz sine of peak 0.1 on both channels reads -20.0 LUFS.
    constexpr double amplitude = 0.1, expectedLoudness = -20.0;
    const auto tone = testsignals::sine (serverRate, 1000.0, amplitude, 8.0);
    const auto file = server.folder.getChildFile ("tone.wav");
    ASSERT_TRUE (writeWav (file, tone, tone, serverRate));

    VarnelAudioProcessor p;
    p.prepareToPlay (48000.0, 512);
    p.setSystemAudio (true);
    ASSERT_TRUE (p.sysAudioActive.load());
    ASSERT_TRUE ((bool) p.apvts.state.getProperty ("sysAudio"));

    ASSERT_TRUE (server.play (file));
    const bool measured = waitFor ([&]
                                   { return std::abs (p.loudness.momentary.load() - expectedLoudness) < 0.5; },
                                   7000ms);
    EXPECT_TRUE (measured) << "momentary " << p.loudness.momentary.load();
    EXPECT_EQ (p.analysisRate.load(), serverRate);

    // The newest 100 ms of history: the tone's level and frequency on both channels.
    constexpr int n = 4410;
    std::vector<float> l ((size_t) n), r ((size_t) n);
    ASSERT_TRUE (p.ring.copyLatest (l.data(), r.data(), n));
    for (const auto* channel : {&l, &r})
    {
        double sumSquares = 0.0;
        int crossings = 0;
        for (size_t i = 0; i < channel->size(); ++i)
        {
            sumSquares += (double) (*channel)[i] * (*channel)[i];
            if (i > 0 && ((*channel)[i - 1] < 0.0f) != ((*channel)[i] < 0.0f))
                ++crossings;
        }

        EXPECT_NEAR (std::sqrt (sumSquares / n), amplitude / std::sqrt (2.0), 0.002);
        EXPECT_NEAR (crossings, 200, 3);
    }

    p.setSystemAudio (false);
    EXPECT_EQ (p.capture, nullptr);
}

TEST_F (SystemAudioFromPulse, StoppedServerMakesCaptureStartFailSilently)
{
    std::atomic<int> blocks {0};
    SystemAudioCapture capture ([&] (const float*, const float*, int, double)
                                { ++blocks; });

    capture.start();
    ASSERT_TRUE (waitFor ([&]
                          { return blocks.load() > 0; },
                          3000ms));

    // The server goes away under a running capture; stopping it still returns.
    server.stop();
    capture.stop();
    const int seen = blocks.load();

    EXPECT_FALSE (SystemAudioCapture::isSupported());

    const auto before = std::chrono::steady_clock::now();
    capture.start();
    EXPECT_LT (std::chrono::steady_clock::now() - before, 3s);
    std::this_thread::sleep_for (300ms);
    capture.stop();
    EXPECT_EQ (blocks.load(), seen);

    VarnelAudioProcessor p;
    p.setSystemAudio (true);
    EXPECT_EQ (p.capture, nullptr);
    EXPECT_FALSE (p.sysAudioActive.load());
    EXPECT_TRUE ((bool) p.apvts.state.getProperty ("sysAudio")) << "the choice is kept";
}

TEST_F (SystemAudioFromPulse, ServerWithoutAnOutputFailsTheStartAndTheDeviceInputFeedsTheAnalysis)
{
    server.stop();
    PulseTestServer noOutput (false);
    ASSERT_TRUE (noOutput.running);

    // The server answers, so capture is offered, but there is nothing to record.
    const auto p = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    EXPECT_FALSE (p->sysAudioActive.load());
    EXPECT_EQ (p->capture, nullptr);
    EXPECT_TRUE ((bool) p->apvts.state.getProperty ("sysAudio"));

    p->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    p->processBlock (buffer, midi);
    EXPECT_EQ (p->ring.writePos.load(), 512u);
}

TEST_F (SystemAudioFromPulse, ChoiceMadeWhileTheServerIsDownIsAppliedOnceItIsUp)
{
    server.stop();
    juce::MemoryBlock chunk;
    {
        const auto early = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
        ASSERT_FALSE (early->sysAudioActive.load());
        early->getStateInformation (chunk);
    }

    PulseTestServer restarted;
    ASSERT_TRUE (restarted.running);

    const auto later = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    later->setSystemAudio (false);
    later->setStateInformation (chunk.getData(), (int) chunk.getSize());
    ASSERT_TRUE (later->sysAudioActive.load());

    // The null output's monitor records silence in real time.
    EXPECT_TRUE (waitFor ([&]
                          { return later->ring.writePos.load() > 0; },
                          3000ms));
}
