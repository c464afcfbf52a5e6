#pragma once

// CComBSTR: sole owner of one BSTR, freed when it goes.
//
// A failed allocation leaves the string null (which reads as empty); callers that must
// tell "empty" from "out of memory" compare the source length with Length().
// To receive an [out] BSTR, pass &bstr: taking the address frees what is held and hands
// the empty slot over (so a reused CComBSTR never leaks its old string).

#include "platform/com/Bstr.h"

#include <string>
#include <string_view>

class CComBSTR {
public:
    CComBSTR() = default;
    CComBSTR(const OLECHAR* text);
    CComBSTR(UINT length, const OLECHAR* text);
    explicit CComBSTR(std::u16string_view text);
    // 8-bit (UTF-8) text.
    explicit CComBSTR(const char* text);
    explicit CComBSTR(std::string_view text);
    CComBSTR(const CComBSTR& other);
    CComBSTR(CComBSTR&& other) noexcept;
    CComBSTR& operator=(const CComBSTR& other);
    CComBSTR& operator=(CComBSTR&& other) noexcept;
    CComBSTR& operator=(const OLECHAR* text);
    ~CComBSTR();

    operator BSTR() const { return m_str; }
    bool operator!() const { return m_str == nullptr; }
    UINT Length() const { return SysStringLen(m_str); }

    // A new BSTR with the same characters, owned by the caller.
    BSTR Copy() const;
    // Gives up ownership; the caller frees the result.
    BSTR Detach();
    // Takes ownership of `text`, freeing what was held.
    void Attach(BSTR text);
    void Empty();
    BSTR* operator&();

    bool Append(std::u16string_view text);

    std::u16string_view view() const { return lumora::com::bstrView(m_str); }
    std::string toUtf8() const { return lumora::com::bstrToUtf8(m_str); }

    // Compares characters, not pointers; null equals empty.
    friend bool operator==(const CComBSTR& a, const CComBSTR& b) { return a.view() == b.view(); }

    BSTR m_str = nullptr;
};
