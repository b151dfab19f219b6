// System audio on Linux: the monitor of the default output of the desktop's
// sound server (PulseAudio, or PipeWire's PulseAudio-compatible server),
// recorded through libpulse on a thread of the capture's own.

#include "SystemAudioCaptureBackend.h"

#include <pulse/pulseaudio.h>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr auto availabilityTimeout = std::chrono::milliseconds (1000);
constexpr auto startTimeout = std::chrono::milliseconds (2000);
constexpr pa_usec_t fragmentMicroseconds = 10000;
constexpr int capturePriority = 5;

/** A main loop of our own with one client connection to the sound server.
    Until a capture thread takes it over, only the creating thread uses it. */
class PulseConnection
{
public:
    PulseConnection() :
        loop (pa_mainloop_new())
    {
        if (loop != nullptr)
            context = pa_context_new (pa_mainloop_get_api (loop), "Varnel Tap");
    }

    ~PulseConnection()
    {
        if (context != nullptr)
        {
            pa_context_disconnect (context);
            pa_context_unref (context);
        }

        if (loop != nullptr)
            pa_mainloop_free (loop);
    }

    PulseConnection (const PulseConnection&) = delete;
    PulseConnection& operator= (const PulseConnection&) = delete;

    /** Connects to the session's server without spawning one; false when
        none is ready before the deadline. */
    bool connect (Clock::time_point deadline)
    {
        if (context == nullptr || pa_context_connect (context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return false;

        iterateUntil ([this]
                      {
                          const auto state = pa_context_get_state (context);
                          return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD (state); },
                      deadline);

        return pa_context_get_state (context) == PA_CONTEXT_READY;
    }

    /** Runs the loop until done() holds; false at the deadline or on an error. */
    template <typename Done>
    bool iterateUntil (Done done, Clock::time_point deadline)
    {
        while (!done())
        {
            const auto remaining = std::chrono::duration_cast<std::chrono::microseconds> (deadline - Clock::now()).count();

            if (remaining <= 0 || pa_mainloop_prepare (loop, (int) remaining) < 0 || pa_mainloop_poll (loop) < 0 || pa_mainloop_dispatch (loop) < 0)
                return false;
        }

        return true;
    }

    /** Waits for a query to finish; a query that runs past the deadline is
        cancelled, so its callback never runs afterwards. */
    bool complete (pa_operation* operation, Clock::time_point deadline)
    {
        if (operation == nullptr)
            return false;

        iterateUntil ([operation]
                      { return pa_operation_get_state (operation) != PA_OPERATION_RUNNING; },
                      deadline);

        const bool done = pa_operation_get_state (operation) == PA_OPERATION_DONE;
        if (!done)
            pa_operation_cancel (operation);

        pa_operation_unref (operation);
        return done;
    }

    pa_mainloop* loop = nullptr;
    pa_context* context = nullptr;
};

/** The source that mirrors the default output, and its rate. */
struct Monitor
{
    std::string source;
    uint32_t rate = 0;

    static void onSinkInfo (pa_context*, const pa_sink_info* info, int eol, void* monitor)
    {
        if (eol == 0 && info != nullptr && info->monitor_source_name != nullptr)
        {
            auto& m = *static_cast<Monitor*> (monitor);
            m.source = info->monitor_source_name;
            m.rate = info->sample_spec.rate;
        }
    }
};

class PulseCaptureBackend final : public SystemAudioCaptureBackend
{
public:
    ~PulseCaptureBackend() override { stop(); }

    bool isAvailable() override
    {
        PulseConnection probe;
        return probe.connect (Clock::now() + availabilityTimeout);
    }

    bool start (BlockCallback onBlock, int maxFrames) override
    {
        stop();

        if (maxFrames <= 0 || !open (Clock::now() + startTimeout))
        {
            close();
            return false;
        }

        callback = std::move (onBlock);
        scratchL.assign ((size_t) maxFrames, 0.0f);
        scratchR.assign ((size_t) maxFrames, 0.0f);
        quit.store (false);

        // Set only now, so that every block reaches the callback on the capture thread.
        pa_stream_set_read_callback (stream, onReadable, this);
        captureThread = std::thread (&PulseCaptureBackend::run, this);
        return true;
    }

    void stop() override
    {
        if (captureThread.joinable())
        {
            quit.store (true);
            pa_mainloop_wakeup (connection->loop);
            captureThread.join();
        }

        close();
    }

private:
    /** Connects and opens a float stereo recording of the default output's
        monitor at the monitor's own rate, so the server does not resample. */
    bool open (Clock::time_point deadline)
    {
        connection = std::make_unique<PulseConnection>();
        if (!connection->connect (deadline))
            return false;

        Monitor monitor;
        if (!connection->complete (pa_context_get_sink_info_by_name (connection->context, "@DEFAULT_SINK@", Monitor::onSinkInfo, &monitor), deadline) || monitor.source.empty() || monitor.rate == 0)
            return false;

        const pa_sample_spec format {PA_SAMPLE_FLOAT32NE, monitor.rate, 2};
        pa_channel_map map;
        pa_channel_map_init_stereo (&map);

        stream = pa_stream_new (connection->context, "Varnel System Audio", &format, &map);
        if (stream == nullptr)
            return false;

        pa_buffer_attr attributes;
        attributes.maxlength = (uint32_t) -1;
        attributes.tlength = (uint32_t) -1;
        attributes.prebuf = (uint32_t) -1;
        attributes.minreq = (uint32_t) -1;
        attributes.fragsize = (uint32_t) pa_usec_to_bytes (fragmentMicroseconds, &format);

        if (pa_stream_connect_record (stream, monitor.source.c_str(), &attributes, PA_STREAM_ADJUST_LATENCY) < 0)
            return false;

        connection->iterateUntil ([this]
                                  {
                                      const auto state = pa_stream_get_state (stream);
                                      return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD (state); },
                                  deadline);

        rate = (double) monitor.rate;
        return pa_stream_get_state (stream) == PA_STREAM_READY;
    }

    void close()
    {
        if (stream != nullptr)
        {
            pa_stream_set_read_callback (stream, nullptr, nullptr);
            pa_stream_disconnect (stream);
            pa_stream_unref (stream);
            stream = nullptr;
        }

        connection.reset();
    }

    void run()
    {
        sched_param param {};
        param.sched_priority = capturePriority;
        pthread_setschedparam (pthread_self(), SCHED_FIFO, &param); // best effort: may be refused

        // A failed connection leaves the loop waiting for the wake-up of stop().
        while (!quit.load())
            if (pa_mainloop_iterate (connection->loop, 1, nullptr) < 0)
                break;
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

        while (samples >= 2)
        {
            const int frames = deinterleaveStereo (interleaved, samples, scratchL.data(), scratchR.data(), maxFrames);
            callback (scratchL.data(), scratchR.data(), frames, rate);
            interleaved += 2 * (size_t) frames;
            samples -= 2 * (size_t) frames;
        }
    }

    std::unique_ptr<PulseConnection> connection;
    pa_stream* stream = nullptr;
    BlockCallback callback;
    double rate = 0.0;
    std::vector<float> scratchL, scratchR;
    std::atomic<bool> quit {false};
    std::thread captureThread;
};
} // namespace

std::unique_ptr<SystemAudioCaptureBackend> SystemAudioCaptureBackend::createPlatformBackend()
{
    return std::make_unique<PulseCaptureBackend>();
}
