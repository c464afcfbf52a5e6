/*
 * Turns values into little-endian bytes and back, with one buffer between the caller and a CFile.
 * The operators and counts pass through writeNumber and readNumber, which use Write and Read to
 * reach the buffer or the file. A failure sets m_broken, which is never cleared, so a caller can
 * chain many operators and test the outcome once at the end. In loading, m_fileLeft follows how
 * much of the file is still unread, which lets a text length be checked before memory is taken for
 * it. The CFile must stay alive and open until Close has run.
 */
#include "platform/afx/core/CArchive.h"

#include "platform/afx/core/CFile.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace {

// Also the limit from which a block goes directly between the caller's memory and the file,
// without being copied through the buffer.
constexpr std::size_t bufferSize = 4096;

// Length prefix of an archived text (see the header).
constexpr BYTE lengthEscape = 0xFF;
// Doubles as the upper bound of the 2-byte form: lengths 65534 and 65535 take the 4-byte form, so
// a length can't be mistaken for a marker.
constexpr WORD wideTextMarker = 0xFFFE;
constexpr WORD longLengthEscape = 0xFFFF;
// Announces a 64-bit length, for texts of 4 GiB and more, which this system never has.
constexpr DWORD hugeLengthEscape = 0xFFFFFFFF;
constexpr WORD countEscape = 0xFFFF;

} // namespace

// Any mode other than load means store. A null or closed file gives an archive that is broken from
// the start.
CArchive::CArchive(CFile* file, UINT mode)
    : m_file(file)
    , m_mode(mode == load ? load : store)
{
    if (!m_file || !m_file->IsOpen()) {
        m_broken = true;
        return;
    }
    if (IsLoading()) {
        ULONGLONG length = m_file->GetLength();
        ULONGLONG position = m_file->GetPosition();
        // Counted from the current position, so an archive may begin inside a file: length 100 at
        // position 40 leaves 60. A position past the end gives 0 instead of wrapping round.
        m_fileLeft = length > position ? length - position : 0;
    } else {
        m_buffer.reserve(bufferSize);
    }
}

CArchive::~CArchive()
{
    Close();
}

// Using the wrong direction stops at the assert in debug builds and breaks the archive in others.
// Use after Close breaks it too, since m_file is null by then.
bool CArchive::usable(Mode mode)
{
    assert(mode == m_mode);
    if (!m_broken && (!m_file || mode != m_mode))
        m_broken = true;
    return !m_broken;
}

// With 4096 bytes buffered, 4000 of them taken, and 904 still in the file, this gives 1000.
ULONGLONG CArchive::bytesLeft() const
{
    return (m_buffer.size() - m_next) + m_fileLeft;
}

// Replaces the whole buffer, so it may be called only when m_next has reached its end.
bool CArchive::refill()
{
    std::size_t wanted = static_cast<std::size_t>(std::min<ULONGLONG>(bufferSize, m_fileLeft));
    m_buffer.resize(wanted);
    UINT got = wanted ? m_file->Read(m_buffer.data(), static_cast<UINT>(wanted)) : 0;
    m_buffer.resize(got);
    m_next = 0;
    // A file that shrank under us ends where the reading ended.
    m_fileLeft = got < wanted ? 0 : m_fileLeft - got;
    return got > 0;
}

UINT CArchive::Read(void* buffer, UINT count)
{
    if (!usable(load))
        return 0;
    auto* bytes = static_cast<BYTE*>(buffer);
    UINT done = 0;
    while (done < count) {
        if (m_next == m_buffer.size()) {
            // Reading 10000 bytes with 96 buffered copies those 96 first, then reads the other
            // 9904 straight into the caller's memory.
            if (count - done >= bufferSize) {
                UINT want = static_cast<UINT>(std::min<ULONGLONG>(count - done, m_fileLeft));
                UINT got = want ? m_file->Read(bytes + done, want) : 0;
                m_fileLeft = got < want ? 0 : m_fileLeft - got;
                done += got;
                if (got == 0)
                    break;
                continue;
            }
            if (!refill())
                break;
        }
        std::size_t take = std::min<std::size_t>(count - done, m_buffer.size() - m_next);
        std::memcpy(bytes + done, m_buffer.data() + m_next, take);
        m_next += take;
        done += static_cast<UINT>(take);
    }
    if (done < count)
        m_broken = true;
    return done;
}

bool CArchive::Write(const void* buffer, UINT count)
{
    if (!usable(store))
        return false;
    // Older bytes must reach the file before a large block is written past the buffer. With 4000
    // bytes held, 96 more still fit, while 100 more cause a flush first.
    if (m_buffer.size() + count > bufferSize && !Flush())
        return false;
    if (count >= bufferSize) {
        if (!m_file->Write(buffer, count))
            m_broken = true;
        return !m_broken;
    }
    const auto* bytes = static_cast<const BYTE*>(buffer);
    m_buffer.insert(m_buffer.end(), bytes, bytes + count);
    return true;
}

