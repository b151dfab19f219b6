/*
 * Picks the backend a capture gets, an installed factory's before the platform's, and splits
 * interleaved stereo into channels.
 */
#include "SystemAudioCaptureBackend.h"

#include <algorithm>

namespace
{
SystemAudioCaptureBackend::Factory& installedFactory()
{
    // Constructed on first use, whatever the order of static initialisation.
    static SystemAudioCaptureBackend::Factory factory;
    return factory;
}
} // namespace

std::unique_ptr<SystemAudioCaptureBackend> SystemAudioCaptureBackend::create()
{
    if (const auto& factory = installedFactory())
        return factory();

    return createPlatformBackend();
}

void SystemAudioCaptureBackend::setFactory (Factory factory)
{
    installedFactory() = std::move (factory);
}

int SystemAudioCaptureBackend::deinterleaveStereo (const float* interleaved, size_t samples, float* left, float* right, int maxFrames) noexcept
{
    // A negative maxFrames becomes 0 before the unsigned cast; 7 samples with room for 512 give 3
    // frames.
    const auto frames = (int) std::min (samples / 2, (size_t) std::max (maxFrames, 0));

    for (int i = 0; i < frames; ++i)
    {
        left[i] = interleaved[2 * i];
        right[i] = interleaved[2 * i + 1];
    }

    return frames;
}
