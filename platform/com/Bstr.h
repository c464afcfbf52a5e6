#pragma once

// BSTR: the counted 16-bit string that crosses component interfaces.
//
// Layout: a 32-bit byte count, then the characters (UTF-16), then a 16-bit zero that is
// not counted. A BSTR points at the first character, so it reads as a zero-terminated
// string, yet may itself contain zeros; SysStringLen gives its true length. A null BSTR
// is the empty string. Every BSTR from these functions is freed with SysFreeString by
// whoever owns it (the callee for [in], the caller for [out]); CComBSTR does that.

#include "platform/kernel/WinTypes.h"

#include <string>
#include <string_view>

using OLECHAR = WCHAR;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using BSTR = OLECHAR*;

// A copy of the zero-terminated `text`; null for null text or when memory runs out.
BSTR SysAllocString(LPCOLESTR text);
// `length` characters copied from `text` (zeros when `text` is null) plus the terminator;
// null when memory runs out or the byte count would not fit in 32 bits.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);

namespace lumora::com {

// A new BSTR holding `text` (UTF-16), or the UTF-16 form of the 8-bit `text`.
BSTR allocBstr(std::u16string_view text);
BSTR allocBstrFromUtf8(std::string_view text);
// The characters of a BSTR; empty for null.
std::u16string_view bstrView(BSTR text);
std::string bstrToUtf8(BSTR text);

} // namespace lumora::com
