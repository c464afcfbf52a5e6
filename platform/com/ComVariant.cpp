/*
 * Builds an owning value on the Variant functions: constructors set the type tag together with the
 * matching member, and the destructor clears both. Copies go through VariantCopy, while moves,
 * Attach and Detach transfer the raw contents and reinitialise the source, so that only one side
 * ever frees them.
 */
#include "platform/com/ComVariant.h"

#include <utility>

CComVariant::CComVariant()
{
    VariantInit(this);
}

CComVariant::CComVariant(LONG value, VARTYPE type)
{
    VariantInit(this);
    // Any type other than VT_INT becomes VT_I4, so the tag always fits lVal.
    vt = type == VT_INT ? VT_INT : VT_I4;
    lVal = value;
}

CComVariant::CComVariant(ULONG value, VARTYPE type)
{
    VariantInit(this);
    vt = type == VT_UINT ? VT_UINT : VT_UI4;
    ulVal = value;
}

CComVariant::CComVariant(SHORT value)
{
    VariantInit(this);
    vt = VT_I2;
    iVal = value;
}

CComVariant::CComVariant(bool value)
{
    VariantInit(this);
    vt = VT_BOOL;
    // VARIANT_TRUE is -1, not 1, so the bool cannot be stored directly.
    boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

CComVariant::CComVariant(const OLECHAR* text)
{
    VariantInit(this);
    vt = VT_BSTR;
    // Null text gives a VT_BSTR with a null pointer, which by COM convention is an empty string.
    bstrVal = SysAllocString(text);
}

CComVariant::CComVariant(const char* text)
{
    VariantInit(this);
    vt = VT_BSTR;
    bstrVal = text ? lumora::com::allocBstrFromUtf8(text) : nullptr;
}

CComVariant::CComVariant(std::u16string_view text)
{
    VariantInit(this);
    vt = VT_BSTR;
    bstrVal = lumora::com::allocBstr(text);
}

CComVariant::CComVariant(IDispatch* object)
{
    VariantInit(this);
    vt = VT_DISPATCH;
    pdispVal = object;
    // Balances the Release that VariantClear makes for this type.
    if (object)
        object->AddRef();
}

CComVariant::CComVariant(IUnknown* object)
{
    VariantInit(this);
    vt = VT_UNKNOWN;
    punkVal = object;
    if (object)
        object->AddRef();
}

CComVariant::CComVariant(const VARIANT& other)
{
    // Needed first: VariantCopy clears its destination, and an uninitialised tag could make it
    // free garbage.
    VariantInit(this);
    VariantCopy(this, &other);
}

CComVariant::CComVariant(const CComVariant& other)
    : CComVariant(static_cast<const VARIANT&>(other))
{ }

CComVariant::CComVariant(CComVariant&& other) noexcept
{
    *static_cast<VARIANT*>(this) = other;
    // Reset, not cleared: the string or reference now belongs to this object.
    VariantInit(&other);
}

CComVariant& CComVariant::operator=(const CComVariant& other)
{
    VariantCopy(this, &other);
    return *this;
}

CComVariant& CComVariant::operator=(CComVariant&& other) noexcept
{
    // Moving onto itself would otherwise clear the value before copying it.
    if (this != &other) {
        VariantClear(this);
        *static_cast<VARIANT*>(this) = other;
        VariantInit(&other);
    }
    return *this;
}

CComVariant::~CComVariant()
{
    VariantClear(this);
}

HRESULT CComVariant::Clear()
{
    return VariantClear(this);
}

HRESULT CComVariant::Copy(const VARIANT* source)
{
    return VariantCopy(this, source);
}

HRESULT CComVariant::ChangeType(VARTYPE type, const VARIANT* source)
{
    // Without a source, this object is both input and output.
    return VariantChangeType(this, source ? source : this, 0, type);
}

HRESULT CComVariant::Detach(VARIANT* destination)
{
    if (!destination)
        return E_POINTER;
    // The destination must already be a valid VARIANT, because its old value is freed. If that
    // fails, this object keeps its own.
    HRESULT hr = VariantClear(destination);
    if (FAILED(hr))
        return hr;
    *destination = *static_cast<VARIANT*>(this);
    VariantInit(this);
    return S_OK;
}

HRESULT CComVariant::Attach(VARIANT* source)
{
    if (!source)
        return E_POINTER;
    if (source == this)
        return S_OK;
    HRESULT hr = Clear();
    if (FAILED(hr))
        return hr;
    *static_cast<VARIANT*>(this) = *source;
    VariantInit(source);
    return S_OK;
}
