/*
 * Answers a folder search from a snapshot. FindFirstFile splits the pattern, has listMatches read,
 * filter, describe and sort the whole folder, and stores the result in a FileSearch behind a
 * handle. FindNextFile then only moves that object's position forward, without touching the folder
 * again, and FindClose drops the handle. A search that matches nothing never gets a handle.
 */
#include "platform/kernel/FileSearch.h"
#include "platform/kernel/FileAttributes.h"
#include "platform/kernel/HandleTable.h"
#include "platform/kernel/LastError.h"
#include "platform/kernel/WildcardPattern.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <vector>

using lumora::kernel::HandleTable;

namespace {

// The full name is kept beside the record because sorting uses it.
struct Entry {
    std::string name;
    WIN32_FIND_DATA data;
};

class FileSearch final : public lumora::kernel::KernelObject {
public:
    static constexpr Kind objectKind = Kind::fileSearch;

    explicit FileSearch(std::vector<Entry> entries)
        : KernelObject(objectKind)
        , m_entries(std::move(entries))
    { }

    bool next(WIN32_FIND_DATA& found)
    {
        if (m_position >= m_entries.size())
            return false;
        // Copies the record and steps on, so the first call from FindFirstFile and the later ones
        // from FindNextFile share one position.
        found = m_entries[m_position++].data;
        return true;
    }

private:
    std::vector<Entry> m_entries;
    std::size_t m_position = 0;
};

// Seconds and nanoseconds since 1970 as 100 ns steps since 1601.
FILETIME fileTime(const timespec& time)
{
    constexpr long long stepsFrom1601To1970 = 116444736000000000LL;
    // One second is 10,000,000 steps, and nanoseconds are cut down to whole steps: 1 s and 250 ns
    // after 1970 adds 10,000,002.
    const long long steps = stepsFrom1601To1970 + static_cast<long long>(time.tv_sec) * 10000000LL
        + time.tv_nsec / 100;
    // Times before 1601 become 0, since a negative count would turn into a huge unsigned one.
    const auto value = static_cast<unsigned long long>(std::max(steps, 0LL));
    return FILETIME { static_cast<DWORD>(value & 0xFFFFFFFFu), static_cast<DWORD>(value >> 32) };
}

WIN32_FIND_DATA describe(const std::string& name, const struct stat& info)
{
    WIN32_FIND_DATA data {};
    data.dwFileAttributes = lumora::kernel::attributesOf(name, info);
    // st_ctim is the last change of the inode, which struct stat offers in place of a creation
    // time.
    data.ftCreationTime = fileTime(info.st_ctim);
    data.ftLastAccessTime = fileTime(info.st_atim);
    data.ftLastWriteTime = fileTime(info.st_mtim);
    const auto size = S_ISDIR(info.st_mode) ? 0ull : static_cast<unsigned long long>(info.st_size);
    // A size of 5 GiB (0x140000000) is split into high 1 and low 0x40000000.
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    // The record starts zeroed and at most MAX_PATH - 1 characters are copied, so the name always
    // ends in a null.
    std::strncpy(data.cFileName, name.c_str(), MAX_PATH - 1);
    return data;
}

bool lessIgnoringCase(const Entry& left, const Entry& right)
{
    const int order = strcasecmp(left.name.c_str(), right.name.c_str());
    // Names that differ only in case fall back to an exact comparison, which keeps their order the
    // same from run to run.
    return order != 0 ? order < 0 : left.name < right.name;
}

// The matching entries of `folder`, sorted; the errno of a folder that cannot be read.
int listMatches(
    const std::string& folder, const std::string& namePattern, std::vector<Entry>& entries)
{
    DIR* directory = opendir(folder.c_str());
    if (!directory)
        return errno;
    while (const dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        // A name that would not fit cFileName with its terminator is left out, not cut short.
        if (name.size() >= MAX_PATH || !lumora::kernel::matchesWildcard(namePattern, name))
            continue;
        struct stat info { };
        // Links are described by what they point to; the second call catches dangling links, which
        // are described as themselves.
        if (fstatat(dirfd(directory), name.c_str(), &info, 0) != 0
            && fstatat(dirfd(directory), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // removed while we read
        entries.push_back(Entry { name, describe(name, info) });
    }
    closedir(directory);
    std::sort(entries.begin(), entries.end(), lessIgnoringCase);
    return 0;
}

} // namespace

HANDLE FindFirstFile(LPCSTR pattern, LPWIN32_FIND_DATA found)
{
    if (!pattern || !found || !*pattern) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::string text = pattern;
    const auto slash = text.rfind('/');
    const std::string folder
        = slash == std::string::npos ? "." : text.substr(0, std::max<std::size_t>(slash, 1));
    const std::string namePattern = slash == std::string::npos ? text : text.substr(slash + 1);
    std::vector<Entry> entries;
    if (const int error = listMatches(folder, namePattern, entries)) {
        SetLastError(
            error == ENOENT ? ERROR_PATH_NOT_FOUND : lumora::kernel::win32ErrorFromErrno(error));
        return INVALID_HANDLE_VALUE;
    }
    auto search = std::make_shared<FileSearch>(std::move(entries));
    // An empty result is reported here, before any handle exists that the caller would have to
    // close.
    if (!search->next(*found)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    return HandleTable::instance().insert(std::move(search));
}

BOOL FindNextFile(HANDLE handle, LPWIN32_FIND_DATA found)
{
    auto search = HandleTable::instance().findAs<FileSearch>(handle);
    if (!search || !found)
        return lumora::kernel::failWith(search ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    if (!search->next(*found))
        return lumora::kernel::failWith(ERROR_NO_MORE_FILES);
    return TRUE;
}

BOOL FindClose(HANDLE handle)
{
    // The type check keeps this call from closing a handle of another kind.
    if (!HandleTable::instance().findAs<FileSearch>(handle))
        return lumora::kernel::failWith(ERROR_INVALID_HANDLE);
    HandleTable::instance().remove(handle);
    return TRUE;
}
