/*
 * Wraps one std::string, m_text, in an interface of int positions and possibly null C strings.
 * Counts and search starts are clamped or tested before they become std::size_t, where a negative
 * number would turn into a huge one. Overloads funnel into one worker: Left, Right and the short
 * Mid into the two-argument Mid, the trims into the forms taking a set, the Format family into
 * formatted. GetBuffer and ReleaseBuffer belong together, in that order.
 */
#include "platform/afx/core/CString.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>

namespace {

char foldAscii(char ch)
{
    return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
}

int signOf(int value)
{
    return (value > 0) - (value < 0);
}

// Takes the right length explicitly so that NUL bytes in a CString still count. The first
// differing folded byte decides; failing that, the shorter text sorts first: "ab" against "ABC"
// gives -1. Folding to lower case puts "_" (0x5F) before "A" (taken as 0x61), the reverse of
// Compare.
int compareNoCase(const std::string& left, const char* right, std::size_t rightLength)
{
    std::size_t common = std::min(left.size(), rightLength);
    for (std::size_t i = 0; i < common; ++i) {
        // Unsigned, because where char is signed a UTF-8 byte such as 0xC3 would be negative and
        // sort before the ASCII letters.
        auto a = static_cast<unsigned char>(foldAscii(left[i]));
        auto b = static_cast<unsigned char>(foldAscii(right[i]));
        if (a != b)
            return a < b ? -1 : 1;
    }
    return left.size() == rightLength ? 0 : (left.size() < rightLength ? -1 : 1);
}

const char* orEmpty(const char* text)
{
    return text ? text : "";
}

constexpr const char* whiteSpace = " \t\n\v\f\r";

// Formats into a string of its own first, so that an argument pointing into the text being
// formatted stays valid while it is read.
std::string formatted(const char* format, va_list args)
{
    char small[256];
    va_list first;
    // vsnprintf uses up the list it is given; the copy keeps args fresh for the second pass below.
    va_copy(first, args);
    int length = std::vsnprintf(small, sizeof small, orEmpty(format), first);
    va_end(first);
    // A formatting error yields the empty text: FormatV then clears the CString, while
    // AppendFormatV leaves it as it was.
    if (length < 0)
        return {};
    // The returned length leaves out the terminator, so 255 bytes still fit here and 256 take the
    // second pass.
    if (static_cast<std::size_t>(length) < sizeof small)
        return std::string(small, static_cast<std::size_t>(length));
    std::string text(static_cast<std::size_t>(length), '\0');
    // The terminator lands on the string's own NUL, which may be written with NUL.
    std::vsnprintf(text.data(), text.size() + 1, orEmpty(format), args);
    return text;
}

} // namespace

CString::CString(LPCSTR text)
    : m_text(orEmpty(text))
{ }

CString::CString(LPCSTR text, int length)
{
    if (text && length > 0)
        m_text.assign(text, static_cast<std::size_t>(length));
}

// A negative repeat gives the empty text; cast unclamped, -1 would become the largest std::size_t.
CString::CString(char ch, int repeat)
    : m_text(static_cast<std::size_t>(std::max(repeat, 0)), ch)
{ }

CString::CString(std::string text)
    : m_text(std::move(text))
{ }

CString& CString::operator=(LPCSTR text)
{
    m_text = orEmpty(text);
    return *this;
}

CString& CString::operator=(char ch)
{
    m_text.assign(1, ch);
    return *this;
}

char CString::GetAt(int index) const
{
    assert(index >= 0 && index < GetLength());
    return m_text[static_cast<std::size_t>(index)];
}

void CString::SetAt(int index, char ch)
{
    assert(index >= 0 && index < GetLength());
    if (index >= 0 && index < GetLength())
        m_text[static_cast<std::size_t>(index)] = ch;
}

CString& CString::operator+=(const CString& text)
{
    m_text += text.m_text;
    return *this;
}

CString& CString::operator+=(LPCSTR text)
{
    m_text += orEmpty(text);
    return *this;
}

CString& CString::operator+=(char ch)
{
    m_text += ch;
    return *this;
}

std::strong_ordering CString::operator<=>(LPCSTR other) const
{
    return Compare(other) <=> 0;
}

int CString::Compare(const CString& other) const
{
    return signOf(m_text.compare(other.m_text));
}

int CString::Compare(LPCSTR other) const
{
    return signOf(m_text.compare(orEmpty(other)));
}

int CString::CompareNoCase(const CString& other) const
{
    return compareNoCase(m_text, other.m_text.data(), other.m_text.size());
}

int CString::CompareNoCase(LPCSTR other) const
{
    const char* text = orEmpty(other);
    return compareNoCase(m_text, text, std::strlen(text));
}

int CString::Find(char ch, int start) const
{
    std::size_t found = m_text.find(ch, static_cast<std::size_t>(std::max(start, 0)));
    return found == std::string::npos ? -1 : static_cast<int>(found);
}

