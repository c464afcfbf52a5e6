#pragma once

// CComVariant: a VARIANT that clears itself. It is a VARIANT (same layout), so its
// address can be passed wherever a VARIANT* is expected; taking it does not clear it, so
// call Clear() before passing it as an [out] argument that is already holding a value.

#include "platform/com/Dispatch.h"
#include "platform/com/Variant.h"

#include <string_view>

class CComVariant : public tagVARIANT {
public:
    CComVariant();
    // VT_I4 by default; VT_INT on request.
    CComVariant(LONG value, VARTYPE type = VT_I4);
    // VT_UI4 by default; VT_UINT on request.
    CComVariant(ULONG value, VARTYPE type = VT_UI4);
    CComVariant(SHORT value);
    CComVariant(bool value);
    // VT_BSTR holding a copy of the text (16-bit, or 8-bit UTF-8).
    CComVariant(const OLECHAR* text);
    CComVariant(const char* text);
    CComVariant(std::u16string_view text);
    // VT_DISPATCH / VT_UNKNOWN holding a reference of its own.
    CComVariant(IDispatch* object);
    CComVariant(IUnknown* object);
    CComVariant(const VARIANT& other);
    CComVariant(const CComVariant& other);
    CComVariant(CComVariant&& other) noexcept;
    CComVariant& operator=(const CComVariant& other);
    CComVariant& operator=(CComVariant&& other) noexcept;
    ~CComVariant();

    HRESULT Clear();
    HRESULT Copy(const VARIANT* source);
    // Converts in place, or from `source` when one is given.
    HRESULT ChangeType(VARTYPE type, const VARIANT* source = nullptr);
    // Moves the value into `destination` (cleared first) and leaves this one empty.
    HRESULT Detach(VARIANT* destination);
    // Takes the value of `source` (which becomes empty) after clearing this one.
    HRESULT Attach(VARIANT* source);
};
