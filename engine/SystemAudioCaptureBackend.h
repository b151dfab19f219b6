#pragma once

#include "SystemAudioCapture.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>

/**
    The platform's side of system-audio capture: the one place that talks to
    the operating system's sound service.

    While started, a backend delivers what the computer plays as
    de-interleaved stereo float blocks on one real-time thread of its own;
    it finds its source by itself, follows it as it changes, and delivers
    silence while there is nothing to hear, so that blocks keep arriving in
    real time. The rate in Hz comes with each block and changes only when
    the capture moves to another source. It publishes what it hears, so that
    a silence for want of a server or an output can be told from a quiet mix.

    create() builds the platform's backend, or none where the build has no
    capture; tests put a double in its place with setFactory().
*/
class SystemAudioCaptureBackend
{
public:
    using BlockCallback = std::function<void (const float* left, const float* right, int frames, double sampleRate)>;
    using Factory = std::function<std::unique_ptr<SystemAudioCaptureBackend>()>;
    using Reception = SystemAudioCapture::Reception;

    virtual ~SystemAudioCaptureBackend() = default;

    /** Starts delivering blocks of at most maxFrames frames to onBlock,
        always from the same thread, and returns at once: whatever the
        platform's sound service needs is done on that thread. Returns false
        when capture could not start; then nothing is delivered and nothing
        is left running. Must not be called while started. */
    virtual bool start (BlockCallback onBlock, int maxFrames) = 0;

    /** Stops delivering; no call of the block callback runs once this
        returns, and it returns promptly whatever the sound service does.
        Safe in any state. */
    virtual void stop() = 0;

    /** What the backend last published that it hears; any thread. */
    Reception reception() const noexcept { return heard.load(); }

    /** The backend of this platform, or the one the installed factory builds;
        null where there is none, which means that capture is unsupported. */
    static std::unique_ptr<SystemAudioCaptureBackend> create();

    /** Replaces the factory that create() uses; an empty one restores the
        platform's. Not thread-safe: set it before any capture exists. */
    static void setFactory (Factory factory);

    /** Splits interleaved stereo samples into left and right, at most
        maxFrames frames; a trailing half frame is ignored. Returns the
        frames written. */
    static int deinterleaveStereo (const float* interleaved, size_t samples, float* left, float* right, int maxFrames) noexcept;

protected:
    /** The platform's backend, or null; the one backend source unit that
        the build compiles defines it. */
    static std::unique_ptr<SystemAudioCaptureBackend> createPlatformBackend();

    /** Makes what the backend hears known, from whichever thread finds out;
        lock-free. */
    void publish (Reception reception) noexcept { heard.store (reception); }

private:
    std::atomic<Reception> heard {Reception::receiving};
};
