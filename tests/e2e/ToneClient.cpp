// A JACK client that plays a steady sine into the Suite's inputs.
//
// Usage: VarnelToneClient [frequency Hz] [level dBFS] [client name to feed]
// It registers two outputs, keeps connecting them to the inputs of the
// named client ("Varnel") until they exist, and plays until it is sent
// SIGTERM or SIGINT.

#include <jack/jack.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace
{
std::atomic<bool> quit {false};

struct Tone
{
    jack_port_t* out[2] {};
    double phase = 0.0, increment = 0.0, amplitude = 0.0;
};

int process (jack_nframes_t frames, void* arg)
{
    auto& tone = *static_cast<Tone*> (arg);
    auto* left = static_cast<float*> (jack_port_get_buffer (tone.out[0], frames));
    auto* right = static_cast<float*> (jack_port_get_buffer (tone.out[1], frames));

    for (jack_nframes_t i = 0; i < frames; ++i)
    {
        left[i] = right[i] = (float) (tone.amplitude * std::sin (tone.phase));
        tone.phase = std::fmod (tone.phase + tone.increment, 2.0 * M_PI);
    }

    return 0;
}

/** Connects out to the target port; true once the connection exists. */
bool connect (jack_client_t* client, jack_port_t* out, const std::string& target)
{
    if (jack_port_by_name (client, target.c_str()) == nullptr)
        return false;

    const int result = jack_connect (client, jack_port_name (out), target.c_str());
    return result == 0 || result == EEXIST;
}
} // namespace

int main (int argc, char** argv)
{
    const double frequency = argc > 1 ? std::atof (argv[1]) : 1000.0;
    const double levelDb = argc > 2 ? std::atof (argv[2]) : -12.0;
    const std::string target = argc > 3 ? argv[3] : "Varnel";

    std::signal (SIGTERM, [] (int)
                 { quit = true; });
    std::signal (SIGINT, [] (int)
                 { quit = true; });

    jack_status_t status {};
    jack_client_t* client = jack_client_open ("VarnelTone", JackNoStartServer, &status);
    if (client == nullptr)
    {
        std::fprintf (stderr, "VarnelTone: no JACK server (status 0x%x)\n", (unsigned) status);
        return 1;
    }

    Tone tone;
    tone.increment = 2.0 * M_PI * frequency / (double) jack_get_sample_rate (client);
    tone.amplitude = std::pow (10.0, levelDb / 20.0);
    tone.out[0] = jack_port_register (client, "out_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    tone.out[1] = jack_port_register (client, "out_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);

    if (tone.out[0] == nullptr || tone.out[1] == nullptr || jack_set_process_callback (client, process, &tone) != 0 || jack_activate (client) != 0)
    {
        std::fprintf (stderr, "VarnelTone: could not start\n");
        jack_client_close (client);
        return 1;
    }

    bool connected = false;
    while (!quit)
    {
        if (!connected)
        {
            connected = connect (client, tone.out[0], target + ":in_1") && connect (client, tone.out[1], target + ":in_2");
            if (connected)
                std::printf ("VarnelTone: %.1f Hz at %.1f dBFS into %s\n", frequency, levelDb, target.c_str());
            std::fflush (stdout);
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }

    jack_client_close (client);
    return 0;
}
