// Capture from a real sound server: each test starts a private PulseAudio
// daemon with null outputs, plays into them and records what the computer
// plays, while the outputs, the inputs and the daemon itself change.
// Without the daemon the tests skip, unless VARNEL_REQUIRE_PULSE is set.

#include "editor/PluginEditor.h"
#include "engine/PluginProcessor.h"
#include "support/MakeProcessor.h"
#include "support/Signals.h"
#include "views/SpectrumComponent.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <pulse/simple.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr double serverRate = 44100.0;
constexpr double toneFrequency = 1000.0, microphoneFrequency = 440.0;
constexpr double toneAmplitude = 0.1;

/** A PulseAudio daemon of the test's own in a temporary folder, which also
    serves as HOME and runtime folder, so nothing outside it is touched. It
    has the given null outputs, the first of them the default, and can be
    killed, started again on the same socket, and stopped and continued. */
class PulseTestServer
{
public:
    explicit PulseTestServer (juce::StringArray outputNames = {"varnel_test"}) :
        outputs (std::move (outputNames))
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

        start();
    }

    ~PulseTestServer()
    {
        for (auto& player : players)
            if (player->isRunning())
                player->kill();

        kill();
        folder.deleteRecursively();
    }

    /** Starts the daemon and waits until it answers. */
    bool start()
    {
        std::vector<std::string> command {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                                          "--system=no", "--realtime=no", "--high-priority=no", "--log-target=stderr"};
        for (const auto& name : outputs)
            command.push_back (("--load=module-null-sink sink_name=" + name + " format=float32le channels=2 rate=" + juce::String ((int) serverRate)).toStdString());

        command.push_back (("--load=module-native-protocol-unix auth-anonymous=1 socket=" + folder.getFullPathName() + "/native").toStdString());

        std::vector<char*> argv;
        for (auto& word : command)
            argv.push_back (word.data());
        argv.push_back (nullptr);

        if (posix_spawnp (&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        {
            pid = 0;
            return false;
        }

        const auto deadline = Clock::now() + 10s;
        while (!(running = pactl ({"info"})) && Clock::now() < deadline)
            std::this_thread::sleep_for (50ms);

        if (running && !outputs.isEmpty())
            running = pactl ({"set-default-sink", outputs[0]});

        return running;
    }

    /** Ends the daemon at once, as a crash would. */
    void kill()
    {
        if (pid > 0)
        {
            ::kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
            pid = 0;
        }

        running = false;
    }

    /** Stops the daemon as a hung one would be (SIGSTOP), and continues it. */
    void pause() { ::kill (pid, SIGSTOP); }
    void resume() { ::kill (pid, SIGCONT); }

    /** Runs pactl against the daemon; true when it succeeded. */
    static bool pactl (const juce::StringArray& arguments) { return pactlOutput (arguments).has_value(); }

    /** What pactl prints, or nothing when it failed. */
    static std::optional<juce::String> pactlOutput (const juce::StringArray& arguments)
    {
        juce::StringArray command {"pactl"};
        command.addArray (arguments);
        juce::ChildProcess process;
        if (!process.start (command, juce::ChildProcess::wantStdOut))
            return std::nullopt;

        auto output = process.readAllProcessOutput();
        if (!process.waitForProcessToFinish (5000) || process.getExitCode() != 0)
            return std::nullopt;

        return output;
    }

    /** Unloads the module of the named null output. */
    static bool unloadOutput (const juce::String& name)
    {
        const auto modules = pactlOutput ({"list", "short", "modules"});
        for (const auto& line : juce::StringArray::fromLines (modules.value_or ("")))
            if (line.contains ("sink_name=" + name + " "))
                return pactl ({"unload-module", line.upToFirstOccurrenceOf ("\t", false, false)});

        return false;
    }

    /** Plays a file from another client process into the default output,
        or into the named one, with a buffer of the given length. */
    bool play (const juce::File& file, const juce::String& output = {}, int bufferMilliseconds = 50)
    {
        // A short buffer by default, as a desktop's players keep: the
        // output's monitor then follows what plays closely.
        juce::StringArray command {"paplay", "--latency-msec=" + juce::String (bufferMilliseconds)};
        if (output.isNotEmpty())
            command.add ("--device=" + output);
        command.add (file.getFullPathName());

        players.push_back (std::make_unique<juce::ChildProcess>());
        return players.back()->start (command, 0);
    }

    /** True once the named output's monitor carries sound, within 5 s. */
    static bool sounds (const juce::String& output)
    {
        juce::ChildProcess recorder;
        if (!recorder.start (juce::StringArray {"parec", "--raw", "--format=float32le", "--latency-msec=10", "--device=" + output + ".monitor"}, juce::ChildProcess::wantStdOut))
            return false;

        std::vector<float> block (1024);
        bool heard = false;
        const auto deadline = Clock::now() + 5s;
        while (!heard && Clock::now() < deadline)
        {
            const int bytes = recorder.readProcessOutput (block.data(), (int) (block.size() * sizeof (float)));
            if (bytes <= 0)
                break;

            for (int i = 0; i < bytes / (int) sizeof (float); ++i)
                heard = heard || std::abs (block[(size_t) i]) > 0.01f;
        }

        recorder.kill();
        return heard;
    }

    /** True once some client records from the daemon. */
    static bool recording() { return pactlOutput ({"list", "short", "source-outputs"}).value_or ("").trim().isNotEmpty(); }

    juce::StringArray outputs;
    bool running = false;
    juce::File folder;
    pid_t pid = 0;
    std::vector<std::unique_ptr<juce::ChildProcess>> players;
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

/** The newest 100 ms of the analysed history: its level, and the sine it
    holds, judged by its zero crossings and by a level that stays the same
    from its first half to its second (a window that a sound enters or
    leaves holds no steady sine). */
struct Heard
{
    double rms = 0.0;
    int crossings = 0;
    bool steady = false;

    static Heard newest (const VarnelAudioProcessor& p)
    {
        const int n = 2 * (int) (p.analysisRate.load() / 20.0);
        std::vector<float> l ((size_t) n), r ((size_t) n);
        Heard heard;
        if (!p.ring.copyLatest (l.data(), r.data(), n))
            return heard;

        double halves[2] {};
        for (int i = 0; i < n; ++i)
        {
            halves[2 * i / n] += (double) l[(size_t) i] * l[(size_t) i];
            if (i > 0 && (l[(size_t) i - 1] < 0.0f) != (l[(size_t) i] < 0.0f))
                ++heard.crossings;
        }

        heard.rms = std::sqrt ((halves[0] + halves[1]) / n);
        heard.steady = std::abs (halves[0] - halves[1]) <= 0.1 * std::max (halves[0], halves[1]);
        return heard;
    }

    /** A sine of the frequency, heard over 100 ms, crosses zero 0.2 times per hertz. */
    bool holds (double frequency) const { return steady && rms > 0.01 && std::abs (crossings - 0.2 * frequency) <= 4.0; }

    bool tone() const { return holds (toneFrequency) && std::abs (rms - toneAmplitude / std::sqrt (2.0)) < 0.005; }
    bool silent() const { return rms < 1.0e-6; }
};

/** Runs a processor as the standalone's audio device does, on a thread of
    its own: blocks from an input through processBlock, and what processBlock
    leaves played to the server's default output. The input is a sine (a
    microphone) or, when the sine's frequency is 0, what the default output's
    monitor records. */
class StandaloneDevice
{
public:
    static constexpr int blockSize = 512;

    StandaloneDevice (VarnelAudioProcessor& processor, const juce::String& defaultOutput, double inputFrequency, double inputAmplitude) :
        p (processor)
    {
        const pa_sample_spec format {PA_SAMPLE_FLOAT32NE, (uint32_t) serverRate, 2};
        const auto bytesFor = [&] (int milliseconds)
        { return (uint32_t) pa_usec_to_bytes ((pa_usec_t) milliseconds * 1000, &format); };

        pa_buffer_attr attributes {(uint32_t) -1, bytesFor (20), (uint32_t) -1, (uint32_t) -1, bytesFor (10)};
        output = pa_simple_new (nullptr, "Varnel Standalone", PA_STREAM_PLAYBACK, nullptr, "Output", &format, nullptr, &attributes, nullptr);

        if (inputFrequency <= 0.0)
            input = pa_simple_new (nullptr, "Varnel Standalone", PA_STREAM_RECORD, (defaultOutput + ".monitor").toRawUTF8(), "Input", &format, nullptr, &attributes, nullptr);
        else
            microphone = testsignals::sine (serverRate, inputFrequency, inputAmplitude, 1.0);

        if (output != nullptr && (input != nullptr || !microphone.empty()))
            thread = std::thread ([this]
                                  { run(); });
    }

    ~StandaloneDevice()
    {
        done = true;
        if (thread.joinable())
            thread.join();

        for (auto* stream : {output, input})
            if (stream != nullptr)
                pa_simple_free (stream);
    }

    bool running() const { return thread.joinable(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        std::vector<float> interleaved (2 * blockSize);
        size_t phase = 0;

        while (!done.load())
        {
            if (input != nullptr)
            {
                if (pa_simple_read (input, interleaved.data(), interleaved.size() * sizeof (float), nullptr) < 0)
                    break;

                for (int i = 0; i < blockSize; ++i)
                    for (int c = 0; c < 2; ++c)
                        buffer.setSample (c, i, interleaved[(size_t) (2 * i + c)]);
            }
            else
            {
                for (int i = 0; i < blockSize; ++i, phase = (phase + 1) % microphone.size())
                    for (int c = 0; c < 2; ++c)
                        buffer.setSample (c, i, microphone[phase]);
            }

            p.processBlock (buffer, midi);

            for (int i = 0; i < blockSize; ++i)
                for (int c = 0; c < 2; ++c)
                    interleaved[(size_t) (2 * i + c)] = buffer.getSample (c, i);

            if (pa_simple_write (output, interleaved.data(), interleaved.size() * sizeof (float), nullptr) < 0)
                break;
        }
    }

    VarnelAudioProcessor& p;
    pa_simple* output = nullptr;
    pa_simple* input = nullptr;
    std::vector<float> microphone;
    std::atomic<bool> done {false};
    std::thread thread;
};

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

        const auto tone = testsignals::sine (serverRate, toneFrequency, toneAmplitude, 30.0);
        toneFile = server.folder.getChildFile ("tone.wav");
        ASSERT_TRUE (writeWav (toneFile, tone, tone, serverRate));
    }

    template <typename Condition>
    static bool waitFor (Condition condition, std::chrono::milliseconds timeout)
    {
        const auto deadline = Clock::now() + timeout;
        while (!condition())
        {
            if (Clock::now() > deadline)
                return false;

            std::this_thread::sleep_for (20ms);
        }

        return true;
    }

    /** A standalone processor, which captures from its construction on. */
    static std::unique_ptr<VarnelAudioProcessor> capturingProcessor()
    {
        auto p = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
        p->prepareToPlay (48000.0, 512);
        EXPECT_TRUE (p->sysAudioActive.load());
        return p;
    }

    static bool hearsTone (const VarnelAudioProcessor& p, std::chrono::milliseconds within)
    {
        return waitFor ([&]
                        { return Heard::newest (p).tone(); },
                        within);
    }

    static bool fallsSilent (const VarnelAudioProcessor& p, std::chrono::milliseconds within)
    {
        return waitFor ([&]
                        { return Heard::newest (p).silent() && p.peakL.load() < 1.0e-4f; },
                        within);
    }

    /** How long a call takes on this thread. */
    template <typename Call>
    static std::chrono::milliseconds timed (Call call)
    {
        const auto before = Clock::now();
        call();
        return std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - before);
    }

    juce::ScopedJuceInitialiser_GUI juceInit;
    PulseTestServer server {{"varnel_test", "varnel_other"}};
    juce::File toneFile;
};
} // namespace

