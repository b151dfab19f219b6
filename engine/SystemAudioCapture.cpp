#include "SystemAudioCapture.h"

// No capture backend is available on this platform yet.
struct SystemAudioCapture::Impl
{
    Callback onAudio;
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
    return false;
}

void SystemAudioCapture::start() {}

void SystemAudioCapture::stop() {}