int CString::Find(LPCSTR text, int start) const
{
    std::size_t from = static_cast<std::size_t>(std::max(start, 0));
    // A start right at the end is still searched, and an empty text is found there: in "abc",
    // Find("", 3) gives 3 and Find("", 4) gives -1.
    if (from > m_text.size())
        return -1;
    std::size_t found = m_text.find(orEmpty(text), from);
    return found == std::string::npos ? -1 : static_cast<int>(found);
}

int CString::ReverseFind(char ch) const
{
    std::size_t found = m_text.rfind(ch);
    return found == std::string::npos ? -1 : static_cast<int>(found);
}

CString CString::Left(int count) const
{
    return Mid(0, count);
}

CString CString::Mid(int first) const
{
    return Mid(first, GetLength());
}

CString CString::Mid(int first, int count) const
{
    // The start is clamped first, so the upper bound of the second clamp cannot be negative. In
    // "hello", Mid(3, 10) gives from 3 and length 2, "lo"; Mid(9, 1) gives from 5 and length 0. A
    // negative start becomes 0 without shortening the count.
    int from = std::clamp(first, 0, GetLength());
    int length = std::clamp(count, 0, GetLength() - from);
    return CString(m_text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(length)));
}

CString CString::Right(int count) const
{
    int length = std::clamp(count, 0, GetLength());
    return Mid(GetLength() - length, length);
}

CString& CString::MakeUpper()
{
    for (char& ch : m_text) {
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    }
    return *this;
}

CString& CString::MakeLower()
{
    for (char& ch : m_text)
        ch = foldAscii(ch);
    return *this;
}

CString& CString::Trim()
{
    return TrimRight().TrimLeft();
}

CString& CString::TrimLeft()
{
    return TrimLeft(whiteSpace);
}

CString& CString::TrimLeft(char ch)
{
    const char set[2] = { ch, '\0' };
    return TrimLeft(set);
}

// The argument is a set, not a prefix: "xxyab" trimmed with "yx" leaves "ab". When every byte is
// in the set, the search gives npos and the whole text goes.
CString& CString::TrimLeft(LPCSTR characters)
{
    std::size_t first = m_text.find_first_not_of(orEmpty(characters));
    m_text.erase(0, first == std::string::npos ? m_text.size() : first);
    return *this;
}

CString& CString::TrimRight()
{
    return TrimRight(whiteSpace);
}

CString& CString::TrimRight(char ch)
{
    const char set[2] = { ch, '\0' };
    return TrimRight(set);
}

CString& CString::TrimRight(LPCSTR characters)
{
    std::size_t last = m_text.find_last_not_of(orEmpty(characters));
    m_text.erase(last == std::string::npos ? 0 : last + 1);
    return *this;
}

int CString::Replace(char from, char to)
{
    int count = 0;
    for (char& ch : m_text) {
        if (ch == from) {
            ch = to;
            ++count;
        }
    }
    return count;
}

// One pass from left to right over the old text; replacements are not searched again. Replacing
// "aa" by "a" in "aaa" matches once at 0, goes on at 2 and ends as "aa", count 1.
int CString::Replace(LPCSTR from, LPCSTR to)
{
    std::string needle = orEmpty(from);
    // An empty needle would match at every position without moving on, and the loop would not end.
    if (needle.empty())
        return 0;
    std::string replacement = orEmpty(to);
    std::string result;
    int count = 0;
    std::size_t position = 0;
    for (std::size_t found; (found = m_text.find(needle, position)) != std::string::npos;) {
        result.append(m_text, position, found - position).append(replacement);
        position = found + needle.size();
        ++count;
    }
    result.append(m_text, position, std::string::npos);
    m_text = std::move(result);
    return count;
}

void CString::Format(LPCSTR format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::AppendFormat(LPCSTR format, ...)
{
    va_list args;
    va_start(args, format);
    AppendFormatV(format, args);
    va_end(args);
}

void CString::FormatV(LPCSTR format, va_list args)
{
    m_text = formatted(format, args);
}

void CString::AppendFormatV(LPCSTR format, va_list args)
{
    m_text += formatted(format, args);
}

// Only grows the text. The added NUL bytes let ReleaseBuffer() find the end: "ab" with
// GetBuffer(8) has length 8, and if nothing is written ReleaseBuffer() brings it back to 2.
LPSTR CString::GetBuffer(int minLength)
{
    if (minLength > GetLength())
        m_text.resize(static_cast<std::size_t>(minLength), '\0');
    return m_text.data();
}

void CString::ReleaseBuffer(int newLength)
{
    // The string's own terminator bounds strlen even when the buffer was filled to its end. A
    // given length is cut to the buffer's, so the resize below never adds bytes.
    std::size_t length = newLength < 0
        ? std::strlen(m_text.c_str())
        : std::min(static_cast<std::size_t>(newLength), m_text.size());
    m_text.resize(length);
}

CString operator+(const CString& left, const CString& right)
{
    CString result(left);
    return result += right;
}

CString operator+(const CString& left, LPCSTR right)
{
    CString result(left);
    return result += right;
}

CString operator+(LPCSTR left, const CString& right)
{
    CString result(left);
    return result += right;
}

CString operator+(const CString& left, char right)
{
    CString result(left);
    return result += right;
}

CString operator+(char left, const CString& right)
{
    CString result(left);
    return result += right;
}
