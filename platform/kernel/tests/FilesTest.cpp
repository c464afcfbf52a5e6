/*
 * Checks deleting, linking, moving, copying, folders and attributes against a real temporary
 * folder. Each test prepares files with the standard library or POSIX calls, runs the Win32-style
 * call and then looks at the disk again by those other means, so the result isn't judged by the
 * code under test alone. Refusals are checked twice over: by the error number, read straight after
 * the call, and by the files left as they were. HeldOpen stands for a file in use, and its
 * lifetime decides when a delete, move or copy must be refused.
 */
#include "platform/kernel/Files.h"
#include "platform/kernel/LastError.h"
#include "platform/kernel/UserPaths.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using lumora::testing::makeTempDir;
using lumora::testing::readFile;
using lumora::testing::writeFile;
namespace fs = std::filesystem;

namespace {

// A file that one of our opens holds, as CFile does.
class HeldOpen {
public:
    explicit HeldOpen(const fs::path& path)
        : m_fd(open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        // The lock is tried only on a descriptor that did open. If either step fails m_held stays
        // false, and a test that asserts held() stops there instead of blaming the call under
        // test.
        m_held = m_fd >= 0 && lumora::kernel::holdOpenFileLock(m_fd);
    }
    // Closing the descriptor ends the hold, so the scope of the object is the time the file counts
    // as in use.
    ~HeldOpen()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    bool held() const { return m_held; }

private:
    int m_fd;
    bool m_held = false;
};

// Clears the write bits of owner, group and others, which the file calls report as
// FILE_ATTRIBUTE_READONLY.
void makeReadOnly(const fs::path& path)
{
    chmod(path.c_str(), 0444);
}

// A set makes the comparison independent of directory order, and comparing the full content also
// shows stray files that a failed or finished call left behind.
std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

class KernelFiles : public ::testing::Test {
protected:
    fs::path dir = makeTempDir("files");
    // Returns a temporary string; the c_str() taken from it in a call's arguments stays valid
    // until that full expression ends.
    std::string at(const std::string& name) const { return (dir / name).string(); }
};

TEST_F(KernelFiles, deleteRefusalsLeaveTheFile)
{
    writeFile(dir / "readonly.tmp", "r");
    makeReadOnly(dir / "readonly.tmp");
    writeFile(dir / "open.tmp", "o");
    // Lives to the end of the test, so the file is still held when the loop reaches its row.
    HeldOpen holder(dir / "open.tmp");
    ASSERT_TRUE(holder.held());
    fs::create_directory(dir / "folder");
    struct Row {
        const char* name;
        std::string path;
        DWORD expected;
    };
    // The error tells which part of the path is at fault: a missing last name gives
    // ERROR_FILE_NOT_FOUND, a missing folder above it ERROR_PATH_NOT_FOUND. A held file has its
    // own number, distinct from the one for folders and read-only files.
    for (const Row& row : { Row { "missingFile", at("missing.tmp"), ERROR_FILE_NOT_FOUND },
             Row { "missingFolder", at("nofolder/x.tmp"), ERROR_PATH_NOT_FOUND },
             Row { "folder", at("folder"), ERROR_ACCESS_DENIED },
             Row { "readOnly", at("readonly.tmp"), ERROR_ACCESS_DENIED },
             Row { "heldOpen", at("open.tmp"), ERROR_SHARING_VIOLATION } }) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(DeleteFile(row.path.c_str()));
        EXPECT_EQ(GetLastError(), row.expected);
    }
    EXPECT_TRUE(fs::exists(dir / "readonly.tmp"));
    EXPECT_TRUE(fs::exists(dir / "open.tmp"));
}

TEST_F(KernelFiles, deleteRemovesAFileNobodyHolds)
{
    writeFile(dir / "done.tmp", "x");
    {
        // The inner scope drops the hold before the delete; the file was held once, and that must
        // leave no trace.
        HeldOpen holder(dir / "done.tmp");
    }
    EXPECT_TRUE(DeleteFile(at("done.tmp").c_str()));
    EXPECT_FALSE(fs::exists(dir / "done.tmp"));
    // A link goes, its target stays.
    writeFile(dir / "target", "t");
    fs::create_symlink(dir / "target", dir / "link");
    EXPECT_TRUE(DeleteFile(at("link").c_str()));
    EXPECT_TRUE(fs::exists(dir / "target"));
}

