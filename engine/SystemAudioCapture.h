#pragma once

#include <functional>
#include <memory>

/**
    Captures what the computer plays, for analysis only.

    Blocks arrive as de-interleaved stereo floats of at most maxBlockFrames
    frames on a real-time thread of the capture's own, all at the rate that
    was fixed when the capture started. The platform's side is a
    SystemAudioCaptureBackend.
*/
class SystemAudioCapture
{
public:
    using Callback = std::function<void (const float* left, const float* right, int frames, double sampleRate)>;

    /** The longest block the callback receives. */
    static constexpr int maxBlockFrames = 4096;

    /** Stores the callback; starts nothing. */
    explicit SystemAudioCapture (Callback onAudio);

    /** Stops the capture first. */
    ~SystemAudioCapture();

    /** True when system audio can be captured on this computer now. */
    static bool isSupported();

    /** Starts capturing; does nothing when running. Returns whether the
        capture runs: after a failure it stays stopped and delivers nothing. */
    bool start();

    /** Stops capturing; no callback runs after it returns. Safe in any state. */
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
