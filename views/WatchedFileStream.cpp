#include "WatchedFileStream.h"

#include <algorithm>

bool WatchedFileStream::isExhausted()
{
    const bool exhausted = stream.isExhausted();
    hasRunOut = hasRunOut || exhausted;
    return exhausted;
}

int WatchedFileStream::read (void* destBuffer, int maxBytesToRead)
{
    const int bytesRead = stream.read (destBuffer, maxBytesToRead);
    hasRunOut = hasRunOut || bytesRead < (asksExactly ? maxBytesToRead : std::min (maxBytesToRead, 1));
    return bytesRead;
}