TEST_F(KernelFiles, hardLinkIsASecondNameOfTheSameFile)
{
    writeFile(dir / "Images.mdb", "records");
    ASSERT_TRUE(CreateHardLink(at("Images.md1").c_str(), at("Images.mdb").c_str(), nullptr))
        << GetLastError();
    // True when both paths lead to one file on one device, which a copy with equal bytes would not
    // satisfy.
    EXPECT_TRUE(fs::equivalent(dir / "Images.mdb", dir / "Images.md1"));
    // Needs writeFile to rewrite the file in place. A new file put under the old name would leave
    // the second name with the old bytes.
    writeFile(dir / "Images.mdb", "changed records");
    EXPECT_EQ(readFile(dir / "Images.md1"), "changed records");

    EXPECT_TRUE(DeleteFile(at("Images.mdb").c_str()));
    // Deleting removes one name; the content stays as long as another name refers to it.
    EXPECT_EQ(readFile(dir / "Images.md1"), "changed records");
    EXPECT_EQ(namesIn(dir), (std::set<std::string> { "Images.md1" }));
}

TEST_F(KernelFiles, hardLinkRefusalsChangeNothing)
{
    writeFile(dir / "file", "f");
    writeFile(dir / "taken", "t");
    fs::create_directory(dir / "folder");
    struct Row {
        const char* name;
        const char* newName;
        const char* existing;
        DWORD expected;
    };
    // A taken new name is refused whether it belongs to a file or a folder. The last row differs
    // in that the new name is free but the existing object is a folder, which can't be given a
    // second name.
    for (const Row& row : { Row { "newNameTaken", "taken", "file", ERROR_ALREADY_EXISTS },
             Row { "newNameIsAFolder", "folder", "file", ERROR_ALREADY_EXISTS },
             Row { "existingMissing", "new", "missing", ERROR_FILE_NOT_FOUND },
             Row { "folderOfNewNameMissing", "nofolder/new", "file", ERROR_PATH_NOT_FOUND },
             Row { "existingIsAFolder", "new", "folder", ERROR_ACCESS_DENIED } }) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(CreateHardLink(at(row.newName).c_str(), at(row.existing).c_str(), nullptr));
        EXPECT_EQ(GetLastError(), row.expected);
    }
    // A null name is a bad argument rather than a missing file, so it has an error number of its
    // own.
    EXPECT_FALSE(CreateHardLink(nullptr, at("file").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(readFile(dir / "taken"), "t");
    // "new" is absent from the list, so the refused rows created nothing.
    EXPECT_EQ(namesIn(dir), (std::set<std::string> { "file", "folder", "taken" }));
}

TEST_F(KernelFiles, hardLinkAcrossFileSystemsIsRefused)
{
    struct stat here { };
    struct stat there { };
    stat(dir.c_str(), &here);
    // Equal device numbers mean one file system, where the link would succeed and the test would
    // prove nothing.
    if (stat("/dev/shm", &there) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second file system to link into";
    // Lies outside the test's folder, so the namespace in the name keeps parallel runs from
    // meeting on it.
    const std::string target
        = "/dev/shm/lumora-kernel-test." + lumora::kernel::lumoraNamespace() + ".linked";
    writeFile(dir / "file", "f");
    EXPECT_FALSE(CreateHardLink(target.c_str(), at("file").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SAME_DEVICE);
    EXPECT_FALSE(fs::exists(target));
}

// A held file is protected from vanishing; one of its names may go, since the file stays.
TEST_F(KernelFiles, deletingASecondNameOfAHeldFileLeavesTheFile)
{
    writeFile(dir / "Images.mdb", "records");
    HeldOpen holder(dir / "Images.mdb");
    ASSERT_TRUE(holder.held());
    ASSERT_TRUE(CreateHardLink(at("Images.md1").c_str(), at("Images.mdb").c_str(), nullptr));

    // The file has two names at this point, so removing one doesn't make the held file vanish.
    EXPECT_TRUE(DeleteFile(at("Images.md1").c_str())) << GetLastError();
    EXPECT_EQ(readFile(dir / "Images.mdb"), "records");
    // Its last name is protected again.
    EXPECT_FALSE(DeleteFile(at("Images.mdb").c_str()));
    // The same call is refused now because one name is left, and deleting it would take the file
    // away from its holder.
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(namesIn(dir), (std::set<std::string> { "Images.mdb" }));
}

TEST_F(KernelFiles, moveNeverReplacesWithoutBeingAsked)
{
    writeFile(dir / "Images.mdb", "database");
    writeFile(dir / "Images.md1", "spare");
    EXPECT_FALSE(MoveFile(at("Images.mdb").c_str(), at("Images.md1").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Flags of 0 must refuse just as MoveFile does; replacing takes MOVEFILE_REPLACE_EXISTING.
    EXPECT_FALSE(MoveFileEx(at("Images.mdb").c_str(), at("Images.md1").c_str(), 0));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(readFile(dir / "Images.mdb"), "database");
    EXPECT_EQ(readFile(dir / "Images.md1"), "spare");

    EXPECT_TRUE(MoveFileEx(at("Images.mdb").c_str(), at("Images.md1").c_str(),
        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(readFile(dir / "Images.md1"), "database");
    EXPECT_FALSE(fs::exists(dir / "Images.mdb"));
}

TEST_F(KernelFiles, moveGoesIntoOtherFolders)
{
    fs::create_directories(dir / "QEL" / "Capture");
    writeFile(dir / "QEL" / "312.tmp", "list");
    EXPECT_TRUE(MoveFile(at("QEL/312.tmp").c_str(), at("QEL/Capture/312.tmp").c_str()));
    EXPECT_EQ(readFile(dir / "QEL" / "Capture" / "312.tmp"), "list");
    // A whole folder moves with its content, so the file moved into it before must turn up under
    // the new path.
    EXPECT_TRUE(MoveFile(at("QEL/Capture").c_str(), at("Capture").c_str()));
    EXPECT_TRUE(fs::exists(dir / "Capture" / "312.tmp"));
}

TEST_F(KernelFiles, moveRefusalsLeaveBothFiles)
{
    writeFile(dir / "source", "s");
    writeFile(dir / "held", "h");
    writeFile(dir / "readonly", "r");
    makeReadOnly(dir / "readonly");
    writeFile(dir / "heldTarget", "t");
    fs::create_directory(dir / "folder");
    HeldOpen heldSource(dir / "held");
    HeldOpen heldTarget(dir / "heldTarget");
    struct Row {
        const char* name;
        std::string from;
        std::string to;
        DWORD flags;
        DWORD expected;
    };
    // Rows with this flag show that permission to replace doesn't override a hold, a read-only
    // target or a folder.
    const DWORD replace = MOVEFILE_REPLACE_EXISTING;
    // Which side is held changes the number: a held source gives ERROR_SHARING_VIOLATION, with or
    // without replacing, while a held target gives ERROR_ACCESS_DENIED, the same as a read-only
    // file or a folder in that place.
    for (const Row& row : {
             Row { "missingSource", at("absent"), at("new"), 0, ERROR_FILE_NOT_FOUND },
             Row {
                 "missingTargetFolder", at("source"), at("nofolder/new"), 0, ERROR_PATH_NOT_FOUND },
             Row { "heldSource", at("held"), at("new"), 0, ERROR_SHARING_VIOLATION },
             Row { "heldSourceReplacing", at("held"), at("source"), replace,
                 ERROR_SHARING_VIOLATION },
             Row { "heldTarget", at("source"), at("heldTarget"), replace, ERROR_ACCESS_DENIED },
             Row { "readOnlyTarget", at("source"), at("readonly"), replace, ERROR_ACCESS_DENIED },
             Row { "folderTarget", at("source"), at("folder"), replace, ERROR_ACCESS_DENIED },
             Row { "folderOverFile", at("folder"), at("source"), replace, ERROR_ACCESS_DENIED },
         }) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(MoveFileEx(row.from.c_str(), row.to.c_str(), row.flags));
        EXPECT_EQ(GetLastError(), row.expected);
    }
    EXPECT_EQ(readFile(dir / "source"), "s");
    EXPECT_EQ(readFile(dir / "held"), "h");
    EXPECT_EQ(readFile(dir / "heldTarget"), "t");
    EXPECT_EQ(readFile(dir / "readonly"), "r");
    // Two rows aim at this free name, and neither may leave a partial file there.
    EXPECT_FALSE(fs::exists(dir / "new"));
}

// /dev/shm is another file system than the sandbox on most machines.
TEST_F(KernelFiles, moveAcrossFileSystemsCopiesOnlyWhenAllowed)
{
    struct stat here { };
    struct stat there { };
    stat(dir.c_str(), &here);
    if (stat("/dev/shm", &there) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second file system to move to";
    const std::string target
        = "/dev/shm/lumora-kernel-test." + lumora::kernel::lumoraNamespace() + ".moved";
    writeFile(dir / "picture.bmp", "BM...");
    // The mode is set explicitly so that the check after the move can tell whether it travelled
    // along with the bytes.
    chmod((dir / "picture.bmp").c_str(), 0640);

    // With flags of 0 the move may not turn into a copy, so crossing to another file system fails
    // and the source stays.
    EXPECT_FALSE(MoveFileEx(at("picture.bmp").c_str(), target.c_str(), 0));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SAME_DEVICE);
    EXPECT_TRUE(fs::exists(dir / "picture.bmp"));

    // MoveFile, unlike MoveFileEx with flags of 0, may copy and then remove the source.
    ASSERT_TRUE(MoveFile(at("picture.bmp").c_str(), target.c_str())) << GetLastError();
    EXPECT_FALSE(fs::exists(dir / "picture.bmp"));
    EXPECT_EQ(readFile(target), "BM...");
    struct stat moved { };
    stat(target.c_str(), &moved);
    // The mask drops the file-type bits that st_mode also holds.
    EXPECT_EQ(moved.st_mode & 0777, 0640u);
    // The target is outside dir, so the test removes it itself.
    unlink(target.c_str());
}

TEST_F(KernelFiles, copyKeepsBytesModeAndTime)
{
    // 200000 bytes are 48 blocks of 4096 and 3392 more, so a copy done in such blocks has to
    // handle a partial last one.
    writeFile(dir / "original", std::string(200000, 'p'));
    chmod((dir / "original").c_str(), 0444);
    const timespec times[2] = { { 946684800, 0 }, { 946684800, 0 } };
    // The second entry of the array is the modification time, the one compared below; a copy that
    // took the current time would fail.
    utimensat(AT_FDCWD, (dir / "original").c_str(), times, 0);

    // TRUE means fail if the target exists. The read-only source mode must not stop the copy from
    // being written, although the copy ends up read-only too.
    ASSERT_TRUE(CopyFile(at("original").c_str(), at("copy").c_str(), TRUE));
    EXPECT_EQ(readFile(dir / "copy"), readFile(dir / "original"));
    struct stat copied { };
    stat((dir / "copy").c_str(), &copied);
    EXPECT_EQ(copied.st_mode & 0777, 0444u);
    EXPECT_EQ(copied.st_mtim.tv_sec, 946684800);
    // No helper file may remain beside the finished copy.
    EXPECT_EQ(namesIn(dir), (std::set<std::string> { "original", "copy" }));
}

TEST_F(KernelFiles, copyOverAnExistingFile)
{
    writeFile(dir / "new", "new");
    writeFile(dir / "old", "old");
    EXPECT_FALSE(CopyFile(at("new").c_str(), at("old").c_str(), TRUE));
    // Copying reports a taken target as ERROR_FILE_EXISTS, while moving and linking report
    // ERROR_ALREADY_EXISTS.
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(readFile(dir / "old"), "old");

    EXPECT_TRUE(CopyFile(at("new").c_str(), at("old").c_str(), FALSE));
    EXPECT_EQ(readFile(dir / "old"), "new");

    // Taken after the replacing copy above, so that copy met no hold and the next one does.
    HeldOpen holder(dir / "old");
    EXPECT_FALSE(CopyFile(at("new").c_str(), at("old").c_str(), FALSE));
    // A held target gives a different number here than in a replacing move, which reports
    // ERROR_ACCESS_DENIED.
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(namesIn(dir), (std::set<std::string> { "new", "old" }));
}

TEST_F(KernelFiles, copyRefusals)
{
    fs::create_directory(dir / "folder");
    EXPECT_FALSE(CopyFile(at("absent").c_str(), at("copy").c_str(), FALSE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // The source exists but is a folder, so the error is about access rather than a missing file.
    EXPECT_FALSE(CopyFile(at("folder").c_str(), at("copy").c_str(), FALSE));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    writeFile(dir / "file", "f");
    EXPECT_FALSE(CopyFile(at("file").c_str(), at("nofolder/copy").c_str(), FALSE));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(KernelFiles, folders)
{
    EXPECT_TRUE(CreateDirectory(at("QEL").c_str(), nullptr));
    EXPECT_TRUE(fs::is_directory(dir / "QEL"));
    EXPECT_FALSE(CreateDirectory(at("QEL").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    writeFile(dir / "QEL" / "file", "f");
    // A file in the place of the new folder is refused with the same number as an existing folder.
    EXPECT_FALSE(CreateDirectory(at("QEL/file").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(CreateDirectory(at("none/QEL").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    // A folder is removed only when empty; the file inside it also serves for the next check,
    // where the path isn't a folder at all.
    EXPECT_FALSE(RemoveDirectory(at("QEL").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    EXPECT_FALSE(RemoveDirectory(at("QEL/file").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
    EXPECT_FALSE(RemoveDirectory(at("absent").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // Removed through the standard library, to empty the folder for the last call.
    fs::remove(dir / "QEL" / "file");
    EXPECT_TRUE(RemoveDirectory(at("QEL").c_str()));
    EXPECT_FALSE(fs::exists(dir / "QEL"));
}

TEST_F(KernelFiles, attributesFollowModeAndName)
{
    writeFile(dir / "plain.bmp", "p");
    writeFile(dir / "locked.bmp", "l");
    makeReadOnly(dir / "locked.bmp");
    writeFile(dir / ".hidden", "h");
    fs::create_directory(dir / "folder");
    struct Row {
        const char* name;
        std::string path;
        DWORD expected;
        // 0 for the rows that succeed, which relies on the reset before each call.
        DWORD error;
    };
    // A folder carries the directory bit without the archive bit, and a trailing slash changes
    // nothing. The hidden bit follows from the leading dot of the name, the read-only bit from the
    // mode.
    for (const Row& row : {
             Row { "plainFile", at("plain.bmp"), FILE_ATTRIBUTE_ARCHIVE, 0 },
             Row { "readOnly", at("locked.bmp"), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY,
                 0 },
             Row { "hidden", at(".hidden"), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN, 0 },
             Row { "folder", at("folder"), FILE_ATTRIBUTE_DIRECTORY, 0 },
             Row { "folderWithSlash", at("folder/"), FILE_ATTRIBUTE_DIRECTORY, 0 },
             Row { "missing", at("absent"), INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND },
             Row { "missingFolder", at("absent/x"), INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND },
         }) {
        SCOPED_TRACE(row.name);
        // Without the reset a number left by an earlier call could be taken for the result of this
        // one.
        SetLastError(0);
        EXPECT_EQ(GetFileAttributes(row.path.c_str()), row.expected);
        EXPECT_EQ(GetLastError(), row.error);
    }
}

TEST_F(KernelFiles, readOnlyAttributeGuardsAgainstDeletion)
{
    writeFile(dir / "keep.jpg", "k");
    // Starts with write permission for owner and group, so that the round trip below shows which
    // of them comes back.
    chmod((dir / "keep.jpg").c_str(), 0664);
    ASSERT_TRUE(SetFileAttributes(at("keep.jpg").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributes(at("keep.jpg").c_str()),
        FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(DeleteFile(at("keep.jpg").c_str()));

    // FILE_ATTRIBUTE_NORMAL lacks the read-only bit, so writing is allowed again.
    ASSERT_TRUE(SetFileAttributes(at("keep.jpg").c_str(), FILE_ATTRIBUTE_NORMAL));
    struct stat info { };
    stat((dir / "keep.jpg").c_str(), &info);
    // Making the file read-only turned 0664 into 0444; undoing it restores the owner's write bit
    // alone, 0444 | 0200 = 0644. The group's bit is not remembered.
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    EXPECT_TRUE(DeleteFile(at("keep.jpg").c_str()));
    // The file has just been deleted, so setting attributes must fail rather than create it.
    EXPECT_FALSE(SetFileAttributes(at("keep.jpg").c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

} // namespace
