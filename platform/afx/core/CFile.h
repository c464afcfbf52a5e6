#pragma once

// A file opened by path for binary reading and writing. Failures are values: Open returns
// FALSE and gives a Win32 error number, Read returns the bytes it read, Write and the other
// changing members return false. Nothing throws.
//
// Every open file holds a shared, non-blocking flock on itself until it is closed. The
// kernel's DeleteFile and MoveFile look for that lock and refuse a file that one of our
// processes holds open (ERROR_SHARING_VIOLATION), as the system expects of open files.
// Opening a file while a deletion holds it (an exclusive lock) fails the same way. The
// descriptor is never inherited by child processes, so a child cannot keep the lock alive.
//
// The share flags are accepted and carry no further meaning: on Linux no open refuses
// another. Only regular files open; a folder or device gives ERROR_ACCESS_DENIED.
//
// A CFile belongs to one thread at a time. The destructor closes it.

#include "platform/afx/core/CString.h"
#include "platform/kernel/WinTypes.h"

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };
    enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };

    CFile() = default;
    ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    CFile(CFile&& other) noexcept;
    CFile& operator=(CFile&& other) noexcept;

    // Opens `path` (closing any file open before). modeCreate makes the file, or empties
    // an existing one unless modeNoTruncate is given. On failure *error (when given) gets
    // ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED,
    // ERROR_SHARING_VIOLATION, ...
    BOOL Open(LPCSTR path, UINT flags, DWORD* error = nullptr);
    bool IsOpen() const { return m_descriptor >= 0; }
    CString GetFilePath() const { return m_path; }

    // Reads up to `count` bytes; fewer only at the end of the file or on an error.
    UINT Read(void* buffer, UINT count);
    // Writes all `count` bytes, or returns false.
    bool Write(const void* buffer, UINT count);

    // The new position from the start, or -1 (position unchanged) on failure.
    LONGLONG Seek(LONGLONG offset, UINT from);
    void SeekToBegin() { Seek(0, begin); }
    LONGLONG SeekToEnd() { return Seek(0, end); }
    ULONGLONG GetLength() const;
    ULONGLONG GetPosition() const;
    bool SetLength(ULONGLONG length);

    // Writes the file's data through to the disk.
    bool Flush();
    void Close();

    // The open descriptor, or -1.
    int descriptor() const { return m_descriptor; }

private:
    int m_descriptor = -1;
    CString m_path;
};
