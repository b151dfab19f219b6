#pragma once

#include <juce_core/juce_core.h>

/**
    An input stream over a file from outside, opened only when it is a
    regular file or a link to one. A FIFO, a device or a socket is refused:
    opening or reading one can block for ever.

    The path is opened without waiting and then what was opened is checked,
    so a FIFO put in the file's place after an earlier look at it cannot
    block; the stream reads through that same descriptor.
*/
class RegularFile : public juce::InputStream
{
public:
    explicit RegularFile (const juce::File& file);
    ~RegularFile() override;

    /** True when the file opened and is a regular file; the stream reads nothing otherwise. */
    bool openedOk() const noexcept { return descriptor >= 0; }

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;

private:
    int descriptor = -1;
    juce::int64 position = 0;

    JUCE_DECLARE_NON_COPYABLE (RegularFile)
};