TEST_F (SystemAudioFromPulse, CaptureRecordsTheToneThatPlaysAndMetersItsLoudness)
{
    // A 1 kHz sine of peak 0.1 on both channels reads -20.0 LUFS.
    constexpr double expectedLoudness = -20.0;

    VarnelAudioProcessor p;
    p.prepareToPlay (48000.0, 512);
    p.setSystemAudio (true);
    ASSERT_TRUE (p.sysAudioActive.load());
    ASSERT_TRUE ((bool) p.apvts.state.getProperty ("sysAudio"));

    ASSERT_TRUE (server.play (toneFile));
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

        EXPECT_NEAR (std::sqrt (sumSquares / n), toneAmplitude / std::sqrt (2.0), 0.002);
        EXPECT_NEAR (crossings, 200, 3);
    }

    p.setSystemAudio (false);
    EXPECT_EQ (p.capture, nullptr);
}

TEST_F (SystemAudioFromPulse, CaptureFollowsTheDefaultOutputAndNeverRecordsAnInput)
{
    // The tone plays on "varnel_other"; before each change the capture is on
    // the default output "varnel_test", which plays nothing. A microphone is
    // a sine source of another pitch.
    const juce::StringArray microphone {"load-module", "module-sine-source", "source_name=microphone",
                                        "rate=" + juce::String ((int) serverRate), "frequency=" + juce::String ((int) microphoneFrequency)};
    const auto makeDefaultInput = []
    { return PulseTestServer::pactl ({"set-default-source", "microphone"}); };

    const struct
    {
        const char* what;
        std::function<bool()> change;
        bool toneAfter;
    } cases[] {
        {"a microphone is plugged in", [&]
         { return PulseTestServer::pactl (microphone); },
         false},
        {"the microphone becomes the default input", [&]
         { return PulseTestServer::pactl (microphone) && makeDefaultInput(); },
         false},
        {"the captured output goes away", [&]
         { return PulseTestServer::pactl (microphone) && makeDefaultInput() && PulseTestServer::unloadOutput ("varnel_test"); },
         true},
        {"the default output changes", []
         { return PulseTestServer::pactl ({"set-default-sink", "varnel_other"}); },
         true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PulseTestServer desktop {{"varnel_test", "varnel_other"}};
        ASSERT_TRUE (desktop.running);
        ASSERT_TRUE (desktop.play (toneFile, "varnel_other"));

        ASSERT_TRUE (desktop.sounds ("varnel_other"));

        const auto p = capturingProcessor();
        ASSERT_TRUE (waitFor (PulseTestServer::recording, 3000ms));
        ASSERT_TRUE (c.change());

        // Watched for 2.5 s: the tone within 2 s where it is the default
        // output's, silence otherwise, and never the microphone.
        const auto changed = Clock::now();
        std::optional<Clock::duration> toneAfter;
        int microphoneHeard = 0;
        Heard last;

        while (Clock::now() - changed < 2500ms)
        {
            last = Heard::newest (*p);
            microphoneHeard += last.holds (microphoneFrequency) ? 1 : 0;
            if (last.tone() && !toneAfter.has_value())
                toneAfter = Clock::now() - changed;

            std::this_thread::sleep_for (50ms);
        }

        EXPECT_EQ (microphoneHeard, 0);
        if (c.toneAfter)
        {
            ASSERT_TRUE (toneAfter.has_value()) << "rms " << last.rms << ", crossings " << last.crossings;
            EXPECT_LT (*toneAfter, 2s);
            EXPECT_TRUE (last.tone()) << "rms " << last.rms << ", crossings " << last.crossings;
        }
        else
        {
            EXPECT_TRUE (last.silent()) << "rms " << last.rms << ", crossings " << last.crossings;
        }
    }
}

TEST_F (SystemAudioFromPulse, WhileTheServerIsAwayTheLevelFallsAndNothingWaitsAndCaptureResumesByItself)
{
    const struct
    {
        const char* what;
        std::function<void()> leave, comeBack;
    } cases[] {
        {"killed and started again", [&]
         { server.kill(); },
         [&]
         { ASSERT_TRUE (server.start()); ASSERT_TRUE (server.play (toneFile)); }},
        {"stopped (hung) and continued", [&]
         { server.pause(); },
         [&]
         { server.resume(); }},
    };

    // One player at a time: a killed server takes its player with it.
    ASSERT_TRUE (server.play (toneFile));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto p = capturingProcessor();
        ASSERT_TRUE (hearsTone (*p, 5000ms));

        c.leave();
        EXPECT_TRUE (fallsSilent (*p, 2000ms)) << "rms " << Heard::newest (*p).rms;
        EXPECT_TRUE (waitFor ([&]
                              { return p->loudness.momentary.load() < -70.0f; },
                              2000ms))
            << "momentary " << p->loudness.momentary.load();

        // The SYSTEM button turns capture off and on again at once, and
        // shows it on.
        VarnelAudioProcessorEditor editor (*p);
        ASSERT_NE (editor.systemButton.getParentComponent(), nullptr);
        EXPECT_TRUE (editor.systemButton.getToggleState());
        for (const bool on : {false, true})
        {
            EXPECT_LT (timed ([&]
                              { editor.systemButton.onClick(); }),
                       100ms);
            EXPECT_EQ (p->sysAudioActive.load(), on);
            EXPECT_EQ (editor.systemButton.getToggleState(), on);
        }

        // A capture of its own starts and stops at once too, and hands on silence meanwhile.
        std::atomic<int> blocks {0};
        SystemAudioCapture capture ([&] (const float*, const float*, int, double)
                                    { ++blocks; });
        EXPECT_LT (timed ([&]
                          { EXPECT_TRUE (capture.start()); }),
                   100ms);
        EXPECT_TRUE (waitFor ([&]
                              { return blocks.load() > 0; },
                              2000ms));
        EXPECT_LT (timed ([&]
                          { capture.stop(); }),
                   100ms);

        c.comeBack();
        EXPECT_TRUE (hearsTone (*p, 5000ms)) << "rms " << Heard::newest (*p).rms;
    }
}

