/*
 * Allocates, measures and frees counted strings, each in a single malloc block whose byte count
 * sits just before the characters. Allocation ends up in SysAllocStringLen, and the other
 * functions find the count or the block start by stepping back from the character pointer.
 */
#include "platform/com/Bstr.h"

#include "platform/com/TextConversion.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

using Prefix = std::uint32_t;

// Must not be called with null, so callers test for that first.
Prefix* prefixOf(BSTR text)
{
    return reinterpret_cast<Prefix*>(reinterpret_cast<char*>(text) - sizeof(Prefix));
}

} // namespace

BSTR SysAllocStringLen(const OLECHAR* text, UINT length)
{
    // Keeps prefix, characters and terminator together within 32 bits: (4294967295 - 4 - 2) / 2 =
    // 2147483644 characters.
    constexpr std::size_t maxLength
        = (std::numeric_limits<Prefix>::max() - sizeof(Prefix) - sizeof(OLECHAR)) / sizeof(OLECHAR);
    if (length > maxLength)
        return nullptr;
    std::size_t bytes = std::size_t(length) * sizeof(OLECHAR);
    // Three characters take 4 + 6 + 2 = 12 bytes; the prefix then stores 6.
    void* block = std::malloc(sizeof(Prefix) + bytes + sizeof(OLECHAR));
    if (!block)
        return nullptr;
    auto* prefix = static_cast<Prefix*>(block);
    *prefix = static_cast<Prefix>(bytes);
    auto* characters = reinterpret_cast<OLECHAR*>(prefix + 1);
    if (text)
        std::memcpy(characters, text, bytes);
    else
        std::memset(characters, 0, bytes);
    characters[length] = 0;
    return characters;
}

BSTR SysAllocString(LPCOLESTR text)
{
    if (!text)
        return nullptr;
    std::size_t length = lumora::com::utf16Length(text);
    if (length > std::numeric_limits<UINT>::max())
        return nullptr;
    return SysAllocStringLen(text, static_cast<UINT>(length));
}

void SysFreeString(BSTR text)
{
    if (text)
        std::free(prefixOf(text));
}

UINT SysStringByteLen(BSTR text)
{
    return text ? *prefixOf(text) : 0;
}

UINT SysStringLen(BSTR text)
{
    return SysStringByteLen(text) / sizeof(OLECHAR);
}

namespace lumora::com {

BSTR allocBstr(std::u16string_view text)
{
    // Checked before the cast, which would cut a larger size down to its low 32 bits.
    if (text.size() > std::numeric_limits<UINT>::max())
        return nullptr;
    return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

BSTR allocBstrFromUtf8(std::string_view text)
{
    return allocBstr(toUtf16(text));
}

std::u16string_view bstrView(BSTR text)
{
    // Borrows the characters, so the view must not be used after the BSTR is freed.
    return text ? std::u16string_view(text, SysStringLen(text)) : std::u16string_view();
}

std::string bstrToUtf8(BSTR text)
{
    return toUtf8(bstrView(text));
}

} // namespace lumora::com
