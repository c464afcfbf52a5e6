#pragma once

// Reference counting for the objects a component module implements.
//
// An implementation class T derives from its interfaces (never from IUnknown twice in a
// way that needs a cast to disambiguate) and provides
//
//     void* interfaceFor(REFIID iid);   // static_cast<IFoo*>(this) for IID_IFoo, or null
//
// returning, for IID_IUnknown, always the same one of its interfaces (the object's
// identity). T does not implement QueryInterface, AddRef or Release: ComObject<T> adds
// them for an object of its own, AggregatedObject<T> for an object that is the inner part
// of an aggregate. T may also provide `HRESULT finalConstruct()`, run once after
// construction; a failure there deletes the object and is the creation's result.
//
// Every live object holds one lock on its module (ComModule), taken before T is
// constructed and dropped after T is destroyed, so the module cannot be unloaded while
// any of its code could still run for the object.
//
// The count is atomic; which threads may call the object is T's business (apartment
// objects are called on their creating thread only). No exception leaves these functions:
// one thrown by T's constructor becomes E_OUTOFMEMORY or E_UNEXPECTED.

#include "platform/com/ComModule.h"
#include "platform/com/Unknown.h"

#include <atomic>
#include <new>
#include <utility>

namespace lumora::com {

namespace detail {

// Holds the module lock for exactly the lifetime of the object around it.
class ModuleLockHolder {
public:
    explicit ModuleLockHolder(ComModule& module)
        : m_module(module)
    {
        m_module.lock();
    }
    ~ModuleLockHolder() { m_module.unlock(); }
    ModuleLockHolder(const ModuleLockHolder&) = delete;
    ModuleLockHolder& operator=(const ModuleLockHolder&) = delete;

private:
    ComModule& m_module;
};

template <class T> HRESULT runFinalConstruct(T& object)
{
    if constexpr (requires { object.finalConstruct(); })
        return object.finalConstruct();
    else
        return S_OK;
}

} // namespace detail

template <class T> class ComObject final : private detail::ModuleLockHolder, public T {
public:
    template <class... Args>
    explicit ComObject(ComModule& module, Args&&... args)
        : detail::ModuleLockHolder(module)
        , T(std::forward<Args>(args)...)
    { }

    // A new object holding one reference (the caller's), or null when it could not be
    // made; `result`, when given, says why.
    template <class... Args>
    static ComObject* create(ComModule& module, HRESULT* result, Args&&... args)
    {
        ComObject* object = nullptr;
        HRESULT hr = S_OK;
        try {
            object = new ComObject(module, std::forward<Args>(args)...);
        } catch (const std::bad_alloc&) {
            hr = E_OUTOFMEMORY;
        } catch (...) {
            hr = E_UNEXPECTED;
        }
        if (object) {
            object->AddRef();
            hr = detail::runFinalConstruct<T>(*object);
            if (FAILED(hr)) {
                object->Release();
                object = nullptr;
            }
        }
        if (result)
            *result = hr;
        return object;
    }

    // A new object asked for `iid` (the factory's CreateInstance without an outer object).
    template <class... Args>
    static HRESULT createInstance(ComModule& module, REFIID iid, void** out, Args&&... args)
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        HRESULT hr = S_OK;
        ComObject* object = create(module, &hr, std::forward<Args>(args)...);
        if (!object)
            return hr;
        hr = object->QueryInterface(iid, out);
        object->Release();
        return hr;
    }

    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        void* found = this->interfaceFor(iid);
        if (!found) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        *out = found;
        return S_OK;
    }

    ULONG AddRef() override { return m_references.fetch_add(1, std::memory_order_relaxed) + 1; }

    ULONG Release() override
    {
        ULONG left = m_references.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            delete this;
        return left;
    }

private:
    std::atomic<ULONG> m_references { 0 };
};

// The inner object of an aggregate. Its own IUnknown (this class) counts references and
// answers QueryInterface from T's interfaces; T's interfaces themselves forward all three
// IUnknown functions to the outer object, so that the aggregate has one identity and one
// lifetime. The outer object holds this inner IUnknown and releases it when it dies.
template <class T> class AggregatedObject final : public IUnknown {
public:
    // The inner IUnknown of a new aggregate part (one reference, the outer's).
    static HRESULT createInstance(ComModule& module, IUnknown* outer, void** out)
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (!outer)
            return E_INVALIDARG;
        AggregatedObject* object = nullptr;
        try {
            object = new AggregatedObject(module, outer);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (...) {
            return E_UNEXPECTED;
        }
        object->AddRef();
        HRESULT hr = detail::runFinalConstruct<T>(object->m_contained);
        if (FAILED(hr)) {
            object->Release();
            return hr;
        }
        *out = static_cast<IUnknown*>(object);
        return S_OK;
    }

    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown) {
            AddRef();
            *out = static_cast<IUnknown*>(this);
            return S_OK;
        }
        void* found = m_contained.interfaceFor(iid);
        if (!found) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        // Pointers to T's interfaces count on the outer object, as their AddRef does.
        m_contained.outer()->AddRef();
        *out = found;
        return S_OK;
    }

    ULONG AddRef() override { return m_references.fetch_add(1, std::memory_order_relaxed) + 1; }

    ULONG Release() override
    {
        ULONG left = m_references.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            delete this;
        return left;
    }

    T& object() { return m_contained; }

private:
    class Contained final : public T {
    public:
        explicit Contained(IUnknown* outer)
            : m_outer(outer)
        { }
        HRESULT QueryInterface(REFIID iid, void** out) override
        {
            return m_outer->QueryInterface(iid, out);
        }
        ULONG AddRef() override { return m_outer->AddRef(); }
        ULONG Release() override { return m_outer->Release(); }
        IUnknown* outer() const { return m_outer; }

    private:
        IUnknown* m_outer; // not counted: the outer object owns us
    };

    AggregatedObject(ComModule& module, IUnknown* outer)
        : m_lock(module)
        , m_contained(outer)
    { }

    detail::ModuleLockHolder m_lock; // first in, last out: spans the whole of T's life
    Contained m_contained;
    std::atomic<ULONG> m_references { 0 };
};

} // namespace lumora::com
