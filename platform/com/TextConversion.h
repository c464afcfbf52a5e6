#pragma once

// Conversions between the system's 8-bit text and the 16-bit text of components.
//
// The system's "ANSI code page" is UTF-8, so CP_ACP and CP_UTF8 mean the same here and no
// other code page exists. 16-bit text is UTF-16 (char16_t).
// - UTF-8 -> UTF-16: each ill-formed byte sequence (stray continuation bytes, overlong
//   forms, encoded surrogates, values above U+10FFFF, a sequence cut short) becomes one
//   U+FFFD per maximal ill-formed part, or, with MB_ERR_INVALID_CHARS, fails with
//   ERROR_NO_UNICODE_TRANSLATION.
// - UTF-16 -> UTF-8: an unpaired surrogate becomes the default character '?' (or the
//   caller's default character when that is ASCII) and sets *usedDefaultChar, or, with
//   WC_ERR_INVALID_CHARS, fails with ERROR_NO_UNICODE_TRANSLATION.
// The Win32-shaped functions count in code units: a source length of -1 means "up to and
// including the terminating zero"; a destination size of 0 asks for the size needed;
// failures return 0 and set the thread's last error.

#include "platform/kernel/WinTypes.h"

#include <string>
#include <string_view>

using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;

constexpr UINT CP_ACP = 0;
constexpr UINT CP_UTF8 = 65001;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;
constexpr DWORD WC_ERR_INVALID_CHARS = 0x00000080;
constexpr DWORD ERROR_NO_UNICODE_TRANSLATION = 1113;

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceLength,
    LPWSTR destination, int destinationSize);

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceLength,
    LPSTR destination, int destinationSize, LPCSTR defaultChar, BOOL* usedDefaultChar);

namespace lumora::com {

// Whole-string forms with the replacement rules above (never failing).
std::u16string toUtf16(std::string_view text);
std::string toUtf8(std::u16string_view text);

// Length of a zero-terminated 16-bit string; 0 for null.
std::size_t utf16Length(const WCHAR* text);

} // namespace lumora::com

// Owning conversions for passing 16-bit text to 8-bit calls and back: a null argument
// gives an empty string. The result is a temporary: keep it in a variable when its
// c_str() must outlive the statement.
inline std::string OLE2A(const WCHAR* text)
{
    return lumora::com::toUtf8(std::u16string_view(text, lumora::com::utf16Length(text)));
}

inline std::u16string A2OLE(const char* text)
{
    return lumora::com::toUtf16(text ? std::string_view(text) : std::string_view());
}
