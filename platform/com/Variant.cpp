/*
 * Initialises, clears, copies and converts VARIANT values. The copying and converting functions
 * check the kinds first and build the result in a local VARIANT. Only when that has succeeded do
 * they clear the destination and move the local's bits into it, so the destination may overlap the
 * source. VariantCopyInd and VariantChangeType first resolve a by-reference source into a borrowed
 * plain value. Conversions between numbers and text pass through a 64-bit integer, which is range
 * checked when it is stored in the target kind.
 */
#include "platform/com/Variant.h"

#include "platform/com/Dispatch.h"
#include "platform/com/TextConversion.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace {

bool isValueKind(VARTYPE type)
{
    switch (type) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_BOOL:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_UNKNOWN:
        return true;
    default:
        return false;
    }
}

// By-reference kinds count as known only for a VARIANT or a BSTR. Other combinations, such as
// VT_I4 | VT_BYREF, are refused.
bool isKnownKind(VARTYPE type)
{
    return isValueKind(type) || type == (VT_VARIANT | VT_BYREF) || type == (VT_BSTR | VT_BYREF);
}

// Copies the value part of `source` into `target` (already of a clear kind), taking its
// own BSTR copy or reference.
HRESULT copyValue(VARIANT& target, const VARIANT& source)
{
    // The plain assignment also copies the pointer, so until the branches below run, `target`
    // shares the BSTR or interface of `source`. By-reference kinds match none of the branches and
    // stay shared, as they own nothing.
    target = source;
    if (source.vt == VT_BSTR && source.bstrVal) {
        // The stored length is passed on, so zeros inside the string survive the copy.
        target.bstrVal = SysAllocStringLen(source.bstrVal, SysStringLen(source.bstrVal));
        if (!target.bstrVal) {
            // Without this reset `target` would still say VT_BSTR, now with a null string, instead
            // of being an empty value.
            VariantInit(&target);
            return E_OUTOFMEMORY;
        }
    } else if (source.vt == VT_UNKNOWN && source.punkVal) {
        source.punkVal->AddRef();
    } else if (source.vt == VT_DISPATCH && source.pdispVal) {
        source.pdispVal->AddRef();
    }
    return S_OK;
}

// The value a by-reference variant stands for, or the variant itself.
std::optional<VARIANT> dereferenced(const VARIANT& source)
{
    if (source.vt == (VT_VARIANT | VT_BYREF)) {
        // Only one level of reference is followed: the inner variant must itself hold a plain
        // value.
        if (!source.pvarVal || (source.pvarVal->vt & VT_BYREF) || !isValueKind(source.pvarVal->vt))
            return std::nullopt;
        // The result is a bitwise alias that owns nothing. Callers must copy from it and never
        // clear it, or the real owner's string or reference would be given up twice.
        return *source.pvarVal;
    }
    if (source.vt == (VT_BSTR | VT_BYREF)) {
        if (!source.pbstrVal)
            return std::nullopt;
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_BSTR;
        value.bstrVal = *source.pbstrVal;
        return value;
    }
    return source;
}

// Widens to 64 bits so that signed and unsigned kinds share one path. Strings, interfaces and
// VT_NULL have no integer and give nullopt; callers that dereference the result must have ruled
// those out.
std::optional<std::int64_t> integerOf(const VARIANT& value)
{
    switch (value.vt) {
    case VT_EMPTY:
        return 0;
    case VT_I2:
        return value.iVal;
    case VT_I4:
        return value.lVal;
    case VT_INT:
        return value.intVal;
    case VT_UI4:
        return value.ulVal;
    case VT_UINT:
        return value.uintVal;
    case VT_BOOL:
        // VARIANT_TRUE comes out as -1, so true converted to VT_I4 is -1, and to VT_UI4 it
        // overflows.
        return value.boolVal;
    default:
        return std::nullopt;
    }
}

// Only `text` is folded, and only for A to Z, so `word` must be given in lower-case ASCII.
bool equalsIgnoringCase(std::u16string_view text, std::string_view word)
{
    if (text.size() != word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        char16_t c = text[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != static_cast<char16_t>(word[i]))
            return false;
    }
    return true;
}

