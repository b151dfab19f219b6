// Builds without system-audio capture (platforms other than Linux, or Linux
// configured without it) have no backend: capture is then never supported,
// and the applications offer none.

#include "SystemAudioCaptureBackend.h"

std::unique_ptr<SystemAudioCaptureBackend> SystemAudioCaptureBackend::createPlatformBackend()
{
    return nullptr;
}
