#pragma once

// A buffered stream of values over an open CFile, either storing (writing) or loading
// (reading). Numbers are little-endian whatever the machine. Its byte layout is the one
// of the system's transfer file, an archived string array:
//
//   count    2 bytes when below 0xFFFF; else 0xFFFF and the count in 4 bytes
//   text     a length prefix, then that many bytes (no terminator):
//              length < 255            1 byte: the length
//              255 <= length < 65534   0xFF, then 2 bytes
//              length >= 65534         0xFF, 0xFFFF, then 4 bytes
//
// After the 0xFF escape the 2-byte value 0xFFFE would announce 16-bit text, which this
// system never writes; such a file is not ours. Writing always uses the shortest prefix.
//
// Loading is strict and never trusts the file: a count or length that reaches beyond the
// end of the file, the 16-bit text marker, or bytes missing in the middle of a value
// break the archive. A broken archive reads zeros and empty texts from then on, and
// IsBroken() says so; nothing is thrown and nothing larger than the file is allocated.
// In storing, a failed write breaks the archive the same way and Close() returns false.
//
// The archive does not own the file. Close() (or the destructor) writes what is still
// buffered; in loading it puts the file position back to the end of what was read.

#include "platform/afx/core/CString.h"
#include "platform/kernel/WinTypes.h"

#include <vector>

class CFile;

class CArchive {
public:
    enum Mode : UINT { store = 0, load = 1 };

    CArchive(CFile* file, UINT mode);
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsLoading() const { return m_mode == load; }
    bool IsStoring() const { return m_mode == store; }
    bool IsBroken() const { return m_broken; }
    CFile* GetFile() const { return m_file; }

    // Raw bytes. Read gives the bytes read; fewer than asked breaks the archive.
    UINT Read(void* buffer, UINT count);
    bool Write(const void* buffer, UINT count);

    // The element count of an archived array, in its 2-byte or extended form.
    void WriteCount(DWORD count);
    DWORD ReadCount();

    // Store mode: hands the buffered bytes to the file.
    bool Flush();
    // True when every value was stored or loaded whole.
    bool Close();

    CArchive& operator<<(BYTE value);
    CArchive& operator<<(char value);
    CArchive& operator<<(WORD value);
    CArchive& operator<<(LONG value);
    CArchive& operator<<(DWORD value);
    CArchive& operator<<(const CString& text);
    CArchive& operator>>(BYTE& value);
    CArchive& operator>>(char& value);
    CArchive& operator>>(WORD& value);
    CArchive& operator>>(LONG& value);
    CArchive& operator>>(DWORD& value);
    CArchive& operator>>(CString& text);

private:
    bool refill();
    bool usable(Mode mode);
    ULONGLONG bytesLeft() const;
    DWORD readNumber(UINT width);
    void writeNumber(DWORD value, UINT width);
    bool readTextLength(DWORD& length);

    CFile* m_file = nullptr;
    Mode m_mode = store;
    bool m_broken = false;
    std::vector<BYTE> m_buffer;
    // Loading: the unread bytes are m_buffer[m_next, m_buffer.size()), and the file holds
    // m_fileLeft more after them.
    std::size_t m_next = 0;
    ULONGLONG m_fileLeft = 0;
};
