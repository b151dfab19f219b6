// A JACK client that measures the level of two ports of another client.
//
// Usage: VarnelLevelProbe <port 1> <port 2> [seconds]
// It connects its two inputs from the named ports, skips the first half
// second after both are connected, measures the RMS level of each over the
// given time (default 1 s) and prints one line per port: "<port> <dBFS>".
// It exits with 1 when the ports do not appear within ten seconds.

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace
{
struct Probe
{
    jack_port_t* in[2] {};
    std::atomic<bool> measuring {false};
    double sumSquares[2] {};
    std::atomic<long> frames {0};
};

int process (jack_nframes_t n, void* arg)
{
    auto& probe = *static_cast<Probe*> (arg);
    if (!probe.measuring.load())
        return 0;

    for (int c = 0; c < 2; ++c)
    {
        const auto* x = static_cast<const float*> (jack_port_get_buffer (probe.in[c], n));
        for (jack_nframes_t i = 0; i < n; ++i)
            probe.sumSquares[c] += (double) x[i] * x[i];
    }

    probe.frames += (long) n;
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "Usage: VarnelLevelProbe <port 1> <port 2> [seconds]\n");
        return 2;
    }

    const double seconds = argc > 3 ? std::atof (argv[3]) : 1.0;

    jack_status_t status {};
    jack_client_t* client = jack_client_open ("VarnelProbe", JackNoStartServer, &status);
    if (client == nullptr)
    {
        std::fprintf (stderr, "VarnelProbe: no JACK server (status 0x%x)\n", (unsigned) status);
        return 1;
    }

    Probe probe;
    probe.in[0] = jack_port_register (client, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    probe.in[1] = jack_port_register (client, "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);

    if (probe.in[0] == nullptr || probe.in[1] == nullptr || jack_set_process_callback (client, process, &probe) != 0 || jack_activate (client) != 0)
    {
        std::fprintf (stderr, "VarnelProbe: could not start\n");
        jack_client_close (client);
        return 1;
    }

    bool connected = false;
    for (int attempt = 0; attempt < 100 && !connected; ++attempt)
    {
        connected = jack_port_by_name (client, argv[1]) != nullptr && jack_port_by_name (client, argv[2]) != nullptr && jack_connect (client, argv[1], jack_port_name (probe.in[0])) == 0 && jack_connect (client, argv[2], jack_port_name (probe.in[1])) == 0;
        if (!connected)
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }

    if (!connected)
    {
        std::fprintf (stderr, "VarnelProbe: could not connect %s and %s\n", argv[1], argv[2]);
        jack_client_close (client);
        return 1;
    }

    std::this_thread::sleep_for (std::chrono::milliseconds (500));
    probe.measuring = true;
    std::this_thread::sleep_for (std::chrono::duration<double> (seconds));
    probe.measuring = false;
    std::this_thread::sleep_for (std::chrono::milliseconds (50));

    const double n = (double) std::max (1L, probe.frames.load());
    for (int c = 0; c < 2; ++c)
    {
        const double rms = std::sqrt (probe.sumSquares[c] / n);
        std::printf ("%s %.2f\n", argv[1 + c], rms > 0.0 ? 20.0 * std::log10 (rms) : -200.0);
    }

    jack_client_close (client);
    return 0;
}