TEST_F (SystemAudioFromPulse, CaptureSwitchedOnBeforeTheServerIsUpShowsAsOnAndStartsWhenItAppears)
{
    server.kill();

    const auto p = capturingProcessor();
    VarnelAudioProcessorEditor editor (*p);
    EXPECT_NE (editor.systemButton.getParentComponent(), nullptr);
    EXPECT_TRUE (editor.systemButton.getToggleState());
    EXPECT_TRUE (fallsSilent (*p, 2000ms));

    ASSERT_TRUE (server.start());
    ASSERT_TRUE (server.play (toneFile));
    EXPECT_TRUE (hearsTone (*p, 5000ms)) << "rms " << Heard::newest (*p).rms;
}

TEST_F (SystemAudioFromPulse, ServerWithoutAnOutputGivesSilenceUntilOneAppears)
{
    server.kill();
    PulseTestServer noOutput {juce::StringArray()};
    ASSERT_TRUE (noOutput.running);

    const auto p = capturingProcessor();
    ASSERT_TRUE (waitFor ([&]
                          { return p->ring.writePos.load() > 0; },
                          2000ms));
    EXPECT_TRUE (Heard::newest (*p).silent());

    ASSERT_TRUE (PulseTestServer::pactl ({"load-module", "module-null-sink", "sink_name=late", "rate=" + juce::String ((int) serverRate)}));
    ASSERT_TRUE (noOutput.play (toneFile, "late"));
    EXPECT_TRUE (hearsTone (*p, 3000ms)) << "rms " << Heard::newest (*p).rms;
}

