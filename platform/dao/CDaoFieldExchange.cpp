/*
 * Turns each typed DFX_ call into a binding with an untyped address and a kind, and passes it to
 * the exchange's receiver. No member is read or written here.
 */
#include "platform/dao/CDaoFieldExchange.h"

namespace {

void exchange(
    CDaoFieldExchange* pFX, DaoFieldKind kind, LPCSTR name, void* value, DWORD bindOptions)
{
    // With a null pFX the DFX_ call does nothing.
    if (pFX)
        pFX->exchange(DaoFieldBinding { kind, name, value, bindOptions });
}

} // namespace

void DFX_Long(CDaoFieldExchange* pFX, LPCSTR name, LONG& value, DWORD bindOptions)
{
    // Once the address is a void pointer, the kind alone tells the member's type, so the two must
    // agree.
    exchange(pFX, DaoFieldKind::Long, name, &value, bindOptions);
}

void DFX_Short(CDaoFieldExchange* pFX, LPCSTR name, SHORT& value, DWORD bindOptions)
{
    exchange(pFX, DaoFieldKind::Short, name, &value, bindOptions);
}

void DFX_Byte(CDaoFieldExchange* pFX, LPCSTR name, BYTE& value, DWORD bindOptions)
{
    exchange(pFX, DaoFieldKind::Byte, name, &value, bindOptions);
}

void DFX_Text(
    CDaoFieldExchange* pFX, LPCSTR name, CString& value, int /*preAllocSize*/, DWORD bindOptions)
{
    exchange(pFX, DaoFieldKind::Text, name, &value, bindOptions);
}

void DFX_LongBinary(CDaoFieldExchange* pFX, LPCSTR name, CLongBinary& value, DWORD /*preAllocSize*/,
    DWORD bindOptions)
{
    exchange(pFX, DaoFieldKind::LongBinary, name, &value, bindOptions);
}
