#pragma once

#include "engine/SystemAudioCaptureBackend.h"

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

/**
    A stand-in for the platform's system-audio capture, installed as the
    backend factory for its lifetime.

    The test decides whether the build has capture, at which rate it runs
    and what it hears (a sound server, or none, or one without an output),
    and feeds blocks itself with deliver(), or lets a thread of the fake's
    own deliver one block over and over while started (set streamedBlock).
*/
class FakeCaptureBackend
{
public:
    FakeCaptureBackend();
    ~FakeCaptureBackend();

    FakeCaptureBackend (const FakeCaptureBackend&) = delete;
    FakeCaptureBackend& operator= (const FakeCaptureBackend&) = delete;

    /** Hands a block to the started backend's callback on the calling
        thread; false when none is started. */
    bool deliver (const float* left, const float* right, int frames);

    /** Makes the started backend publish what it hears; one made later
        hears what was last set (at first, receiving). */
    void hears (SystemAudioCapture::Reception reception);

    /** False: the factory makes no backend, as in a build without capture. */
    bool supported = true;
    bool startSucceeds = true;
    double rate = 48000.0;

    /** When not empty, start() begins a thread that delivers this block,
        the same samples on both channels, until stop(). */
    std::vector<float> streamedBlock;

    /** Runs whenever a backend is destroyed (message thread). */
    std::function<void()> onDestroy;

    int starts = 0;
    int stops = 0; ///< stops of a started backend
    int lastMaxFrames = 0;
    std::atomic<int> blocksStreamed {0};

private:
    class Backend;
    Backend* started = nullptr;
    SystemAudioCapture::Reception heard = SystemAudioCapture::Reception::receiving;
};
