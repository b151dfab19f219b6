/*
 * Replaces the system-audio backend factory with one whose backends report to this fake. A started
 * backend registers itself in the fake, and deliver() and hears() reach it through that pointer.
 * The fake must outlive its backends, since each holds a reference to it and uses it even while
 * being destroyed.
 */
#include "FakeCaptureBackend.h"

class FakeCaptureBackend::Backend final : public SystemAudioCaptureBackend
{
public:
    explicit Backend (FakeCaptureBackend& f) :
        fake (f) { hears (fake.heard); }

    ~Backend() override
    {
        stop();

        if (fake.onDestroy)
            fake.onDestroy();
    }

    bool start (BlockCallback onBlock, int maxFrames) override
    {
        fake.lastMaxFrames = maxFrames;
        // A refused start has already recorded its frame limit, but it is not counted and does not
        // become the started backend.
        if (!fake.startSucceeds)
            return false;

        ++fake.starts;
        callback = std::move (onBlock);
        fake.started = this;

        if (!fake.streamedBlock.empty())
        {
            quit = false;
            streamer = std::thread (&Backend::stream, this);
        }

        return true;
    }

    void stop() override
    {
        // A repeated stop, or one after a refused start, ends here and is not counted.
        if (fake.started != this)
            return;

        // The streaming thread calls the callback without a lock, so it must have ended before the
        // callback is cleared.
        quit = true;
        if (streamer.joinable())
            streamer.join();

        callback = nullptr;
        fake.started = nullptr;
        ++fake.stops;
    }

    void hears (Reception reception) { publish (reception); }

    BlockCallback callback;

private:
    void stream()
    {
        const auto& block = fake.streamedBlock;

        while (!quit.load())
        {
            callback (block.data(), block.data(), (int) block.size(), fake.rate);
            ++fake.blocksStreamed;
            std::this_thread::yield();
        }
    }

    FakeCaptureBackend& fake;
    std::atomic<bool> quit {false};
    std::thread streamer;
};

FakeCaptureBackend::FakeCaptureBackend()
{
    SystemAudioCaptureBackend::setFactory ([this]
                                           { return supported ? std::make_unique<Backend> (*this) : nullptr; });
}

FakeCaptureBackend::~FakeCaptureBackend()
{
    SystemAudioCaptureBackend::setFactory (nullptr);
}

void FakeCaptureBackend::hears (SystemAudioCapture::Reception reception)
{
    heard = reception;

    if (started != nullptr)
        started->hears (reception);
}

bool FakeCaptureBackend::deliver (const float* left, const float* right, int frames)
{
    if (started == nullptr)
        return false;

    started->callback (left, right, frames, rate);
    return true;
}
