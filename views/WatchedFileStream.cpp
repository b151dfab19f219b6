#include "WatchedFileStream.h"

#include <algorithm>

bool WatchedFileStream::stopped()
{
    hasStopped = hasStopped || (shouldStop && shouldStop());
    return hasStopped;
}

bool WatchedFileStream::isExhausted()
{
    // A stopped stream says it is exhausted as well as giving no bytes:
    // a decoder that gets no bytes from a stream not yet exhausted asks again.
    const bool exhausted = hasStopped || stream.isExhausted();
    hasRunOut = hasRunOut || exhausted;
    return exhausted;
}

int WatchedFileStream::read (void* destBuffer, int maxBytesToRead)
{
    const int bytesRead = stopped() ? 0 : stream.read (destBuffer, maxBytesToRead);
    hasRunOut = hasRunOut || bytesRead < (asksExactly ? maxBytesToRead : std::min (maxBytesToRead, 1));
    return bytesRead;
}
