/*
 * Passes blocks from a platform backend to the stored callback and tracks whether the capture
 * runs. Without a backend, start returns false and reception reports noServer.
 */
#include "SystemAudioCapture.h"

#include "SystemAudioCaptureBackend.h"

struct SystemAudioCapture::Impl
{
    Callback onAudio;
    std::unique_ptr<SystemAudioCaptureBackend> backend = SystemAudioCaptureBackend::create();
    bool running = false;
};

SystemAudioCapture::SystemAudioCapture (Callback onAudio) :
    impl (std::make_unique<Impl>())
{
    impl->onAudio = std::move (onAudio);
}

SystemAudioCapture::~SystemAudioCapture()
{
    stop();
}

bool SystemAudioCapture::isSupported()
{
    return SystemAudioCaptureBackend::create() != nullptr;
}

bool SystemAudioCapture::start()
{
    // A second call returns true without restarting the backend; a missing backend or empty
    // callback gives false.
    if (impl->running || impl->backend == nullptr || !impl->onAudio)
        return impl->running;

    // Holds a reference into Impl, so the destructor must stop the backend before Impl is freed.
    auto blockReceived = [&onAudio = impl->onAudio] (const float* left, const float* right, int frames, double rate)
    {
        if (frames > 0)
            onAudio (left, right, frames, rate);
    };

    impl->running = impl->backend->start (blockReceived, maxBlockFrames);
    return impl->running;
}

SystemAudioCapture::Reception SystemAudioCapture::reception() const noexcept
{
    return impl->backend != nullptr ? impl->backend->reception() : Reception::noServer;
}

void SystemAudioCapture::stop()
{
    if (impl->backend != nullptr)
        impl->backend->stop();

    impl->running = false;
}