TEST_F (SystemAudioFromPulse, CaptureSaysWhatIsMissingWhileNothingArrivesAndNoLongerOnceAudioDoes)
{
    using Reception = SystemAudioCapture::Reception;

    // From the first start on, with no server yet; each step holds for a
    // while, and the SYSTEM button's tooltip says the same.
    server.kill();
    const auto p = capturingProcessor();
    VarnelAudioProcessorEditor editor (*p);
    double now = 0.0;
    editor.clock = [&now]
    { return now; };

    const auto tipFor = [] (Reception heard)
    {
        using Editor = VarnelAudioProcessorEditor;
        if (heard == Reception::noServer)
            return juce::String (Editor::noServerTip);

        return juce::String (heard == Reception::noOutput ? Editor::noOutputTip : Editor::systemTip);
    };

    const struct
    {
        const char* what;
        std::function<bool()> change;
        Reception heard;
    } steps[] {
        {"no server", []
         { return true; },
         Reception::noServer},
        {"the server starts", [&]
         { return server.start(); },
         Reception::receiving},
        {"the server hangs", [&]
         { server.pause(); return true; },
         Reception::noServer},
        {"the server goes on", [&]
         { server.resume(); return true; },
         Reception::receiving},
        {"the default output is suspended: it plays silence", []
         { return PulseTestServer::pactl ({"suspend-sink", "varnel_test", "1"}); },
         Reception::receiving},
        {"the default output wakes up", []
         { return PulseTestServer::pactl ({"suspend-sink", "varnel_test", "0"}); },
         Reception::receiving},
        {"every output goes away", []
         { return PulseTestServer::unloadOutput ("varnel_test") && PulseTestServer::unloadOutput ("varnel_other"); },
         Reception::noOutput},
        {"an output appears", []
         { return PulseTestServer::pactl ({"load-module", "module-null-sink", "sink_name=late", "rate=" + juce::String ((int) serverRate)}); },
         Reception::receiving},
        {"the server dies", [&]
         { server.kill(); return true; },
         Reception::noServer},
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        ASSERT_TRUE (step.change());

        EXPECT_TRUE (waitFor ([&]
                              { return p->systemAudioReception() == step.heard; },
                              3000ms))
            << "reception " << (int) p->systemAudioReception();

        const auto heardSince = Clock::now();
        EXPECT_FALSE (waitFor ([&]
                               { return p->systemAudioReception() != step.heard; },
                               600ms))
            << "changed after " << std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - heardSince).count() << " ms";

        now += 16.0;
        editor.tick();
        EXPECT_EQ (editor.systemButton.getTooltip(), tipFor (step.heard));

        // The switch and its saved value stay as they are.
        EXPECT_TRUE (p->sysAudioActive.load());
        EXPECT_TRUE ((bool) p->apvts.state["sysAudio"]);
    }
}

