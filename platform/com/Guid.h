#pragma once

// The text form of GUIDs: "{49CED7F2-1149-44CB-8063-31D999414392}".
//
// Formatting gives upper-case hexadecimal in that exact form (the form registry keys are
// named with). Parsing takes exactly that form, braces included, with hexadecimal digits
// of either case, and refuses everything else (missing braces, spaces, wrong group
// lengths, other characters, anything after the closing brace).

#include "platform/com/Bstr.h"
#include "platform/com/Unknown.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lumora::com {

constexpr std::size_t guidTextLength = 38;

std::string guidToString(REFGUID guid);
std::u16string guidToUtf16(REFGUID guid);
std::optional<GUID> guidFromString(std::string_view text);
std::optional<GUID> guidFromString(std::u16string_view text);

// An ordering, so GUIDs can be map keys.
struct GuidLess {
    bool operator()(const GUID& a, const GUID& b) const;
};

} // namespace lumora::com

// Writes the braced text and its terminator into `buffer`; returns the characters
// written including the terminator (39), or 0 when `size` is too small.
int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int size);
// CO_E_CLASSSTRING for text that is not a braced GUID (program identifiers are looked up
// with CLSIDFromProgID instead).
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid);
// E_INVALIDARG for text that is not a braced GUID.
HRESULT IIDFromString(LPCOLESTR text, IID* iid);
