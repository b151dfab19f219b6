// System audio on Linux: the monitor of the default output of the desktop's
// sound server (PulseAudio, or PipeWire's PulseAudio-compatible server),
// recorded through libpulse on a thread of the capture's own.
//
// That thread owns the whole conversation with the server and never waits
// for it: it connects, finds the default output, records its monitor,
// follows the default output as it changes, and connects again after the
// server went away. While nothing arrives it feeds silence, as a quiet mix
// would sound, and publishes what is missing: the server, or an output.
//
// The program plays nothing while it captures, but what it played just
// before is still queued in the server when the capture starts, and would
// be recorded from the monitor as the computer's sound. So each recording,
// once it runs, asks how long the program's own outputs take to play what
// they hold, and hands on silence for what the monitor records until then.

#include "SystemAudioCaptureBackend.h"

#include <pulse/pulseaudio.h>

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr auto retryInterval = std::chrono::milliseconds (1000);
constexpr auto silenceAfter = std::chrono::milliseconds (300);
constexpr auto silenceInterval = std::chrono::milliseconds (20);
constexpr auto answerTimeout = std::chrono::milliseconds (300);
constexpr auto ownOutputMargin = std::chrono::milliseconds (100);
constexpr double rateBeforeAnyOutput = 48000.0;
constexpr pa_usec_t fragmentMicroseconds = 10000;
constexpr int capturePriority = 5;

/** Drops the caller's reference to a query whose answer comes by callback. */
void release (pa_operation* operation)
{
    if (operation != nullptr)
        pa_operation_unref (operation);
}

class PulseCaptureBackend final : public SystemAudioCaptureBackend
{
public:
    ~PulseCaptureBackend() override { stop(); }

    bool start (BlockCallback onBlock, int maxFrames) override
    {
        stop();

        if (maxFrames <= 0 || (loop = pa_mainloop_new()) == nullptr)
            return false;

        callback = std::move (onBlock);
        scratchL.assign ((size_t) maxFrames, 0.0f);
        scratchR.assign ((size_t) maxFrames, 0.0f);
        silence.assign ((size_t) maxFrames, 0.0f);
        quit.store (false);
        publish (Reception::receiving); // until the capture has been quiet for silenceAfter

        captureThread = std::thread (&PulseCaptureBackend::run, this);
        return true;
    }

    void stop() override
    {
        if (captureThread.joinable())
        {
            quit.store (true);
            pa_mainloop_wakeup (loop);
            captureThread.join();
        }

        if (loop != nullptr)
        {
            pa_mainloop_free (loop);
            loop = nullptr;
        }
    }

private:
    //==============================================================================
    // Everything below runs on the capture thread.

    void run()
    {
        sched_param param {};
        param.sched_priority = capturePriority;
        pthread_setschedparam (pthread_self(), SCHED_FIFO, &param); // best effort: may be refused

        rate = rateBeforeAnyOutput;
        lastAudio = Clock::now();
        nextConnect = lastAudio;

        while (!quit.load())
        {
            const auto now = Clock::now();

            if (context == nullptr && now >= nextConnect)
                connect();

            if (context != nullptr && !PA_CONTEXT_IS_GOOD (pa_context_get_state (context)))
            {
                disconnect();
                nextConnect = now + retryInterval;
            }
            else if (stream != nullptr && !PA_STREAM_IS_GOOD (pa_stream_get_state (stream)))
            {
                // The output went away under the recording: follow the new default.
                closeStream();
                lookUpDefaultOutput();
            }

            feedSilenceWhenQuiet (now);
            pingWhenQuiet (now);
            publish (hearing (now));

            auto wake = quiet (now) ? now + silenceInterval : lastAudio + silenceAfter;
            if (context == nullptr)
                wake = std::min (wake, nextConnect);

            const auto timeout = std::chrono::duration_cast<std::chrono::microseconds> (wake - now).count();

            if (pa_mainloop_prepare (loop, (int) std::max<int64_t> (timeout, 0)) < 0 || pa_mainloop_poll (loop) < 0 || pa_mainloop_dispatch (loop) < 0)
                break;
        }

        disconnect();
    }

