/*
 * Wraps the descriptor of one regular file behind calls that report failure by value. Open
 * translates the flags, opens the path, then checks and locks the result; the object keeps the
 * descriptor only when all of that succeeds, and otherwise the errno value becomes a Win32 error.
 * A descriptor of -1 is the closed state, which reading, writing and positioning test before they
 * touch the system. Nothing is buffered here, and the position is the kernel's own file offset.
 */
#include "platform/afx/core/CFile.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// The lock of platform/kernel's holdOpenFileLock (Files.h), taken here until LumoraKernel
// builds that function; false while a delete or rename holds the file.
bool holdOpenFileLock(int descriptor)
{
    // Shared locks coexist, so several opens of one file succeed together. LOCK_NB makes a
    // conflict fail at once instead of waiting.
    return ::flock(descriptor, LOCK_SH | LOCK_NB) == 0;
}

// Looks at the part before the last slash: "/x/y.txt" tests "/x", and "/y.txt" tests "/". A bare
// name lies in the current folder, which counts as present.
bool parentFolderExists(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return true;
    struct stat info { };
    return ::stat(slash == 0 ? "/" : path.substr(0, slash).c_str(), &info) == 0
        && S_ISDIR(info.st_mode);
}

DWORD win32ErrorOf(int error, const std::string& path)
{
    switch (error) {
    case ENOENT:
        // ENOENT covers a missing file and a missing folder alike, so the parent is looked up to
        // tell the two apart.
        return parentFolderExists(path) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    // Opening a FIFO for writing without a reader gives ENXIO under O_NONBLOCK. It ends in the
    // same error as the special files adoptOpened turns away.
    case ENXIO:
        return ERROR_ACCESS_DENIED;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    case EWOULDBLOCK:
        return ERROR_SHARING_VIOLATION;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    default:
        return ERROR_ACCESS_DENIED;
    }
}

// The low two bits choose the access; the value 3 never arrives, because Open refuses it first.
// The share and type bits have no effect, nor does modeNoTruncate without modeCreate.
int openFlagsOf(UINT flags)
{
    // Never inherited: a child holding the descriptor would hold its lock too.
    int openFlags = O_CLOEXEC | O_NONBLOCK;
    switch (flags & 0x3) {
    case CFile::modeWrite:
        openFlags |= O_WRONLY;
        break;
    case CFile::modeReadWrite:
        openFlags |= O_RDWR;
        break;
    default:
        openFlags |= O_RDONLY;
        break;
    }
    if (flags & CFile::modeCreate)
        openFlags |= O_CREAT | ((flags & CFile::modeNoTruncate) ? 0 : O_TRUNC);
    return openFlags;
}

// Checks what was opened and takes the lock; an errno value, or 0.
int adoptOpened(int descriptor)
{
    struct stat info { };
    if (::fstat(descriptor, &info) != 0)
        return errno;
    // A folder can be opened for reading without an error, so it has to be caught here.
    if (!S_ISREG(info.st_mode))
        return S_ISDIR(info.st_mode) ? EISDIR : EACCES;
    // O_NONBLOCK only kept a FIFO from hanging the open; reads and writes block normally.
    if (::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0)
        return errno;
    if (!holdOpenFileLock(descriptor))
        return EWOULDBLOCK;
    return 0;
}

} // namespace

CFile::~CFile()
{
    Close();
}

// The source is left with -1, so its destructor can't close the descriptor that now belongs here.
CFile::CFile(CFile&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1))
    , m_path(std::move(other.m_path))
{ }

CFile& CFile::operator=(CFile&& other) noexcept
{
    // Without this test, assigning a file to itself would close it.
    if (this != &other) {
        Close();
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_path = std::move(other.m_path);
    }
    return *this;
}

// The earlier file is closed even if the new open fails, so after a failure the object is closed.
// A null path is treated like an empty one.
BOOL CFile::Open(LPCSTR path, UINT flags, DWORD* error)
{
    Close();
    DWORD failure = ERROR_SUCCESS;
    std::string name = path ? path : "";
    if (name.empty() || (flags & 0x3) == 0x3) {
        failure = name.empty() ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER;
    } else {
        int descriptor = ::open(name.c_str(), openFlagsOf(flags), 0666);
        int openError = descriptor < 0 ? errno : adoptOpened(descriptor);
        if (openError != 0) {
            // Closing a rejected file also drops any lock on it. The error was saved in openError
            // beforehand, so close can't overwrite it.
            if (descriptor >= 0)
                ::close(descriptor);
            failure = win32ErrorOf(openError, name);
        } else {
            m_descriptor = descriptor;
            m_path = CString(name);
        }
    }
    if (error)
        *error = failure;
    return failure == ERROR_SUCCESS ? TRUE : FALSE;
}

// Loops because one read may deliver less than asked, and repeats a call interrupted by a signal.
// An error after some bytes returns those bytes; a closed file gives 0.
UINT CFile::Read(void* buffer, UINT count)
{
    auto* bytes = static_cast<char*>(buffer);
    UINT done = 0;
    while (IsOpen() && done < count) {
        ssize_t got = ::read(m_descriptor, bytes + done, count - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<UINT>(got);
    }
    return done;
}

bool CFile::Write(const void* buffer, UINT count)
{
    const auto* bytes = static_cast<const char*>(buffer);
    UINT done = 0;
    while (IsOpen() && done < count) {
        ssize_t written = ::write(m_descriptor, bytes + done, count - done);
        if (written < 0 && errno == EINTR)
            continue;
        // Part of the data may already be in the file by now, with the position moved past it.
        if (written <= 0)
            return false;
        done += static_cast<UINT>(written);
    }
    return IsOpen();
}

LONGLONG CFile::Seek(LONGLONG offset, UINT from)
{
    // Indexed by SeekPosition, so the order must match begin, current, end; the test against `end`
    // keeps the index in range.
    static constexpr int whence[] = { SEEK_SET, SEEK_CUR, SEEK_END };
    if (!IsOpen() || from > end)
        return -1;
    off_t position = ::lseek(m_descriptor, static_cast<off_t>(offset), whence[from]);
    return position < 0 ? -1 : static_cast<LONGLONG>(position);
}

// A closed file and a failed query give 0, the same as an empty file.
ULONGLONG CFile::GetLength() const
{
    struct stat info { };
    if (!IsOpen() || ::fstat(m_descriptor, &info) != 0)
        return 0;
    return static_cast<ULONGLONG>(info.st_size);
}

ULONGLONG CFile::GetPosition() const
{
    off_t position = IsOpen() ? ::lseek(m_descriptor, 0, SEEK_CUR) : -1;
    return position < 0 ? 0 : static_cast<ULONGLONG>(position);
}

// Shortens the file, or extends it with zero bytes; the position stays where it was. The limit
// keeps the length from turning negative in the cast.
bool CFile::SetLength(ULONGLONG length)
{
    if (!IsOpen() || length > static_cast<ULONGLONG>(LLONG_MAX))
        return false;
    return ::ftruncate(m_descriptor, static_cast<off_t>(length)) == 0;
}

bool CFile::Flush()
{
    return IsOpen() && ::fsync(m_descriptor) == 0;
}

void CFile::Close()
{
    // The member becomes -1 as the descriptor is handed to close, so a repeated Close does
    // nothing. Closing also releases the lock.
    if (IsOpen())
        ::close(std::exchange(m_descriptor, -1));
    m_path.Empty();
}