std::u16string_view trimmed(std::u16string_view text)
{
    // The range from tab to carriage return also takes in line feed, vertical tab and form feed.
    auto isSpace = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Reads decimal integer text; DISP_E_OVERFLOW for digits beyond 64 bits.
HRESULT parseInteger(BSTR text, std::int64_t& value)
{
    std::u16string_view digits = trimmed(lumora::com::bstrView(text));
    std::string narrow;
    for (char16_t c : digits) {
        // Checked before narrowing, because the cast would drop the high byte: U+0131 would turn
        // into 0x31, the digit 1.
        if (c > 0x7F)
            return DISP_E_TYPEMISMATCH;
        narrow.push_back(static_cast<char>(c));
    }
    const char* begin = narrow.data();
    const char* end = begin + narrow.size();
    // std::from_chars accepts a leading minus but no plus, so the plus is skipped here. The check
    // after it keeps "+-5" from being read as -5.
    if (begin != end && *begin == '+') {
        ++begin;
        if (begin != end && *begin == '-')
            return DISP_E_TYPEMISMATCH;
    }
    auto [stop, error] = std::from_chars(begin, end, value);
    if (error == std::errc::result_out_of_range)
        return DISP_E_OVERFLOW;
    // Empty text fails as an invalid argument. Text such as "12a" parses 12 but stops before the
    // end, so it is refused too.
    if (error != std::errc() || stop != end)
        return DISP_E_TYPEMISMATCH;
    return S_OK;
}

// Words are tried only for VT_BOOL. Other text falls through to the number parser, so "2" gives 2,
// which storeInteger then turns into VARIANT_TRUE.
HRESULT integerFromBstr(BSTR text, VARTYPE target, std::int64_t& value)
{
    if (target == VT_BOOL) {
        std::u16string_view word = trimmed(lumora::com::bstrView(text));
        if (equalsIgnoringCase(word, "true")) {
            value = VARIANT_TRUE;
            return S_OK;
        }
        if (equalsIgnoringCase(word, "false")) {
            value = VARIANT_FALSE;
            return S_OK;
        }
    }
    return parseInteger(text, value);
}

template <typename Limit> bool fits(std::int64_t value)
{
    return value >= std::numeric_limits<Limit>::min() && value <= std::numeric_limits<Limit>::max();
}

HRESULT storeInteger(std::int64_t value, VARTYPE target, VARIANT& out)
{
    // The kind is set before the range check. A failure therefore leaves an integer or boolean
    // kind behind, which VariantClear can reset without freeing anything.
    out.vt = target;
    switch (target) {
    case VT_I2:
        if (!fits<SHORT>(value))
            return DISP_E_OVERFLOW;
        out.iVal = static_cast<SHORT>(value);
        return S_OK;
    case VT_I4:
    case VT_INT:
        // VT_INT is written through lVal and read back through intVal, which relies on both union
        // members having the same layout. VT_UINT and ulVal work the same way.
        if (!fits<LONG>(value))
            return DISP_E_OVERFLOW;
        out.lVal = static_cast<LONG>(value);
        return S_OK;
    case VT_UI4:
    case VT_UINT:
        if (!fits<ULONG>(value))
            return DISP_E_OVERFLOW;
        out.ulVal = static_cast<ULONG>(value);
        return S_OK;
    case VT_BOOL:
        out.boolVal = value != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

// convert calls this only for VT_EMPTY, integer and boolean values, so integerOf has a result to
// dereference. Without VARIANT_ALPHABOOL a true value becomes "-1"; VT_EMPTY becomes an empty
// string.
HRESULT storeText(const VARIANT& value, USHORT flags, VARIANT& out)
{
    std::string text;
    if (value.vt == VT_BOOL && (flags & VARIANT_ALPHABOOL))
        text = value.boolVal ? "True" : "False";
    else if (value.vt != VT_EMPTY)
        text = std::to_string(*integerOf(value));
    out.vt = VT_BSTR;
    out.bstrVal = lumora::com::allocBstrFromUtf8(text);
    return out.bstrVal ? S_OK : E_OUTOFMEMORY;
}

HRESULT storeInterface(IUnknown* object, VARTYPE target, VARIANT& out)
{
    // Kind and null pointer are set before the query, so that after a failure VariantClear finds
    // nothing to release. A null object converts to a null pointer of the target kind.
    out.vt = target;
    out.punkVal = nullptr;
    if (!object)
        return S_OK;
    const IID& iid = target == VT_DISPATCH ? IID_IDispatch : IID_IUnknown;
    void* found = nullptr;
    // QueryInterface returns a counted reference, which `out` takes over without another AddRef.
    HRESULT hr = object->QueryInterface(iid, &found);
    if (FAILED(hr))
        return target == VT_DISPATCH ? E_NOINTERFACE : hr;
    if (target == VT_DISPATCH)
        out.pdispVal = static_cast<IDispatch*>(found);
    else
        out.punkVal = static_cast<IUnknown*>(found);
    return S_OK;
}

HRESULT convert(const VARIANT& value, USHORT flags, VARTYPE target, VARIANT& out)
{
    // Comes before the refusals below, so that VT_NULL to VT_NULL and VT_EMPTY to VT_EMPTY still
    // succeed as copies.
    if (value.vt == target)
        return copyValue(out, value);
    if (value.vt == VT_NULL || target == VT_NULL || target == VT_EMPTY)
        return DISP_E_TYPEMISMATCH;
    bool fromInterface = value.vt == VT_UNKNOWN || value.vt == VT_DISPATCH;
    bool toInterface = target == VT_UNKNOWN || target == VT_DISPATCH;
    // Interfaces convert only to interfaces; neither numbers nor text, nor VT_EMPTY, can become
    // one.
    if (fromInterface != toInterface)
        return DISP_E_TYPEMISMATCH;
    if (fromInterface) {
        IUnknown* object = value.vt == VT_DISPATCH ? value.pdispVal : value.punkVal;
        return storeInterface(object, target, out);
    }
    if (target == VT_BSTR)
        return storeText(value, flags, out);
    std::int64_t number = 0;
    if (value.vt == VT_BSTR) {
        HRESULT hr = integerFromBstr(value.bstrVal, target, number);
        if (FAILED(hr))
            return hr;
    } else {
        // NULL, interface and string values have left by now, so integerOf has a result.
        number = *integerOf(value);
    }
    return storeInteger(number, target, out);
}

} // namespace

void VariantInit(VARIANT* value)
{
    if (!value)
        return;
    *value = VARIANT {};
    value->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* value)
{
    if (!value)
        return E_INVALIDARG;
    // An unknown kind is refused and left as it is, since nothing tells what its bits own. A new
    // VARIANT must therefore go through VariantInit before its first clear.
    if (!isKnownKind(value->vt))
        return DISP_E_BADVARTYPE;
    if (value->vt == VT_BSTR)
        SysFreeString(value->bstrVal);
    else if (value->vt == VT_UNKNOWN && value->punkVal)
        value->punkVal->Release();
    else if (value->vt == VT_DISPATCH && value->pdispVal)
        value->pdispVal->Release();
    VariantInit(value);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* destination, const VARIANT* source)
{
    if (!destination || !source)
        return E_INVALIDARG;
    // Copying a variant onto itself would only replace its string or reference with an equal one.
    if (destination == source)
        return S_OK;
    if (!isKnownKind(source->vt))
        return DISP_E_BADVARTYPE;
    // Copy first: `source` may be held by what `destination` is about to release.
    VARIANT copy;
    VariantInit(&copy);
    HRESULT hr = copyValue(copy, *source);
    if (FAILED(hr))
        return hr;
    // This fails when `destination` holds an unknown kind, for instance because it was never
    // initialised. The finished copy must then be released here.
    hr = VariantClear(destination);
    if (FAILED(hr)) {
        VariantClear(&copy);
        return hr;
    }
    *destination = copy;
    // `copy` is not cleared: what it owned now belongs to `destination`.
    return S_OK;
}

HRESULT VariantCopyInd(VARIANT* destination, const VARIANT* source)
{
    if (!destination || !source)
        return E_INVALIDARG;
    if (!isKnownKind(source->vt))
        return DISP_E_BADVARTYPE;
    std::optional<VARIANT> value = dereferenced(*source);
    if (!value)
        return E_INVALIDARG;
    // Still an alias of the source's value; VariantCopy makes the owned copy. As its address
    // differs from `destination`, a by-reference variant can be replaced in place by the value it
    // points at.
    VARIANT copy = *value;
    return VariantCopy(destination, &copy);
}

HRESULT VariantChangeType(VARIANT* destination, const VARIANT* source, USHORT flags, VARTYPE type)
{
    if (!destination || !source)
        return E_INVALIDARG;
    // The target must be a plain value kind, so a by-reference `type` is refused even though such
    // a source is accepted.
    if (!isKnownKind(source->vt) || !isValueKind(type))
        return DISP_E_BADVARTYPE;
    std::optional<VARIANT> value = dereferenced(*source);
    if (!value)
        return E_INVALIDARG;
    VARIANT converted;
    VariantInit(&converted);
    HRESULT hr = convert(*value, flags, type, converted);
    if (FAILED(hr)) {
        // A failed conversion may have set the kind already; the helpers leave `converted` in a
        // state that can be cleared.
        VariantClear(&converted);
        return hr;
    }
    // Clearing waits until the conversion is done, because `source` may be `destination` itself or
    // point at something it owns.
    hr = VariantClear(destination);
    if (FAILED(hr)) {
        VariantClear(&converted);
        return hr;
    }
    *destination = converted;
    return S_OK;
}
