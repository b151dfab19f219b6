// System audio on Linux: the monitor of the default output of the desktop's
// sound server (PulseAudio, or PipeWire's PulseAudio-compatible server),
// recorded through libpulse on a thread of the capture's own.
//
// That thread owns the whole conversation with the server and never waits
// for it: it connects, finds the default output, records its monitor,
// follows the default output as it changes, and connects again after the
// server went away. While nothing arrives it feeds silence, as a quiet mix
// would sound, and publishes what is missing: the server, or an output.

#include "SystemAudioCaptureBackend.h"

#include <pulse/pulseaudio.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr auto retryInterval = std::chrono::milliseconds (1000);
constexpr auto silenceAfter = std::chrono::milliseconds (300);
constexpr auto silenceInterval = std::chrono::milliseconds (20);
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

        pa_stream_set_read_callback (stream, onReadable, this);

        if (pa_stream_connect_record (stream, monitor, &attributes, (pa_stream_flags_t) (PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE)) < 0)
        {
            closeStream();
            return;
        }

        recordedOutput = output;
        rate = (double) outputRate;
    }

    void closeStream()
    {
        if (stream != nullptr)
        {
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
            if (data != nullptr) // null data is a hole in the recording: nothing to analyse
                self.deliver (static_cast<const float*> (data), bytes / sizeof (float));

            pa_stream_drop (s);
        }
    }

    void deliver (const float* interleaved, size_t samples)
    {
        const int maxFrames = (int) scratchL.size();
        lastAudio = Clock::now();

        while (samples >= 2)
        {
            const int frames = deinterleaveStereo (interleaved, samples, scratchL.data(), scratchR.data(), maxFrames);
            callback (scratchL.data(), scratchR.data(), frames, rate);
            interleaved += 2 * (size_t) frames;
            samples -= 2 * (size_t) frames;
        }
    }

    bool quiet (Clock::time_point now) const { return now - lastAudio >= silenceAfter; }

    /** What the capture hears: the output's sound until it has been quiet
        as long as silence is fed after; then what is missing. A server
        that answers without an output to record has no output; one that
        does not answer, or that records but delivers nothing (hung), is as
        good as none. */
    Reception hearing (Clock::time_point now) const
    {
        if (!quiet (now))
            return Reception::receiving;

        const bool answers = context != nullptr && pa_context_get_state (context) == PA_CONTEXT_READY;
        return answers && stream == nullptr ? Reception::noOutput : Reception::noServer;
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
    Clock::time_point nextConnect, lastAudio;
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