    /** Starts connecting to the session's server without spawning one; the
        loop sees how it went. */
    void connect()
    {
        context = pa_context_new (pa_mainloop_get_api (loop), "Varnel Tap");
        if (context == nullptr)
        {
            nextConnect = Clock::now() + retryInterval;
            return;
        }

        pa_context_set_state_callback (context, onContextState, this);
        pa_context_connect (context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
    }

    void disconnect()
    {
        closeStream();
        pingSent.reset();

        if (context != nullptr)
        {
            pa_context_set_state_callback (context, nullptr, nullptr);
            pa_context_set_subscribe_callback (context, nullptr, nullptr);
            pa_context_disconnect (context); // cancels the queries still running
            pa_context_unref (context);
            context = nullptr;
        }
    }

    static void onContextState (pa_context* c, void* backend)
    {
        if (pa_context_get_state (c) != PA_CONTEXT_READY)
            return;

        pa_context_set_subscribe_callback (c, onServerEvent, backend);
        release (pa_context_subscribe (c, (pa_subscription_mask_t) (PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SINK), nullptr, nullptr));
        static_cast<PulseCaptureBackend*> (backend)->lookUpDefaultOutput();
    }

    /** Once a recording runs, asks how long this program's own outputs on
        the server take to play what they hold: asked then, the output's
        latency is the one it keeps while it is recorded. */
    static void onRecordingState (pa_stream* s, void* backend)
    {
        if (pa_stream_get_state (s) != PA_STREAM_READY)
            return;

        auto& self = *static_cast<PulseCaptureBackend*> (backend);

        if (auto* query = pa_context_get_sink_input_info_list (self.context, onOwnOutput, backend))
            pa_operation_unref (query);
        else
            self.holdUntil = Clock::now() + ownOutputMargin;
    }

    static void onOwnOutput (pa_context*, const pa_sink_input_info* info, int eol, void* backend)
    {
        auto& self = *static_cast<PulseCaptureBackend*> (backend);

        if (eol != 0)
        {
            // Everything the program played before now has been rendered
            // by the output, and so has reached its monitor, once the
            // longest of these queues (what waits in the stream, and how
            // far the output renders ahead) has played. The margin covers a
            // block the program was still playing as capture switched on,
            // and frames the monitor had at hand as the recording began.
            self.holdUntil = Clock::now() + std::chrono::microseconds (self.ownQueue) + ownOutputMargin;
            return;
        }

        // An output with nothing queued has nothing left to play; the
        // latency the server gives for it is then not its own.
        const char* process = pa_proplist_gets (info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
        if (process != nullptr && std::to_string (getpid()) == process && info->buffer_usec > 0)
            self.ownQueue = std::max (self.ownQueue, info->buffer_usec + info->sink_usec);
    }

    /** The default output may have changed: a server event, or an output
        that came or went. */
    static void onServerEvent (pa_context*, pa_subscription_event_type_t event, uint32_t, void* backend)
    {
        const auto facility = event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const auto type = event & PA_SUBSCRIPTION_EVENT_TYPE_MASK;

        if (facility == PA_SUBSCRIPTION_EVENT_SERVER || (facility == PA_SUBSCRIPTION_EVENT_SINK && type != PA_SUBSCRIPTION_EVENT_CHANGE))
            static_cast<PulseCaptureBackend*> (backend)->lookUpDefaultOutput();
    }

    void lookUpDefaultOutput()
    {
        release (pa_context_get_server_info (context, onServerInfo, this));
    }

    static void onServerInfo (pa_context* c, const pa_server_info* info, void* backend)
    {
        // Without any output there is nothing to record until one appears.
        if (info != nullptr && info->default_sink_name != nullptr && *info->default_sink_name != 0)
            release (pa_context_get_sink_info_by_name (c, info->default_sink_name, onOutputInfo, backend));
    }

    static void onOutputInfo (pa_context*, const pa_sink_info* info, int eol, void* backend)
    {
        if (eol == 0 && info != nullptr && info->monitor_source_name != nullptr)
            static_cast<PulseCaptureBackend*> (backend)->record (info->name, info->monitor_source_name, info->sample_spec.rate);
    }

    /** Records an output's monitor as float stereo at the output's own rate,
        so the server does not resample. The recording is pinned to that
        monitor: the server ends it rather than moving it to another source,
        which could be a microphone. */
    void record (const std::string& output, const char* monitor, uint32_t outputRate)
    {
        if (output == recordedOutput && stream != nullptr && PA_STREAM_IS_GOOD (pa_stream_get_state (stream)))
            return;

        closeStream();

        if (outputRate == 0)
            return;

        const pa_sample_spec format {PA_SAMPLE_FLOAT32NE, outputRate, 2};
        pa_channel_map map;
        pa_channel_map_init_stereo (&map);

        stream = pa_stream_new (context, "Varnel System Audio", &format, &map);
        if (stream == nullptr)
            return;

        pa_buffer_attr attributes;
        attributes.maxlength = (uint32_t) -1;
        attributes.tlength = (uint32_t) -1;
        attributes.prebuf = (uint32_t) -1;
        attributes.minreq = (uint32_t) -1;
        attributes.fragsize = (uint32_t) pa_usec_to_bytes (fragmentMicroseconds, &format);

        // Until the program's own outputs have been asked about, all that is recorded is held back.
        ownQueue = 0;
        holdUntil = Clock::time_point::max();
        pa_stream_set_state_callback (stream, onRecordingState, this);
        pa_stream_set_read_callback (stream, onReadable, this);

        if (pa_stream_connect_record (stream, monitor, &attributes, (pa_stream_flags_t) (PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE)) < 0)
        {
            closeStream();
            return;
        }

        recordedOutput = output;
        rate = (double) outputRate;
        streamStart = Clock::now();
        streamFrames = 0;
    }

    void closeStream()
    {
        if (stream != nullptr)
        {
            pa_stream_set_state_callback (stream, nullptr, nullptr);
            pa_stream_set_read_callback (stream, nullptr, nullptr);
            pa_stream_disconnect (stream);
            pa_stream_unref (stream);
            stream = nullptr;
        }

        recordedOutput.clear();
    }

    static void onReadable (pa_stream* s, size_t, void* backend)
    {
        auto& self = *static_cast<PulseCaptureBackend*> (backend);
        const void* data = nullptr;
        size_t bytes = 0;

        while (pa_stream_peek (s, &data, &bytes) == 0 && bytes > 0)
        {
            // Null data is a hole in the recording: nothing to analyse, but its time passes.
            self.deliver (static_cast<const float*> (data), bytes / sizeof (float));
            pa_stream_drop (s);
        }
    }

    void deliver (const float* interleaved, size_t samples)
    {
        const auto maxFrames = (int64_t) scratchL.size();
        auto frames = (int64_t) (samples / 2);
        lastAudio = Clock::now();

        // Frames are timed from the recording's connection; those rendered
        // before holdUntil may hold the program's own output and are handed
        // on as silence.
        const auto heldUntilFrame = holdUntil == Clock::time_point::max()
                                        ? INT64_MAX
                                        : (int64_t) std::ceil (std::chrono::duration<double> (holdUntil - streamStart).count() * rate);
        auto held = std::clamp<int64_t> (heldUntilFrame - streamFrames, 0, frames);
        streamFrames += frames;

        if (interleaved == nullptr)
            return;

        for (interleaved += 2 * held, frames -= held; held > 0; held -= maxFrames)
            callback (silence.data(), silence.data(), (int) std::min (held, maxFrames), rate);

        while (frames > 0)
        {
            const int done = deinterleaveStereo (interleaved, 2 * (size_t) frames, scratchL.data(), scratchR.data(), (int) maxFrames);
            callback (scratchL.data(), scratchR.data(), done, rate);
            interleaved += 2 * (size_t) done;
            frames -= done;
        }
    }

    bool quiet (Clock::time_point now) const { return now - lastAudio >= silenceAfter; }

    /** While nothing arrives, asks the server something now and then, to
        tell one that answers from one that is hung. */
    void pingWhenQuiet (Clock::time_point now)
    {
        if (!quiet (now) || context == nullptr || pa_context_get_state (context) != PA_CONTEXT_READY || pingSent.has_value() || now < nextPing)
            return;

        if (auto* ping = pa_context_get_server_info (context, onPingAnswer, this))
        {
            pingSent = now;
            pa_operation_unref (ping);
        }
    }

    static void onPingAnswer (pa_context*, const pa_server_info*, void* backend)
    {
        auto& self = *static_cast<PulseCaptureBackend*> (backend);
        self.pingSent.reset();
        self.nextPing = Clock::now() + silenceAfter;
    }

    /** What the capture hears: the output's sound until it has been quiet
        as long as silence is fed after; then what is missing. A server
        that does not answer, or has left a question unanswered too long
        (hung), is as good as none; one that answers without an output to
        record has no output. An output that is recorded but delivers
        nothing, as a suspended one does, plays silence. */
    Reception hearing (Clock::time_point now) const
    {
        if (!quiet (now))
            return Reception::receiving;

        const bool connected = context != nullptr && pa_context_get_state (context) == PA_CONTEXT_READY;
        const bool hung = pingSent.has_value() && now - *pingSent >= answerTimeout;

        if (!connected || hung)
            return Reception::noServer;

        return stream == nullptr ? Reception::noOutput : Reception::receiving;
    }

    /** Once nothing has arrived for a while (no server, no output, or one
        that is suspended), hands on silence in real time, counted from the
        moment the capture went quiet; a long gap, such as the computer's
        sleep, is not made up. */
    void feedSilenceWhenQuiet (Clock::time_point now)
    {
        if (!quiet (now))
        {
            silentFrames = 0;
            return;
        }

        const auto quietFor = std::chrono::duration<double> (now - (lastAudio + silenceAfter)).count();
        const auto due = (int64_t) (quietFor * rate);
        auto owed = std::min (due - silentFrames, (int64_t) (rate * 0.5));
        silentFrames = due;

        const auto maxFrames = (int64_t) silence.size();

        for (; owed > 0; owed -= maxFrames)
            callback (silence.data(), silence.data(), (int) std::min (owed, maxFrames), rate);
    }

    pa_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    std::string recordedOutput;
    Clock::time_point nextConnect, lastAudio, nextPing;
    std::optional<Clock::time_point> pingSent;
    pa_usec_t ownQueue = 0;
    Clock::time_point holdUntil = Clock::time_point::max();
    Clock::time_point streamStart;
    int64_t streamFrames = 0;
    int64_t silentFrames = 0;
    BlockCallback callback;
    double rate = rateBeforeAnyOutput;
    std::vector<float> scratchL, scratchR, silence;
    std::atomic<bool> quit {false};
    std::thread captureThread;
};
} // namespace

std::unique_ptr<SystemAudioCaptureBackend> SystemAudioCaptureBackend::createPlatformBackend()
{
    return std::make_unique<PulseCaptureBackend>();
}