TEST_F (SystemAudioFromPulse, TheProgramsOwnOutputNeverReachesItsAnalysisAndBuildsNoLoop)
{
    // The computer plays a 1 kHz tone for two seconds. The standalone passes
    // its input on ("Mute audio input" unticked) to the default output, which
    // the capture records: a microphone, or that output's own monitor, which
    // would close a loop.
    const auto burst = testsignals::sine (serverRate, toneFrequency, toneAmplitude, 2.0);
    const auto burstFile = server.folder.getChildFile ("burst.wav");
    ASSERT_TRUE (writeWav (burstFile, burst, burst, serverRate));

    const struct
    {
        const char* what;
        double inputFrequency;
    } cases[] {
        {"a microphone at the input", microphoneFrequency},
        {"the default output's monitor at the input", 0.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto p = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
        p->prepareToPlay (serverRate, StandaloneDevice::blockSize);
        ASSERT_TRUE (p->sysAudioActive.load());

        StandaloneDevice device (*p, "varnel_test", c.inputFrequency, toneAmplitude);
        ASSERT_TRUE (device.running());
        ASSERT_TRUE (server.play (burstFile));
        auto& player = *server.players.back();

        // While the tone plays, the analysis holds the tone alone, at its own level.
        EXPECT_TRUE (hearsTone (*p, 5000ms)) << "rms " << Heard::newest (*p).rms;

        int inputHeard = 0;
        float loudest = 0.0f;
        const auto watch = [&]
        {
            const auto heard = Heard::newest (*p);
            inputHeard += heard.holds (microphoneFrequency) ? 1 : 0;
            loudest = std::max (loudest, p->peakL.load());
            std::this_thread::sleep_for (20ms);
            return heard;
        };

        for (const auto deadline = Clock::now() + 5s; player.isRunning() && Clock::now() < deadline;)
            watch();

        // Once it has played, the analysis falls silent and stays so: nothing comes round again.
        const auto ended = Clock::now();
        std::optional<Clock::duration> silentAfter;
        int soundingLater = 0;
        while (Clock::now() - ended < 2500ms)
        {
            const bool silent = watch().silent();
            if (silent && !silentAfter.has_value())
                silentAfter = Clock::now() - ended;

            soundingLater += silentAfter.has_value() && !silent ? 1 : 0;
        }

        EXPECT_EQ (inputHeard, 0);
        ASSERT_TRUE (silentAfter.has_value()) << "rms " << Heard::newest (*p).rms;
        EXPECT_LT (*silentAfter, 1s);
        EXPECT_EQ (soundingLater, 0);
        EXPECT_LE (loudest, toneAmplitude * 1.01);
    }
}

TEST_F (SystemAudioFromPulse, SwitchingBetweenOutputsOfTwoRatesNeverShowsTheToneAtAnotherFrequency)
{
    // The tone plays on an output of 44.1 kHz and on one of 96 kHz, and the
    // default output changes between them, three times each way.
    constexpr double fastRate = 96000.0;
    ASSERT_TRUE (PulseTestServer::pactl ({"load-module", "module-null-sink", "sink_name=varnel_fast", "format=float32le", "channels=2",
                                          "rate=" + juce::String ((int) fastRate)}));
    for (const auto* output : {"varnel_test", "varnel_fast"})
        ASSERT_TRUE (server.play (toneFile, output));

    const auto p = capturingProcessor();
    ASSERT_TRUE (hearsTone (*p, 5000ms));

    // The spectrum with its history line, and the spectrogram, refreshed each frame as the editor does.
    SpectrumComponent spectrumView (*p), spectrogramView (*p);
    spectrogramView.viewMode = 2;
    for (auto* view : {&spectrumView, &spectrogramView})
        view->setSize (800, 400);

    // Where a view shows its highest peak, at the rate its levels came from;
    // a peak 30 dB below the tone's -20 dB counts as nothing shown. Right is
    // within the Hann window's main lobe, two bins either side: just after a
    // switch the window holds the tone's first few milliseconds only, whose
    // broad peak can lie a bin and a half off (the peaks of samples analysed
    // at another rate lay hundreds of bins away).
    struct Shown
    {
        const char* what;
        int right = 0, wrong = 0;
        double wrongHz = 0.0;

        void peak (const std::vector<float>& db, int bins, int fftSize, double rate)
        {
            const auto highest = std::max_element (db.begin() + 1, db.begin() + bins);
            if (*highest < -50.0f)
                return;

            const double hz = (double) (highest - db.begin()) * rate / fftSize;
            if (std::abs (hz - toneFrequency) <= 2.0 * rate / fftSize)
                ++right;
            else
                ++wrong, wrongHz = hz;
        }
    };

    Shown curve {"spectrum"}, history {"history line"}, columns {"spectrogram"};

    for (int change = 0; change < 6; ++change)
    {
        const bool fast = change % 2 == 0;
        SCOPED_TRACE (fast ? "to 96 kHz" : "to 44.1 kHz");
        std::thread switcher ([fast]
                              { PulseTestServer::pactl ({"set-default-sink", fast ? "varnel_fast" : "varnel_test"}); });

        for (const auto start = Clock::now(); Clock::now() - start < 1200ms;)
        {
            spectrumView.refresh();
            spectrogramView.refresh();

            curve.peak (spectrumView.displayDb, spectrumView.numBins, spectrumView.fftSize, spectrumView.displayRate);
            history.peak (spectrumView.historyDb, spectrumView.numBins, spectrumView.fftSize, spectrumView.displayRate);
            const auto& band = spectrogramView.spectrogram.bands[1]; // the one that covers 1 kHz
            columns.peak (band.db, band.size / 2, band.size, spectrogramView.spectrogram.sampleRate);

            std::this_thread::sleep_for (16ms);
        }

        switcher.join();
        EXPECT_EQ (p->analysisRate.load(), fast ? fastRate : serverRate);
        EXPECT_EQ (spectrumView.displayRate, p->analysisRate.load());
    }

    for (const auto& shown : {curve, history, columns})
    {
        SCOPED_TRACE (shown.what);
        EXPECT_EQ (shown.wrong, 0) << "a peak at " << shown.wrongHz << " Hz";
        EXPECT_GT (shown.right, 6 * 40);
    }
}

TEST_F (SystemAudioFromPulse, SwitchedOnWhileTheInputPlaysTheCaptureAnalysesNothingTheProgramPlayedBefore)
{
    // The computer plays a 1 kHz tone. The standalone passes a microphone
    // on to the default output ("Mute audio input" unticked), a 440 Hz sine
    // near full scale, or the silence of a muted input, when SYSTEM is
    // turned on; what it played last is still queued in the server then.
    // Its device runs at 48 kHz and the output at 44.1 kHz, so that the
    // history and the loudness statistics start afresh with the capture's
    // first block and hold only what the capture analysed.
    constexpr double microphoneAmplitude = 0.7;

    struct Statistics
    {
        float truePeakDb, maxMomentary, maxShortTerm, integrated;
    };

    const auto switchOnWhileTheInputPlays = [&] (double inputAmplitude)
    {
        // A long buffer, which keeps the tone whole under load.
        EXPECT_TRUE (server.play (toneFile, {}, 1000));
        EXPECT_TRUE (server.sounds ("varnel_test"));

        const auto p = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
        p->setSystemAudio (false);
        p->prepareToPlay (48000.0, StandaloneDevice::blockSize);

        StandaloneDevice device (*p, "varnel_test", microphoneFrequency, inputAmplitude);
        EXPECT_TRUE (device.running());
        std::this_thread::sleep_for (500ms);
        p->setSystemAudio (true);
        std::this_thread::sleep_for (4s);

        // Every sample analysed since the switch, and the silence of the
        // history before it: the tone alone, never above its own peak.
        const int n = (int) (8.0 * serverRate);
        std::vector<float> l ((size_t) n), r ((size_t) n);
        EXPECT_TRUE (p->ring.copyLatest (l.data(), r.data(), n));
        EXPECT_EQ (p->analysisRate.load(), serverRate);

        std::optional<int> firstLoud;
        int lastLoud = 0;
        for (const auto* channel : {&l, &r})
            for (int i = 0; i < n; ++i)
                if (std::abs ((*channel)[(size_t) i]) > 1.01 * toneAmplitude)
                    firstLoud = std::min (firstLoud.value_or (i), i), lastLoud = std::max (lastLoud, i);

        EXPECT_FALSE (firstLoud.has_value()) << "the input analysed over " << 1000.0 * (lastLoud - firstLoud.value_or (0)) / serverRate << " ms";

        server.players.back()->kill();
        const auto& meter = p->loudness;
        return Statistics {juce::Decibels::gainToDecibels (meter.truePeakMax.load()), meter.maxMomentary.load(), meter.maxShortTerm.load(), meter.integrated.load()};
    };

    for (int run = 0; run < 3; ++run)
    {
        SCOPED_TRACE ("run " + juce::String (run));
        const auto muted = switchOnWhileTheInputPlays (0.0);
        const auto unmuted = switchOnWhileTheInputPlays (microphoneAmplitude);

        // The statistics read as with the input muted, within what the
        // tone's own abrupt start may change (the input read 17.8 dB above
        // in the true peak).
        EXPECT_NEAR (unmuted.truePeakDb, muted.truePeakDb, 1.5f);
        EXPECT_NEAR (unmuted.maxMomentary, muted.maxMomentary, 0.3f);
        EXPECT_NEAR (unmuted.maxShortTerm, muted.maxShortTerm, 0.3f);
        EXPECT_NEAR (unmuted.integrated, muted.integrated, 0.3f);
    }
}
