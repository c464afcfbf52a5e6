#pragma once

// IClassFactory, the interface through which the runtime asks a module for new objects,
// and ClassFactory<T>, the one factory object a module keeps per class.
//
// A ClassFactory lives at namespace scope in its module (one cached object; it is never
// deleted). Each reference to it that is handed out counts as a lock on the module, as
// does each LockServer(TRUE), so the module stays loaded while a client holds the
// factory. T follows the rules of ComObject.h. With Aggregation::Allowed the factory
// also makes T as the inner part of an aggregate when the outer object asks for
// IID_IUnknown; otherwise an outer object gets CLASS_E_NOAGGREGATION.

#include "platform/com/ComModule.h"
#include "platform/com/ComObject.h"
#include "platform/com/Unknown.h"

// {00000001-0000-0000-C000-000000000046}
inline constexpr IID IID_IClassFactory
    = { 0x00000001, 0x0000, 0x0000, { 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 } };

struct IClassFactory : public IUnknown {
    // A new object asked for `riid`. With `outer` set, the object becomes the inner part
    // of an aggregate: then `riid` must be IID_IUnknown.
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
    // Keeps the module loaded (TRUE) or lets it go again (FALSE).
    virtual HRESULT LockServer(BOOL lock) = 0;
};
LUMORA_COM_INTERFACE_ID(IClassFactory, IID_IClassFactory);

namespace lumora::com {

enum class Aggregation { Refused, Allowed };

template <class T, Aggregation Mode = Aggregation::Refused>
class ClassFactory final : public IClassFactory {
public:
    ClassFactory(ComModule& module, REFCLSID clsid)
        : m_module(module)
    {
        module.addClass(clsid, *this);
    }
    ClassFactory(const ClassFactory&) = delete;
    ClassFactory& operator=(const ClassFactory&) = delete;

    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid != IID_IUnknown && iid != IID_IClassFactory) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        *out = static_cast<IClassFactory*>(this);
        return S_OK;
    }

    ULONG AddRef() override
    {
        m_module.lock();
        return m_references.fetch_add(1, std::memory_order_relaxed) + 2;
    }

    ULONG Release() override
    {
        m_module.unlock();
        // The module's own reference (the static object) is never released.
        return m_references.fetch_sub(1, std::memory_order_relaxed);
    }

    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (!outer)
            return ComObject<T>::createInstance(m_module, iid, out);
        if constexpr (Mode == Aggregation::Allowed) {
            if (iid != IID_IUnknown)
                return CLASS_E_NOAGGREGATION;
            return AggregatedObject<T>::createInstance(m_module, outer, out);
        } else {
            return CLASS_E_NOAGGREGATION;
        }
    }

    HRESULT LockServer(BOOL lock) override
    {
        if (lock)
            m_module.lock();
        else
            m_module.unlock();
        return S_OK;
    }

private:
    ComModule& m_module;
    std::atomic<ULONG> m_references { 0 };
};

} // namespace lumora::com
