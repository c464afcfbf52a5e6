#pragma once

// VARIANT: the self-describing value of dispatch calls, holding one of the kinds below.
//
// Ownership: a VARIANT owns its BSTR and holds one reference on its IUnknown/IDispatch;
// VariantClear frees or releases them. A VT_BYREF variant only points at a value owned
// elsewhere and owns nothing. Kinds other than those listed are refused with
// DISP_E_BADVARTYPE.
//
// VariantChangeType converts between the integer kinds (range checked: DISP_E_OVERFLOW),
// VT_BOOL (non-zero is VARIANT_TRUE), and VT_BSTR (decimal text, optional sign, spaces
// around it allowed; other text: DISP_E_TYPEMISMATCH; VT_BOOL also reads "True"/"False"
// and, with VARIANT_ALPHABOOL, writes them; otherwise -1/0). VT_EMPTY reads as 0 or "";
// VT_NULL converts to nothing else. VT_UNKNOWN and VT_DISPATCH convert to each other
// through QueryInterface. A by-reference source is read through its reference.
// The destination may be the source; on failure the destination is left untouched.

#include "platform/com/Bstr.h"
#include "platform/com/Unknown.h"

struct IDispatch;

using VARTYPE = USHORT;
using VARIANT_BOOL = SHORT;

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

enum : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_UI4 = 19,
    VT_INT = 22,
    VT_UINT = 23,
    VT_BYREF = 0x4000,
};

// Flags of VariantChangeType.
constexpr USHORT VARIANT_NOVALUEPROP = 0x01;
constexpr USHORT VARIANT_ALPHABOOL = 0x02;

struct tagVARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        SHORT iVal;
        LONG lVal;
        ULONG ulVal;
        INT intVal;
        UINT uintVal;
        VARIANT_BOOL boolVal;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        BSTR* pbstrVal;
        tagVARIANT* pvarVal;
        void* byref;
    };
};
using VARIANT = tagVARIANT;
using VARIANTARG = tagVARIANT;

void VariantInit(VARIANT* value);
HRESULT VariantClear(VARIANT* value);
// `destination` is cleared, then gets a copy of `source` (own BSTR, own reference).
HRESULT VariantCopy(VARIANT* destination, const VARIANT* source);
// As VariantCopy, but a by-reference source is copied as the value it points at.
HRESULT VariantCopyInd(VARIANT* destination, const VARIANT* source);
HRESULT VariantChangeType(VARIANT* destination, const VARIANT* source, USHORT flags, VARTYPE type);
