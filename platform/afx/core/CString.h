#pragma once

// 8-bit text as the system keeps it: a sequence of bytes, read as UTF-8 (our ANSI code
// page). Lengths, positions and counts are in bytes, not characters; the case functions
// (MakeUpper, MakeLower, CompareNoCase) fold ASCII letters only and leave every other byte
// as it is, so a UTF-8 sequence is never broken. Comparisons are byte-wise and unsigned.
//
// A text may hold NUL bytes when it is built from a pointer and a length; the LPCSTR view
// then ends at the first of them, which is what C functions see.
//
// Hazards:
// - The pointer from operator LPCSTR is good only until the text next changes.
// - Between GetBuffer and ReleaseBuffer the text's length is the buffer's length; only
//   ReleaseBuffer gives it its real length again.
// - Format and AppendFormat are printf-style: pass a CString for %s through an explicit
//   (LPCSTR) cast; the compiler checks the arguments against the format.

#include "platform/kernel/WinTypes.h"

#include <compare>
#include <cstdarg>
#include <string>

class CString {
public:
    CString() = default;
    // A null pointer gives the empty text.
    CString(LPCSTR text);
    CString(LPCSTR text, int length);
    explicit CString(char ch, int repeat = 1);
    explicit CString(std::string text);

    CString& operator=(LPCSTR text);
    CString& operator=(char ch);

    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }

    char GetAt(int index) const;
    void SetAt(int index, char ch);
    char operator[](int index) const { return GetAt(index); }

    operator LPCSTR() const { return m_text.c_str(); }
    LPCSTR GetString() const { return m_text.c_str(); }
    // The bytes for platform code that needs them whole (NUL bytes included).
    const std::string& str() const { return m_text; }

    CString& operator+=(const CString& text);
    CString& operator+=(LPCSTR text);
    CString& operator+=(char ch);

    bool operator==(const CString& other) const { return m_text == other.m_text; }
    bool operator==(LPCSTR other) const { return Compare(other) == 0; }
    std::strong_ordering operator<=>(const CString& other) const { return m_text <=> other.m_text; }
    std::strong_ordering operator<=>(LPCSTR other) const;

    // Negative, zero or positive as this text sorts before, with or after the other.
    int Compare(const CString& other) const;
    int Compare(LPCSTR other) const;
    int CompareNoCase(const CString& other) const;
    int CompareNoCase(LPCSTR other) const;

    // Byte positions, or -1 when not found; a negative start counts as 0.
    int Find(char ch, int start = 0) const;
    int Find(LPCSTR text, int start = 0) const;
    int ReverseFind(char ch) const;

    // Counts and positions outside the text are clamped to it.
    CString Left(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Right(int count) const;

    CString& MakeUpper();
    CString& MakeLower();

    // Without an argument, trims ASCII white space.
    CString& Trim();
    CString& TrimLeft();
    CString& TrimLeft(char ch);
    CString& TrimLeft(LPCSTR characters);
    CString& TrimRight();
    CString& TrimRight(char ch);
    CString& TrimRight(LPCSTR characters);

    // The number of replacements made.
    int Replace(char from, char to);
    int Replace(LPCSTR from, LPCSTR to);

    void Format(LPCSTR format, ...) __attribute__((format(printf, 2, 3)));
    void AppendFormat(LPCSTR format, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(LPCSTR format, va_list args);
    void AppendFormatV(LPCSTR format, va_list args);

    // A writable buffer of at least minLength bytes (plus the terminator), holding the
    // current text followed by NUL bytes.
    LPSTR GetBuffer(int minLength);
    // Ends a GetBuffer: the new length, or -1 for "up to the first NUL".
    void ReleaseBuffer(int newLength = -1);

private:
    std::string m_text;
};

CString operator+(const CString& left, const CString& right);
CString operator+(const CString& left, LPCSTR right);
CString operator+(LPCSTR left, const CString& right);
CString operator+(const CString& left, char right);
CString operator+(char left, const CString& right);
