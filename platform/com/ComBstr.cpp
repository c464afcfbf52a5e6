/*
 * Implements single ownership of a BSTR: constructors allocate or take over a string, and later
 * replacements go through Attach, which frees the old one.
 */
#include "platform/com/ComBstr.h"

#include <memory>
#include <utility>

CComBSTR::CComBSTR(const OLECHAR* text)
    : m_str(SysAllocString(text))
{ }

CComBSTR::CComBSTR(UINT length, const OLECHAR* text)
    : m_str(SysAllocStringLen(text, length))
{ }

CComBSTR::CComBSTR(std::u16string_view text)
    : m_str(lumora::com::allocBstr(text))
{ }

CComBSTR::CComBSTR(const char* text)
    : m_str(text ? lumora::com::allocBstrFromUtf8(text) : nullptr)
{ }

CComBSTR::CComBSTR(std::string_view text)
    : m_str(lumora::com::allocBstrFromUtf8(text))
{ }

CComBSTR::CComBSTR(const CComBSTR& other)
    : m_str(other.Copy())
{ }

CComBSTR::CComBSTR(CComBSTR&& other) noexcept
    : m_str(std::exchange(other.m_str, nullptr))
{ }

CComBSTR& CComBSTR::operator=(const CComBSTR& other)
{
    // Uses std::addressof because this class's operator& would empty the other string.
    if (this != std::addressof(other))
        Attach(other.Copy());
    return *this;
}

CComBSTR& CComBSTR::operator=(CComBSTR&& other) noexcept
{
    if (this != std::addressof(other))
        Attach(std::exchange(other.m_str, nullptr));
    return *this;
}

CComBSTR& CComBSTR::operator=(const OLECHAR* text)
{
    // `text` may point into our own string, so copy before freeing.
    Attach(SysAllocString(text));
    return *this;
}

CComBSTR::~CComBSTR()
{
    SysFreeString(m_str);
}

BSTR CComBSTR::Copy() const
{
    // Copies by stored length, so embedded zeros survive; null stays null.
    return m_str ? SysAllocStringLen(m_str, SysStringLen(m_str)) : nullptr;
}

BSTR CComBSTR::Detach()
{
    return std::exchange(m_str, nullptr);
}

void CComBSTR::Attach(BSTR text)
{
    // Attaching the pointer already held does nothing; freeing it would leave m_str dangling.
    if (text != m_str)
        SysFreeString(std::exchange(m_str, text));
}

void CComBSTR::Empty()
{
    Attach(nullptr);
}

BSTR* CComBSTR::operator&()
{
    // A callee overwrites the slot without freeing it, so the old string has to go first.
    Empty();
    return &m_str;
}

bool CComBSTR::Append(std::u16string_view text)
{
    // Joined in a separate buffer, so text may view this very string, and a failed allocation
    // leaves the old value in place.
    std::u16string joined(view());
    joined.append(text);
    BSTR combined = lumora::com::allocBstr(joined);
    if (!combined)
        return false;
    Attach(combined);
    return true;
}
