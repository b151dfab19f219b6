#pragma once

#include "../engine/RegularFile.h"

#include <functional>
#include <utility>

/**
    A stream over an audio file from outside (a regular file only, see
    RegularFile) that remembers whether its reader has run out of file:
    asked for bytes and got none, or asked whether the stream is exhausted
    and heard yes. A reader that asks for exactly the bytes it needs (one of
    an uncompressed format) has already run out when it gets fewer than it
    asked for; a decoder reads ahead, so for it a short read is only the last
    of the file.

    An audio file's header may claim more audio than the file holds, and
    JUCE's readers hand out silence for whatever the stream cannot supply, so
    this is how a caller tells the file's own audio from that padding.

    The stream also asks shouldStop before each read. Once it answers true
    the stream ends there, so that a reader stops wherever it is, even one
    still decoding the whole file to learn its length while it opens.
*/
class WatchedFileStream : public juce::InputStream
{
public:
    WatchedFileStream (const juce::File& file, bool readerAsksExactly, std::function<bool()> shouldStopReading = {}) :
        stream (file), asksExactly (readerAsksExactly), shouldStop (std::move (shouldStopReading)) {}

    bool openedOk() const noexcept { return stream.openedOk(); }

    /** True once the reader has run out of file since the last forget(). */
    bool ranOut() const noexcept { return hasRunOut; }

    /** True when the reader asks for exactly the bytes it decodes, without reading ahead. */
    bool readerAsksExactly() const noexcept { return asksExactly; }

    /** True while a reader that reads ahead has read the file up to its end:
        it decodes the rest from what it holds. */
    bool decoderHoldsTheRest() { return !asksExactly && stream.isExhausted(); }

    /** Forgets that the reader ran out earlier, such as when it opened the file. */
    void forget() noexcept { hasRunOut = false; }

    juce::int64 getTotalLength() override { return stream.getTotalLength(); }
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override { return stream.getPosition(); }
    bool setPosition (juce::int64 position) override { return stream.setPosition (position); }

private:
    /** True from the first time shouldStop answers true on. */
    bool stopped();

    RegularFile stream;
    const bool asksExactly;
    const std::function<bool()> shouldStop;
    bool hasRunOut = false;
    bool hasStopped = false;

    JUCE_DECLARE_NON_COPYABLE (WatchedFileStream)
};
