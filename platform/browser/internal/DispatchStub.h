#pragma once

// The IDispatch part of the scripted host's objects: they are called through their
// interfaces only, so late binding is not offered. One override serves every IDispatch
// base of a class with several interfaces.

#include "platform/com/Dispatch.h"

namespace lumora::browser::scripted {

template <class... Interfaces> class DispatchStub : public Interfaces... {
public:
    HRESULT GetTypeInfoCount(UINT* count) override
    {
        if (count)
            *count = 0;
        return E_NOTIMPL;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override
    {
        if (info)
            *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return DISP_E_MEMBERNOTFOUND;
    }
};

} // namespace lumora::browser::scripted
