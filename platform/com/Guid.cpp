/*
 * Converts GUIDs to and from their braced text, in narrow and UTF-16 strings, and puts the
 * COM-style C functions on top. Both parsing overloads run one template, which checks the frame of
 * braces and dashes before it decodes digits; both kinds of formatting start from the narrow text.
 * Failed parsing gives an empty optional, which the C functions turn into an error code while
 * leaving the caller's output untouched.
 */
#include "platform/com/Guid.h"

#include "platform/com/TextConversion.h"

#include <cstdio>
#include <cstring>

namespace {

// Offsets of the 16 bytes' hexadecimal pairs in "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}",
// in the order Data1 (big-endian text), Data2, Data3, Data4[0..7].
constexpr std::size_t pairOffsets[16]
    = { 1, 3, 5, 7, 10, 12, 15, 17, 20, 22, 25, 27, 29, 31, 33, 35 };
constexpr std::size_t dashOffsets[4] = { 9, 14, 19, 24 };

// Taking char32_t lets one function serve both character widths; a negative char converts to a
// huge value and falls through to -1.
int hexValue(char32_t c)
{
    if (c >= '0' && c <= '9')
        return int(c - '0');
    if (c >= 'a' && c <= 'f')
        return int(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return int(c - 'A' + 10);
    return -1;
}

template <typename Char> std::optional<GUID> parse(std::basic_string_view<Char> text)
{
    // The length test must come first: front() and back() need non-empty text, and the fixed
    // offsets below reach index 36 without further checks.
    if (text.size() != lumora::com::guidTextLength || text.front() != '{' || text.back() != '}')
        return std::nullopt;
    for (std::size_t dash : dashOffsets) {
        if (text[dash] != '-')
            return std::nullopt;
    }
    BYTE bytes[16];
    for (std::size_t i = 0; i < 16; ++i) {
        int high = hexValue(text[pairOffsets[i]]);
        int low = hexValue(text[pairOffsets[i] + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes[i] = static_cast<BYTE>(high * 16 + low);
    }
    // Shifting the bytes together gives the same numbers on any byte order: the pairs 49 CE D7 F2
    // become Data1 0x49CED7F2. Data4 is plain bytes, so it is copied as it stands.
    GUID guid {};
    guid.Data1
        = (DWORD(bytes[0]) << 24) | (DWORD(bytes[1]) << 16) | (DWORD(bytes[2]) << 8) | bytes[3];
    guid.Data2 = static_cast<WORD>((bytes[4] << 8) | bytes[5]);
    guid.Data3 = static_cast<WORD>((bytes[6] << 8) | bytes[7]);
    std::memcpy(guid.Data4, bytes + 8, 8);
    return guid;
}

} // namespace

namespace lumora::com {

std::string guidToString(REFGUID guid)
{
    char text[guidTextLength + 1];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
        unsigned(guid.Data1), unsigned(guid.Data2), unsigned(guid.Data3), guid.Data4[0],
        guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6],
        guid.Data4[7]);
    return text;
}

std::u16string guidToUtf16(REFGUID guid)
{
    std::string text = guidToString(guid);
    return std::u16string(text.begin(), text.end());
}

std::optional<GUID> guidFromString(std::string_view text)
{
    return parse(text);
}

std::optional<GUID> guidFromString(std::u16string_view text)
{
    return parse(text);
}

bool GuidLess::operator()(const GUID& a, const GUID& b) const
{
    // Compares raw memory: a consistent order for map keys but, on little-endian machines, not the
    // order of the text forms.
    return std::memcmp(&a, &b, sizeof(GUID)) < 0;
}

} // namespace lumora::com

int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int size)
{
    constexpr int needed = int(lumora::com::guidTextLength) + 1;
    if (!buffer || size < needed)
        return 0;
    std::u16string text = lumora::com::guidToUtf16(guid);
    // The count takes in the terminator that c_str() provides after the 38 characters.
    std::memcpy(buffer, text.c_str(), needed * sizeof(OLECHAR));
    return needed;
}

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid)
{
    if (!clsid)
        return E_INVALIDARG;
    auto guid = lumora::com::guidFromString(
        std::u16string_view(text ? text : u"", lumora::com::utf16Length(text)));
    if (!guid)
        return CO_E_CLASSSTRING;
    *clsid = *guid;
    return S_OK;
}

HRESULT IIDFromString(LPCOLESTR text, IID* iid)
{
    if (!iid)
        return E_INVALIDARG;
    auto guid = lumora::com::guidFromString(
        std::u16string_view(text ? text : u"", lumora::com::utf16Length(text)));
    if (!guid)
        return E_INVALIDARG;
    *iid = *guid;
    return S_OK;
}
