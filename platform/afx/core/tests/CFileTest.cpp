/*
 * Exercises opening, reading, writing, positioning and moving of CFile on real files, and checks
 * the outcome both through the object and through the operating system. Failed opens are judged by
 * the Win32 number that Open writes through its last argument. The sharing tests rest on flock: an
 * open CFile must stop an exclusive lock taken elsewhere, and an exclusive lock held elsewhere
 * must make Open fail. The helpers supply a path in a temporary folder and a probe that tries for
 * that exclusive lock.
 */
#include "platform/afx/core/CFile.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumora::testing;

namespace {

std::string pathIn(const std::string& name)
{
    return (makeTempDir("files") / name).string();
}

// Another open of the same file, as the kernel's DeleteFile makes it: it can lock the
// file exclusively only when nobody holds it open.
bool someoneHoldsOpen(const std::string& path)
{
    // A new open is needed here because flock locks belong to the open and not to the process, so
    // this descriptor conflicts even with a CFile of the same process.
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    // LOCK_NB makes a conflict return at once instead of waiting. Only EWOULDBLOCK means that
    // another open holds a lock. If the lock is won instead, closing the descriptor gives it up
    // again.
    bool held = ::flock(descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(descriptor);
    return held;
}

TEST(CFile, openFailuresGiveWin32Numbers)
{
    std::filesystem::path folder = makeTempDir("failures");
    // A regular file serves twice: as a path component that is no folder, and as a file that could
    // be opened, so that only the contradictory flags can make the last row fail.
    writeFile(folder / "plain", "x");
    struct Row {
        const char* name;
        // Owns its text, because the paths are built from temporaries that are gone once the table
        // is initialised.
        std::string path;
        UINT flags;
        DWORD expected;
    } rows[] = {
        { "missingFile", (folder / "missing.tmp").string(), CFile::modeRead, ERROR_FILE_NOT_FOUND },
        { "missingFolder", (folder / "none/missing.tmp").string(), CFile::modeRead,
            ERROR_PATH_NOT_FOUND },
        { "createInMissingFolder", (folder / "none/new.tmp").string(),
            CFile::modeCreate | CFile::modeWrite, ERROR_PATH_NOT_FOUND },
        { "fileAsFolder", (folder / "plain/inner").string(), CFile::modeRead,
            ERROR_PATH_NOT_FOUND },
        { "folderForReading", folder.string(), CFile::modeRead, ERROR_ACCESS_DENIED },
        { "folderForWriting", folder.string(), CFile::modeWrite, ERROR_ACCESS_DENIED },
        { "emptyPath", "", CFile::modeRead, ERROR_PATH_NOT_FOUND },
        { "writeAndReadWrite", (folder / "plain").string(), CFile::modeWrite | CFile::modeReadWrite,
            ERROR_INVALID_PARAMETER },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CFile file;
        // Zero is ERROR_SUCCESS, so the expected number can only come from Open.
        DWORD error = 0;
        EXPECT_FALSE(file.Open(row.path.c_str(), row.flags, &error));
        EXPECT_EQ(error, row.expected);
        EXPECT_FALSE(file.IsOpen());
    }
}

TEST(CFile, unreadableFileIsAccessDenied)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    std::string path = pathIn("secret");
    // The text goes in before the mode is cleared, since mode 0 would refuse the owner too.
    writeFile(path, "x");
    ::chmod(path.c_str(), 0);
    CFile file;
    DWORD error = 0;
    EXPECT_FALSE(file.Open(path.c_str(), CFile::modeRead, &error));
    EXPECT_EQ(error, ERROR_ACCESS_DENIED);
}

TEST(CFile, openingAFifoNeitherHangsNorSucceeds)
{
    std::string path = pathIn("fifo");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // A blocking open of a FIFO waits for the other end, which nobody opens here, so it would hang
    // the test. Both directions must give the same error.
    for (UINT flags : { UINT(CFile::modeRead), UINT(CFile::modeWrite) }) {
        CFile file;
        DWORD error = 0;
        EXPECT_FALSE(file.Open(path.c_str(), flags, &error));
        EXPECT_EQ(error, ERROR_ACCESS_DENIED);
    }
}

TEST(CFile, createTruncatesUnlessToldNotTo)
{
    std::string path = pathIn("data.bin");
    writeFile(path, "0123456789");
    {
        // The inner block ends the CFile before the content is read back by other means.
        CFile file;
        ASSERT_TRUE(file.Open(path.c_str(),
            CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite | CFile::typeBinary));
        EXPECT_EQ(file.GetLength(), 10u);
        // Writing starts at position 0 and replaces two bytes, so the other eight of the ten stay.
        EXPECT_TRUE(file.Write("ab", 2));
    }
    EXPECT_EQ(readFile(path), "ab23456789");
    {
        CFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
        // Without modeNoTruncate the old ten bytes are gone as soon as the file is open, before
        // anything is written.
        EXPECT_EQ(file.GetLength(), 0u);
        EXPECT_TRUE(file.Write("new", 3));
        EXPECT_TRUE(file.Flush());
    }
    EXPECT_EQ(readFile(path), "new");
}

TEST(CFile, readWriteSeekAndLength)
{
    std::string path = pathIn("rw.bin");
    CFile file;
    // Starts as non-zero to show that a successful Open also writes the number.
    DWORD error = 1;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeReadWrite, &error));
    EXPECT_EQ(error, ERROR_SUCCESS);
    EXPECT_EQ(file.GetFilePath(), path.c_str());
    ASSERT_TRUE(file.Write("hello world", 11));
    EXPECT_EQ(file.GetPosition(), 11u);
    EXPECT_EQ(file.GetLength(), 11u);

    // The end is at 11, so an offset of -5 leads to 6, where "world" begins.
    EXPECT_EQ(file.Seek(-5, CFile::end), 6);
    char buffer[16] = {};
    // Only five bytes remain for a buffer of sixteen: the count tells of the short read, and the
    // next read, at the end, gives 0.
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 5u);
    EXPECT_EQ(std::string(buffer, 5), "world");
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);

    // A target before the start and an unknown origin are both refused with -1; the refused move
    // leaves the position at 11.
    EXPECT_EQ(file.Seek(-1, CFile::begin), -1);
    EXPECT_EQ(file.GetPosition(), 11u);
    EXPECT_EQ(file.Seek(2, 7), -1);

    EXPECT_TRUE(file.SetLength(5));
    EXPECT_EQ(file.GetLength(), 5u);
    // The position had stood at 11, beyond the new end of 5, so it is set before reading.
    file.SeekToBegin();
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 5u);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_EQ(file.SeekToEnd(), 5);

    file.Close();
    EXPECT_FALSE(file.IsOpen());
    // A closed file answers with 0 or FALSE, so calls after Close need no check of their own.
    EXPECT_EQ(file.Read(buffer, 1), 0u);
    EXPECT_FALSE(file.Write("x", 1));
    EXPECT_EQ(file.GetLength(), 0u);
}

