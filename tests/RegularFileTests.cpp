/*
 * Checks that RegularFile streams the bytes of a regular file, directly or through a symbolic
 * link, and yields nothing for other kinds of path. Each test builds its paths in a TemporaryHome
 * folder. The refusal test opens every path on a second thread with a time limit, so an open that
 * blocks becomes a reported failure and not a hung run.
 */
#include "engine/RegularFile.h"

#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Reads from the current position, not from the start, so the caller's last seek decides what
// comes back: after setPosition (8) on ten digits it returns "89".
juce::String readAll (juce::InputStream& in)
{
    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock (bytes);
    return bytes.toString();
}

TEST (RegularFile, ReadsARegularFileOrALinkToOneThrough)
{
    TemporaryHome temp;
    const auto file = temp.folder.getChildFile ("digits.txt");
    ASSERT_TRUE (file.replaceWithText ("0123456789"));
    const auto link = temp.folder.getChildFile ("link.txt");
    ASSERT_TRUE (file.createSymbolicLink (link, false));

    for (const auto& path : {file, link})
    {
        RegularFile in (path);
        ASSERT_TRUE (in.openedOk()) << path.getFileName();
        EXPECT_EQ (in.getTotalLength(), 10);

        char head[4];
        EXPECT_EQ (in.read (head, 4), 4);
        EXPECT_EQ (juce::String (head, 4), "0123");
        EXPECT_EQ (in.getPosition(), 4);
        EXPECT_FALSE (in.isExhausted());

        ASSERT_TRUE (in.setPosition (8));
        EXPECT_EQ (readAll (in), "89");
        EXPECT_TRUE (in.isExhausted());

        ASSERT_TRUE (in.setPosition (0));
        EXPECT_EQ (readAll (in), "0123456789");
    }
}

TEST (RegularFile, RefusesAnythingElseWithoutWaiting)
{
    TemporaryHome temp;
    const auto path = [&temp] (const char* name)
    { return temp.folder.getChildFile (name); };

    // Opening a FIFO for reading normally blocks until a writer appears, and none does here.
    ASSERT_EQ (mkfifo (path ("pipe").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (path ("pipe").createSymbolicLink (path ("link-to-pipe"), false));
    // /dev/zero opens at once and never runs out of bytes, so neither a blocked open nor an empty
    // read would account for its refusal.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (path ("link-to-device"), false));
    ASSERT_TRUE (path ("folder").createDirectory());

    // A regular file that a FIFO takes the place of after it was seen:
    // whatever looked at the path before, the open must not wait for a writer.
    ASSERT_TRUE (path ("swapped").replaceWithText ("<PARAMS/>"));
    ASSERT_TRUE (RegularFile (path ("swapped")).openedOk());
    ASSERT_TRUE (path ("swapped").deleteFile());
    ASSERT_EQ (mkfifo (path ("swapped").getFullPathName().toRawUTF8(), 0600), 0);

    for (const auto* name : {"pipe", "link-to-pipe", "link-to-device", "folder", "swapped", "missing"})
    {
        const auto file = path (name);
        // The lambda copies the file, and its result is true if the stream shows any sign of
        // acceptance: an open state, a byte read or a nonzero length.
        auto opening = std::async (std::launch::async, [file]
                                   {
                                       RegularFile in (file);
                                       char byte;
                                       return in.openedOk() || in.read (&byte, 1) != 0 || in.getTotalLength() != 0; });

        if (opening.wait_for (std::chrono::seconds (10)) != std::future_status::ready)
        {
            ADD_FAILURE() << name << " blocked the open";
            // Lets the waiting open go on, so that the test can end.
            ::close (::open (file.getFullPathName().toRawUTF8(), O_WRONLY));
        }

        // get() waits for the worker to finish, so a FIFO open still blocked must have been
        // released before this point.
        EXPECT_FALSE (opening.get()) << name;
    }
}
} // namespace
