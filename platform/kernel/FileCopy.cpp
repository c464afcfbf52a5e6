/*
 * Copies a file by building a complete temporary beside the target and then renaming it, so the
 * target name never shows a half-written copy. copyFileInto opens the source, has fillTemporary
 * copy bytes, mode and times and flush them, and only then places the result with rename or
 * renameWithoutReplacing. Failures travel as errno until errorFor turns them into an Error, so
 * errorFor must run before another call changes errno.
 */
#include "platform/kernel/FileCopy.h"
#include "platform/kernel/LastError.h"
#include "platform/kernel/UniqueFd.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lumora::kernel {

namespace {

// The result can be opened or prefixed as it is: "a/b.txt" gives "a", "/x" gives "/", and a bare
// "x" gives ".".
std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool copyBytesPlainly(int from, int to)
{
    std::vector<char> buffer(1 << 16);
    while (true) {
        const ssize_t got = read(from, buffer.data(), buffer.size());
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // write may take only part of the buffer, so the rest is offered again from where it
        // stopped; an interrupted write leaves the count unchanged.
        for (ssize_t written = 0; written < got;) {
            const ssize_t put
                = write(to, buffer.data() + written, static_cast<std::size_t>(got - written));
            if (put < 0 && errno != EINTR)
                return false;
            if (put > 0)
                written += put;
        }
    }
}

// copy_file_range lets the file system share or clone blocks; plain reads where it cannot.
bool copyBytes(int from, int to)
{
    while (true) {
        // Null offsets make the call use and advance both files' own positions. The plain fallback
        // can therefore carry on from the point reached here.
        const ssize_t copied = copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
        if (copied == 0)
            return true;
        if (copied < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)
                return copyBytesPlainly(from, to);
            return false;
        }
    }
}

Error errorFor(const std::string& path, DWORD whenExists = ERROR_ALREADY_EXISTS)
{
    return Error { static_cast<int>(win32ErrorForPath(errno, path, whenExists)),
        "cannot copy to " + path };
}

Status fillTemporary(int from, const struct stat& source, int to, const std::string& target)
{
    if (!copyBytes(from, to))
        return errorFor(target);
    const timespec times[2] = { source.st_atim, source.st_mtim };
    // The times are set after the bytes because writing would change them again, and fsync comes
    // last so that it covers the mode and times too.
    if (fchmod(to, source.st_mode & 07777) != 0 || futimens(to, times) != 0 || fsync(to) != 0)
        return errorFor(target);
    return success();
}

} // namespace

Status copyFileInto(
    const std::string& source, const std::string& target, bool replace, DWORD whenExists)
{
    UniqueFd from(open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    struct stat info { };
    if (!from || fstat(from.get(), &info) != 0)
        return Error { static_cast<int>(win32ErrorForPath(errno, source)),
            "cannot read " + source };
    // The same folder means the same file system, which rename needs.
    std::string temporary = folderOf(target) + "/.lumora-copy-XXXXXX";
    UniqueFd to(mkostemp(temporary.data(), O_CLOEXEC));
    if (!to)
        return errorFor(target);
    Status filled = fillTemporary(from.get(), info, to.get(), target);
    to.reset();
    if (filled) {
        const int placed = replace ? rename(temporary.c_str(), target.c_str())
                                   : renameWithoutReplacing(temporary, target, false);
        if (placed != 0)
            filled = errorFor(target, whenExists);
    }
    // The error is already stored in the status, so unlink may overwrite errno.
    if (!filled)
        unlink(temporary.c_str());
    return filled;
}

int renameWithoutReplacing(const std::string& from, const std::string& to, bool isFolder)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL)
        return -1;
    // link fails with EEXIST when the name is taken, which gives a file the no-replace rule
    // without the flag. Folders cannot be hard-linked and take the check below.
    if (!isFolder) {
        if (link(from.c_str(), to.c_str()) != 0)
            return -1;
        return unlink(from.c_str());
    }
    struct stat info { };
    // lstat also finds a dangling link, which counts as a taken name.
    if (lstat(to.c_str(), &info) == 0) {
        errno = EEXIST;
        return -1;
    }
    return rename(from.c_str(), to.c_str());
}

void syncFolderOf(const std::string& path)
{
    UniqueFd folder(open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder)
        fsync(folder.get());
}

} // namespace lumora::kernel
