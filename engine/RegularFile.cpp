/*
 * Reads a file through one POSIX descriptor, kept only after the constructor has checked what it
 * opened. A refused file leaves the descriptor at -1, which reading, seeking and the length test
 * for, so such a stream is empty and already exhausted.
 */
#include "RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

RegularFile::RegularFile (const juce::File& file)
{
    // O_NONBLOCK: opening a FIFO with no writer would otherwise wait for one.
    const int opened = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (opened < 0)
        return;

    struct stat info;
    const int flags = ::fcntl (opened, F_GETFL);

    // The flag was needed only for opening and is cleared again for ordinary reads. If any step
    // fails, the descriptor is closed here, as the destructor would not know of it.
    if (::fstat (opened, &info) == 0 && S_ISREG (info.st_mode) && flags >= 0 && ::fcntl (opened, F_SETFL, flags & ~O_NONBLOCK) == 0)
        descriptor = opened;
    else
        ::close (opened);
}

RegularFile::~RegularFile()
{
    if (openedOk())
        ::close (descriptor);
}

juce::int64 RegularFile::getTotalLength()
{
    struct stat info;
    return openedOk() && ::fstat (descriptor, &info) == 0 ? (juce::int64) info.st_size : 0;
}

bool RegularFile::isExhausted()
{
    return position >= getTotalLength();
}

int RegularFile::read (void* destBuffer, int maxBytesToRead)
{
    if (!openedOk() || maxBytesToRead <= 0)
        return 0;

    // A read interrupted by a signal is repeated; other errors return 0, like the end of the file.
    ssize_t bytesRead;
    do
        bytesRead = ::read (descriptor, destBuffer, (size_t) maxBytesToRead);
    while (bytesRead < 0 && errno == EINTR);

    if (bytesRead <= 0)
        return 0;

    position += bytesRead;
    return (int) bytesRead;
}

bool RegularFile::setPosition (juce::int64 newPosition)
{
    if (!openedOk() || newPosition < 0 || ::lseek (descriptor, (off_t) newPosition, SEEK_SET) != (off_t) newPosition)
        return false;

    position = newPosition;
    return true;
}
