#pragma once

#include <functional>
#include <memory>

/**
    Captures what the computer plays, for analysis only.

    Blocks arrive as de-interleaved stereo floats of at most maxBlockFrames
    frames on a real-time thread of the capture's own, in real time: silent
    ones while there is nothing to capture (no sound server yet, or one that
    went away). The rate changes only when the capture follows the computer
    to another output. The platform's side is a SystemAudioCaptureBackend.
    While the blocks are silent for want of sound, reception() says what is
    missing.
*/
class SystemAudioCapture
{
public:
    using Callback = std::function<void (const float* left, const float* right, int frames, double sampleRate)>;

    /** What a capture hears. */
    enum class Reception
    {
        receiving, ///< what the computer plays arrives, silence from a suspended output included (or the capture started moments ago)
        noServer,  ///< no sound server answers: none runs yet, or it stopped answering
        noOutput   ///< the server answers but has no output whose sound could be recorded
    };

    /** The longest block the callback receives. */
    static constexpr int maxBlockFrames = 4096;

    /** Stores the callback; starts nothing. */
    explicit SystemAudioCapture (Callback onAudio);

    /** Stops the capture first. */
    ~SystemAudioCapture();

    /** True when this build can capture system audio; asks no sound server. */
    static bool isSupported();

    /** Starts capturing without waiting for the sound server; does nothing
        when running. Returns whether the capture runs: after a failure it
        stays stopped and delivers nothing. */
    bool start();

    /** Stops capturing promptly; no callback runs after it returns. Safe in any state. */
    void stop();

    /** What the capture hears, as its thread last published it; any thread,
        without waiting. noServer in a build without capture. */
    Reception reception() const noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