TEST(CFile, writeToAFileOpenedForReadingFails)
{
    std::string path = pathIn("readonly.bin");
    writeFile(path, "abc");
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyWrite));
    EXPECT_FALSE(file.Write("x", 1));
    EXPECT_EQ(readFile(path), "abc");
}

TEST(CFile, anOpenFileIsHeldAgainstDeletion)
{
    std::string path = pathIn("held.tmp");
    writeFile(path, "x");
    // Without this first check the later positive answers would prove nothing.
    EXPECT_FALSE(someoneHoldsOpen(path));
    {
        CFile reader;
        ASSERT_TRUE(reader.Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone));
        EXPECT_TRUE(someoneHoldsOpen(path));

        // Several of our opens may hold the same file at once.
        CFile writer;
        // Succeeds while the reader is open, so shareExclusive must not turn the hold into an
        // exclusive lock.
        ASSERT_TRUE(writer.Open(path.c_str(), CFile::modeWrite | CFile::shareExclusive));
        // Each open has its own hold: closing the reader must not release the one of the writer.
        reader.Close();
        EXPECT_TRUE(someoneHoldsOpen(path));
    }
    EXPECT_FALSE(someoneHoldsOpen(path));

    CFile created;
    std::string newPath = pathIn("new.tmp");
    ASSERT_TRUE(created.Open(newPath.c_str(), CFile::modeCreate | CFile::modeWrite));
    EXPECT_TRUE(someoneHoldsOpen(newPath));
}

TEST(CFile, aFileBeingDeletedDoesNotOpen)
{
    std::string path = pathIn("deleting.tmp");
    writeFile(path, "x");
    int deleter = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // Stands in for a deletion in progress. Open has to report the conflict instead of waiting for
    // this lock to go.
    ASSERT_EQ(::flock(deleter, LOCK_EX | LOCK_NB), 0);
    CFile file;
    DWORD error = 0;
    EXPECT_FALSE(file.Open(path.c_str(), CFile::modeRead, &error));
    EXPECT_EQ(error, ERROR_SHARING_VIOLATION);
    ::close(deleter);
    // The object whose Open failed can be used again once the lock is released.
    EXPECT_TRUE(file.Open(path.c_str(), CFile::modeRead));
}

TEST(CFile, childProcessesDoNotInheritTheFile)
{
    std::string path = pathIn("private.tmp");
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    // An inherited descriptor would keep the flock alive in the child after the parent has closed
    // the file.
    EXPECT_TRUE(::fcntl(file.descriptor(), F_GETFD) & FD_CLOEXEC);
}

TEST(CFile, moveHandsTheOpenFileOver)
{
    std::string path = pathIn("moved.tmp");
    CFile first;
    ASSERT_TRUE(first.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    CFile second(std::move(first));
    // Were the source still open, two objects would own one descriptor and both would close it.
    EXPECT_FALSE(first.IsOpen());
    EXPECT_TRUE(second.Write("ok", 2));
    // Assigning an empty object has to close the file held so far; the probe below sees this by
    // the released lock.
    second = CFile();
    EXPECT_FALSE(someoneHoldsOpen(path));
    EXPECT_EQ(readFile(path), "ok");
}

} // namespace