bool CArchive::Flush()
{
    if (IsStoring() && m_file && !m_broken && !m_buffer.empty()) {
        if (!m_file->Write(m_buffer.data(), static_cast<UINT>(m_buffer.size())))
            m_broken = true;
        // Emptied after a failed write too; the archive is broken then, and the bytes are not
        // tried again.
        m_buffer.clear();
    }
    return !m_broken;
}

bool CArchive::Close()
{
    if (!m_file)
        return !m_broken;
    // Loading reads ahead, so the file position is moved back over the unread part: 4096 bytes
    // buffered and 100 taken means a seek of -3996.
    if (IsStoring())
        Flush();
    else if (m_next < m_buffer.size())
        m_file->Seek(-static_cast<LONGLONG>(m_buffer.size() - m_next), CFile::current);
    // Makes a second Close, such as the destructor's, do nothing but repeat the outcome.
    m_file = nullptr;
    m_buffer.clear();
    m_next = 0;
    m_fileLeft = 0;
    return !m_broken;
}

// Builds the value from the highest byte down: 34 12 becomes 0x12, then 0x1234. A short read gives
// 0. The width must not exceed 4.
DWORD CArchive::readNumber(UINT width)
{
    BYTE bytes[4] = {};
    if (Read(bytes, width) != width)
        return 0;
    DWORD value = 0;
    for (UINT i = width; i-- > 0;)
        value = (value << 8) | bytes[i];
    return value;
}

void CArchive::writeNumber(DWORD value, UINT width)
{
    BYTE bytes[4];
    for (UINT i = 0; i < width; ++i)
        bytes[i] = static_cast<BYTE>(value >> (8 * i));
    Write(bytes, width);
}

// 65534 is stored as FE FF, and 65535 as FF FF followed by FF FF 00 00.
void CArchive::WriteCount(DWORD count)
{
    if (count < countEscape) {
        writeNumber(count, 2);
        return;
    }
    writeNumber(countEscape, 2);
    writeNumber(count, 4);
}

DWORD CArchive::ReadCount()
{
    DWORD count = readNumber(2);
    return count == countEscape ? readNumber(4) : count;
}

CArchive& CArchive::operator<<(BYTE value)
{
    writeNumber(value, 1);
    return *this;
}

CArchive& CArchive::operator<<(char value)
{
    writeNumber(static_cast<BYTE>(value), 1);
    return *this;
}

CArchive& CArchive::operator<<(WORD value)
{
    writeNumber(value, 2);
    return *this;
}

// The cast keeps the two's complement bits, so -2 is stored as FE FF FF FF and loading casts it
// back.
CArchive& CArchive::operator<<(LONG value)
{
    writeNumber(static_cast<DWORD>(value), 4);
    return *this;
}

CArchive& CArchive::operator<<(DWORD value)
{
    writeNumber(value, 4);
    return *this;
}

// A text of 300 bytes is stored as FF 2C 01 and then the text itself.
CArchive& CArchive::operator<<(const CString& text)
{
    auto length = static_cast<DWORD>(text.str().size());
    if (length < lengthEscape) {
        writeNumber(length, 1);
    } else if (length < wideTextMarker) {
        writeNumber(lengthEscape, 1);
        writeNumber(length, 2);
    } else {
        writeNumber(lengthEscape, 1);
        writeNumber(longLengthEscape, 2);
        writeNumber(length, 4);
    }
    Write(text.str().data(), length);
    return *this;
}

CArchive& CArchive::operator>>(BYTE& value)
{
    value = static_cast<BYTE>(readNumber(1));
    return *this;
}

CArchive& CArchive::operator>>(char& value)
{
    value = static_cast<char>(readNumber(1));
    return *this;
}

CArchive& CArchive::operator>>(WORD& value)
{
    value = static_cast<WORD>(readNumber(2));
    return *this;
}

CArchive& CArchive::operator>>(LONG& value)
{
    value = static_cast<LONG>(readNumber(4));
    return *this;
}

CArchive& CArchive::operator>>(DWORD& value)
{
    value = readNumber(4);
    return *this;
}

bool CArchive::readTextLength(DWORD& length)
{
    length = readNumber(1);
    if (!m_broken && length == lengthEscape) {
        length = readNumber(2);
        if (length == wideTextMarker)
            m_broken = true;
        else if (length == longLengthEscape)
            length = readNumber(4);
        if (length == hugeLengthEscape)
            m_broken = true;
    }
    // Checked before anything is allocated for the text.
    if (!m_broken && length > bytesLeft())
        m_broken = true;
    return !m_broken;
}

// Emptied first and assigned only after a whole read, so a failure leaves an empty text rather
// than part of one.
CArchive& CArchive::operator>>(CString& text)
{
    text.Empty();
    DWORD length = 0;
    if (!readTextLength(length))
        return *this;
    std::string bytes(length, '\0');
    if (Read(bytes.data(), length) == length)
        text = CString(std::move(bytes));
    return *this;
}
