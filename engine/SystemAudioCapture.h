#pragma once

#include <functional>
#include <memory>

/**
    Captures what the computer plays, for analysis only. Blocks arrive as
    de-interleaved stereo floats on a real-time thread of the capture's own.
*/
class SystemAudioCapture
{
public:
    using Callback = std::function<void (const float* left, const float* right, int frames, double sampleRate)>;

    explicit SystemAudioCapture (Callback onAudio);
    ~SystemAudioCapture();

    /** True when this platform can capture system audio at all. */
    static bool isSupported();

    /** Starts capturing; does nothing when running. Failures are silent. */
    void start();

    /** Stops capturing; no callback runs after it returns. */
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
